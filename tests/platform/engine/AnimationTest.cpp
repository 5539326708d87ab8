// Animators on the Animated fixture scene: key interpolation and steps, loops, events once per
// pass whatever the frame lengths, triggers, pause and resume, enable and disable, reset to the
// values before the first play, UI properties; and every scene-file fault the loader must reject.
#include <gtest/gtest.h>

#include "tests/fixtures/behaviours/FixtureBehaviours.h"
#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/Animation.h"

namespace cs {
namespace {

using testing::EngineTest;
using testing::WriteFile;

// Drives animators by hand-picked frame lengths and reads the results back from the nodes, so each
// expected value follows from the sum of the steps so far. SetUp loads the scene and runs one
// frame of length zero, which leaves the default clip playing at time 0 when a test body begins.
// Clip events are counted by a Counter on the same node as the animator. The validation test at
// the end stands apart: it builds its own engine and writes its own scene files.
class AnimatorTest : public EngineTest {
protected:
    Node* chest = nullptr;
    Animator* animator = nullptr;
    void SetUp() override {
        // The base set-up has to come first, as the engine is used on the next line. A failed
        // ASSERT in SetUp makes GoogleTest skip the test body, so the tests use chest and animator
        // without checking them again.
        EngineTest::SetUp();
        ASSERT_TRUE(engine->LoadScene("Animated")) << engine->lastLoadError;
        Step(0.0f);  // activates the scene: the default clip starts
        chest = engine->FindByName("Chest");
        ASSERT_NE(chest, nullptr);
        animator = chest->Get<Animator>();
        ASSERT_NE(animator, nullptr);
    }
    // The frame count matters as well as the total: Step(0.5f, 3) is three frames of half a
    // second, not one of 1.5 s.
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Frame({}, dt);
    }
    Node* Lid() const { return chest->Find("Lid"); }
    float GlowAlpha() const { return chest->Find("Glow")->Get<Graphic>()->color.a; }
    // The count runs on from clip to clip, so a test that plays more than once compares it with an
    // earlier reading.
    int Events() const { return chest->Get<fixtures::Counter>()->count; }
};

TEST_F(AnimatorTest, TheDefaultClipPlaysAndInterpolatesItsKeys) {
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_EQ(animator->CurrentClip(), "Idle");
    EXPECT_FLOAT_EQ(chest->LocalScale().x, 1.0f);  // applied at once at time 0 (the file says 2)
    Step(0.25f);
    EXPECT_NEAR(chest->LocalScale().x, 1.1f, 1e-5f);
    EXPECT_NEAR(chest->LocalScale().y, 1.1f, 1e-5f);
    // The lid turns 45 degrees in the first half second, so a quarter second gives 22.5.
    EXPECT_NEAR(Lid()->LocalRotation(), 22.5f, 1e-4f);
    Step(0.5f);  // 0.75: coming back down
    EXPECT_NEAR(chest->LocalScale().x, 1.1f, 1e-5f);
    Step(0.5f);  // loops: 1.25 is 0.25 into the second pass
    EXPECT_NEAR(Lid()->LocalRotation(), 22.5f, 1e-4f);
    EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimatorTest, EventsFireOncePerPassWhateverTheFrameLengths) {
    const struct {
        const char* what;
        std::vector<std::pair<float, int>> frames;  // (length, count)
    } cases[] = {
        {"1/60 s frames", {{1 / 60.0f, 180}}},
        {"quarter seconds", {{0.25f, 12}}},
        {"one frame over several passes", {{2.6f, 1}, {0.4f, 1}}},
    };
    for (const auto& c : cases) {
        // Play starts the clip again from time 0, although the case before left it about three
        // seconds in.
        animator->Play("Idle");
        const int before = Events();
        // Each case adds up to three seconds. In the last one, the 2.6 s frame alone crosses 0.5,
        // 1.5 and 2.5 and must fire three events; the 0.4 s after it adds none.
        for (const auto& [dt, count] : c.frames) Step(dt, count);
        EXPECT_EQ(Events() - before, 3) << c.what;  // at 0.5, 1.5 and 2.5 s
    }
}

TEST_F(AnimatorTest, ATriggerPlaysItsClipWhichHoldsItsLastValuesAtTheEnd) {
    animator->SetTrigger("Playing");
    // The trigger takes effect at once, with no frame in between.
    EXPECT_EQ(animator->CurrentClip(), "Open");
    EXPECT_FALSE(Lid()->Find("Sparkle")->ActiveSelf());
    Step(0.1f);
    EXPECT_FLOAT_EQ(chest->LocalPosition().x, 0.0f);  // a step track holds its key
    Step(0.15f);                                       // 0.25
    EXPECT_FLOAT_EQ(chest->LocalPosition().x, 1.0f);
    EXPECT_TRUE(Lid()->Find("Sparkle")->ActiveSelf());
    // At 0.25 the lid and the glow are half way to their final 2.0 and 1.0, so the clip ends at
    // 0.5. The steps below bring the time to 0.55 and then 0.8.
    EXPECT_NEAR(Lid()->LocalPosition().y, 1.0f, 1e-5f);
    EXPECT_NEAR(GlowAlpha(), 0.5f, 1e-5f);
    EXPECT_EQ(Events(), 0);
    Step(0.3f);  // past its end: the event at its very end fires, once
    EXPECT_EQ(Events(), 1);
    Step(0.25f);
    EXPECT_EQ(Events(), 1);
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_FLOAT_EQ(chest->LocalPosition().x, 2.0f);
    EXPECT_FLOAT_EQ(Lid()->LocalPosition().y, 2.0f);
    EXPECT_FLOAT_EQ(GlowAlpha(), 1.0f);
    // A further frame after the end must not move the pose or start the clip over.
    Step(0.5f);
    EXPECT_FLOAT_EQ(Lid()->LocalPosition().y, 2.0f);

    animator->SetTrigger("Idle");  // a clip's own name works as its trigger
    EXPECT_EQ(animator->CurrentClip(), "Idle");
    // An unknown trigger is logged and leaves the current clip as it was.
    animator->SetTrigger("Nope");
    EXPECT_EQ(animator->CurrentClip(), "Idle");
    EXPECT_TRUE(engine->GetServices().AnyContains(Channel::Logs, "no clip for the trigger 'Nope'"));
}

TEST_F(AnimatorTest, PauseHoldsThePoseAndResumeGoesOnFromThere) {
    Step(0.25f);
    animator->Pause();
    EXPECT_FALSE(animator->IsPlaying());
    EXPECT_TRUE(animator->IsPaused());
    // These 1.5 seconds would have fired events had the clip gone on.
    Step(0.5f, 3);
    EXPECT_NEAR(Lid()->LocalRotation(), 22.5f, 1e-4f);
    EXPECT_EQ(Events(), 0);
    animator->Resume();
    Step(0.25f);
    // 0.25 before the pause and 0.25 after it make 0.5, the lid's 45 degrees. If the paused time
    // counted, the clip would be at 2.0, the start of a pass, with the lid back at 0.
    EXPECT_NEAR(Lid()->LocalRotation(), 45.0f, 1e-4f);
    EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimatorTest, DisablingStopsAndEnablingStartsTheDefaultClipOver) {
    Step(0.3f);
    animator->SetEnabled(false);
    EXPECT_FALSE(animator->IsPlaying());
    Step(0.3f);
    // At 90 degrees per second, 0.3 s gives 27; the second 0.3 s passes while disabled and adds
    // nothing.
    EXPECT_NEAR(Lid()->LocalRotation(), 27.0f, 1e-4f);  // left where it stopped
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->IsPlaying());
    EXPECT_FLOAT_EQ(animator->ClipTime(), 0.0f);
    // Enabling applies the first keys immediately, before another frame runs.
    EXPECT_FLOAT_EQ(Lid()->LocalRotation(), 0.0f);
    // Switching the whole node off and on stops and restarts the clip just as disabling the
    // animator does.
    chest->SetActive(false);
    EXPECT_FALSE(animator->IsPlaying());
    chest->SetActive(true);
    EXPECT_TRUE(animator->IsPlaying());
}

