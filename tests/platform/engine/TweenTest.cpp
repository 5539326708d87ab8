// Tests of the tween engine: the ease curves, every typed tween kind, delays, loops, speed-based
// durations, rotation modes, time scale, killing, shakes, jumps and the argument-table layer.
//
// Reference ease values were computed independently in Python from the closed forms (double
// precision), never from the code under test. Most tests drive TweenEngine::Update with steps that
// land on exact fractions of the duration; the time-scale test goes through whole engine frames.
// Depends on GoogleTest and a headless Engine with no content folder.
#include "platform/engine/Tween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"

namespace cs {

// Readable failure messages for vectors; internal linkage, so other test files may have their own.
static void PrintTo(const Vec3& v, std::ostream* out) { *out << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Counts the messages an argument-table tween sends it by name.
class TweenTestReceiver : public Behaviour {
public:
    int arrived = 0;
    void Arrived() { ++arrived; }
    static void Describe(FieldSet<TweenTestReceiver>& f) { f.Method("Arrived", &TweenTestReceiver::Arrived); }
};
CS_REGISTER_COMPONENT(TweenTestReceiver)

void ExpectVecNear(Vec3 actual, Vec3 expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what << " (x)";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what << " (y)";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what << " (z)";
}

class TweenTest : public ::testing::Test {
protected:
    Engine engine{EngineConfig{}};
    TweenEngine& tweens = engine.Tweens();

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(FrameInput{}, kFrame);
    }
    // Repeated direct updates of `step` seconds, for timings that must land on exact fractions.
    void Steps(int n, float step) {
        for (int i = 0; i < n; ++i) tweens.Update(step);
    }
};

// ---------------------------------------------------------------- eases

TEST(TweenEaseTest, EveryEaseMatchesItsReferenceCurve) {
    struct Case { Ease ease; float at[5]; };  // values at t = 0, 0.25, 0.5, 0.75, 1
    const Case cases[] = {
        {Ease::Linear, {0.0f, 0.250000f, 0.500000f, 0.750000f, 1.0f}},
        {Ease::InQuad, {0.0f, 0.062500f, 0.250000f, 0.562500f, 1.0f}},
        {Ease::OutQuad, {0.0f, 0.437500f, 0.750000f, 0.937500f, 1.0f}},
        {Ease::InOutQuad, {0.0f, 0.125000f, 0.500000f, 0.875000f, 1.0f}},
        {Ease::InCubic, {0.0f, 0.015625f, 0.125000f, 0.421875f, 1.0f}},
        {Ease::OutCubic, {0.0f, 0.578125f, 0.875000f, 0.984375f, 1.0f}},
        {Ease::InOutCubic, {0.0f, 0.062500f, 0.500000f, 0.937500f, 1.0f}},
        {Ease::InSine, {0.0f, 0.076120f, 0.292893f, 0.617317f, 1.0f}},
        {Ease::OutSine, {0.0f, 0.382683f, 0.707107f, 0.923880f, 1.0f}},
        {Ease::InOutSine, {0.0f, 0.146447f, 0.500000f, 0.853553f, 1.0f}},
        {Ease::InBack, {0.0f, -0.064137f, -0.087698f, 0.182590f, 1.0f}},
        {Ease::OutBack, {0.0f, 0.817410f, 1.087697f, 1.064137f, 1.0f}},
        {Ease::InOutBack, {0.0f, -0.099682f, 0.500000f, 1.099682f, 1.0f}},
        {Ease::InBounce, {0.0f, 0.027344f, 0.234375f, 0.527344f, 1.0f}},
        {Ease::OutBounce, {0.0f, 0.472656f, 0.765625f, 0.972656f, 1.0f}},
        {Ease::InOutBounce, {0.0f, 0.117188f, 0.500000f, 0.882812f, 1.0f}},
        {Ease::InElastic, {0.0f, -0.005524f, -0.015625f, 0.088388f, 1.0f}},
        {Ease::OutElastic, {0.0f, 0.911612f, 1.015625f, 1.005524f, 1.0f}},
        {Ease::OutFlash, {0.0f, 0.859375f, 0.583333f, 0.852686f, 1.0f}},
        {Ease::Spring, {0.0f, 0.663337f, 1.051016f, 0.986345f, 1.0f}},
    };
    // A new ease added to the enum without a row here fails this count.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(Ease::Spring) + 1);
    const float ts[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
    for (const Case& c : cases) {
        for (int i = 0; i < 5; ++i)
            EXPECT_NEAR(Evaluate(c.ease, ts[i]), c.at[i], 2e-5f) << "ease " << static_cast<int>(c.ease) << " at t=" << ts[i];
        // The ends are exact, not near: a finished tween must sit on its target.
        EXPECT_EQ(Evaluate(c.ease, 0.0f), 0.0f) << static_cast<int>(c.ease);
        EXPECT_EQ(Evaluate(c.ease, 1.0f), 1.0f) << static_cast<int>(c.ease);
    }
}

TEST(TweenEaseTest, SpringOvershootsThenSettlesAtOne) {
    float peak = 0.0f;
    float peakAt = 0.0f;
    for (int i = 0; i <= 1000; ++i) {
        const float t = static_cast<float>(i) / 1000.0f;
        if (Evaluate(Ease::Spring, t) > peak) {
            peak = Evaluate(Ease::Spring, t);
            peakAt = t;
        }
    }
    EXPECT_NEAR(peak, 1.084214f, 1e-4f);  // the curve's maximum, near t = 0.58
    EXPECT_NEAR(peakAt, 0.58f, 0.01f);
    EXPECT_NEAR(Evaluate(Ease::Spring, 0.99f), 1.0f, 0.01f);
}

TEST(TweenEaseTest, OutFlashDipsBelowOneBetweenFlashesAndNeverOvershoots) {
    int dips = 0;
    bool below = false;
    float lowest = 1.0f;
    for (int i = 400; i <= 1000; ++i) {  // after the rise
        const float v = Evaluate(Ease::OutFlash, static_cast<float>(i) / 1000.0f);
        EXPECT_LE(v, 1.0f + 1e-6f);
        lowest = std::min(lowest, v);
        if (v < 0.95f && !below) ++dips;
        below = v < 0.95f;
    }
    EXPECT_EQ(dips, 3);
    EXPECT_NEAR(lowest, 0.580005f, 1e-4f);  // the first dip is the deepest (reference minimum)
}

TEST(TweenEaseTest, ParseEaseTakesLowerCamelAndEasePrefixedNames) {
    const std::pair<const char*, Ease> cases[] = {
        {"linear", Ease::Linear},       {"outQuad", Ease::OutQuad},      {"inOutBack", Ease::InOutBack},
        {"outBounce", Ease::OutBounce}, {"inBounce", Ease::InBounce},    {"spring", Ease::Spring},
        {"outFlash", Ease::OutFlash},   {"easeOutBack", Ease::OutBack},  {"easeInOutBack", Ease::InOutBack},
        {"easeInBack", Ease::InBack},   {"outElastic", Ease::OutElastic}, {"inOutSine", Ease::InOutSine},
    };
    for (const auto& [name, expected] : cases) {
        Ease parsed = Ease::Linear;
        if (expected == Ease::Linear) parsed = Ease::Spring;  // so a no-op parse cannot pass
        EXPECT_TRUE(ParseEase(name, parsed)) << name;
        EXPECT_EQ(parsed, expected) << name;
    }
    Ease untouched = Ease::InCubic;
    EXPECT_FALSE(ParseEase("wobble", untouched));
    EXPECT_FALSE(ParseEase("ease", untouched));
    EXPECT_FALSE(ParseEase("", untouched));
    EXPECT_EQ(untouched, Ease::InCubic);
}

// ---------------------------------------------------------------- tween kinds

// The objects every kind case works on, with distinct start values on every axis so that a
// tween touching an axis it should not is caught.
struct Scenery {
    Node* node = nullptr;    // a root: position (1, 2, 3), scale (2, 3, 4), rotation 10
    Node* parent = nullptr;  // a root at (10, 20, 0)
    Node* child = nullptr;   // under parent, local (1, 2, 3)
    Node* ui = nullptr;      // a UI node under a UI root, anchored (5, 6)
    Image* image = nullptr;  // on ui: alpha 0.8, fill 0.5
    float value = 7.0f;
};

TEST_F(TweenTest, EachKindReachesItsTargetOnItsOwnAxesOnly) {
    struct Case {
        const char* name;
        std::function<TweenRef(Scenery&)> start;
        std::function<Vec3(Scenery&)> read;
        Vec3 end;
    };
    auto position = [](Node* Scenery::*which) { return [which](Scenery& s) { return (s.*which)->Position(); }; };
    auto local = [](Scenery& s) { return s.child->LocalPosition(); };
    auto anchored = [](Scenery& s) { return Vec3{s.ui->AnchoredPosition().x, s.ui->AnchoredPosition().y, 0.0f}; };
    auto scale = [](Scenery& s) { return s.node->LocalScale(); };
    const Case cases[] = {
        {"Move", [](Scenery& s) { return Tweens::Move(s.node, {4, 5, 6}, 1); }, position(&Scenery::node), {4, 5, 6}},
        {"MoveX", [](Scenery& s) { return Tweens::MoveX(s.node, 4, 1); }, position(&Scenery::node), {4, 2, 3}},
        {"MoveY", [](Scenery& s) { return Tweens::MoveY(s.node, 5, 1); }, position(&Scenery::node), {1, 5, 3}},
        // World targets on a child land in world space, local ones in the parent's space.
        {"Move child", [](Scenery& s) { return Tweens::Move(s.child, {4, 5, 6}, 1); }, position(&Scenery::child), {4, 5, 6}},
        {"LocalMove", [](Scenery& s) { return Tweens::LocalMove(s.child, {4, 5, 6}, 1); }, local, {4, 5, 6}},
        {"LocalMoveX", [](Scenery& s) { return Tweens::LocalMoveX(s.child, 4, 1); }, local, {4, 2, 3}},
        {"LocalMoveY", [](Scenery& s) { return Tweens::LocalMoveY(s.child, 5, 1); }, local, {1, 5, 3}},
        {"AnchorPos", [](Scenery& s) { return Tweens::AnchorPos(s.ui, {7, 8}, 1); }, anchored, {7, 8, 0}},
        {"AnchorPosX", [](Scenery& s) { return Tweens::AnchorPosX(s.ui, 7, 1); }, anchored, {7, 6, 0}},
        {"AnchorPosY", [](Scenery& s) { return Tweens::AnchorPosY(s.ui, 8, 1); }, anchored, {5, 8, 0}},
        {"Scale", [](Scenery& s) { return Tweens::Scale(s.node, Vec3{5, 6, 7}, 1); }, scale, {5, 6, 7}},
        {"Scale uniform", [](Scenery& s) { return Tweens::Scale(s.node, 5.0f, 1); }, scale, {5, 5, 5}},
        {"ScaleX", [](Scenery& s) { return Tweens::ScaleX(s.node, 5, 1); }, scale, {5, 3, 4}},
        {"ScaleY", [](Scenery& s) { return Tweens::ScaleY(s.node, 6, 1); }, scale, {2, 6, 4}},
        {"ScaleXY", [](Scenery& s) { return Tweens::ScaleXY(s.node, 5, 6, 1); }, scale, {5, 6, 4}},
        {"LocalRotate", [](Scenery& s) { return Tweens::LocalRotate(s.node, 40, 1); },
         [](Scenery& s) { return Vec3{s.node->LocalRotation(), 0, 0}; }, {40, 0, 0}},
        {"Fade", [](Scenery& s) { return Tweens::Fade(s.image, 0.2f, 1); },
         [](Scenery& s) { return Vec3{s.image->color.a, s.image->color.r, s.image->fillAmount}; }, {0.2f, 1, 0.5f}},
        {"Fill", [](Scenery& s) { return Tweens::Fill(s.image, 0.9f, 1); },
         [](Scenery& s) { return Vec3{s.image->fillAmount, s.image->color.a, 0}; }, {0.9f, 0.8f, 0}},
        {"To", [](Scenery& s) { return Tweens::To([&s] { return s.value; }, [&s](float v) { s.value = v; }, 9, 1); },
         [](Scenery& s) { return Vec3{s.value, 0, 0}; }, {9, 0, 0}},
    };
    for (const Case& c : cases) {
        Scenery s;
        s.node = engine.CreateNode("Node");
        s.node->SetLocalPosition({1, 2, 3});
        s.node->SetLocalScale({2, 3, 4});
        s.node->SetLocalRotation(10);
        s.parent = engine.CreateNode("Parent");
        s.parent->SetLocalPosition({10, 20, 0});
        s.child = engine.CreateNode("Child", s.parent);
        s.child->SetLocalPosition({1, 2, 3});
        Node* canvas = engine.CreateNode("Canvas");
        canvas->MakeUi();
        s.ui = engine.CreateNode("Ui", canvas);
        s.ui->MakeUi();
        s.ui->SetAnchoredPosition({5, 6});
        s.image = s.ui->Add<Image>();
        s.image->color.a = 0.8f;
        s.image->fillAmount = 0.5f;

        const Vec3 start = c.read(s);
        int completions = 0;
        c.start(s)->SetEase(Ease::Linear)->OnComplete([&completions] { ++completions; });
        EXPECT_EQ(c.read(s), start) << c.name << ": nothing moves before the first update";
        tweens.Update(0.5f);
        ExpectVecNear(c.read(s), Lerp(start, c.end, 0.5f), 1e-4f, std::string(c.name) + " halfway");
        tweens.Update(0.5f);
        ExpectVecNear(c.read(s), c.end, 1e-5f, std::string(c.name) + " at the end");
        EXPECT_EQ(completions, 1) << c.name;
        EXPECT_EQ(tweens.ActiveCount(), 0u) << c.name;
    }
}

TEST_F(TweenTest, TweensOnDifferentAxesOfOneNodeCompose) {
    Node* n = engine.CreateNode("N");
    Tweens::MoveX(n, 10, 1)->SetEase(Ease::Linear);
    Tweens::MoveY(n, -10, 2)->SetEase(Ease::Linear);
    Tweens::ScaleX(n, 3, 1)->SetEase(Ease::Linear);
    tweens.Update(1.0f);
    ExpectVecNear(n->Position(), {10, -5, 0}, 1e-5f, "x done, y halfway");
    ExpectVecNear(n->LocalScale(), {3, 1, 1}, 1e-5f, "scale x only");
    tweens.Update(1.0f);
    ExpectVecNear(n->Position(), {10, -10, 0}, 1e-5f, "both done");
}

TEST_F(TweenTest, FillIsClampedEvenWhenTheEaseOvershoots) {
    Node* ui = engine.CreateNode("Bar");
    ui->MakeUi();
    auto* image = ui->Add<Image>();
    image->fillAmount = 0.2f;
    Tweens::Fill(image, 1.5f, 1)->SetEase(Ease::OutBack);  // out-back passes 1 at t = 0.5
    float highest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        tweens.Update(kFrame);
        highest = std::max(highest, image->fillAmount);
    }
    EXPECT_EQ(highest, 1.0f);
    EXPECT_EQ(image->fillAmount, 1.0f);
}

TEST_F(TweenTest, StartValueIsReadWhenTheTweenStartsNotWhenItIsCreated) {
    Node* n = engine.CreateNode("N");
    Tweens::MoveX(n, 10, 1)->SetEase(Ease::Linear)->SetDelay(0.5f);
    // A tween chained behind the first starts from where the first one ends.
    Tweens::MoveX(n, 20, 1)->SetEase(Ease::Linear)->SetDelay(1.5f);
    n->SetLocalPosition({4, 0, 0});  // after creation, before the delay ends
    tweens.Update(0.25f);
    EXPECT_EQ(n->Position().x, 4.0f);
    tweens.Update(0.75f);  // 0.5 s into the first tween
    EXPECT_NEAR(n->Position().x, 7.0f, 1e-5f);
    tweens.Update(0.5f);
    EXPECT_EQ(n->Position().x, 10.0f);
    tweens.Update(0.5f);
    EXPECT_NEAR(n->Position().x, 15.0f, 1e-5f);
}

TEST_F(TweenTest, DelayOvershootCountsAsTweenTime) {
    Node* n = engine.CreateNode("N");
    TweenRef t = Tweens::MoveX(n, 10, 1);
    t->SetEase(Ease::Linear)->SetDelay(0.1f);
    tweens.Update(0.05f);
    EXPECT_EQ(n->Position().x, 0.0f);
    EXPECT_EQ(t->Elapsed(), 0.0f);
    tweens.Update(0.25f);  // 0.05 s of delay left, 0.2 s of tween
    EXPECT_NEAR(t->Elapsed(), 0.2f, 1e-6f);
    EXPECT_NEAR(n->Position().x, 2.0f, 1e-5f);

    // The same through frames: a 0.1 s delay ends inside the 6th or 7th frame; either way the
    // tween has run 7 frames minus the delay after 7 frames.
    Node* m = engine.CreateNode("M");
    TweenRef u = Tweens::MoveX(m, 10, 1);
    u->SetEase(Ease::Linear)->SetDelay(0.1f);
    Frames(7);
    EXPECT_NEAR(u->Elapsed(), 7.0f * kFrame - 0.1f, 1e-5f);
}

// ---------------------------------------------------------------- loops

TEST_F(TweenTest, LoopsRestartYoyoAndIncrementWithCompletionAfterTheLast) {
    struct Case { const char* name; int loops; LoopType type; };
    const Case cases[] = {
        {"restart x3", 3, LoopType::Restart},
        {"yoyo x2", 2, LoopType::Yoyo},
        {"yoyo x3", 3, LoopType::Yoyo},
        {"incremental x3", 3, LoopType::Incremental},
    };
    // Worked out from the loop definitions for a linear 0 -> 10 tween of 1 s, at time T.
    auto expected = [](const Case& c, float T) {
        const int loop = std::min(static_cast<int>(std::floor(T)), c.loops - 1);
        const float p = std::min(T - static_cast<float>(loop), 1.0f);
        switch (c.type) {
            case LoopType::Restart: return 10.0f * p;
            case LoopType::Yoyo: return loop % 2 == 0 ? 10.0f * p : 10.0f * (1.0f - p);
            case LoopType::Incremental: return 10.0f * static_cast<float>(loop) + 10.0f * p;
        }
        return 0.0f;
    };
    for (const Case& c : cases) {
        Node* n = engine.CreateNode(c.name);
        int completions = 0;
        float valueAtCompletion = -1.0f;
        Tweens::MoveX(n, 10, 1)->SetEase(Ease::Linear)->SetLoops(c.loops, c.type)->OnComplete([&] {
            ++completions;
            valueAtCompletion = n->Position().x;
        });
        for (int step = 1; step <= 4 * c.loops + 4; ++step) {
            const float T = 0.25f * static_cast<float>(step);
            tweens.Update(0.25f);
            EXPECT_NEAR(n->Position().x, expected(c, T), 1e-4f) << c.name << " at " << T;
            EXPECT_EQ(completions, T >= static_cast<float>(c.loops) ? 1 : 0) << c.name << " at " << T;
        }
        // Exactly the final value: the end for odd yoyo counts, the start for even ones.
        const float final = c.type == LoopType::Incremental ? 30.0f
                            : (c.type == LoopType::Yoyo && c.loops % 2 == 0) ? 0.0f
                                                                               : 10.0f;
        EXPECT_EQ(valueAtCompletion, final) << c.name;
    }
}

TEST_F(TweenTest, YoyoRunsTheEasedCurveBackwards) {
    // Coming back, the value retraces the way out: at a quarter of the return it is where the
    // way out was at three quarters (not the ease restarted from the far end).
    Node* n = engine.CreateNode("N");
    Tweens::MoveX(n, 10, 1)->SetEase(Ease::OutQuad)->SetLoops(2, LoopType::Yoyo);
    tweens.Update(0.75f);
    EXPECT_NEAR(n->Position().x, 9.375f, 1e-4f);
    tweens.Update(0.5f);
    EXPECT_NEAR(n->Position().x, 9.375f, 1e-4f);
    tweens.Update(0.5f);
    EXPECT_NEAR(n->Position().x, 4.375f, 1e-4f);
}

TEST_F(TweenTest, OneLargeStepFinishesSeveralLoopsAndKeepsTheLeftover) {
    Node* a = engine.CreateNode("A");
    Node* b = engine.CreateNode("B");
    Node* c = engine.CreateNode("C");
    Tweens::MoveX(a, 10, 1)->SetEase(Ease::Linear)->SetLoops(3, LoopType::Restart);
    Tweens::MoveX(b, 10, 1)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Incremental);
    int completions = 0;
    Tweens::MoveX(c, 10, 1)->SetEase(Ease::Linear)->SetLoops(2, LoopType::Yoyo)->OnComplete([&] { ++completions; });
    tweens.Update(2.25f);
    EXPECT_NEAR(a->Position().x, 2.5f, 1e-4f);
    EXPECT_NEAR(b->Position().x, 22.5f, 1e-4f);
    EXPECT_EQ(c->Position().x, 0.0f);
    EXPECT_EQ(completions, 1);
    tweens.Update(0.5f);
    EXPECT_NEAR(a->Position().x, 7.5f, 1e-4f);
    EXPECT_NEAR(b->Position().x, 27.5f, 1e-4f);
}

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    Node* n = engine.CreateNode("Spinner");
    int completions = 0;
    TweenRef t = Tweens::LocalRotate(n, 90, 0.4f);
    t->SetLoops(-1)->SetEase(Ease::Linear)->OnComplete([&] { ++completions; });
    Steps(1000, 0.1f);  // 250 loops
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(t->IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    // Half a loop past a whole number of loops: leftovers carried for 250 loops have not drifted.
    tweens.Update(0.2f);
    EXPECT_NEAR(n->LocalRotation(), 45.0f, 0.01f);
}

