// The foil badge must not take the painting brush's touches. The script
// tests/scripts/videos/painting_beside_the_foil_badge.txt shows that the painting still pays and
// the cake stays unwrapped; what a script cannot say is that no video was asked for. This plays
// the same script's painting (up to the child's own tap on the badge) and then reads the `ads`
// and `toasts` records: no rewarded request and no toast may have come from the brush crossing
// the badge or being let go over it. The child's tap afterwards must make exactly one request.
//
// Depends on the game binary (CAKESHOP_BINARY) and tests/support/DriverPipe.h.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../support/DriverPipe.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

int Requests(const Json& ads) {
    int n = 0;
    for (const Json& e : ads.value("ads", Json::array()))
        if (e.value("text", "").rfind("CallRewardedAd", 0) == 0) ++n;
    return n;
}

TEST(FoilBadgeBrush, PaintingAcrossTheBadgeAsksForNoVideo) {
    const fs::path dir = fs::temp_directory_path() / ("cakeshop-foil-brush-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    {
        DriverPipe game({"--headless", "--script", "-", "--scene", "Cake1", "--data-dir", (dir / "save").string()}, dir / "stderr.txt");
        ASSERT_TRUE(game.Started());
        auto ask = [&](const std::string& command) {
            const std::optional<std::string> answer = game.Ask(command);
            EXPECT_TRUE(answer) << command << "\n" << game.ErrorTail();
            const Json json = Json::parse(answer.value_or("{}"), nullptr, false);
            EXPECT_FALSE(json.contains("error") || json.value("expect", "") == "failed") << command << ": " << *answer;
            return json;
        };
        std::ifstream in(fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "videos" / "painting_beside_the_foil_badge.txt");
        bool crossed = false;
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            if (line == "tap FoilObj") break;
            crossed = crossed || line == "move FoilObj 0.3";
            ask(line);
            if (::testing::Test::HasFailure()) break;
        }
        ASSERT_TRUE(crossed) << "the script no longer crosses the badge";
        EXPECT_EQ(Requests(ask("ads")), 0) << "the brush asked for a video";
        EXPECT_EQ(ask("toasts").value("toasts", Json::array()).size(), 0u);
        ask("tap FoilObj");
        ask("wait 0.2");
        EXPECT_EQ(Requests(ask("ads")), 1) << "the child's own tap asks once";
        game.Finish();
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
