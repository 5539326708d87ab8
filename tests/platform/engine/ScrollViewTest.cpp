// The scrolling viewport on a small scene of its own: a 200 x 200 window on a list of three
// 200 x 200 blocks (red, green, blue from the top). It never scrolls past its ends, follows a
// drag and the wheel over it (not the wheel elsewhere), brings an item into sight, draws nothing
// of the list outside the window and lets no touch reach what is scrolled out of it.
#include <gtest/gtest.h>

#include "tests/platform/EngineTestSupport.h"
#include "platform/render/Capture.h"
#include "platform/engine/ScrollView.h"

namespace cs::testing {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

// Canvas units are the 1080 x 1920 reference; the screen is a third of it.
const char* kScene = R"({"nodes": [
  {"name": "Main Camera", "position": [0, 0, -10], "components": [{"type": "Camera", "background": "#ffffff"}]},
  {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
    {"name": "View", "rect": {"anchor": [0.5, 0.5], "size": [600, 600]},
     "components": [{"type": "Image", "color": "#00000000"}, {"type": "ScrollView", "content": "Canvas/View/Content", "wheelStep": 150}],
     "children": [
      {"name": "Content", "rect": {"anchor": [0.5, 1], "pivot": [0.5, 1], "size": [600, 1800]}, "children": [
        {"name": "Red", "rect": {"anchor": [0.5, 1], "pos": [0, -300], "size": [600, 600]}, "components": [{"type": "Image", "color": "#ff0000", "raycastTarget": false}]},
        {"name": "Green", "rect": {"anchor": [0.5, 1], "pos": [0, -900], "size": [600, 600]}, "components": [{"type": "Image", "color": "#00ff00", "raycastTarget": false}]},
        {"name": "Blue", "rect": {"anchor": [0.5, 1], "pos": [0, -1500], "size": [600, 600]},
         "components": [{"type": "Image", "color": "#0000ff"}, {"type": "Button"}]}
      ]}
    ]},
    {"name": "Elsewhere", "rect": {"anchor": [0.5, 0], "pos": [0, 150], "size": [300, 200]}, "components": [{"type": "Image", "color": "#888888"}]}
  ]}
]})";

class ScrollViewTest : public EngineTest {
protected:
    std::filesystem::path content = MakeTempDir("scroll-view");
    ScrollView* view = nullptr;

    void SetUp() override {
        WriteFile(content / "scenes" / "Scroll.json", kScene);
        StartEngine(content);
        engine->SetScreenSize(kWidth, kHeight);
        ASSERT_TRUE(engine->LoadScene("Scroll")) << engine->lastLoadError;
        Frames(2);
        view = engine->ActiveScene()->FindPath("Canvas/View")->Get<ScrollView>();
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        EngineTest::TearDown();
        std::filesystem::remove_all(content);
    }
    Node* Find(const char* path) { return engine->ActiveScene()->FindPath(path); }
    Vec2 Centre(const char* path) { return engine->ScreenPointOf(Find(path)); }
    // The colour drawn at a screen point (origin bottom left), as 0xRRGGBB.
    uint32_t ColourAt(Vec2 p) {
        OffscreenScreen screen(kWidth, kHeight);
        RgbaImage img;
        EXPECT_TRUE(screen.Render(*engine, img)) << screen.Error();
        const int x = std::clamp(static_cast<int>(p.x), 0, kWidth - 1);
        const int y = std::clamp(static_cast<int>(kHeight - p.y), 0, kHeight - 1);
        const uint8_t* px = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
        return static_cast<uint32_t>(px[0]) << 16 | static_cast<uint32_t>(px[1]) << 8 | px[2];
    }
    void Pointer(Vec2 at, bool held, float wheel = 0.0f) {
        FrameInput in;
        in.pointer = at;
        in.pointerHeld = held;
        in.wheel = wheel;
        Frames(1, in);
    }
};

TEST_F(ScrollViewTest, NeverScrollsPastItsEnds) {
    EXPECT_FLOAT_EQ(view->Range(), 1200.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 0.0f);
    view->ScrollTo(-50.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 0.0f);
    view->ScrollTo(700.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 700.0f);
    view->ScrollTo(5000.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 1200.0f);
    // A list that fits does not move at all.
    Find("Canvas/View/Content")->Rect()->sizeDelta.y = 400.0f;
    EXPECT_FLOAT_EQ(view->Range(), 0.0f);
    view->ScrollTo(300.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 0.0f);
}

TEST_F(ScrollViewTest, FollowsADragAndStopsGlidingAtItsEnd) {
    const Vec2 centre = Centre("Canvas/View");
    Pointer(centre, true);
    for (int i = 1; i <= 10; ++i) Pointer({centre.x, centre.y + 10.0f * i}, true);  // 100 screen px up
    EXPECT_NEAR(view->Offset(), 300.0f, 0.5f) << "100 screen pixels are 300 canvas units";
    Pointer({centre.x, centre.y + 100.0f}, false);
    Seconds(2.0f);
    EXPECT_GT(view->Offset(), 300.0f) << "it glides on after the finger lets go";
    EXPECT_LE(view->Offset(), 1200.0f);
    const float settled = view->Offset();
    Seconds(1.0f);
    EXPECT_FLOAT_EQ(view->Offset(), settled);
}

TEST_F(ScrollViewTest, TheWheelScrollsOnlyWhileThePointerIsOverIt) {
    Pointer(Centre("Canvas/View"), false, -2.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 300.0f) << "two notches towards the player go down the list";
    Pointer(Centre("Canvas/View"), false, 1.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 150.0f);
    Pointer(Centre("Canvas/Elsewhere"), false, -5.0f);
    EXPECT_FLOAT_EQ(view->Offset(), 150.0f);
}

TEST_F(ScrollViewTest, ShowItemScrollsTheLeastThatBringsItIntoSight) {
    view->ShowItem(Find("Canvas/View/Content/Blue"));
    EXPECT_FLOAT_EQ(view->Offset(), 1200.0f);
    view->ShowItem(Find("Canvas/View/Content/Green"));
    EXPECT_FLOAT_EQ(view->Offset(), 600.0f);
    view->ShowItem(Find("Canvas/View/Content/Green"));
    EXPECT_FLOAT_EQ(view->Offset(), 600.0f) << "already in sight: no move";
    view->ShowItem(Find("Canvas/View/Content/Red"));
    EXPECT_FLOAT_EQ(view->Offset(), 0.0f);
}

TEST_F(ScrollViewTest, NothingOfTheListIsDrawnOrTouchedOutsideTheWindow) {
    const Vec2 centre = Centre("Canvas/View");
    const Vec2 below = {centre.x, centre.y - 150.0f};  // under the window, where green and blue lie
    EXPECT_EQ(ColourAt(centre), 0xff0000u);
    EXPECT_EQ(ColourAt(below), 0xffffffu);
    EXPECT_EQ(engine->HitTest(Centre("Canvas/View/Content/Blue")), nullptr) << "blue is scrolled out of the window";
    view->ScrollTo(1200.0f);
    Frames(1);
    EXPECT_EQ(ColourAt(centre), 0x0000ffu);
    EXPECT_EQ(ColourAt({centre.x, centre.y + 150.0f}), 0xffffffu) << "red and green are above the window now";
    EXPECT_EQ(engine->HitTest(centre), Find("Canvas/View/Content/Blue"));
}

}  // namespace
}  // namespace cs::testing
