// The 35 orders of tests/scripts/serve/thirty_five_orders_in_the_game.txt played from the title
// (so the advert networks start as in a real run), with every order check's bonus video watched
// over the house network's second network: on each check the child taps the bonus button, the
// video plays, is watched to its end and closed. The bonus each video pays is worked out here
// from the order's quality flags (2 hearts an extra among perfect bake, perfect cream, unlocked
// oven and unlocked plate; 1 when there is none), not read from the button, and must land
// exactly once. Every other line of the script is played as written, its own checks included,
// except its hearts checks: the balance after each order must be the script's balance (what the
// orders pay, with the timed gift and the bar's gift declined and nothing spent) plus every bonus
// paid so far.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h. It takes a few
// seconds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/CheckedAsk.h"
#include "../support/DriverPipe.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const std::string kVideoBtn = "/Cake1/Canvas/MainPanel/OrderCheckPop/Sheet/VideoBtn";
const std::string kHearts = "expect store HeartsCollect == ";

// Every advert but the second network's rewarded video finds nothing, and the ping times out, so
// each video request goes to the second network alone.
const std::vector<std::string> kWorld = {
    "ads mediation banner empty",     "ads mediation interstitial empty", "ads mediation rewarded empty",
    "ads second banner empty",        "ads second bigbanner empty",       "ads second interstitial empty",
    "ads second appopen empty",       "ads second rewarded fill latency 0", "ping timeout"};

// The way from the title through the privacy notice and the loading screen into the game.
const std::vector<std::string> kToTheGame = {"wait 4.4", "tap #Accept", "wait 4.2", "expect scene == Loading",
                                             "wait 5.6", "tap #TapArea", "wait 0.1", "expect scene == Cake1"};

std::vector<std::string> ScriptLines() {
    std::ifstream in(fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    return lines;
}

class BonusVideosOrdersTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cakeshop-bonus-videos-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<DriverPipe>(std::vector<std::string>{"--headless", "--script", "-", "--scene", "SampleScene",
                                                                      "--data-dir", (dir_ / "save").string(), "--seed", "7"},
                                             dir_ / "stderr.txt");
    }
    void TearDown() override {
        if (game_) game_->Finish();
        fs::remove_all(dir_);
    }

    Json Ask(const std::string& command) { return testing::AskChecked(*game_, command, false); }
    int Hearts() {
        const Json v = Ask("store HeartsCollect")["value"];
        return v.is_number() ? v.get<int>() : 0;
    }
    bool Flag(const std::string& name) { return Ask("field GameManager." + name)["value"] == true; }
    // The rewarded entries on `ads` since the last look with this event, by network.
    int RewardedEvents(const std::string& network, const std::string& event) {
        int n = 0;
        for (const Json& e : Ask("ads").value("ads", Json::array()))
            if (e.value("format", "") == "rewarded" && e.value("network", "") == network && e.value("event", "") == event) ++n;
        return n;
    }

    // Watches the open check's bonus video; returns the hearts it paid.
    int WatchBonus(int order) {
        SCOPED_TRACE("the bonus video of order " + std::to_string(order));
        int extras = 0;
        for (const char* flag : {"perfectBake", "perfectCream", "UnlockOven", "UnlockPlate"}) extras += Flag(flag) ? 1 : 0;
        const int bonus = extras == 0 ? 1 : 2 * extras;
        RewardedEvents("second", "show");  // forget what came before
        const int before = Hearts();
        EXPECT_EQ(Ask("node " + kVideoBtn)["interactable"], true);
        Ask("tap " + kVideoBtn);
        Ask("wait 1.2");
        EXPECT_EQ(RewardedEvents("second", "show"), 1) << "the second network must play the bonus video";
        EXPECT_EQ(Hearts(), before) << "nothing is paid before the video ends";
        Ask("ad watch");
        Ask("wait 0.1");
        EXPECT_EQ(Hearts(), before + bonus) << "the bonus of " << extras << " extras";
        EXPECT_EQ(Ask("node " + kVideoBtn)["interactable"], false);
        Ask("ad close");
        Ask("wait 1.0");
        EXPECT_EQ(Hearts(), before + bonus) << "closing the video pays nothing more";
        return Hearts() - before;
    }

    fs::path dir_;
    std::unique_ptr<DriverPipe> game_;
};

TEST_F(BonusVideosOrdersTest, EveryBonusWatchedAddsExactlyItsHeartsToTheOrdersPay) {
    const std::vector<std::string> lines = ScriptLines();
    ASSERT_GT(lines.size(), 1000u);
    ASSERT_TRUE(game_->Started());
    int order = 0;
    int bonuses = 0;
    int watched = 0;
    int scriptBalance = 0;
    try {
        for (const std::string& line : kWorld) Ask(line);
        for (const std::string& line : kToTheGame) Ask(line);
        for (const std::string& line : lines) {
            if (line.rfind(kHearts, 0) == 0) {
                const int balance = std::stoi(line.substr(kHearts.size()));
                EXPECT_EQ(Hearts(), balance + bonuses)
                    << "after order " << order << ": the orders paid " << balance << " and the bonuses " << bonuses;
                EXPECT_GE(balance, scriptBalance);
                scriptBalance = balance;
                ++order;
                continue;
            }
            if (line == "tap @OrderCheck_Obj.Contnue_Click") {
                bonuses += WatchBonus(order);
                ++watched;
            }
            Ask(line);
        }
    } catch (const std::runtime_error&) {
        return;  // already reported
    }
    EXPECT_EQ(watched, 35);
    EXPECT_GE(order, 34);
    EXPECT_EQ(Hearts(), scriptBalance + bonuses);
    std::cout << "35 orders with their bonus videos: the orders paid " << scriptBalance << ", the bonuses " << bonuses << "\n";
}

}  // namespace
}  // namespace cs::testing