// ---------------------------------------------------------------- speed, rotation, time scale

TEST_F(TweenTest, SpeedBasedDurationIsDistanceOverSpeed) {
    Node* needle = engine.CreateNode("Needle");
    needle->SetLocalRotation(5);
    int done = 0;
    TweenRef press = Tweens::LocalRotate(needle, -170, 50);
    press->SetSpeedBased()->SetEase(Ease::Linear)->OnComplete([&] { ++done; });
    tweens.Update(0.5f);
    EXPECT_NEAR(press->Duration(), 3.5f, 1e-5f);
    EXPECT_NEAR(needle->LocalRotation(), 5.0f - 25.0f, 1e-3f);  // 50 degrees per second
    tweens.Update(2.9f);
    EXPECT_EQ(done, 0);
    tweens.Update(0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(needle->LocalRotation(), -170.0f);

    TweenRef release = Tweens::LocalRotate(needle, 5, 2);
    release->SetSpeedBased();
    tweens.Update(kFrame);
    EXPECT_NEAR(release->Duration(), 87.5f, 1e-4f);

    // Positions measure the straight-line distance over every driven axis.
    Node* n = engine.CreateNode("N");
    TweenRef move = Tweens::Move(n, {3, 4, 0}, 2);
    move->SetSpeedBased();
    tweens.Update(kFrame);
    EXPECT_NEAR(move->Duration(), 2.5f, 1e-5f);
}

TEST_F(TweenTest, SpeedBasedTweenWithNothingToCoverCompletesOnStart) {
    Node* n = engine.CreateNode("N");
    n->SetLocalPosition({3, 4, 0});
    int done = 0;
    Tweens::Move(n, {3, 4, 0}, 5)->SetSpeedBased()->OnComplete([&] { ++done; });
    tweens.Update(kFrame);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, ShortestRotationTakesTheShortWayExactTurnsThroughEveryDegree) {
    struct Case { float from; float to; RotateMode mode; float end; float halfway; };
    const Case cases[] = {
        {0, 1024, RotateMode::Shortest, -56, -28},
        {0, 1024, RotateMode::Exact, 1024, 512},
        {350, 10, RotateMode::Shortest, 370, 360},  // stored as set: not wrapped back to 10
        {350, 10, RotateMode::Exact, 10, 180},
        {0, 180, RotateMode::Shortest, 180, 90},    // half a turn goes the positive way
        {0, -180, RotateMode::Shortest, 180, 90},
    };
    for (const Case& c : cases) {
        Node* n = engine.CreateNode("Rot");
        n->SetLocalRotation(c.from);
        Tweens::LocalRotate(n, c.to, 1, c.mode)->SetEase(Ease::Linear);
        tweens.Update(0.5f);
        EXPECT_NEAR(n->LocalRotation(), c.halfway, 1e-3f) << c.from << " -> " << c.to;
        tweens.Update(0.5f);
        EXPECT_NEAR(n->LocalRotation(), c.end, 1e-4f) << c.from << " -> " << c.to;
        EXPECT_NEAR(n->LocalRotationQuatZ(), std::sin(c.end * kDegToRad * 0.5f), 1e-5f);
    }
}

TEST_F(TweenTest, TimeScaleZeroFreezesTweensThroughEngineFrames) {
    Node* n = engine.CreateNode("N");
    Tweens::MoveX(n, 10, 1)->SetEase(Ease::Linear);
    Frames(30);
    const float atFreeze = n->Position().x;
    EXPECT_NEAR(atFreeze, 5.0f, 1e-3f);
    engine.Time().timeScale = 0.0f;
    Node* m = engine.CreateNode("M");
    Tweens::MoveX(m, 10, 1)->SetEase(Ease::Linear);
    Frames(120);
    EXPECT_EQ(n->Position().x, atFreeze);
    EXPECT_EQ(m->Position().x, 0.0f);
    m->SetLocalPosition({2, 0, 0});  // a frozen tween has not started, so it starts from here
    engine.Time().timeScale = 1.0f;
    Frames(30);
    EXPECT_NEAR(n->Position().x, 10.0f, 1e-3f);
    EXPECT_NEAR(m->Position().x, 6.0f, 1e-3f);
}

// ---------------------------------------------------------------- killing

TEST_F(TweenTest, KillStopsEveryTweenOfTheTargetWhereItIs) {
    Node* n = engine.CreateNode("N");
    n->MakeUi();
    auto* image = n->Add<Image>();
    int completions = 0;
    auto count = [&] { ++completions; };
    Tweens::MoveX(n, 10, 1)->SetEase(Ease::Linear)->OnComplete(count);
    Tweens::Scale(n, 3.0f, 1)->SetEase(Ease::Linear)->OnComplete(count);
    Tweens::Fade(image, 0.0f, 1)->SetEase(Ease::Linear)->OnComplete(count);
    tweens.Update(0.5f);
    // Alpha tweens belong to the graphic, not to its node.
    EXPECT_EQ(Tweens::Kill(n), 2);
    tweens.Update(0.5f);
    EXPECT_NEAR(n->Position().x, 5.0f, 1e-5f);
    EXPECT_NEAR(n->LocalScale().x, 2.0f, 1e-5f);
    EXPECT_EQ(image->color.a, 0.0f);
    EXPECT_EQ(completions, 1);  // only the fade finished
    EXPECT_EQ(Tweens::Kill(n), 0);
}

TEST_F(TweenTest, KillWithCompleteAppliesTheEndAndRunsCompletionExceptForEndless) {
    Node* n = engine.CreateNode("N");
    std::vector<std::string> order;
    Tweens::MoveX(n, 10, 1)->SetLoops(2, LoopType::Yoyo)->OnComplete([&] { order.push_back("yoyo"); });
    Tweens::ScaleX(n, 4, 1)->SetDelay(5)->OnComplete([&] { order.push_back("delayed"); });  // not started yet
    Tweens::LocalRotate(n, 90, 1)->SetLoops(-1)->OnComplete([&] { order.push_back("endless"); });
    tweens.Update(0.3f);
    const float rotation = n->LocalRotation();
    EXPECT_EQ(Tweens::Kill(n, true), 3);
    EXPECT_EQ(order, (std::vector<std::string>{"yoyo", "delayed"}));
    EXPECT_EQ(n->Position().x, 0.0f);  // two yoyo loops end back at the start
    EXPECT_EQ(n->LocalScale().x, 4.0f);
    EXPECT_EQ(n->LocalRotation(), rotation);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, CallbacksMayKillAndStartTweensDuringTheUpdate) {
    Node* a = engine.CreateNode("A");
    Node* b = engine.CreateNode("B");
    TweenRef bTween;
    TweenRef follow;
    Tweens::MoveX(a, 10, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] {
        bTween->Kill();                          // a tween later in this same pass
        Tweens::Kill(a, true);                   // the completing tween's own target: nothing left to do
        follow = Tweens::MoveX(a, 20, 1);
        follow->SetEase(Ease::Linear);
    });
    bTween = Tweens::MoveX(b, 10, 1);
    bTween->SetEase(Ease::Linear);
    int selfKills = 0;
    TweenRef self = Tweens::ScaleX(b, 5, 1);
    self->OnUpdate([&] {
        ++selfKills;
        self->Kill(true);
    });
    tweens.Update(0.5f);
    EXPECT_EQ(a->Position().x, 10.0f);
    EXPECT_NEAR(b->Position().x, 0.0f, 1e-6f);  // killed before its turn in the pass
    EXPECT_EQ(b->LocalScale().x, 5.0f);
    EXPECT_EQ(selfKills, 1);
    ASSERT_TRUE(follow);
    EXPECT_EQ(follow->Elapsed(), 0.0f);  // added during the update: first runs next frame
    tweens.Update(0.25f);
    EXPECT_NEAR(a->Position().x, 12.5f, 1e-5f);
    EXPECT_EQ(b->Position().x, 0.0f);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
}

