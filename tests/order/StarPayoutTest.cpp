// The star payout family: both members' thresholds, the heart flights (one heart per flight, the
// balance rising 0.1 s after each heart starts, the landing on the counter after the member's
// jump time, the arc of its jump height) and the star flags shared between members. Built on a
// small fixture made in code: a MainController for the flags, a bar, a heart template, the
// counter.
#include <gtest/gtest.h>

#include "../platform/EngineTestSupport.h"
#include "app/MainController.h"
#include "order/BarWork.h"
#include "order/StarPayout.h"

namespace cs {

// Runs the shared payout every fixed step for whichever member a test picks, with the flight
// fields a member owns.
class PayoutProbe : public Behaviour {
public:
    const StarPayoutMember* member = nullptr;
    Image* FillBar = nullptr;
    Node* CoinBar = nullptr;
    Node* HeartToIns = nullptr;
    Node* CoinParent = nullptr;
    Node* obb = nullptr;
    int co = 0;
    int count = 0;
    Node* Star1 = nullptr;
    Node* Star2 = nullptr;
    void FixedUpdate() override {
        if (member) StarPayout::Step(*member, {*this, FillBar, CoinBar, HeartToIns, CoinParent, obb, co, count, Star1, Star2});
    }
};

}  // namespace cs

using cs::PayoutProbe;
CS_REGISTER_COMPONENT(PayoutProbe)

namespace cs {
namespace {

class StarPayoutTest : public testing::EngineTest {
protected:
    MainController* controller = nullptr;
    Image* bar = nullptr;
    Node* counter = nullptr;
    Node* heart = nullptr;
    Node* hearts = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(engine->LoadScene("Fixture")) << engine->lastLoadError;
        Frames(1);
        controller = engine->CreateNode("GameRoot")->Add<MainController>();
        Node* ui = engine->CreateNode("Ui");
        ui->MakeUi();
        bar = engine->CreateNode("Bar", ui)->Add<Image>();
        bar->node->MakeUi();
        bar->fillAmount = 0.0f;
        counter = engine->CreateNode("Counter", ui);
        counter->MakeUi();
        counter->SetAnchoredPosition({-400.0f, 800.0f});
        heart = engine->CreateNode("HeartTemplate", ui);
        heart->MakeUi();
        heart->Add<Image>();
        heart->SetLocalScale({0.0f, 0.0f, 0.0f});
        heart->SetActive(false);
        hearts = engine->CreateNode("Hearts", ui);
        hearts->MakeUi();
        Frames(1);  // MainController.Start sets the star flags
    }

    PayoutProbe* Probe(const StarPayoutMember& member) {
        auto* probe = engine->CreateNode("Probe")->Add<PayoutProbe>();
        probe->member = &member;
        probe->FillBar = bar;
        probe->CoinBar = counter;
        probe->HeartToIns = heart;
        probe->CoinParent = hearts;
        probe->Star1 = engine->CreateNode("Star1");
        probe->Star2 = engine->CreateNode("Star2");
        probe->Star1->SetActive(false);
        probe->Star2->SetActive(false);
        return probe;
    }

    BarWork* Work() {
        auto* work = engine->CreateNode("BarWork")->Add<BarWork>();
        work->FillBar = bar;
        work->CoinBar = counter;
        work->HeartToIns = heart;
        work->CoinParent = hearts;
        return work;
    }

    int Balance() { return engine->Store().GetInt("HeartsCollect"); }
};

struct MemberCase {
    const StarPayoutMember* member = nullptr;
    bool showsStars = false;
};

void PrintTo(const MemberCase& c, std::ostream* os) { *os << c.member->name; }

class StarPayoutMembers : public StarPayoutTest, public ::testing::WithParamInterface<MemberCase> {};

TEST_P(StarPayoutMembers, EachThresholdPaysOnceWhenTheBarPassesIt) {
    const StarPayoutMember& member = *GetParam().member;
    PayoutProbe* probe = Probe(member);
    bar->fillAmount = member.firstThreshold;  // at the threshold: not above it
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 0);
    EXPECT_TRUE(controller->OneStar_Bool);

