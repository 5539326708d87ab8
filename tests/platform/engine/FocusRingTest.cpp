// Play by keyboard or gamepad: the focus ring on a small scene of its own, with four buttons in a
// square, a hold-to-fire trigger below them, a world piece that follows drags, and a popup with a
// backdrop and one button. Arrows move the ring by direction and wrap round; Enter is a tap through
// the pointer's own path (the press answer included); held, it holds; a draggable piece is picked
// up, carried (clamped to the screen) and put down; a mouse press hands the pointer back; a popup
// keeps the ring inside itself. Without a key, the engine hears exactly what it was fed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures/behaviours/DriverFixture.h"
#include "tests/fixtures/behaviours/FixtureBehaviours.h"
#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/ScrollView.h"

namespace cs::testing {
namespace {

// NAME must be a string literal, since it is joined to its neighbours. X and Y are turned into
// text by the preprocessor, so -300 lands in the JSON as it is written. The position is an offset
// from the centre of the parent, with y pointing up.
#define CS_BUTTON(NAME, X, Y)                                                                                      \
    "{\"name\": \"" NAME "\", \"rect\": {\"anchor\": [0.5, 0.5], \"pos\": [" #X ", " #Y "], \"size\": [200, 200]}," \
    " \"components\": [{\"type\": \"Image\"}, {\"type\": \"Button\"}, {\"type\": \"PointerLog\"}]}"

// Popup and Advert start inactive, so a test that does not switch them on sees just the four
// buttons, the trigger and the piece. Their canvases sort at 50 and 100, the advert's above the
// popup's, and each stretches over its whole parent (anchors 0 to 1, size 0).
const char* kScene = "{\"nodes\": ["
    "{\"name\": \"Main Camera\", \"position\": [0, 0, -10], \"components\": [{\"type\": \"Camera\"}]},"
    "{\"name\": \"Piece\", \"position\": [-3, 2, 0], \"components\": [{\"type\": \"BoxCollider2D\", \"size\": [1, 1]}, {\"type\": \"Dragger\"}]},"
    "{\"name\": \"Canvas\", \"rect\": {}, \"components\": [{\"type\": \"Canvas\"}], \"children\": ["
    CS_BUTTON("A", -300, 600) "," CS_BUTTON("B", 300, 600) "," CS_BUTTON("C", -300, -300) "," CS_BUTTON("D", 300, -300) ","
    "{\"name\": \"Fire\", \"rect\": {\"anchor\": [0.5, 0.5], \"pos\": [0, -700], \"size\": [200, 200]},"
    " \"components\": [{\"type\": \"Image\"}, {\"type\": \"PointerTrigger\"}, {\"type\": \"PointerLog\"}]}"
    "]},"
    "{\"name\": \"Popups\", \"rect\": {}, \"components\": [{\"type\": \"Canvas\", \"sortingOrder\": 50}], \"children\": ["
    "{\"name\": \"Popup\", \"active\": false, \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"size\": [0, 0]},"
    " \"components\": [{\"type\": \"Image\", \"color\": \"#00000080\"}], \"children\": [" CS_BUTTON("Ok", 0, 0) "]}"
    "]},"
    "{\"name\": \"Overlay\", \"rect\": {}, \"components\": [{\"type\": \"Canvas\", \"sortingOrder\": 100}], \"children\": ["
    "{\"name\": \"Advert\", \"active\": false, \"rect\": {\"anchorMin\": [0, 0], \"anchorMax\": [1, 1], \"size\": [0, 0]},"
    " \"components\": [{\"type\": \"Image\"}, {\"type\": \"ClickLog\"}, {\"type\": \"ScreenCover\"}], \"children\": ["
    "{\"name\": \"Close\", \"rect\": {\"anchor\": [1, 1], \"pos\": [-100, -100], \"size\": [150, 150]},"
    " \"components\": [{\"type\": \"Image\"}, {\"type\": \"ClickLog\"}]}"
    "]}"
    "]}"
    "]}";

class FocusRingTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("focus-ring");
    // Keys, mouse position and mouse button keep their values between steps: what a test sets here
    // is fed again on each frame until the test changes it.
    ControlsInput keys;
    Vec2 mouse{50.0f, 50.0f};
    bool mouseHeld = false;