TEST_F(TweenTest, DestroyedTargetsAreDroppedSilently) {
    Node* parent = engine.CreateNode("Parent");
    Node* child = engine.CreateNode("Child", parent);
    child->MakeUi();
    auto* image = child->Add<Image>();
    Node* other = engine.CreateNode("Other");
    int completions = 0;
    auto count = [&] { ++completions; };
    Tweens::MoveX(child, 10, 0.2f)->OnComplete(count);
    Tweens::Fade(image, 0, 0.2f)->OnComplete(count);
    Tweens::MoveX(other, 10, 0.2f)->OnComplete(count);
    Frames(1);
    engine.Destroy(parent);
    Frames(1);  // the destroy happens at this frame's end
    const float childX = child->Position().x;
    const float alpha = image->color.a;
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    Frames(30);
    EXPECT_EQ(completions, 1);  // only the other node's tween
    EXPECT_EQ(child->Position().x, childX);
    EXPECT_EQ(image->color.a, alpha);
    EXPECT_EQ(other->Position().x, 10.0f);
}

TEST_F(TweenTest, KillBelowTakesTheSubtreeAndItsGraphicsOnly) {
    Node* root = engine.CreateNode("Root");
    Node* leaf = engine.CreateNode("Leaf", root);
    leaf->MakeUi();
    auto* image = leaf->Add<Image>();
    Node* sibling = engine.CreateNode("Sibling");
    Tweens::MoveX(root, 1, 1);
    Tweens::MoveX(leaf, 1, 1);
    Tweens::Fill(image, 0, 1);
    TweenRef kept = Tweens::MoveX(sibling, 1, 1);
    tweens.KillBelow(root);
    EXPECT_EQ(tweens.ActiveCount(), 1u);
    EXPECT_TRUE(kept->IsActive());
}

