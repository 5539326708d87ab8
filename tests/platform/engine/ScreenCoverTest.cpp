// A screen cover (a full-screen advert's overlay) takes every touch and the back key: on a small
// scene of its own, with a world piece that follows drags, a brush-like spot row that reads the
// pointer itself, a hold-to-fire trigger and a back-key probe under a cover that shows over part
// of the screen. The game hears nothing of a press that began on the cover, a game press the
// cover comes up over is let go at once (a release, never a click), and the back key goes to the
// cover alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/fixtures/behaviours/DriverFixture.h"
#include "tests/fixtures/behaviours/FixtureBehaviours.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

const char* kScene = R"({"nodes": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera"}]},
  {"name": "Probe", "components": [{"type": "AppProbe"}]},
  {"name": "Piece", "position": [0, -3, 0], "components": [{"type": "BoxCollider2D", "size": [2, 2]}, {"type": "Dragger"}]},
  {"name": "Spots", "components": [{"type": "PointerTrail"}], "children": [
    {"name": "A", "position": [-3, -6, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]}]},
    {"name": "B", "position": [3, -6, 0], "components": [{"type": "BoxCollider2D", "size": [1, 1]}]}
  ]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "Fire", "rect": {"anchor": [0.5, 0.5], "pos": [0, 600], "size": [300, 150]},
     "components": [{"type": "Image", "color": "#ffff00"}, {"type": "PointerLog"}]}
  ]},
  {"name": "Overlay", "rect": {}, "components": [{"type": "Canvas", "sortingOrder": 100}], "children": [
    {"name": "Sheet", "active": false, "rect": {"anchorMin": [0, 0.5], "anchorMax": [1, 1], "size": [0, 0]},
     "components": [{"type": "Image", "color": "#ffffff"}, {"type": "ScreenCover"}], "children": [
      {"name": "Close", "rect": {"anchor": [1, 1], "pos": [-100, -100], "size": [150, 150]},
       "components": [{"type": "Image", "color": "#ff0000"}, {"type": "PointerLog"}]}
    ]}
  ]}
]})";

// What the game's own pieces heard of the pointer in one frame.
struct Heard {
    bool held = false, down = false, up = false;
    bool operator==(const Heard&) const = default;
};

class ScreenCoverTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("screen-cover");
    int backs = 0;

    void SetUp() override {
        WriteFile(content / "scenes" / "Cover.json", kScene);
        StartEngine(content);
        ASSERT_TRUE(engine->LoadScene("Cover")) << engine->lastLoadError;
        Frames(2);
        Cover()->onBack = [this] { ++backs; };
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    Node* Find(const char* path) { return engine->ActiveScene()->FindPath(path); }
    ScreenCover* Cover() { return Find("Overlay/Sheet")->Get<ScreenCover>(); }
    void ShowCover(bool on) { Find("Overlay/Sheet")->SetActive(on); }
    Vec2 At(const char* path) { return engine->ScreenPointOf(Find(path)); }
    Heard Frame(Vec2 at, bool held, bool back = false) {
        FrameInput in;
        in.pointer = at;
        in.pointerHeld = held;
        in.backKey = back;
        engine->Frame(in, 1.0f / 60.0f);
        return {engine->PointerHeld(), engine->PointerDownThisFrame(), engine->PointerUpThisFrame()};
    }
    std::vector<std::string> Logs() {
        std::vector<std::string> out;
        for (const auto& e : engine->GetServices().All(Channel::Logs)) out.push_back(e.text);
        return out;
    }
    bool Logged(const std::string& line) {
        const auto logs = Logs();
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
};

// Under the cover's sheet (a button of the game drawn below it) and beside it (a world piece the
// sheet leaves in view): the press is the cover's either way.
TEST_F(ScreenCoverTest, APressBegunOnTheCoverReachesNothingOfTheGame) {
    ShowCover(true);
    Frames(1);
    for (const char* target : {"Canvas/Fire", "Piece", "Spots/A"}) {
        SCOPED_TRACE(target);
        const Vec2 from = At(target);
        const Vec2 to = At("Spots/B");
        const Vec3 pieceWas = Find("Piece")->Position();
        EXPECT_EQ(engine->HitTest(from), Find("Overlay/Sheet"));
        std::vector<Heard> heard;
        heard.push_back(Frame(from, true));
        for (int i = 1; i <= 20; ++i) heard.push_back(Frame(Lerp(from, to, i / 20.0f), true));
        heard.push_back(Frame(to, false));
        for (const Heard& h : heard) EXPECT_EQ(h, Heard{});
        EXPECT_FALSE(Logged("Down Fire"));
        EXPECT_FALSE(Logged("Grab Piece"));
        EXPECT_FALSE(Logged("Over A"));
        EXPECT_FALSE(Logged("Over B"));
        EXPECT_EQ(Find("Piece")->Position(), pieceWas);
    }
    // The cover's own pieces are touched as ever.
    Frame(At("Overlay/Sheet/Close"), true);
    Frame(At("Overlay/Sheet/Close"), false);
    EXPECT_TRUE(Logged("Down Close"));
    EXPECT_TRUE(Logged("Click Close"));
}

TEST_F(ScreenCoverTest, ACoverComingUpLetsGoOfTheGamesPressAndKeepsTheRestOfIt) {
    const Vec2 fire = At("Canvas/Fire");
    EXPECT_EQ(Frame(fire, true), (Heard{true, true, false}));
    EXPECT_EQ(Frame(fire, true), (Heard{true, false, false}));
    ASSERT_TRUE(Logged("Down Fire"));
    ShowCover(true);
    // The release is heard once, by the pointer readers and the pressed node, and is no click.
    EXPECT_EQ(Frame(fire, true), (Heard{false, false, true}));
    EXPECT_TRUE(Logged("Up Fire"));
    const int drags = Find("Canvas/Fire")->Get<fixtures::PointerLog>()->drags;
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(fire, true), Heard{});
    // Gone again while the finger stays down: still no press of the game's, until it lifts.
    ShowCover(false);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(Frame(fire, true), Heard{});
    EXPECT_EQ(Frame(fire, false), Heard{});
    EXPECT_FALSE(Logged("Click Fire"));
    EXPECT_EQ(Find("Canvas/Fire")->Get<fixtures::PointerLog>()->drags, drags);
    const auto logs = Logs();
    EXPECT_EQ(std::count(logs.begin(), logs.end(), "Down Fire"), 1);
    // The next touch is the game's again.
    EXPECT_EQ(Frame(fire, true), (Heard{true, true, false}));
    EXPECT_EQ(Frame(fire, false), (Heard{false, false, true}));
    EXPECT_TRUE(Logged("Click Fire"));
}

TEST_F(ScreenCoverTest, ADraggedPieceIsDroppedWhereTheCoverFoundIt) {
    const Vec2 from = At("Piece");
    const Vec2 to = At("Spots/B");
    Frame(from, true);
    for (int i = 1; i <= 10; ++i) Frame(Lerp(from, to, i / 20.0f), true);
    ASSERT_TRUE(Logged("Grab Piece"));
    ShowCover(true);
    Frame(Lerp(from, to, 0.55f), true);
    EXPECT_TRUE(Logged("Drop Piece"));
    const Vec3 dropped = Find("Piece")->Position();
    for (int i = 12; i <= 20; ++i) Frame(Lerp(from, to, i / 20.0f), true);
    Frame(to, false);
    EXPECT_EQ(Find("Piece")->Position(), dropped);
    EXPECT_FALSE(Find("Piece")->Get<fixtures::Dragger>()->grabbed);
}

TEST_F(ScreenCoverTest, TheBackKeyGoesToTheCoverAloneWhileItShows) {
    struct Case {
        bool covered;
        int coverHears;
        bool gameHears;
    };
    for (const Case& c : {Case{false, 0, true}, Case{true, 1, false}}) {
        SCOPED_TRACE(c.covered ? "covered" : "uncovered");
        ShowCover(c.covered);
        Frames(1);
        backs = 0;
        const size_t logsBefore = Logs().size();
        Frame({540, 200}, false, true);
        Frame({540, 200}, false, false);
        EXPECT_EQ(backs, c.coverHears);
        const auto logs = Logs();
        EXPECT_EQ(std::count(logs.begin() + static_cast<long>(logsBefore), logs.end(), "Back"), c.gameHears ? 1 : 0);
    }
}

}  // namespace
}  // namespace cs::testing