TEST_F(AnimatorTest, ResetPutsBackWhatTheTracksHeldBeforeTheFirstPlay) {
    animator->SetTrigger("Playing");
    // One second runs past the end of Open, so position, lid and glow all stand at their last keys
    // when the reset comes.
    Step(1.0f);
    ASSERT_TRUE(Lid()->Find("Sparkle")->ActiveSelf());
    animator->ResetToInitial();
    EXPECT_FALSE(animator->IsPlaying());
    // As the scene file has them, not as the clips' first keys do.
    EXPECT_FLOAT_EQ(chest->LocalScale().x, 2.0f);
    // The scale was animated by Idle, which SetUp started, and the position by Open, so the reset
    // has to cover the tracks of both clips and not just the current one.
    EXPECT_FLOAT_EQ(chest->LocalPosition().x, 1.0f);
    EXPECT_FLOAT_EQ(Lid()->LocalPosition().y, 0.5f);
    EXPECT_FLOAT_EQ(Lid()->LocalRotation(), 0.0f);
    EXPECT_FLOAT_EQ(GlowAlpha(), 0.3f);
    EXPECT_FALSE(Lid()->Find("Sparkle")->ActiveSelf());
    // The reset leaves the animator stopped: a later frame does not start the default clip by
    // itself.
    Step(0.5f);
    EXPECT_FLOAT_EQ(chest->LocalScale().x, 2.0f);  // stays reset
}

