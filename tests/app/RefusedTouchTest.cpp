// Every control that cannot do what the child asks answers with the same "no": it shakes, plays
// the soft SoundOff clip of its own sound source and buzzes 20 ms, and changes nothing. Played in
// the game scene through the real flow, one row per control: the background button without
// enough hearts (the answer the others share), the random-unlock buttons one heart short, the
// oven's Skip on the burnt screen, the Skip while heating when no video can be had (none loaded,
// no network), and the decoration screen's heart badge. Rows that must not say no sit beside
// them: a button with enough hearts buys, and a Skip whose video the child closed before its end
// gets no "no" (the child chose to leave it; no video was missing).
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DriverAnswers.h"
#include "../support/DriverPipe.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::vector<std::string> kToTheOven = {"set OnlyOneTime int 5", "set GiftPref int 0", "set CakeNum int 5",
                                             "set CustPref int 0", "load Cake1", "wait 2.2",
                                             "tap OvenObj.CakeMold", "wait 1.6"};

std::vector<std::string> Then(std::vector<std::string> first, const std::vector<std::string>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

const std::string kUnlockSheet = "/Cake1/Canvas/Pop_MainPanel/OvenPlatePop/Sheet/";

std::vector<std::string> UnlockScreenWith(int hearts) {
    return {"set OnlyOneTime int 5", "set HeartsCollect int " + std::to_string(hearts), "load Cake1", "wait 2.5",
            "tap /Cake1/Canvas/OvenBakingHandler/NewOvenBtn", "wait 1.5"};
}

struct Row {
    const char* name;
    std::vector<std::string> setUp;  // from a fresh data folder, on the first scene below
    std::string control;             // the REF tapped
    std::string sourceName;          // the object whose SoundOff answers
    bool refuses;
    std::vector<std::string> afterTap = {};  // what the child does next, before the answer is judged
    const char* scene = "Cake1";
};

std::vector<Row> Rows() {
    const std::vector<std::string> heating = Then(kToTheOven, {"press OvenObj.FireBtn", "wait 0.5", "release"});
    return {
        {"background button, 4 hearts", {"set OnlyOneTime int 5", "set GiftPref int 0", "set HeartsCollect int 4", "load Cake1", "wait 0.1"},
         "OvenObj.BgBtn", "BgBtn", true},
        {"customer unlock, 24 hearts", UnlockScreenWith(24), kUnlockSheet + "CustRandBtn", "CustRandBtn", true},
        {"customer unlock, 25 hearts", UnlockScreenWith(25), kUnlockSheet + "CustRandBtn", "CustRandBtn", false},
        {"plate unlock, 49 hearts", UnlockScreenWith(49), kUnlockSheet + "CakePlateRandBtn", "CakePlateRandBtn", true},
        {"oven unlock, 99 hearts", UnlockScreenWith(99), kUnlockSheet + "OvenRandBtn", "OvenRandBtn", true},
        {"skip on the burnt screen", Then(kToTheOven, {"press OvenObj.FireBtn", "wait 5", "release", "wait 3", "expect logs contains Fail"}),
         "OvenObj.SkipBtn", "SkipBtn", true},
        // The game scene started by itself has no advert network running: no video is loaded.
        {"skip while heating, no video loaded", heating, "OvenObj.SkipBtn", "SkipBtn", true},
        {"skip while heating, no network", Then(heating, {"network offline"}), "OvenObj.SkipBtn", "SkipBtn", true},
        {"skip while heating, a video the child closes early",
         {"ads second rewarded fill latency 0", "wait 4.4", "tap #Accept", "wait 4.2", "wait 5.6", "tap #TapArea", "wait 0.1",
          "expect scene == Cake1", "wait 2.2", "tap OvenObj.CakeMold", "wait 1.6", "press OvenObj.FireBtn", "wait 0.5", "release"},
         "OvenObj.SkipBtn", "SkipBtn", false, {"wait 1.5", "expect ads contains second rewarded show", "wait 2", "ad close", "wait 0.1",
                              "expect ads contains second rewarded close", "expect scene == Cake1", "expect node OvenObj.SkipBtn shown == true"},
         "SampleScene"},
        {"heart badge while decorating",
         Then(kToTheOven, {"hold OvenObj.FireBtn 1.0", "wait 2.4", "hold OvenObj.FireBtn 0.1", "wait 2.4", "hold OvenObj.FireBtn 0.1",
                           "wait 6.4", "expect logs contains Complete", "wait 0.7"}),
         "Cake1Obj.GifBtn", "GifBtn", true},
    };
}

class Game {
public:
    Game(const std::string& scene, const fs::path& dir)
        : pipe_({"--headless", "--script", "-", "--scene", scene, "--data-dir", (dir / "save").string(), "--seed", "1"},
                dir / "stderr.txt") {}
    Json Ask(const std::string& command) {
        bool ok = false;
        Json json = testing::AskChecked(pipe_, command, &ok);
        broken_ = broken_ || !ok;
        return json;
    }
    // Whether the SoundOff clip of that object was played since the last look.
    bool Broken() const { return broken_; }
    bool SaidNo(const std::string& object) {
        for (const Json& e : Ask("sounds").value("sounds", Json::array()))
            if (e.value("text", "") == "play SoundOff" && e.value("object", "") == object) return true;
        return false;
    }

private:
    DriverPipe pipe_;
    bool broken_ = false;
};

double Offset(const Json& node) { return node.value("ax", 0.0) + node.value("ay", 0.0); }

TEST(RefusedTouch, EveryControlThatCannotActSaysNoAndChangesNothing) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        const fs::path dir = fs::temp_directory_path() / ("cakeshop-refused-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        [&] {
            Game game(row.scene, dir);
            for (const std::string& command : row.setUp) game.Ask(command);
            ASSERT_FALSE(game.Broken());
            game.SaidNo(row.sourceName);  // whatever came before
            game.Ask("vibrations");
            const Json store = game.Ask("store");
            const double rest = Offset(game.Ask("node " + row.control));
            game.Ask("tap " + row.control);
            for (const std::string& command : row.afterTap) game.Ask(command);
            // A missing video is known once the network check answers (a second at most).
            bool said = game.SaidNo(row.sourceName);
            for (int i = 0; i < 30 && !said && row.refuses; ++i) {
                game.Ask("wait 0.05");
                said = game.SaidNo(row.sourceName);
            }
            if (!row.refuses) {
                game.Ask("wait 1.5");
                EXPECT_FALSE(said || game.SaidNo(row.sourceName)) << "a usable control said no";
                return;
            }
            ASSERT_TRUE(said) << "no SoundOff from " << row.sourceName;
            EXPECT_NE(Offset(game.Ask("node " + row.control)), rest) << "it does not shake";
            bool buzzed = false;
            for (const Json& e : game.Ask("vibrations").value("vibrations", Json::array())) buzzed = buzzed || e.value("ms", 0) == 20;
            EXPECT_TRUE(buzzed);
            game.Ask("wait 0.4");
            EXPECT_NEAR(Offset(game.Ask("node " + row.control)), rest, 0.01) << "the shake leaves it where it was";
            // Nothing of the game changed: no hearts spent, nothing unlocked, no order skipped.
            Json after = game.Ask("store");
            for (const char* key : {"HeartsCollect", "CakeNum", "Dino,7", "Plate1", "Oven1", "BgPref", "CustPref"})
                EXPECT_EQ(after.value(key, Json()), store.value(key, Json())) << key;
        }();
        fs::remove_all(dir);
    }
}

}  // namespace
}  // namespace cs::testing