    // The scene file has to be on disk before the engine is asked for it by name. The two frames
    // let the scene settle before a test looks at it.
    void SetUp() override {
        WriteFile(content / "scenes" / "Ring.json", kScene);
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("Ring")) << engine->lastLoadError;
        Step(2);
    }
    // The base class tears down first, so the content folder is still there for whatever it does.
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    Node* Find(const char* path) { return engine->ActiveScene()->FindPath(path); }
    // Each of the n frames gets the same input, so a key set in keys is held for all of them.
    void Step(int n = 1) {
        FrameInput in;
        in.pointer = mouse;
        in.pointerHeld = mouseHeld;
        in.controls = keys;
        Frames(n, in);
    }
    // A key stroke: down for a frame, up the next.
    void Tap(bool ControlsInput::*key) {
        // The key is passed as a pointer to a member, so one helper serves every bool of
        // ControlsInput. It returns after the release frame, so a test that needs to look while
        // the key is down sets the field and steps by itself.
        keys.*key = true;
        Step();
        keys.*key = false;
        Step();
    }
    // A hidden ring gives "none" even if something is still focused, so comparing with a name
    // checks both that the ring shows and where it is.
    std::string On() {
        const Node* n = engine->Focus().Shown() ? engine->Focus().Focused() : nullptr;
        return n ? n->name : "none";
    }
    std::vector<std::string> Logs() {
        std::vector<std::string> out;
        for (const auto& e : engine->GetServices().All(Channel::Logs)) out.push_back(e.text);
        return out;
    }
    // Compares whole lines, not parts of them, and counts over the full log, so numbers add up
    // through a test and are not reset between steps.
    size_t Count(const std::string& line) {
        const auto logs = Logs();
        return static_cast<size_t>(std::count(logs.begin(), logs.end(), line));
    }
};

TEST_F(FocusRingTest, WithoutKeysTheEngineHearsExactlyWhatItWasFed) {
    // A mouse tap and drag over a button: the ring stays hidden and the pointer is the mouse's.
    const Vec2 a = engine->ScreenPointOf(Find("Canvas/A"));
    // Press, a move of 3 with the button held, release, then a move away. The small move must
    // still count as a tap, which the click count at the end checks.
    const std::vector<std::pair<Vec2, bool>> frames = {{a, true}, {a + Vec2{3, 0}, true}, {a, false}, {{10, 10}, false}};
    for (const auto& [at, held] : frames) {
        mouse = at;
        mouseHeld = held;
        Step();
        EXPECT_EQ(engine->PointerScreen(), at);
        EXPECT_EQ(engine->PointerHeld(), held);
        EXPECT_FALSE(engine->Focus().InUse());
    }
    EXPECT_EQ(Count("Click A"), 1u);
}

TEST_F(FocusRingTest, TheFirstKeyShowsTheRingOnTheFirstButtonAndDoesNothingElse) {
    // The back key is a field of the frame input that Step does not fill, so this frame is built
    // by hand.
    FrameInput back;
    back.pointer = mouse;
    back.backKey = true;  // Escape, or a phone's back button under a finger
    engine->Frame(back, 1.0f / 60.0f);
    EXPECT_TRUE(engine->BackKeyThisFrame());
    EXPECT_FALSE(engine->Focus().InUse()) << "the back key alone goes back without showing the ring";
    Tap(&ControlsInput::press);
    EXPECT_EQ(On(), "A");
    EXPECT_EQ(Count("Down A"), 0u) << "the key that shows the ring presses nothing";
    // The button is 200 wide, so a ring that goes round it has to be wider than that.
    EXPECT_GT(engine->Focus().RingRect(*engine).w, 200.0f) << "the ring goes round the button";
}