TEST_F(TweenTest, MissingTargetGivesAnInertTweenAndALogLine) {
    TweenRef t = Tweens::Move(nullptr, {1, 2, 3}, 1);
    t->SetEase(Ease::OutBack)->SetLoops(3);
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
    EXPECT_TRUE(engine.GetServices().AnyContains(Channel::Logs, "Tweens::Move"));
}

// ---------------------------------------------------------------- shake and jump

// Positions of a shake sampled at each of its way points (4 legs of 0.075 s for 0.3 s at vibrato 10).
std::vector<Vec3> ShakeSamples(Engine& engine, uint64_t seed, int loops) {
    engine.Rand().Seed(seed);
    Node* n = engine.CreateNode("Mold");
    n->SetLocalPosition({2, 3, 0});
    Tweens::ShakePosition(n, 0.3f, 1.5f, 10, 40, true)->SetLoops(loops);
    std::vector<Vec3> out;
    for (int i = 0; i < 4 * std::abs(loops); ++i) {
        engine.Tweens().Update(0.075f);
        out.push_back(n->Position());
    }
    Tweens::Kill(n);
    return out;
}

TEST_F(TweenTest, ShakeIsDeterministicVisitsFadingPointsAndEndsAtTheStart) {
    const std::vector<Vec3> first = ShakeSamples(engine, 7, 1);
    const std::vector<Vec3> again = ShakeSamples(engine, 7, 1);
    const std::vector<Vec3> other = ShakeSamples(engine, 8, 1);
    ASSERT_EQ(first.size(), 4u);
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]) << i;  // bit for bit
    EXPECT_NE(first[0], other[0]);
    EXPECT_EQ(first[3], (Vec3{2, 3, 0}));  // exactly back at the start

    const Vec3 start{2, 3, 0};
    const float distances[3] = {1.5f, 1.0f, 0.5f};  // fading out over 3 points
    for (int i = 0; i < 3; ++i) EXPECT_NEAR((first[i] - start).Length(), distances[i], 1e-4f) << i;
    // Each point swings to the far side: between 140 and 180 degrees from the previous one.
    for (int i = 1; i < 3; ++i) {
        const Vec2 a = (first[i - 1] - start).XY();
        const Vec2 b = (first[i] - start).XY();
        EXPECT_LE(Dot(a, b) / (a.Length() * b.Length()), std::cos(140.0f * kDegToRad) + 1e-4f) << i;
    }
}

