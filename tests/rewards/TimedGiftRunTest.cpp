// The timed gift over a long seeded run in the real game: the wall clock is moved on 8 hours at a
// time while the game scene runs, so the countdown reaches zero again and again and the gift
// opens each time. What it holds follows from what is locked: with ovens and plates both locked,
// an oven or a plate with one half each; with one kind locked, always that kind; with nothing
// locked, hearts, and a claim stores nothing under an empty name.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../support/DriverAnswers.h"
#include "../support/DriverPipe.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kGift = "/Cake1/Canvas/Pop_MainPanel/HourlyGiftPop";

struct Locked {
    const char* name;
    std::vector<std::string> unlocked;  // set to 1 before the run
    int openings;
    int minOvens, maxOvens;             // of the openings, how many may hold an oven
    bool hearts;                        // the gift is hearts (nothing locked)
};

class TimedGiftRunTest : public ::testing::TestWithParam<Locked> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cakeshop-timed-" + std::string(GetParam().name) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<testing::DriverPipe>(
            std::vector<std::string>{"--headless", "--script", "-", "--scene", "Cake1", "--data-dir", (dir_ / "save").string(),
                                     "--seed", "11"},
            dir_ / "stderr.txt");
    }
    void TearDown() override {
        if (game_) game_->Finish();
        fs::remove_all(dir_);
    }
    Json Ask(const std::string& command) { return testing::AskChecked(*game_, command); }
    bool Field(const std::string& name) { return Ask("field HourlyGiftPop." + name)["value"] == true; }

    fs::path dir_;
    std::unique_ptr<testing::DriverPipe> game_;
};

TEST_P(TimedGiftRunTest, EachOpeningHoldsWhatIsLocked) {
    const Locked& c = GetParam();
    ASSERT_TRUE(game_->Started());
    // Loads past the second (whose rule opens the gift at once) with no gift screen at the start.
    Ask("set OnlyOneTime int 5");
    Ask("set GiftPref int 0");
    for (const std::string& key : c.unlocked) Ask("set \"" + key + "\" int 1");
    Ask("load Cake1");
    Ask("wait 0.5");
    int ovens = 0, plates = 0, hearts = 0;
    for (int i = 0; i < c.openings; ++i) {
        Ask("clock +8h");
        Ask("wait 0.05");
        ASSERT_EQ(Ask("node " + kGift)["shown"], true) << "opening " << i;
        ASSERT_EQ(Ask("node MainController.TimerText")["text"], "07:59:59") << "opening " << i;
        const bool oven = Field("OvenBool"), plate = Field("PlateBool"), heart = Field("HeartBool");
        ASSERT_EQ(int{oven} + int{plate} + int{heart}, 1) << "opening " << i << " holds exactly one reward";
        ovens += oven;
        plates += plate;
        hearts += heart;
        Ask("tap " + kGift + "/Close");
    }
    EXPECT_GE(ovens, c.minOvens);
    EXPECT_LE(ovens, c.maxOvens);
    EXPECT_EQ(hearts, c.hearts ? c.openings : 0);
    EXPECT_EQ(ovens + plates + hearts, c.openings);
    RecordProperty("ovens", ovens);
    RecordProperty("plates", plates);

    // A claim keeps what was drawn: one more opening, claimed with a watched video.
    Ask("set HeartsCollect int 0");
    Ask("clock +8h");
    Ask("wait 2.5");
    const std::string key = Ask("field HourlyGiftPop.ObjToUnlock")["value"].get<std::string>();
    Ask("tap " + kGift + "/ClaimGifts/ClaimBtn");
    Ask("video watched");
    Ask("wait 6.5");
    EXPECT_EQ(Ask("node " + kGift)["shown"], false);
    Json store = Ask("store");
    EXPECT_FALSE(store.contains("")) << "a key stored under an empty name";
    if (c.hearts) {
        EXPECT_TRUE(key.empty());
        EXPECT_EQ(store["HeartsCollect"]["value"], 5);
    } else {
        ASSERT_FALSE(key.empty());
        ASSERT_TRUE(store.contains(key)) << key;
        EXPECT_EQ(store[key]["value"], 1) << key;
        EXPECT_EQ(store["HeartsCollect"]["value"], 0);
    }
}

// 200 openings with both kinds locked: one half each lies in 100 +- 26 (3.7 standard deviations).
INSTANTIATE_TEST_SUITE_P(
    Kinds, TimedGiftRunTest,
    ::testing::Values(Locked{"both", {}, 200, 74, 126, false},
                      Locked{"plates", {"Oven1", "Oven2", "Oven3"}, 40, 0, 0, false},
                      Locked{"ovens", {"Plate1", "Plate2", "Plate3", "Plate4"}, 40, 40, 40, false},
                      Locked{"nothing", {"Oven1", "Oven2", "Oven3", "Plate1", "Plate2", "Plate3", "Plate4"}, 10, 0, 0, true}),
    [](const ::testing::TestParamInfo<Locked>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cs
