// The no-internet gate on a scene of its own: it gives back the time scale that was in force when
// it opened (a game paused for another reason stays paused), keeps the game frozen while offline
// even if something else resumes it, gives everything back when it is switched off while shown,
// and a second gate steps aside.
#include <gtest/gtest.h>

#include "../platform/EngineTestSupport.h"
#include "rewards/NoInternetPopup.h"

namespace cs::testing {
namespace {

const char* kScene = R"({"nodes": [
  {"name": "Gate", "rect": {}, "components": [{"type": "Canvas"}, {"type": "NoInternetPopup", "Popup": "Gate/Popup"}],
   "children": [{"name": "Popup", "active": false, "rect": {}, "components": [{"type": "Image", "color": "#000000"}]}]}
]})";

class NoInternetGateTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("gate");
    ManualReachability* net = nullptr;

    void SetUp() override {
        WriteFile(content / "scenes" / "Gate.json", kScene);
        StartEngine(content);
        net = dynamic_cast<ManualReachability*>(&engine->Network());
        ASSERT_NE(net, nullptr);
        ASSERT_TRUE(engine->LoadScene("Gate")) << engine->lastLoadError;
        Frames(2);
        ASSERT_NE(NoInternetPopup::instance, nullptr);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    NoInternetPopup& Gate() { return *NoInternetPopup::instance; }
};

TEST_F(NoInternetGateTest, GivesBackTheTimeScaleInForceWhenItOpened) {
    for (const float before : {0.0f, 0.5f, 1.0f}) {
        engine->Time().timeScale = before;
        net->SetOnline(false);
        Seconds(2.0f);
        ASSERT_TRUE(Gate().Showing()) << before;
        EXPECT_EQ(engine->Time().timeScale, 0.0f);
        Seconds(4.0f);  // checks again while offline: the remembered scale stays the first one
        net->SetOnline(true);
        Seconds(2.0f);
        EXPECT_FALSE(Gate().Showing());
        EXPECT_EQ(engine->Time().timeScale, before) << "not a fixed 1";
    }
}

TEST_F(NoInternetGateTest, StaysFrozenWhileOfflineAndLeavesOtherPausesAloneWhileOnline) {
    net->SetOnline(false);
    Seconds(2.0f);
    engine->Time().timeScale = 1.0f;  // something else resumes behind the popup
    Seconds(2.0f);
    EXPECT_EQ(engine->Time().timeScale, 0.0f);
    net->SetOnline(true);
    Seconds(2.0f);
    engine->Time().timeScale = 0.25f;  // paused for another reason, online: the checks leave it
    Seconds(6.0f);
    EXPECT_EQ(engine->Time().timeScale, 0.25f);
}

TEST_F(NoInternetGateTest, SwitchedOffWhileShownItGivesEverythingBack) {
    engine->Store().SetInt("SoundPref", 0);
    net->SetOnline(false);
    Seconds(2.0f);
    ASSERT_EQ(engine->masterVolume, 0.0f);
    Gate().node->SetActive(false);
    EXPECT_EQ(engine->Time().timeScale, 1.0f);
    EXPECT_EQ(engine->masterVolume, 1.0f);
    EXPECT_FALSE(Gate().Popup->ActiveSelf());
}

TEST_F(NoInternetGateTest, ASecondGateStepsAside) {
    NoInternetPopup* first = NoInternetPopup::instance;
    ASSERT_TRUE(engine->LoadScene("Gate"));
    Frames(2);
    EXPECT_EQ(NoInternetPopup::instance, first);
    EXPECT_EQ(engine->FindAll<NoInternetPopup>().size(), 1u);
    net->SetOnline(false);
    Seconds(2.0f);
    net->SetOnline(true);
    Seconds(2.0f);
    EXPECT_EQ(engine->Time().timeScale, 1.0f);
}

}  // namespace
}  // namespace cs::testing