TEST_F(FocusRingTest, ArrowsGoToTheNearestThingInTheirDirectionAndWrapRound) {
    // Targets can be asked for before any key has been pressed; the ring need not be showing.
    const std::vector<FocusTarget> targets = FocusRing::Targets(*engine);
    ASSERT_EQ(targets.size(), 6u);  // four buttons, the trigger, the piece
    // Several cases are ties or near things. From Fire at (0, -700), C and D are both 300 across
    // and 400 up, and C, the earlier in the scene, is expected. Up from A wraps to C, the lowest
    // in its own column, and not to Fire, which is lower still but 300 to the side.
    struct Case {
        const char* from;
        FocusDirection dir;
        const char* to;
    } cases[] = {
        {"A", FocusDirection::Right, "B"},     {"B", FocusDirection::Left, "A"},
        {"A", FocusDirection::Down, "Piece"},  {"Piece", FocusDirection::Down, "C"},
        {"C", FocusDirection::Right, "D"},     {"C", FocusDirection::Down, "Fire"},
        {"D", FocusDirection::Down, "Fire"},   {"Fire", FocusDirection::Up, "C"},
        // round the edges: on along the same row or column from the far side
        {"B", FocusDirection::Right, "A"},     {"A", FocusDirection::Left, "B"},
        {"Fire", FocusDirection::Down, "A"}, {"A", FocusDirection::Up, "C"},
    };
    auto named = [&](const char* name) -> Node* {
        for (const FocusTarget& t : targets)
            if (t.node->name == name) return t.node;
        return nullptr;
    };
    for (const Case& c : cases) {
        // A missing neighbour is compared as "none", so a wrong answer fails with a readable
        // message instead of dereferencing null.
        const Node* to = FocusRing::Neighbour(*engine, targets, named(c.from), c.dir);
        EXPECT_EQ(to ? to->name : "none", c.to) << "from " << c.from << " going " << static_cast<int>(c.dir);
    }
    // The starting button is counted among the reachable ones, so the two sizes match when no
    // target is cut off.
    EXPECT_EQ(FocusRing::ReachableFrom(*engine, targets, named("A")).size(), targets.size()) << "every target is reached by arrows";
    // Played as keys: right, then down twice.
    Tap(&ControlsInput::right);  // shows the ring
    // The ring is on A by now, so this stroke is the first that moves it. The next one, down from
    // B to D, is a move the table above does not hold.
    Tap(&ControlsInput::right);
    EXPECT_EQ(On(), "B");
    Tap(&ControlsInput::down);
    EXPECT_EQ(On(), "D");
    Tap(&ControlsInput::down);
    EXPECT_EQ(On(), "Fire");
}

TEST_F(FocusRingTest, EnterTapsWhatTheRingIsOnWithThePressAnswer) {
    Tap(&ControlsInput::right);
    // Pressed by hand and not with Tap, because the dip can be measured only while the key is
    // still down.
    keys.press = true;
    Step();
    EXPECT_EQ(Count("Down A"), 1u);
    EXPECT_LT(engine->PressScale(*Find("Canvas/A")), 1.0f) << "a key's press dips the button as a finger's does";
    keys.press = false;
    // One release frame has to bring both the click and the up, and let go of the pointer.
    Step();
    EXPECT_EQ(Count("Click A"), 1u);
    EXPECT_EQ(Count("Up A"), 1u);
    EXPECT_FALSE(engine->PointerHeld());
}

TEST_F(FocusRingTest, HoldingTheKeyHoldsATriggerUntilItIsLetGo) {
    Tap(&ControlsInput::down);
    for (int i = 0; i < 3; ++i) Tap(&ControlsInput::down);  // A, the piece, C, the trigger
    ASSERT_EQ(On(), "Fire");
    keys.press = true;
    // An assertion that stops at the first bad frame names the moment the hold was lost.
    for (int i = 0; i < 40; ++i) {
        Step();
        ASSERT_TRUE(engine->PointerHeld()) << "frame " << i;
    }
    EXPECT_EQ(Count("Up Fire"), 0u);
    keys.press = false;
    Step();
    // One down for 40 held frames: holding the key does not press again.
    EXPECT_EQ(Count("Down Fire"), 1u);
    EXPECT_EQ(Count("Up Fire"), 1u);
}

TEST_F(FocusRingTest, APieceIsPickedUpCarriedClampedToTheScreenAndPutDown) {
    Tap(&ControlsInput::down);
    Tap(&ControlsInput::down);
    ASSERT_EQ(On(), "Piece");
    Node* piece = Find("Piece");
    // Taken before the pick-up, so the distance below also includes any jump the grab itself might
    // cause.
    const float startX = engine->ScreenPointOf(piece).x;
    Tap(&ControlsInput::press);
    EXPECT_TRUE(engine->Focus().Carrying());
    EXPECT_EQ(Count("Grab Piece"), 1u);
    EXPECT_TRUE(engine->PointerHeld()) << "the key's release does not drop it";
    keys.right = true;
    Step(30);  // half a second at 0.6 of the screen's width a second
    const float speed = FocusRing::kCarrySpeed * static_cast<float>(engine->ScreenWidth());
    // The tolerance is two frames of travel. At 0.6 of the width a second, the expected way is 0.3
    // of the width, give or take 0.02.
    EXPECT_NEAR(engine->ScreenPointOf(piece).x - startX, speed * 30.0f / 60.0f, speed / 60.0f * 2.0f);
    // 200 more frames would be two whole screen widths at that speed, so the pointer must meet the
    // edge wherever it started.
    Step(200);  // far beyond the edge
    keys.right = false;
    EXPECT_NEAR(engine->PointerScreen().x, static_cast<float>(engine->ScreenWidth()), 0.01f) << "clamped to the play area";
    EXPECT_EQ(Count("Drop Piece"), 0u);
    // The same key that picked the piece up puts it down, and here the pointer is let go as well.
    Tap(&ControlsInput::press);
    EXPECT_EQ(Count("Drop Piece"), 1u);
    EXPECT_FALSE(engine->Focus().Carrying());
    EXPECT_FALSE(engine->PointerHeld());
}