TEST_F(AnimatorTest, UiNodesAnimateTheirAnchoredPositionAndFillAtTheAnimatorsSpeed) {
    Node* bar = engine->FindByName("Bar");
    auto* barAnimator = bar->Get<Animator>();
    EXPECT_FALSE(barAnimator->IsPlaying());  // no default clip
    EXPECT_FLOAT_EQ(bar->Get<Image>()->fillAmount, 0.5f);
    barAnimator->Play("Grow");
    // 0.25 s at speed 2 is 0.5 s of clip time, and the next step brings it to the end at 1.0. The
    // fill was 0.5 before the clip began, so here it is the anchored x of 50 that shows the
    // movement.
    Step(0.25f);  // speed 2: half way
    EXPECT_NEAR(bar->Get<Image>()->fillAmount, 0.5f, 1e-5f);
    EXPECT_NEAR(bar->AnchoredPosition().x, 50.0f, 1e-3f);
    EXPECT_FLOAT_EQ(bar->AnchoredPosition().y, 0.0f);
    Step(0.25f);
    EXPECT_FALSE(barAnimator->IsPlaying());
    EXPECT_FLOAT_EQ(bar->Get<Image>()->fillAmount, 1.0f);
}

struct BadClip {
    const char* what;
    // Pasted into the scene text straight after the Animator's type, so it must be a list of JSON
    // members without braces around it.
    const char* animator;  // the Animator's fields
    const char* expected;
};