TEST_F(TweenTest, EndlessShakeReplaysTheSamePointsEveryLoop) {
    const std::vector<Vec3> samples = ShakeSamples(engine, 3, -1);  // 4 samples: one loop
    engine.Rand().Seed(3);
    Node* n = engine.CreateNode("Mold");
    n->SetLocalPosition({2, 3, 0});
    int completions = 0;
    Tweens::ShakePosition(n, 0.3f, 1.5f, 10, 40, true)->SetLoops(-1)->OnComplete([&] { ++completions; });
    std::vector<Vec3> loops;
    for (int i = 0; i < 12; ++i) {
        tweens.Update(0.075f);
        loops.push_back(n->Position());
    }
    for (int i = 0; i < 12; ++i) ExpectVecNear(loops[i], samples[i % 4], 1e-4f, "loop sample " + std::to_string(i));
    EXPECT_EQ(completions, 0);
}

TEST_F(TweenTest, JumpArcsReachThePowerAboveTheLineAndEndOnTarget) {
    Node* hop = engine.CreateNode("Heart");
    hop->SetLocalPosition({0, 1, 0});
    Tweens::Jump(hop, {4, 1, 2}, 2.0f, 1, 1)->SetEase(Ease::Linear);
    float peak = -1e9f;
    for (int i = 0; i < 61; ++i) {  // sixty 1/60 s steps add up to a hair under 1 s
        tweens.Update(kFrame);
        peak = std::max(peak, hop->Position().y);
    }
    EXPECT_NEAR(peak, 3.0f, 1e-3f);
    EXPECT_EQ(hop->Position(), (Vec3{4, 1, 2}));

    // Two arcs over a rising line: peaks at a quarter and three quarters, on the line at half.
    Node* two = engine.CreateNode("Two");
    Tweens::Jump(two, {4, 4, 0}, 1.0f, 2, 1)->SetEase(Ease::Linear);
    const Vec3 expected[4] = {{1, 2, 0}, {2, 2, 0}, {3, 4, 0}, {4, 4, 0}};
    for (int i = 0; i < 4; ++i) {
        tweens.Update(0.25f);
        ExpectVecNear(two->Position(), expected[i], 1e-4f, "two arcs, quarter " + std::to_string(i + 1));
    }
}

