// The rewarded videos' reward rows: every row the game's screens declare is found by its name and
// says what happens with adverts off; a scene file naming a row nobody declared does not load, and
// says which file, object and field; one name declared twice stops the game at start-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "ads/RewardVideoAdCaller_ZK.h"
#include "app/VideoReward.h"
#include "platform/engine/Engine.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

TEST(VideoRewardTest, EveryScreenDeclaresItsRowWithWhatHappensWithoutAdverts) {
    struct Row {
        const char* name;
        WithoutAdverts withoutAdverts;
    };
    // A row's answer to missing adverts is pinned here by name, so changing one in its screen
    // means changing it here too. A newly declared row passes unnoticed until it is added to this
    // table.
    const Row rows[] = {{"OrderHearts", WithoutAdverts::PayAtOnce}, {"GiftPop", WithoutAdverts::PayAtOnce},
                        {"UnlockHearts", WithoutAdverts::Hide},     {"SkipOrder", WithoutAdverts::Hide},
                        {"GiftPopOnBtn", WithoutAdverts::PayAtOnce}, {"Foil", WithoutAdverts::PayAtOnce},
                        {"HourlyGift", WithoutAdverts::PayAtOnce}};
    for (const Row& row : rows) {
        const VideoReward* found = FindVideoReward(row.name);
        // ASSERT, not EXPECT: the checks below read through the pointer, so a missing row has to
        // end the test here.
        ASSERT_NE(found, nullptr) << row.name;
        EXPECT_EQ(found->name, row.name);
        EXPECT_EQ(found->withoutAdverts, row.withoutAdverts) << row.name;
        EXPECT_TRUE(static_cast<bool>(found->pay)) << row.name;
    }
    // An unknown or empty name gives null, not a default row.
    EXPECT_EQ(FindVideoReward("Nope"), nullptr);
    EXPECT_EQ(FindVideoReward(""), nullptr);
}

TEST(VideoRewardTest, ANameDeclaredTwiceIsRefused) {
    // Nothing here takes the row out again, so its name must be one that no screen declares.
    const VideoReward* first = RegisterVideoReward({"TwiceNamedForTheTest", WithoutAdverts::PayAtOnce, [](const VideoRewardCall&) {}});
    // The second row differs in its advert choice, which shows that the name alone decides the
    // clash.
    EXPECT_THROW(RegisterVideoReward({"TwiceNamedForTheTest", WithoutAdverts::Hide, [](const VideoRewardCall&) {}}), std::logic_error);
    EXPECT_EQ(FindVideoReward("TwiceNamedForTheTest"), first) << "the first row stays";
}

// GoogleTest does not let TEST and TEST_F share a suite name, so the test that needs an engine
// gets its own.
class VideoRewardSceneTest : public EngineTest {};

TEST_F(VideoRewardSceneTest, AButtonNamesItsRowInTheSceneFile) {
    const std::filesystem::path content = MakeTempDir("video-reward");
    // Without the recursive option, copy takes the files directly in art and leaves out its
    // subfolders.
    std::filesystem::copy(FixtureContent() / "art", content / "art");
    StartEngine(content);
    // "Hearts" is only part of "OrderHearts" and "UnlockHearts"; a partial name must not match.
    WriteFile(content / "scenes" / "Bad.json",
              R"({"nodes": [{"name": "Btn", "components": [{"type": "RewardVideoAdCaller_ZK", "reward": "Hearts"}]}]})");
    EXPECT_FALSE(engine->LoadScene("Bad"));
    EXPECT_NE(engine->lastLoadError.find("Bad.json"), std::string::npos) << engine->lastLoadError;
    // The expected text stops before the list of names, so new rows do not break it.
    EXPECT_NE(engine->lastLoadError.find("node 'Btn', field 'RewardVideoAdCaller_ZK.reward': expected one of "),
              std::string::npos)
        << engine->lastLoadError;
    EXPECT_NE(engine->lastLoadError.find("OrderHearts"), std::string::npos) << "the error lists the rows";

    WriteFile(content / "scenes" / "Good.json",
              R"({"nodes": [{"name": "Btn", "components": [{"type": "RewardVideoAdCaller_ZK", "reward": "SkipOrder"}]},
                            {"name": "Plain", "components": [{"type": "RewardVideoAdCaller_ZK"}]}]})");
    ASSERT_TRUE(engine->LoadScene("Good")) << engine->lastLoadError;
    Frames(1);
    // Comparing pointers proves the button holds the registered row itself, not a copy.
    EXPECT_EQ(engine->FindByName("Btn")->Get<RewardVideoAdCaller_ZK>()->reward, FindVideoReward("SkipOrder"));
    EXPECT_EQ(engine->FindByName("Plain")->Get<RewardVideoAdCaller_ZK>()->reward, nullptr) << "no row: pays nothing";
}

}  // namespace
}  // namespace cs::testing