    bar->fillAmount = member.firstThreshold + 0.005f;
    Frames(3);
    EXPECT_FALSE(controller->OneStar_Bool);
    EXPECT_TRUE(controller->TwoStarBool);
    EXPECT_EQ(probe->count, 1);
    EXPECT_EQ(probe->Star1->ActiveSelf(), GetParam().showsStars);
    EXPECT_FALSE(probe->Star2->ActiveSelf());
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 1);

    bar->fillAmount = member.secondThreshold + 0.005f;
    Seconds(0.5f);
    EXPECT_FALSE(controller->TwoStarBool);
    EXPECT_EQ(probe->count, 2);
    EXPECT_EQ(probe->Star2->ActiveSelf(), GetParam().showsStars);
    EXPECT_EQ(Balance(), 3);
    EXPECT_EQ(hearts->ChildCount(), 3u);

    // Paid flags stay paid, however full the bar gets.
    bar->fillAmount = 1.0f;
    Seconds(1.0f);
    EXPECT_EQ(Balance(), 3);
    EXPECT_EQ(hearts->ChildCount(), 3u);
}

TEST_P(StarPayoutMembers, AHeartLandsOnTheCounterAfterTheJumpTimeAlongAnArc) {
    const StarPayoutMember& member = *GetParam().member;
    Probe(member);
    bar->fillAmount = member.firstThreshold + 0.01f;
    Frames(1);
    ASSERT_EQ(hearts->ChildCount(), 1u);
    Node* flying = hearts->Child(0);
    const Vec3 start = flying->Position();
    const Vec3 end = counter->Position();
    // Halfway: above the straight line by the jump height, in canvas pixels (100 per world unit).
    Seconds(member.jumpTime / 2.0f);
    const Vec3 mid = flying->Position();
    const float lineY = start.y + (end.y - start.y) * ((mid.x - start.x) / (end.x - start.x));
    EXPECT_NEAR(mid.y - lineY, member.jumpHeight * 100.0f, member.jumpHeight * 100.0f * 0.1f);
    Seconds(member.jumpTime / 2.0f + 0.05f);
    EXPECT_NEAR(flying->Position().x, end.x, 0.01f);
    EXPECT_NEAR(flying->Position().y, end.y, 0.01f);
    EXPECT_FLOAT_EQ(flying->LocalScale().x, 1.0f);
    EXPECT_LT(flying->Get<Image>()->Alpha(), 0.5f);  // fading since 0.1 s after it started
}

INSTANTIATE_TEST_SUITE_P(Members, StarPayoutMembers,
                         ::testing::Values(MemberCase{&kBarWorkPayout, false}, MemberCase{&kOvenBarPayout, true}),
                         [](const ::testing::TestParamInfo<MemberCase>& info) { return std::string(info.param.member->name); });

TEST_F(StarPayoutTest, ABarPassingBothThresholdsAtOncePaysThreeHeartsOnePerFlight) {
    BarWork* work = Work();
    bar->fillAmount = 1.0f;
    Frames(1);
    // Both payouts started in one step: 1 + 2 hearts, the balance one per heart 0.1 s after it started.
    EXPECT_EQ(work->count, 2);
    EXPECT_EQ(hearts->ChildCount(), 2u);
    EXPECT_EQ(Balance(), 0);
    Seconds(0.1f);
    EXPECT_EQ(Balance(), 2);
    EXPECT_EQ(hearts->ChildCount(), 3u);
    Seconds(0.1f);
    EXPECT_EQ(Balance(), 3);
    EXPECT_EQ(work->co, 2);
    Seconds(2.0f);
    EXPECT_EQ(Balance(), 3);
    ASSERT_EQ(hearts->ChildCount(), 3u);
    // Every heart fades where it lands, the ones of the overlapping flights included.
    for (size_t i = 0; i < hearts->ChildCount(); ++i) EXPECT_FLOAT_EQ(hearts->Child(i)->Get<Image>()->Alpha(), 0.0f) << i;
}

TEST_F(StarPayoutTest, MembersShareTheFlagsUntilAScreenSetsThemAgain) {
    PayoutProbe* oven = Probe(kOvenBarPayout);
    bar->fillAmount = 0.6f;  // the oven's first star only
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 1);
    oven->member = nullptr;

    Work();  // the same bar, now watched by the decoration member, above both of its thresholds
    bar->fillAmount = 0.9f;
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 3);  // only its second star was still unpaid

    controller->OneStar_Bool = true;  // a decoration screen resets its bar and the flags
    controller->TwoStarBool = true;
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 6);
}

TEST_F(StarPayoutTest, WithoutAHeartTemplateTheHeartsArePaidAllTheSame) {
    BarWork* work = Work();
    work->HeartToIns = nullptr;
    bar->fillAmount = 0.5f;
    Seconds(0.5f);
    EXPECT_EQ(Balance(), 1);
    EXPECT_EQ(hearts->ChildCount(), 0u);
}

}  // namespace
}  // namespace cs
