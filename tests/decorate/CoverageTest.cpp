// Coverage points on the real decoration screens: each family's thresholds (where the next
// button shows, where a step completes by itself, what the fill bar counts over), what a
// completed step leaves behind, and the points that must count nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "DecorTestSupport.h"
#include "app/GameManager.h"
#include "decorate/Families.h"

namespace cs {
namespace {

using testing::DecorLabTest;

struct Thresholds {
    const char* name;
    int screen;
    int step;          // 0 base cream, 1 front icing
    int points;        // on that screen
    int nextAt;        // the count that shows the next button
    int completeAt;    // the count that completes the step
    int fillOver;      // the fill bar is count / this
    bool perfect;      // completing sets perfectCream
};

const Thresholds kThresholds[] = {
    {"Cream1Mask", testing::kCake1, 0, 30, 16, 25, 30, true},
    {"FrontIcing1Mask", testing::kCake1, 1, 12, 9, 11, 12, false},
    {"UnicornCream1Mask", testing::kUnicorn, 0, 30, 16, 25, 30, true},
    {"RandFrontIcingMask1", testing::kRand, 1, 12, 9, 11, 12, false},
    {"Cream0Mask", testing::kCake0, 0, 44, 16, 41, 40, true},
    {"FrontIcing0Mask", testing::kCake0, 1, 24, 11, 22, 21, false},
    {"DoubleCreamMask", testing::kDouble, 0, 59, 36, 53, 59, true},
    {"DoubleFrontIcingMask", testing::kDouble, 1, 24, 13, 23, 24, false},
};

StepController* ControllerOf(int screen) {
    switch (screen) {
        case testing::kUnicorn: return UnicornCake1Obj::instance;
        case testing::kRand: return RandCakeObj::instance;
        case testing::kCake0: return Cake0Obj::instance;
        default: return Cake1Obj::instance;
    }
}

class DecorCoverage : public DecorLabTest, public ::testing::WithParamInterface<Thresholds> {
protected:
    // The row's screen, on the row's painting step (the icing: past the base cream the quick way),
    // with no perfect cream yet; null when the screen has no step controller.
    StepController* OpenOnItsStep(const Thresholds& t) {
        Open(t.screen);
        StepController* c = ControllerOf(t.screen);
        if (!c) return nullptr;
        GameManager::Instance().perfectCream = false;
        if (t.step == 1) {
            c->NextBtn_Click();
            Run(0.4f);
        }
        return c;
    }
};

TEST_P(DecorCoverage, NextButtonFillAndSelfCompletion) {
    const Thresholds& t = GetParam();
    StepController* c = OpenOnItsStep(t);
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->count, t.step);
    Node* cols = t.step == 0 ? c->CreamMaksCols : c->IcingMaksCols;
    ASSERT_EQ(static_cast<int>(cols->ChildCount()), t.points);
    ASSERT_STREQ(cols->Child(0)->Components().back()->TypeName().c_str(), t.name);
    Node* probe = MakeProbe();
    for (int i = 0; i < t.completeAt - 1; ++i) {
        Touch(probe, cols->Child(static_cast<size_t>(i)));
        ASSERT_EQ(c->MaskCount, i + 1) << "point " << i;
        Run(0.15f);  // the 0.1 s show of the next button is done
        EXPECT_EQ(c->NextBtn->LocalScale().x, c->MaskCount >= t.nextAt ? 1.0f : 0.0f) << "after " << c->MaskCount << " points";
    }
    Run(0.25f);
    EXPECT_NEAR(c->FillBar->fillAmount, std::min(1.0f, static_cast<float>(t.completeAt - 1) / static_cast<float>(t.fillOver)), 1e-4f);
    EXPECT_EQ(c->count, t.step);
    EXPECT_FALSE(GameManager::Instance().perfectCream);
    // The last point it takes. The probe leaves at once: the next step's points may lie under it,
    // where the real brush is already gone.
    probe->SetPosition(cols->Child(static_cast<size_t>(t.completeAt - 1))->Position());
    for (int frame = 0; frame < 6 && c->count == t.step; ++frame) Run(1.0f / 60.0f);
    probe->SetPosition({40.0f, 40.0f, 0.0f});
    EXPECT_EQ(c->count, t.step + 1);
    EXPECT_EQ(c->MaskCount, 0);
    EXPECT_EQ(c->NextBtn->LocalScale().x, 0.0f);
    EXPECT_EQ(GameManager::Instance().perfectCream, t.perfect);
    Run(0.05f);
    EXPECT_TRUE(cols->IsDestroyed());
    SpriteRenderer* sprite = t.step == 0 ? c->CakeCream : c->FrontIcing;
    EXPECT_EQ(sprite->maskInteraction, MaskInteraction::None);
    SpriteRenderer* tier2 = t.step == 0 ? c->CakeCream2 : c->FrontIcing2;
    if (tier2) {
        EXPECT_EQ(tier2->maskInteraction, MaskInteraction::None);
    }
    if (t.step == 0) {
        EXPECT_EQ(c->CakeCream->node->Get<PolygonCollider2D>(), nullptr);
        EXPECT_TRUE(c->FrontIcing->node->ActiveInHierarchy());
    }
}

// Points nearer each other than this are neighbours (the families' reach).
constexpr float kNeighbourReach = 0.95f;

bool Neighbours(const Node* a, const Node* b) {
    const Vec3 p = a->LocalPosition(), q = b->LocalPosition();
    const float dx = p.x - q.x, dy = p.y - q.y;
    return a != b && dx * dx + dy * dy < kNeighbourReach * kNeighbourReach;
}

// Holes a child's strokes leave: single points whose neighbours are all painted. Left unpainted
// in number enough that the family's own count is never reached, they finish the step by
// themselves, with everything a completed step gives (a perfect base cream, a full bar).
TEST_P(DecorCoverage, HolesInsidePaintFinishTheStepBeforeItsCount) {
    const Thresholds& t = GetParam();
    StepController* c = OpenOnItsStep(t);
    ASSERT_NE(c, nullptr);
    Node* cols = t.step == 0 ? c->CreamMaksCols : c->IcingMaksCols;
    std::vector<Node*> points;
    for (const auto& p : cols->Children()) points.push_back(p.get());
    // Holes chosen apart from each other, each with neighbours, from the middle of the list out.
    const size_t wanted = static_cast<size_t>(t.points - t.completeAt + 1);
    std::vector<Node*> holes;
    for (size_t k = 0; k < points.size() && holes.size() < wanted; ++k) {
        Node* p = points[(k * 7 + points.size() / 2) % points.size()];
        bool apart = true, hasNeighbour = false;
        for (Node* q : points) {
            if (!Neighbours(p, q)) continue;
            hasNeighbour = true;
            if (std::find(holes.begin(), holes.end(), q) != holes.end() || q == p) apart = false;
        }
        if (apart && hasNeighbour && std::find(holes.begin(), holes.end(), p) == holes.end()) holes.push_back(p);
    }
    ASSERT_EQ(holes.size(), wanted) << "the screen's points leave room for that many holes";
    ASSERT_GE(t.points - static_cast<int>(wanted), t.nextAt);
    Node* probe = MakeProbe();
    Finger(true);
    int paintedWhenDone = -1;
    for (Node* p : points) {
        if (std::find(holes.begin(), holes.end(), p) != holes.end()) continue;
        const int before = c->MaskCount;
        probe->SetPosition(p->Position());
        for (int frame = 0; frame < 6 && c->MaskCount == before && c->count == t.step; ++frame) Run(1.0f / 60.0f);
        probe->SetPosition({40.0f, 40.0f, 0.0f});
        Run(1.0f / 60.0f);
        if (c->count != t.step) {
            paintedWhenDone = before + 1;
            break;
        }
    }
    // At the last point painted, or at one before when the last one left is a hole of its own.
    EXPECT_LE(paintedWhenDone, t.points - static_cast<int>(wanted));
    EXPECT_GE(paintedWhenDone, t.points - static_cast<int>(wanted) - 1);
    EXPECT_GE(paintedWhenDone, t.nextAt);
    EXPECT_LT(paintedWhenDone, t.completeAt);
    EXPECT_EQ(c->count, t.step + 1);
    EXPECT_EQ(GameManager::Instance().perfectCream, t.perfect);
    Run(0.25f);
    EXPECT_EQ(c->FillBar->fillAmount, 1.0f);  // done is a full bar, so its stars are the child's
    SpriteRenderer* sprite = t.step == 0 ? c->CakeCream : c->FrontIcing;
    EXPECT_EQ(sprite->maskInteraction, MaskInteraction::None);
}

// Holes alone do not finish a step that is barely painted: a checkerboard of the icing's 12
// points leaves only holes after 6, yet the step goes on until the count that shows the next
// button (9), and finishes there, with holes still left.
TEST_F(DecorLabTest, HolesFinishAStepOnlyFromTheCountThatShowsTheNextButton) {
    Open(testing::kCake1);
    StepController* c = Cake1Obj::instance;
    c->NextBtn_Click();
    Run(0.4f);
    ASSERT_EQ(c->count, 1);
    Node* cols = c->IcingMaksCols;
    ASSERT_EQ(cols->ChildCount(), 12u);
    Node* probe = MakeProbe();
    for (size_t i : {0, 2, 4, 6, 8, 10}) Touch(probe, cols->Child(i));  // a checkerboard of the 6 x 2 rows
    ASSERT_EQ(c->MaskCount, 6);
    EXPECT_TRUE(CoveragePoint::NothingLeftToFind(cols, kNeighbourReach));
    Run(0.5f);
    EXPECT_EQ(c->count, 1);
    Touch(probe, cols->Child(1));
    Touch(probe, cols->Child(3));
    EXPECT_EQ(c->count, 1);
    Touch(probe, cols->Child(5));
    EXPECT_EQ(c->count, 2) << "9 points, and what is left is holes: done";
}

INSTANTIATE_TEST_SUITE_P(Families, DecorCoverage, ::testing::ValuesIn(kThresholds),
                         [](const ::testing::TestParamInfo<Thresholds>& info) { return info.param.name; });

TEST_F(DecorLabTest, APointCountsOnceOnlyWithTheFingerDownAndLeavesAMask) {
    Open(testing::kCake1);
    StepController* c = Cake1Obj::instance;
    Node* probe = MakeProbe();
    Node* point = c->CreamMaksCols->Child(4);
    // Finger up: the brush passing over counts nothing.
    probe->SetPosition(point->Position());
    Finger(false);
    Run(0.1f);
    EXPECT_EQ(c->MaskCount, 0);
    EXPECT_TRUE(point->ActiveSelf());
    // A trigger that is not the brush counts nothing either.
    probe->tag = "";
    Finger(true);
    Run(0.1f);
    EXPECT_EQ(c->MaskCount, 0);
    probe->tag = "Brushing";
    Run(0.1f);
    EXPECT_EQ(c->MaskCount, 1);
    EXPECT_FALSE(point->ActiveSelf());
    // Staying on it, or coming back, adds nothing.
    Run(0.2f);
    Touch(probe, point);
    EXPECT_EQ(c->MaskCount, 1);
    // One mask piece under the brush, growing to 0.35.
    ASSERT_EQ(c->CreamMaskParent->ChildCount(), 1u);
    Node* piece = c->CreamMaskParent->Child(0);
    EXPECT_NEAR(piece->Position().x, point->Position().x, 1e-4f);
    EXPECT_NEAR(piece->Position().z, -0.2f, 1e-4f);
    EXPECT_NE(piece->Get<SpriteMask>(), nullptr);
    Run(0.4f);
    EXPECT_NEAR(piece->LocalScale().x, 0.35f, 1e-3f);
    EXPECT_TRUE(GameServices().AnyContains(Channel::Sounds, "play CreamSound"));
}

TEST_F(DecorLabTest, PointsTouchedInTheStepThatCompletesTheCreamCountForNothing) {
    Open(testing::kCake1);
    StepController* c = Cake1Obj::instance;
    Node* cols = c->CreamMaksCols;
    Node* probe = MakeProbe();
    for (int i = 0; i < 24; ++i) Touch(probe, cols->Child(static_cast<size_t>(i)));
    ASSERT_EQ(c->MaskCount, 24);
    // One wide dab over the last six points: the first completes the step, the others are gone
    // with it and must not count into the icing.
    probe->Get<CircleCollider2D>()->radius = 3.0f;
    Touch(probe, cols->Child(27));
    EXPECT_EQ(c->count, 1);
    EXPECT_EQ(c->MaskCount, 0);
    Run(0.5f);
    EXPECT_EQ(c->MaskCount, 0);
}

TEST_F(DecorLabTest, TheRandomCakeCountsWithoutTheCreamSound) {
    Open(testing::kRand);
    Node* probe = MakeProbe();
    Touch(probe, RandCakeObj::instance->CreamMaksCols->Child(0));
    EXPECT_EQ(RandCakeObj::instance->MaskCount, 1);
    EXPECT_FALSE(GameServices().AnyContains(Channel::Sounds, "play CreamSound"));
}

}  // namespace
}  // namespace cs