TEST_F(FocusRingTest, TheStickCarriesAsFarAsItIsTiltedAndTheDPadMovesTheRing) {
    PadState pad;
    pad.plugged = true;
    // The controls are worked out from the pad anew at each call, with no keyboard input, so a
    // change to pad has no effect until the next feed.
    auto feed = [&](int n) {
        keys = CombineControls({}, pad);
        Step(n);
    };
    pad.dpDown = true;
    feed(1);  // shows the ring
    pad.dpDown = false;
    feed(1);
    // The second stroke: the first showed the ring on A, and this one takes it down to the piece.
    pad.dpDown = true;
    feed(1);
    pad.dpDown = false;
    feed(1);
    ASSERT_EQ(On(), "Piece");
    pad.a = true;
    feed(1);
    pad.a = false;
    feed(1);
    ASSERT_TRUE(engine->Focus().Carrying());
    // Read after the pick-up, so only the carrying is measured.
    const float y0 = engine->PointerScreen().y;
    pad.leftY = -0.5f;  // half up (SDL's y is down)
    feed(60);
    const float speed = FocusRing::kCarrySpeed * static_cast<float>(engine->ScreenWidth());
    // Sixty frames are one second, and half a tilt gives half the speed: 0.3 of the screen's
    // width, since vertical speed is also based on the width. The difference is positive because
    // screen y grows upwards, against the stick's sign.
    EXPECT_NEAR(engine->PointerScreen().y - y0, speed * 0.5f, speed / 60.0f);
    pad.leftY = 0.0f;
    pad.b = true;
    feed(1);
    EXPECT_TRUE(engine->BackKeyThisFrame()) << "B is the back key";
}

TEST_F(FocusRingTest, AMousePressHandsThePointerBackAndTheNextKeyShowsTheRingAgain) {
    Tap(&ControlsInput::right);
    ASSERT_TRUE(engine->Focus().Shown());
    // The ring is on A while the mouse goes to B, so a click shows which of the two places the tap
    // went to.
    const Vec2 b = engine->ScreenPointOf(Find("Canvas/B"));
    mouse = b;
    mouseHeld = true;
    Step();
    EXPECT_FALSE(engine->Focus().Shown());
    mouseHeld = false;
    Step();
    // The press that hides the ring is not swallowed, unlike the first key that shows it: it still
    // makes a full click.
    EXPECT_EQ(Count("Click B"), 1u) << "the mouse's tap goes where the mouse is";
    Tap(&ControlsInput::left);
    EXPECT_TRUE(engine->Focus().Shown());
}

TEST_F(FocusRingTest, APopupKeepsTheRingInsideItselfAndGivesItBackAfter) {
    Tap(&ControlsInput::right);
    Tap(&ControlsInput::right);
    ASSERT_EQ(On(), "B");
    Find("Popups/Popup")->SetActive(true);
    // The ring moves into the popup on the next frame, without a key.
    Step();
    EXPECT_EQ(On(), "Ok");
    // Ok is the popup's one target, so an arrow in any direction has nowhere else to go. A ring
    // that leaked out would land on a button of the canvas behind.
    for (bool ControlsInput::*key : {&ControlsInput::up, &ControlsInput::down, &ControlsInput::left, &ControlsInput::right}) {
        Tap(key);
        EXPECT_EQ(On(), "Ok");
    }
    Tap(&ControlsInput::press);
    EXPECT_EQ(Count("Click Ok"), 1u);
    // B had the ring before the popup opened, so it would be the one to hear a stray press.
    EXPECT_EQ(Count("Down B"), 0u);
    Find("Popups/Popup")->SetActive(false);
    Step();
    EXPECT_EQ(On(), "B") << "back where it was before the popup";
}