// ---------------------------------------------------------------- argument tables

TEST_F(TweenTest, ArgMoveToWithSpringEaseSendsTheCompletionMessage) {
    Node* moved = engine.CreateNode("Moveable_Bg");
    moved->SetLocalPosition({-3, 8, 5});
    auto* ownReceiver = moved->Add<TweenTestReceiver>();
    Node* listener = engine.CreateNode("Listener");
    auto* receiver = listener->Add<TweenTestReceiver>();
    ArgTweens::MoveTo(moved, {{"x", 0}, {"y", 0.0f}, {"time", 0.75f}, {"easetype", std::string("spring")},
                              {"oncomplete", std::string("Arrived")}, {"oncompletetarget", listener},
                              {"bounce", 1}});
    EXPECT_TRUE(engine.GetServices().AnyContains(Channel::Logs, "bounce"));
    float highestX = -1e9f;
    for (int i = 0; i < 44; ++i) {
        tweens.Update(kFrame);
        highestX = std::max(highestX, moved->Position().x);
        EXPECT_EQ(moved->Position().z, 5.0f);  // no "z": the axis is left alone
    }
    EXPECT_GT(highestX, 0.2f);  // the spring carries it past x = 0 (peak 3 * 0.084)
    EXPECT_EQ(receiver->arrived, 0);
    tweens.Update(2 * kFrame);
    EXPECT_EQ(moved->Position(), (Vec3{0, 0, 5}));
    EXPECT_EQ(receiver->arrived, 1);
    EXPECT_EQ(ownReceiver->arrived, 0);
}

