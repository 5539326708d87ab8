// The oven's three endings on the real game scene: after each of them, a press of the fire button
// only slides the side buttons away (and shows the skip button); it never lights the oven again,
// restarts the bake logic or moves the needle. The fire button is hidden at every ending, so this
// calls the bound action directly, as a stale touch or a second binding would.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../platform/EngineTestSupport.h"
#include "order/OvenObj.h"

namespace cs {
namespace {

struct EndingCase {
    const char* name = "";
    const char* log = "";                         // the line the ending writes
    std::function<void(OvenObj&)> bakeTo;          // from ready to the ending
    bool smokes = false;                           // the black smoke: only a burnt cake
};

void PrintTo(const EndingCase& c, std::ostream* os) { *os << c.name; }

class OvenEndings : public testing::EngineTest, public ::testing::WithParamInterface<EndingCase> {
protected:
    OvenObj* oven = nullptr;

    void SetUp() override {
        StartEngine(CAKESHOP_SOURCE_CONTENT);
        ASSERT_TRUE(engine->LoadScene("Cake1")) << engine->lastLoadError;
        Frames(1);
        const auto ovens = engine->FindAll<OvenObj>();
        ASSERT_EQ(ovens.size(), 1u);
        oven = ovens.front();
        Seconds(2.2f);
        oven->CakeMold_Click();
        Seconds(1.6f);
    }

    int Count(Channel channel, const std::string& text) const {
        const auto& all = engine->GetServices().All(channel);
        return static_cast<int>(std::count_if(all.begin(), all.end(), [&](const ServiceEntry& e) { return e.text == text; }));
    }
};

TEST_P(OvenEndings, APressAfterTheEndOnlySlidesTheSideButtons) {
    GetParam().bakeTo(*oven);
    ASSERT_TRUE(engine->GetServices().AnyContains(Channel::Logs, GetParam().log));
    ASSERT_FALSE(oven->FireBtnPress);
    oven->SkipBtn->SetActive(false);
    const int ovenSounds = Count(Channel::Sounds, "play OvenSound");
    const int pressSounds = Count(Channel::Sounds, "play OvenPressSound");
    const int pressBuzzes = Count(Channel::Vibrations, "vibrate 60");
    const float needle = oven->Needle->LocalRotation();
    const float cooked = oven->Cooked_Val;

    oven->FireBtn_Down();
    Frames(6);

    EXPECT_TRUE(oven->SkipBtn->ActiveSelf());
    EXPECT_LT(oven->NewOvenBtn->AnchoredPosition().x, 0.0f);  // on its way to -500
    EXPECT_FALSE(oven->Cook_Ok);
    EXPECT_FALSE(oven->FireBtnPress);
    EXPECT_FALSE(oven->OneTime);
    EXPECT_EQ(Count(Channel::Sounds, "play OvenSound"), ovenSounds);
    EXPECT_EQ(Count(Channel::Sounds, "play OvenPressSound"), pressSounds);
    EXPECT_EQ(Count(Channel::Vibrations, "vibrate 60"), pressBuzzes);
    EXPECT_GE(oven->Needle->LocalRotation(), needle - 0.01f);  // never towards the hot end
    EXPECT_FLOAT_EQ(oven->Cooked_Val, cooked);
}

TEST_P(OvenEndings, OnlyABurntCakeSmokes) {
    GetParam().bakeTo(*oven);
    ASSERT_TRUE(engine->GetServices().AnyContains(Channel::Logs, GetParam().log));
    Seconds(3.0f);  // the whole ending sequence, its retry button dropped in
    ASSERT_NE(oven->SmokePar, nullptr);
    EXPECT_EQ(oven->SmokePar->IsPlaying(), GetParam().smokes);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, OvenEndings,
    ::testing::Values(
        EndingCase{"Burnt", "Fail",
                   [](OvenObj& o) {
                       o.FireBtn_Down();
                       Engine& e = Engine::Current();
                       for (int i = 0; i < 330; ++i) e.Frame({}, 1.0f / 60.0f);  // 5.5 s of holding
                   },
                   true},
        EndingCase{"Unbaked", "Unbaked",
                   [](OvenObj& o) {
                       Engine& e = Engine::Current();
                       o.FireBtn_Down();
                       e.Frame({}, 1.0f / 60.0f);
                       o.FireBtn_Up();
                       for (int i = 0; i < 170; ++i) e.Frame({}, 1.0f / 60.0f);  // cold for 2.8 s
                   }},
        EndingCase{"Done", "Complete",
                   [](OvenObj& o) {
                       Engine& e = Engine::Current();
                       o.FireBtn_Down();
                       for (int i = 0; i < 60; ++i) e.Frame({}, 1.0f / 60.0f);  // into the ideal band
                       o.FireBtn_Up();
                       o.FillBar->fillAmount = 0.999f;                          // nearly full
                       for (int i = 0; i < 6; ++i) e.Frame({}, 1.0f / 60.0f);
                   }}),
    [](const ::testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cs