TEST_F(FocusRingTest, AFullScreenAdvertKeepsTheRingOnItsCloseButtonNeverOnTheAdvert) {
    Tap(&ControlsInput::right);
    Find("Overlay/Advert")->SetActive(true);
    Step();
    std::vector<std::string> names;
    for (const FocusTarget& t : FocusRing::Targets(*engine)) names.push_back(t.node->name);
    // The advert carries a ClickLog just as its close button does, yet it must not be listed.
    // Comparing the whole list also shows that the buttons beneath have dropped out.
    EXPECT_EQ(names, std::vector<std::string>{"Close"});
    EXPECT_EQ(On(), "Close");
    Tap(&ControlsInput::down);
    Tap(&ControlsInput::press);
    // ClickLog writes "Tapped", where the PointerLog on the other buttons writes "Click".
    EXPECT_EQ(Count("Tapped Close"), 1u);
    EXPECT_EQ(Count("Tapped Advert"), 0u) << "a key never presses the advert itself";
}

}  // namespace
}  // namespace cs::testing

namespace cs::testing {
namespace {

// A list taller than its viewport: at its end, the arrows scroll it before they wrap round.
const char* kListScene = R"({"nodes": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "View", "rect": {"anchor": [0.5, 0.5], "size": [600, 600]},
     "components": [{"type": "Image", "color": "#00000000"}, {"type": "ScrollView", "content": "Canvas/View/Content", "wheelStep": 150}],
     "children": [
      {"name": "Content", "rect": {"anchor": [0.5, 1], "pivot": [0.5, 1], "size": [600, 1800]}, "children": [
        {"name": "R", "rect": {"anchor": [0.5, 1], "pos": [0, -300], "size": [500, 500]}, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "PointerLog"}]},
        {"name": "G", "rect": {"anchor": [0.5, 1], "pos": [0, -900], "size": [500, 500]}, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "PointerLog"}]},
        {"name": "B", "rect": {"anchor": [0.5, 1], "pos": [0, -1500], "size": [500, 500]}, "components": [{"type": "Image"}, {"type": "Button"}, {"type": "PointerLog"}]}
      ]}
    ]}
  ]}
]})";

// No mouse and no keys kept between frames here: each stroke builds its own input, and the release
// is a frame of default input.
class FocusRingListTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("focus-ring-list");
    void SetUp() override {
        WriteFile(content / "scenes" / "List.json", kListScene);
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("List")) << engine->lastLoadError;
        Frames(2);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    void Tap(bool ControlsInput::*key) {
        FrameInput in;
        in.controls.*key = true;
        Frames(1, in);
        Frames(1);
    }
    std::string On() {
        const Node* n = engine->Focus().Shown() ? engine->Focus().Focused() : nullptr;
        return n ? n->name : "none";
    }
};

TEST_F(FocusRingListTest, AtTheEndOfAListThatScrollsTheArrowsScrollIt) {
    // The viewport is 600 tall over 1800 of content, with button middles 300, 900 and 1500 below
    // the top, and a notch is 150. After two notches the view spans 300 to 900, with G's middle
    // just on the edge; after three it spans 450 to 1050, and G can be reached.
    const ScrollView* list = engine->ActiveScene()->FindPath("Canvas/View")->Get<ScrollView>();
    // This stroke just shows the ring, so it is left out of the count of presses.
    Tap(&ControlsInput::down);
    ASSERT_EQ(On(), "R");
    int presses = 0;
    // The limit ends the loop if the ring gets stuck, so the test fails at the check below instead
    // of hanging.
    while (On() != "G" && presses < 8) {
        Tap(&ControlsInput::down);
        ++presses;
    }
    EXPECT_EQ(On(), "G") << "scrolled down to the next one";
    EXPECT_GT(list->Offset(), 0.0f);
    EXPECT_EQ(presses, 4) << "three notches bring its middle into view, the fourth press goes there";
    // The count goes on from the first loop, so a limit of 16 leaves 12 presses for this part.
    while (On() != "B" && presses < 16) {
        Tap(&ControlsInput::down);
        ++presses;
    }
    EXPECT_EQ(On(), "B");
    // B can take the ring before the list has reached its end, so the remaining presses scroll
    // with the ring already on the last button.
    for (int i = 0; i < 4 && list->Offset() < list->Range() - 0.5f; ++i) Tap(&ControlsInput::down);
    EXPECT_NEAR(list->Offset(), list->Range(), 0.5f) << "down scrolls on to the list's end";
    Tap(&ControlsInput::down);
    EXPECT_EQ(On(), "B") << "scrolled to its end, with nothing else showing: it stays";
    // Going up from the last button first moves the list, just as going down did; only the offset
    // is checked, not where the ring is.
    Tap(&ControlsInput::up);
    EXPECT_LT(list->Offset(), list->Range() - 0.5f) << "up scrolls back";
}

}  // namespace
}  // namespace cs::testing
