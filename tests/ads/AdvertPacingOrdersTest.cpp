// Ten orders from the title with every advert format of both networks filling and the game's own
// frequency cap (content/ads/house.json): the orders of
// tests/scripts/serve/thirty_five_orders_in_the_game.txt, played line by line with their own
// checks. On the check of every third order (2, 5, 8) the child watches the bonus video to its
// reward, looks at it two seconds more and closes it, then leaves the game for a moment; the child
// also leaves and comes back as each order starts, so app-open adverts have their chances. Every other full-screen
// advert is closed as soon as its close button shows.
//
// What must hold, from the network's own record of each show and close (seconds of play):
//   - no interstitial or app-open advert in the first order;
//   - none within 60 s of the close of the full-screen advert before it, a rewarded video
//     included, so none right after a video the child chose;
//   - every bonus video the child asked for plays (the cap never holds one back) and pays.
// (A child who watches a video on every check sees no interstitial at all: the script's orders
// take under a minute each, and every video starts the minute of quiet again.)
// The count of full-screen adverts per order (interstitials and app-open adverts apart) is
// printed. A second test lifts the cap and checks the app-open gate alone after a video. Two worlds: a fast ping with the remote "showAds" on (the mediation
// SDK first), and no ping answer (the second network alone).
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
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

constexpr int kOrders = 10;
constexpr double kGap = 60.0;
constexpr int kVideoOrders[] = {2, 5, 8};
const std::string kVideoBtn = "/Cake1/Canvas/MainPanel/OrderCheckPop/Sheet/VideoBtn";
const std::string kHearts = "expect store HeartsCollect == ";
const std::string kOrderMark = "# ---- order ";

const std::vector<std::string> kToTheGame = {"wait 4.4", "tap #Accept", "wait 4.2", "expect scene == Loading",
                                             "wait 5.6", "tap #TapArea", "wait 0.1", "expect scene == Cake1"};

// The script's lines up to the eleventh order, with its order marks kept.
std::vector<std::string> TenOrders() {
    std::ifstream in(fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve" / "thirty_five_orders_in_the_game.txt");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(kOrderMark + std::to_string(kOrders) + ":", 0) == 0) break;
        if (line.rfind(kOrderMark, 0) == 0 || (!line.empty() && line[0] != '#')) lines.push_back(line);
    }
    return lines;
}

struct Advert {
    std::string network, format;
    int order = 0;
    double shown = 0.0, closed = -1.0;
    bool rewarded() const { return format == "rewarded"; }
};

struct World {
    const char* name;
    int seed;
    std::vector<std::string> commands;
};
void PrintTo(const World& world, std::ostream* os) { *os << world.name; }

class AdvertPacingOrders : public ::testing::TestWithParam<World> {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("cakeshop-ad-pacing-" + std::to_string(GetParam().seed) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        game_ = std::make_unique<DriverPipe>(std::vector<std::string>{"--headless", "--script", "-", "--scene", "SampleScene",
                                                                      "--data-dir", (dir_ / "save").string(), "--seed",
                                                                      std::to_string(GetParam().seed)},
                                             dir_ / "stderr.txt");
    }
    void TearDown() override {
        if (game_) game_->Finish();
        fs::remove_all(dir_);
    }

