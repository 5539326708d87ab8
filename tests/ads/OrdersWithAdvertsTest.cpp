// Five whole orders from the start-up scene with the adverts filling, finding nothing, failing and
// timing out at random (the house network's draws follow the seed): the orders' progress must be
// exactly as without adverts. The orders are the first five of the 35-order script, played line
// by line with its own checks of the hearts and the order counter (the values of a game without
// adverts); between its lines a player closes whatever full-screen advert covers the game, after
// its close button has appeared. At the end the whole store, advert bookkeeping aside, equals
// that of the same seed played with every advert finding nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "../support/DriverPipe.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// The way from the title through the privacy notice and the loading screen into the game.
const std::vector<std::string> kToTheGame = {"wait 4.4", "tap #Accept", "wait 4.2", "expect scene == Loading",
                                             "wait 5.6", "tap #TapArea", "wait 0.1", "expect scene == Cake1"};

std::vector<std::string> FiveOrders() {
    std::ifstream in(fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ---- order 5", 0) == 0) break;
        if (!line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// Keys that are not the orders' progress: the advert layer's own bookkeeping, time stamps, and the
// reminders' flag (a full-screen advert takes the focus as leaving the app would, and leaving the
// app schedules the reminders).
const std::set<std::string> kAdvertKeys = {"BannerID",        "InterstitialID", "RewardedAdID", "AppopenID",
                                           "BigbannerAdID",   "BannerStatus",   "BigBannerStatus", "StartDate",
                                           "StartHour",       "NotificationSent",
                                           // The next customer is a draw from the game's one random
                                           // generator, which the particles of the frames spent
                                           // closing adverts move on: who comes is luck either way.
                                           "CustPref"};

class Player {
public:
    Player(const std::string& tag, int seed, const std::vector<std::string>& world) {
        dir_ = fs::temp_directory_path() / ("cakeshop-ad-orders-" + tag + "-" + std::to_string(seed) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        pipe_ = std::make_unique<DriverPipe>(std::vector<std::string>{"--headless", "--script", "-", "--scene", "SampleScene",
                                                                      "--data-dir", (dir_ / "save").string(), "--seed",
                                                                      std::to_string(seed)},
                                             dir_ / "stderr.txt");
        for (const std::string& command : world) Play(command, false);
    }
    ~Player() {
        pipe_.reset();
        fs::remove_all(dir_);
    }
    // Plays one command; with `closeAdverts`, then closes every full-screen advert that shows.
    void Play(const std::string& command, bool closeAdverts) {
        const std::optional<std::string> answer = pipe_->Ask(command);
        ASSERT_TRUE(answer) << command;
        ASSERT_EQ(answer->find("\"error\""), std::string::npos) << command << ": " << *answer;
        ASSERT_EQ(answer->find("\"expect\":\"failed\""), std::string::npos) << command << ": " << *answer;
        ReadAdverts();
        while (closeAdverts && open_ > 0) {
            Ask("wait 5.1");
            Ask("ad close");
            Ask("wait 0.2");
            ++closed_;
            ReadAdverts();
        }
    }
    std::map<std::string, Json> Progress() {
        std::map<std::string, Json> values;
        const Json store = Json::parse(Ask("store"));
        for (const auto& [key, value] : store.items())
            if (!kAdvertKeys.count(key)) values[key] = value;
        return values;
    }
    int shown = 0;
    int closed() const { return closed_; }

private:
    std::string Ask(const std::string& command) {
        const std::optional<std::string> answer = pipe_->Ask(command);
        EXPECT_TRUE(answer) << command;
        return answer.value_or("{}");
    }
    // Full-screen adverts shown minus those closed, from the `ads` entries since the last look.
    void ReadAdverts() {
        const Json ads = Json::parse(Ask("ads"));
        for (const Json& e : ads.value("ads", Json::array())) {
            const std::string format = e.value("format", "");
            if (format != "interstitial" && format != "appopen" && format != "rewarded") continue;
            const std::string event = e.value("event", "");
            if (event == "show") {
                ++open_;
                ++shown;
            } else if (event == "close") {
                --open_;
            }
        }
    }
    fs::path dir_;
    std::unique_ptr<DriverPipe> pipe_;
    int open_ = 0;
    int closed_ = 0;
};

// What the advert networks answer in each seed's world: fill by chance, no fill, failures and
// loads that time out after 10 s, a fast, slow or silent ping.
std::vector<std::string> AdvertWorld(int seed) {
    const char* pings[] = {"ping 30", "ping timeout", "ping 200"};
    return {"remote showAds true",
            pings[seed % 3],
            "ads mediation interstitial fill chance 0.5 latency 1.5",
            "ads mediation rewarded fail 3 latency 10",
            "ads mediation banner empty",
            "ads second interstitial fill chance 0.6 latency 0.7",
            "ads second banner fill chance 0.5",
            "ads second bigbanner fail 2 latency 10",
            "ads second appopen fill chance 0.5 latency 0.6",
            "ads second rewarded empty"};
}

std::vector<std::string> NoAdvertWorld() {
    std::vector<std::string> world;
    for (const char* network : {"mediation", "second"})
        for (const char* format : {"banner", "interstitial", "rewarded"}) world.push_back(std::string("ads ") + network + " " + format + " empty");
    world.push_back("ads second bigbanner empty");
    world.push_back("ads second appopen empty");
    return world;
}

class OrdersWithAdverts : public ::testing::TestWithParam<int> {};

TEST_P(OrdersWithAdverts, ProgressIsExactlyAsWithoutAdverts) {
    const int seed = GetParam();
    const std::vector<std::string> orders = FiveOrders();
    ASSERT_GT(orders.size(), 100u) << "the 35-order script is where the orders come from";

    Player withAdverts("ads", seed, AdvertWorld(seed));
    for (const std::string& line : kToTheGame) withAdverts.Play(line, true);
    for (const std::string& line : orders) {
        withAdverts.Play(line, true);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_GT(withAdverts.shown, 0) << "the adverts must have shown over the orders";

    Player without("none", seed, NoAdvertWorld());
    for (const std::string& line : kToTheGame) without.Play(line, false);
    for (const std::string& line : orders) {
        without.Play(line, false);
        if (::testing::Test::HasFatalFailure()) return;
    }
    EXPECT_EQ(without.shown, 0);
    const auto progress = withAdverts.Progress();
    EXPECT_EQ(progress, without.Progress());
    EXPECT_EQ(progress.at("CakeNum").at("value"), 5);
}

INSTANTIATE_TEST_SUITE_P(Seeds, OrdersWithAdverts, ::testing::Values(1, 2, 3));

}  // namespace
}  // namespace cs::testing
