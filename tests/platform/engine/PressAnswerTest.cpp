// Every touch answers: on a small scene of its own, a press on anything that takes touches dips it
// (drawn smaller from the press's own frame; held in while a button or trigger is held), and a
// button tap that played no sound of its own gets the scene's soft tap, in the same frame. What
// takes no touch (a plain picture, a switched-off button) stays still and silent.
#include <algorithm>

#include <gtest/gtest.h>

#include "tests/platform/EngineTestSupport.h"
#include "platform/audio/Audio.h"
#include "platform/render/Renderer.h"

namespace cs::testing {
namespace {

const char* kScene = R"({"nodes": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Ding", "components": [{"type": "SoundSource"}]},
  {"name": "Tap", "components": [{"type": "SoundSource"}, {"type": "TapSound"}]},
  {"name": "Piece", "position": [0, -3, 0], "components": [{"type": "BoxCollider2D", "size": [2, 2]}, {"type": "Dragger"}]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "Plain", "rect": {"anchor": [0.5, 0.5], "pos": [-300, 600], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#ff0000"}, {"type": "Button"}]},
    {"name": "Loud", "rect": {"anchor": [0.5, 0.5], "pos": [300, 600], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#00ff00"}, {"type": "Button", "onClick": [{"target": "Ding", "call": "SoundSource.Play"}]}]},
    {"name": "Hush", "rect": {"anchor": [0.5, 0.5], "pos": [0, -600], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#00ffff"}, {"type": "Button", "onClick": [{"target": "Ding", "call": "SoundSource.Stop"}]}]},
    {"name": "Off", "rect": {"anchor": [0.5, 0.5], "pos": [-300, 200], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#0000ff"}, {"type": "Button", "interactable": false}]},
    {"name": "Fire", "rect": {"anchor": [0.5, 0.5], "pos": [300, 200], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#ffff00"}, {"type": "PointerTrigger"}]},
    {"name": "Picture", "rect": {"anchor": [0.5, 0.5], "pos": [0, -200], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#888888"}]}
  ]}
]})";

constexpr float kPressed = 0.92f;

class PressAnswerTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("press-answer");

    void SetUp() override {
        WriteFile(content / "scenes" / "Press.json", kScene);
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("Press")) << engine->lastLoadError;
        Frames(2);
        // Clips by name only: headless runs never open the device, and a missing file counts 1 s.
        Find("Ding")->Get<SoundSource>()->clip = ClipRef{engine->GetAssets().AddClip("ding", (content / "ding.wav").string())};
        Find("Tap")->Get<SoundSource>()->clip = ClipRef{engine->GetAssets().AddClip("tap", (content / "tap.wav").string())};
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    Node* Find(const char* path) { return engine->ActiveScene()->FindPath(path); }
    void Pointer(Vec2 at, bool held) {
        FrameInput in;
        in.pointer = at;
        in.pointerHeld = held;
        Frames(1, in);
    }
    size_t Sounds() const { return engine->GetServices().All(Channel::Sounds).size(); }
    std::vector<std::string> SoundsSince(size_t from) const {
        const auto& all = engine->GetServices().All(Channel::Sounds);
        std::vector<std::string> out;
        for (size_t i = from; i < all.size(); ++i) out.push_back(all[i].text);
        return out;
    }
    float DrawnWidth(const char* path) {
        for (const DrawItem& item : BuildDrawList(*engine))
            if (item.node == Find(path)) return DrawnBounds(*engine, item).w;
        return -1.0f;
    }
};

TEST_F(PressAnswerTest, EachKindOfTargetAnswersAsItShould) {
    struct Case {
        const char* path;
        bool dips;       // drawn smaller on the press's own frame
        bool holds;      // still pressed in after a long hold
        std::vector<std::string> onRelease;  // sounds of the release frame
    };
    const Case cases[] = {
        {"Canvas/Plain", true, true, {"play tap"}},
        {"Canvas/Loud", true, true, {"play ding"}},  // its own sound, and no tap over it
        {"Canvas/Hush", true, true, {"stop ding", "play tap"}},  // stopping a sound is not one
        {"Canvas/Fire", true, true, {}},             // a trigger answers by moving only
        {"Piece", true, false, {}},                  // a game piece dips once, even while dragged
        {"Canvas/Off", false, false, {}},            // switched off: looks so, and stays still
        {"Canvas/Picture", false, false, {}},        // takes no touch at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Node* node = Find(c.path);
        ASSERT_NE(node, nullptr);
        const Vec2 at = engine->ScreenPointOf(node);
        Pointer(at, true);
        EXPECT_FLOAT_EQ(engine->PressScale(*node), c.dips ? kPressed : 1.0f) << "on the press's own frame";
        Frames(12, FrameInput{.pointerHeld = true, .pointer = at});
        EXPECT_FLOAT_EQ(engine->PressScale(*node), c.holds ? kPressed : 1.0f) << "after a long hold";
        const size_t before = Sounds();
        Pointer(at, false);
        EXPECT_EQ(SoundsSince(before), c.onRelease);
        Frames(12);
        EXPECT_FLOAT_EQ(engine->PressScale(*node), 1.0f) << "sprung back";
        Frames(60);  // lets the clips run out, so the next case starts silent
    }
}

TEST_F(PressAnswerTest, TheDipIsDrawnAndSpringsBackAfterRelease) {
    const float full = DrawnWidth("Canvas/Plain");
    ASSERT_GT(full, 0.0f);
    const Vec2 at = engine->ScreenPointOf(Find("Canvas/Plain"));
    Pointer(at, true);
    EXPECT_NEAR(DrawnWidth("Canvas/Plain"), full * kPressed, 0.01f);
    EXPECT_NEAR(engine->ScreenPointOf(Find("Canvas/Plain")).x, at.x, 1e-3f) << "the touch still aims where it was";
    Pointer(at, false);
    Frames(4);
    const float half = DrawnWidth("Canvas/Plain");
    EXPECT_GT(half, full * kPressed);
    EXPECT_LT(half, full);
    Frames(8);
    EXPECT_FLOAT_EQ(DrawnWidth("Canvas/Plain"), full);
}

TEST_F(PressAnswerTest, ATouchLetGoElsewhereIsNoTapAndAnotherPressMovesTheDip) {
    Node* plain = Find("Canvas/Plain");
    Node* fire = Find("Canvas/Fire");
    Pointer(engine->ScreenPointOf(plain), true);
    Pointer(engine->ScreenPointOf(fire), true);
    const size_t before = Sounds();
    Pointer(engine->ScreenPointOf(fire), false);
    EXPECT_TRUE(SoundsSince(before).empty()) << "not a click: no tap";
    Pointer(engine->ScreenPointOf(fire), true);
    EXPECT_FLOAT_EQ(engine->PressScale(*fire), kPressed);
    EXPECT_FLOAT_EQ(engine->PressScale(*plain), 1.0f) << "one dip at a time";
}

// A button that slides on under a finger that stays put (a sheet still springing in) is still
// tapped; a finger that moves off a button lets it go without a click, as ever.
TEST_F(PressAnswerTest, AStillFingerTapsWhatItPressedEvenWhenThatSlidOn) {
    struct Case {
        const char* what;
        Vec2 buttonMoves;   // how far the button slides between the press and the release
        Vec2 fingerMoves;   // how far the finger moves
        bool dings;
    };
    const Case cases[] = {
        {"the button slides out from under a still finger", {0.0f, 400.0f}, {0.0f, 0.0f}, true},
        {"a still finger on a still button", {0.0f, 0.0f}, {0.0f, 0.0f}, true},
        {"the finger moves off the button", {0.0f, 0.0f}, {0.0f, 400.0f}, false},
        {"both move apart", {0.0f, 400.0f}, {400.0f, 0.0f}, false},
    };
    Node* loud = Find("Canvas/Loud");
    const Vec2 home = loud->AnchoredPosition();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loud->SetAnchoredPosition(home);
        Frames(1);
        const Vec2 at = engine->ScreenPointOf(loud);
        const size_t before = Sounds();
        Pointer(at, true);
        loud->SetAnchoredPosition({home.x + c.buttonMoves.x, home.y + c.buttonMoves.y});
        const Vec2 to{at.x + c.fingerMoves.x, at.y + c.fingerMoves.y};
        Pointer(to, true);
        Pointer(to, false);
        Frames(1);
        const std::vector<std::string> sounds = SoundsSince(before);
        const bool dinged = std::find(sounds.begin(), sounds.end(), "play ding") != sounds.end();
        EXPECT_EQ(dinged, c.dings);
    }
}

}  // namespace
}  // namespace cs::testing