    Json Ask(const std::string& command) { return AskChecked(*game_, command, false); }
    int Hearts() {
        const Json v = Ask("store HeartsCollect")["value"];
        return v.is_number() ? v.get<int>() : 0;
    }
    // Reads the network's shows and closes since the last look into adverts_.
    void ReadAdverts() {
        for (const Json& e : Ask("ads").value("ads", Json::array())) {
            const std::string format = e.value("format", "");
            const std::string event = e.value("event", "");
            if (format != "interstitial" && format != "appopen" && format != "rewarded") continue;
            if (event == "show") adverts_.push_back({e.value("network", ""), format, order_, e.value("play", 0.0)});
            else if (event == "close" && !adverts_.empty()) adverts_.back().closed = e.value("play", 0.0);
        }
    }
    bool Open() const { return !adverts_.empty() && adverts_.back().closed < 0; }
    // A command as the script has it; then the child closes whatever advert came up.
    void Play(const std::string& command) {
        Ask(command);
        ReadAdverts();
        while (Open()) {
            ASSERT_FALSE(adverts_.back().rewarded()) << "a video nobody asked for, after '" << command << "'";
            Ask("wait 5.1");
            Ask("ad close");
            Ask("wait 0.2");
            ReadAdverts();
        }
    }
    // The child leaves the game and comes back at once.
    void LeaveAndComeBack() {
        Play("focus lost");
        Play("focus gained");
    }
    // The bonus video of the open check, watched, looked at for two seconds, closed; then the
    // child leaves the game for a moment. Returns the hearts it paid.
    int WatchBonus() {
        SCOPED_TRACE("the bonus video of order " + std::to_string(order_));
        const int before = Hearts();
        const size_t count = adverts_.size();
        Ask("tap " + kVideoBtn);
        Ask("wait 1.2");
        ReadAdverts();
        EXPECT_EQ(adverts_.size(), count + 1) << "the video the child asked for plays";
        if (adverts_.size() != count + 1 || !adverts_.back().rewarded()) return Hearts() - before;
        Ask("ad watch");
        Ask("wait 2.0");
        Ask("ad close");
        Ask("wait 1.0");
        LeaveAndComeBack();
        ReadAdverts();
        EXPECT_EQ(adverts_.size(), count + 1) << "no advert after the video";
        EXPECT_GT(Hearts(), before) << "the video pays the bonus";
        ++videos_;
        return Hearts() - before;
    }

    fs::path dir_;
    std::unique_ptr<DriverPipe> game_;
    std::vector<Advert> adverts_;
    int order_ = 0;
    int videos_ = 0;
};

TEST_P(AdvertPacingOrders, NoAdvertInTheFirstOrderNoneWithinAMinuteOfAnotherAndNoneAfterAVideo) {
    const std::vector<std::string> lines = TenOrders();
    ASSERT_GT(lines.size(), 300u);
    ASSERT_TRUE(game_->Started());
    int bonuses = 0;
    try {
        for (const std::string& command : GetParam().commands) Ask(command);
        for (const std::string& line : kToTheGame) Play(line);
        for (const std::string& line : lines) {
            if (HasFatalFailure()) return;
            if (line.rfind(kOrderMark, 0) == 0) {
                order_ = std::stoi(line.substr(kOrderMark.size()));
                if (order_ > 0) LeaveAndComeBack();
                continue;
            }
            if (line.rfind(kHearts, 0) == 0) {
                EXPECT_EQ(Hearts(), std::stoi(line.substr(kHearts.size())) + bonuses) << "after order " << order_;
                continue;
            }
            if (line == "tap @OrderCheck_Obj.Contnue_Click" && std::count(std::begin(kVideoOrders), std::end(kVideoOrders), order_))
                bonuses += WatchBonus();
            Play(line);
        }
    } catch (const std::runtime_error&) {
        return;  // already reported
    }
    EXPECT_EQ(order_, kOrders - 1);
    EXPECT_EQ(videos_, static_cast<int>(std::size(kVideoOrders))) << "every bonus video the child asked for played";

    std::vector<int> interstitials(kOrders, 0), appOpens(kOrders, 0);
    double closest = 1e9;
    for (size_t i = 0; i < adverts_.size(); ++i) {
        const Advert& a = adverts_[i];
        if (a.format == "interstitial") ++interstitials[static_cast<size_t>(a.order)];
        if (a.format == "appopen") ++appOpens[static_cast<size_t>(a.order)];
        if (a.rewarded()) continue;
        EXPECT_GT(a.order, 0) << a.network << " " << a.format << " at " << a.shown << " s of play, in the first order";
        if (i == 0) continue;
        const Advert& before = adverts_[i - 1];
        const double gap = a.shown - before.closed;
        closest = std::min(closest, gap);
        EXPECT_GE(gap, kGap) << a.network << " " << a.format << " at " << a.shown << " s, " << gap << " s after the "
                             << before.format << " of order " << before.order << " closed";
    }
    const double play = Ask("ads cap").value("play", 0.0);
    std::ostringstream report;
    report << GetParam().name << ": " << adverts_.size() << " full-screen adverts in " << kOrders << " orders, " << play
           << " s of play (" << videos_ << " bonus videos); per order interstitials / app-open:";
    for (int o = 0; o < kOrders; ++o) report << " " << interstitials[static_cast<size_t>(o)] << "/" << appOpens[static_cast<size_t>(o)];
    report << "; closest advert nobody asked for: " << closest << " s after the close of the one before";
    std::cout << report.str() << "\n";
    for (const Advert& a : adverts_)
        std::cout << "  order " << a.order << " " << a.network << " " << a.format << " " << a.shown << " - " << a.closed << "\n";
}