TEST(AnimatorValidation, EveryFaultFailsTheLoadNamingTheFileTheNodeAndTheField) {
    const std::filesystem::path content = testing::MakeTempDir("animation");
    // The art is copied from the fixture content for the box sprite that the scenes below name,
    // while the scene files are written here.
    std::filesystem::copy(testing::FixtureContent() / "art", content / "art");
    EngineConfig config;
    config.contentDir = content;
    // A manual clock with a fixed start keeps the test independent of the real time.
    config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    Engine engine(config);
    // A clip without a length takes it from its last key: [[0, 0], [1, 1]] gives 1, while [[0, 3]]
    // gives 0 and is refused. Rows that would otherwise lack a length mostly state one, so that
    // the fault under test is the one reported. The unknown property row does not, so its property
    // has to be refused before the length is checked.
    const BadClip cases[] = {
        {"missing child", R"("clips": [{"name": "C", "length": 1, "tracks": [{"path": "Lid/Nope", "property": "posX", "keys": [[0, 0]]}]}])",
         "clip 'C', tracks[0]: no object 'Lid/Nope' below 'A'"},
        {"alpha without a graphic", R"("clips": [{"name": "C", "tracks": [{"path": "Lid", "property": "alpha", "keys": [[0, 0], [1, 1]]}]}])",
         "'A/Lid' cannot take 'alpha' (it needs a Graphic)"},
        {"fill on a sprite", R"("clips": [{"name": "C", "tracks": [{"property": "fill", "keys": [[0, 0], [1, 1]]}]}])",
         "'A' cannot take 'fill' (it needs an Image)"},
        {"unknown property", R"("clips": [{"name": "C", "tracks": [{"property": "colour", "keys": [[0, 0]]}]}])",
         "field 'property': expected one of posX|posY"},
        {"keys out of order", R"("clips": [{"name": "C", "tracks": [{"property": "posX", "keys": [[1, 0], [0.5, 1]]}]}])",
         "keys must be in ascending time"},
        {"a key is not [time, value]", R"("clips": [{"name": "C", "tracks": [{"property": "posX", "keys": [[1, 0, 2]]}]}])",
         "field 'keys': [0]: expected [x, y]"},
        {"no keys", R"("clips": [{"name": "C", "length": 1, "tracks": [{"property": "posX", "keys": []}]}])", "tracks[0]: no keys"},
        {"event method nobody has", R"("clips": [{"name": "C", "length": 1, "events": [{"time": 0.5, "method": "Nope"}]}])",
         "events[0]: no component of 'A' has a method 'Nope'"},
        {"no length at all", R"("clips": [{"name": "C", "tracks": [{"property": "posX", "keys": [[0, 3]]}]}])",
         "clip 'C': its length must be above 0"},
        {"two clips of one name", R"("clips": [{"name": "C", "length": 1}, {"name": "C", "length": 2}])",
         "two clips are named 'C'"},
        {"default clip missing", R"("defaultClip": "Wobble", "clips": [{"name": "C", "length": 1}])",
         "defaultClip 'Wobble' names no clip"},
        {"default clip without clips", R"("defaultClip": "Wobble")", "defaultClip 'Wobble' names no clip"},
    };
    for (const BadClip& c : cases) {
        // Every case overwrites the same Bad.json, so each load has to read the file again. Node A
        // has a SpriteRenderer, which can take alpha but not fill, and its child Lid has no
        // components, so it can take neither.
        WriteFile(content / "scenes" / "Bad.json", std::string(R"({"nodes": [{"name": "A", "components": [
            {"type": "SpriteRenderer", "sprite": "box"}, {"type": "Counter"}, {"type": "Animator", )") +
                                                       c.animator + R"(}], "children": [{"name": "Lid"}]}]})");
        EXPECT_FALSE(engine.LoadScene("Bad")) << c.what;
        const std::string& error = engine.lastLoadError;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
        // Besides the fault itself, every message must name the file, the node and a field of the
        // Animator.
        EXPECT_NE(error.find("Bad.json: node 'A', field 'Animator."), std::string::npos) << c.what << ": " << error;
    }
    // The same file with the faults mended loads; an event method on the node's Counter is fine.
    WriteFile(content / "scenes" / "Good.json", R"({"nodes": [{"name": "A", "components": [
        {"type": "SpriteRenderer", "sprite": "box"}, {"type": "Counter"}, {"type": "Animator", "defaultClip": "C", "clips": [
        {"name": "C", "tracks": [{"path": "Lid", "property": "posX", "keys": [[0, 0], [2, 1]]}, {"property": "alpha", "keys": [[0, 1]]}],
         "events": [{"time": 1, "method": "Increment"}]}]}], "children": [{"name": "Lid"}]}]})");
    // The same engine loads this scene after all the refused ones, so a failed load must leave it
    // fit for use.
    ASSERT_TRUE(engine.LoadScene("Good")) << engine.lastLoadError;
    // A frame of length zero starts the default clip, so the 1.5 s below count from time 0.
    engine.Frame({}, 0.0f);
    auto* animator = engine.FindByName("A")->Get<Animator>();
    EXPECT_FLOAT_EQ(animator->clips[0].length, 2.0f);  // up to its last key
    // 1.5 lies past the event at 1 and before the end at 2, so the event fires exactly once.
    engine.Frame({}, 1.5f);
    EXPECT_EQ(engine.FindByName("A")->Get<fixtures::Counter>()->count, 1);
}

}  // namespace
}  // namespace cs