TEST_F(TweenTest, ArgTweensDefaultToTheTweenedNodeOutQuadAndOneSecond) {
    Node* parent = engine.CreateNode("Parent");
    parent->SetLocalPosition({100, 0, 0});
    Node* n = engine.CreateNode("N", parent);
    auto* receiver = n->Add<TweenTestReceiver>();
    ArgTweens::MoveTo(n, {{"x", 10}, {"islocal", true}, {"delay", 0.5f}, {"oncomplete", std::string("Arrived")}});
    tweens.Update(1.0f);  // half a second into the move
    EXPECT_NEAR(n->LocalPosition().x, 10.0f * 0.75f, 1e-4f);
    tweens.Update(0.5f);
    EXPECT_EQ(n->LocalPosition().x, 10.0f);
    EXPECT_EQ(receiver->arrived, 1);

    // ScaleTo ping-pong: endless yoyo on the named axes.
    int completions = 0;
    ArgTweens::ScaleTo(n, {{"x", 3}, {"y", 3.0f}, {"time", 1}, {"easetype", std::string("linear")},
                           {"looptype", std::string("pingPong")}})
        ->OnComplete([&] { ++completions; });
    tweens.Update(1.5f);
    ExpectVecNear(n->LocalScale(), {2, 2, 1}, 1e-4f, "on the way back");
    Steps(20, 1.0f);
    EXPECT_EQ(completions, 0);
}

}  // namespace
}  // namespace cs