// The same world with the cap lifted, so that only the app-open gate stands between a video and
// the next advert: in the first order, the child watches the bonus video to its reward, looks at it
// two seconds more and closes it. Neither the close (which gives the game its focus back) nor the
// child leaving and coming back within half a second brings an advert; coming back later does.
TEST_P(AdvertPacingOrders, AVideoTheChildChoseIsNotFollowedByAnAppOpenAdvertEvenUncapped) {
    const std::vector<std::string> lines = TenOrders();
    ASSERT_TRUE(game_->Started());
    try {
        Ask("ads cap off");
        for (const std::string& command : GetParam().commands) Ask(command);
        for (const std::string& line : kToTheGame) Play(line);
        for (const std::string& line : lines) {
            if (HasFatalFailure()) return;
            if (line.rfind(kOrderMark, 0) == 0 && line != kOrderMark + "0: cake1") break;
            if (line.rfind(kHearts, 0) == 0 || line.rfind(kOrderMark, 0) == 0) continue;
            if (line != "tap @OrderCheck_Obj.Contnue_Click") {
                Play(line);
                continue;
            }
            const size_t before = adverts_.size();
            Ask("tap " + kVideoBtn);
            Ask("wait 1.2");
            Ask("ad watch");
            Ask("wait 2.0");
            ReadAdverts();
            ASSERT_EQ(adverts_.size(), before + 1);
            ASSERT_TRUE(adverts_.back().rewarded());
            Ask("ad close");
            Ask("wait 0.1");
            Ask("focus lost");
            Ask("focus gained");
            Ask("wait 0.2");
            ReadAdverts();
            EXPECT_EQ(adverts_.size(), before + 1) << "an advert came up after the video: " << adverts_.back().format;
            Ask("wait 0.5");
            Ask("focus lost");
            Ask("focus gained");
            Ask("wait 0.1");
            ReadAdverts();
            ASSERT_EQ(adverts_.size(), before + 2) << "a return later may bring the app-open advert";
            EXPECT_EQ(adverts_.back().format, "appopen");
            Play("wait 0.1");  // closes it
            Play(line);
        }
    } catch (const std::runtime_error&) {
        return;  // already reported
    }
    EXPECT_GE(std::count_if(adverts_.begin(), adverts_.end(), [](const Advert& a) { return a.format == "interstitial"; }), 1)
        << "uncapped, the first order has its interstitials";
}

INSTANTIATE_TEST_SUITE_P(
    Worlds, AdvertPacingOrders,
    ::testing::Values(World{"mediation first", 7, {"remote showAds true", "ping 40"}},
                      World{"second network alone", 8, {"ping timeout"}}),
    [](const ::testing::TestParamInfo<World>& info) { return info.param.seed == 7 ? std::string("MediationFirst") : std::string("SecondNetworkAlone"); });

}  // namespace
}  // namespace cs::testing
