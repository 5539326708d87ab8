// Art made before it is needed, and no more of it than is needed: a bite (a mask switched on
// over a cake) finds its art and the cake's pixels ready, the press that takes the bite does not
// make the cake be composed again every frame of its dip, and a plain square stretched over the
// screen (a popup's dimming) is drawn from a texture of its own small size with the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/Physics2D.h"
#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"
#include "platform/render/detail/RenderCommon.h"

namespace cs::testing {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;

bool SamePixels(const RgbaImage& a, const RgbaImage& b) { return a.width == b.width && a.height == b.height && a.pixels == b.pixels; }

class RenderAheadTest : public EngineTest {
protected:
    Node* cake = nullptr;
    Node* eater = nullptr;
    Node* bite = nullptr;

    void SetUp() override {
        EngineTest::SetUp();
        engine->SetScreenSize(kWidth, kHeight);
        Node* camera = engine->CreateNode("Main Camera");
        camera->Add<Camera>();
        camera->SetPosition({0.0f, 0.0f, -10.0f});
    }
    const SpriteAsset* Art(const char* name) const {
        const SpriteAsset* a = engine->GetAssets().FindSprite(name);
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // A cake to bite (outside its masks) and, apart from it, the eater that takes the taps, with
    // its bite switched off under it.
    void MakeCake() {
        cake = engine->CreateNode("Cake");
        cake->SetLocalScale({4.0f, 4.0f, 1.0f});
        auto* sr = cake->Add<SpriteRenderer>();
        sr->sprite.asset = Art("draw_quadrants");
        sr->maskInteraction = MaskInteraction::VisibleOutsideMask;
        eater = engine->CreateNode("Eater");
        eater->Add<BoxCollider2D>()->size = {4.0f, 4.0f};
        eater->Add<PointerTrigger>();
        bite = engine->CreateNode("Bite", eater);
        bite->SetLocalPosition({1.2f, 1.2f, 0.0f});
        bite->SetLocalScale({1.5f, 1.5f, 1.0f});
        bite->Add<SpriteMask>()->sprite.asset = Art("draw_disc");
        bite->SetActive(false);
        Frames(1);
    }
};

TEST_F(RenderAheadTest, ABiteFindsItsArtReadyAndIsComposedOnceInTheFrameItComes) {
    MakeCake();
    // What composing on the spot gives, the bite on.
    bite->SetActive(true);
    RgbaImage expected;
    {
        OffscreenScreen spot(kWidth, kHeight);
        ASSERT_TRUE(spot.Render(*engine, expected));
    }
    bite->SetActive(false);
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    r.UseRasterWorkers(2);
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));  // the cake whole, its pixels and the bite's art asked for
    r.FinishArt(10000.0);
    // The cake is composed ahead with the bite, a band of rows at a time within a frame's budget.
    for (int i = 0; i < 30 && r.Stats().maskComposedAhead == 0; ++i) ASSERT_TRUE(screen.Render(*engine, img));
    ASSERT_TRUE(screen.Render(*engine, img));  // and not again
    EXPECT_EQ(r.Stats().maskComposedAhead, 1);
    const RenderStats before = r.Stats();
    bite->SetActive(true);
    ASSERT_TRUE(screen.Render(*engine, img));
    EXPECT_EQ(r.Stats().rasterised, before.rasterised) << "the bite's art and the cake's pixels were made ahead";
    EXPECT_EQ(r.Stats().maskComposed, before.maskComposed) << "the bite's frame found the cake composed";
    EXPECT_TRUE(r.ArtSettled());
    EXPECT_TRUE(SamePixels(img, expected)) << "the bite is in, as composed on the spot";
}

TEST_F(RenderAheadTest, ThePressThatTakesABiteDoesNotMoveTheBiteAgainstTheCake) {
    MakeCake();
    bite->SetActive(true);
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    RgbaImage still, pressed;
    ASSERT_TRUE(screen.Render(*engine, still));
    const int composed = r.Stats().maskComposed;
    FrameInput finger;
    finger.pointer = engine->ScreenPointOf(eater);
    finger.pointerHeld = true;
    Frames(1, finger);
    ASSERT_LT(engine->PressScale(*eater), 1.0f) << "the eater dips under the finger";
    ASSERT_TRUE(screen.Render(*engine, pressed));
    Frames(1);  // released: it springs back over a few frames
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        ASSERT_TRUE(screen.Render(*engine, pressed));
    }
    EXPECT_EQ(r.Stats().maskComposed, composed) << "the cake was composed again while the eater dipped";
    EXPECT_TRUE(SamePixels(pressed, still));
}

TEST_F(RenderAheadTest, APlainSquareOverTheScreenIsDrawnFromItsOwnSmallSizeWithTheSamePixels) {
    Node* canvas = engine->CreateNode("Canvas");
    canvas->MakeUi();
    canvas->Add<Canvas>();
    struct Case {
        const char* art;
        bool small;  // drawn from a texture no bigger than its own 16 x 16
    };
    for (const Case& c : {Case{"plain_16", true}, Case{"dot_16", false}}) {
        Node* dim = engine->CreateNode(std::string("Dim ") + c.art, canvas);
        UiRect whole;
        whole.anchorMin = {0, 0};
        whole.anchorMax = {1, 1};
        whole.sizeDelta = {0, 0};
        dim->MakeUi(whole);
        auto* img = dim->Add<Image>();
        img->sprite.asset = Art(c.art);
        img->color = {0.16f, 0.1f, 0.18f, 0.6f};
        Frames(1);
        OffscreenScreen screen(kWidth, kHeight);
        RgbaImage drawn;
        ASSERT_TRUE(screen.Render(*engine, drawn));
        const size_t bytes = screen.GetRenderer().Stats().textureBytes;
        if (c.small) {
            EXPECT_LE(bytes, 16u * 16u * 4u) << c.art << ": its own size at the screen's scale";
            // Every pixel is the dimming over the camera's background, as a screen-sized white square gives.
            const uint8_t* first = drawn.pixels.data();
            size_t other = 0;
            for (size_t i = 0; i < drawn.pixels.size(); i += 4) other += std::memcmp(first, &drawn.pixels[i], 4) != 0;
            EXPECT_EQ(other, 0u) << c.art;
        } else {
            EXPECT_GT(bytes, static_cast<size_t>(kWidth) * kWidth * 4) << c.art << ": a disc is rasterised as big as it is drawn";
        }
        dim->SetActive(false);
    }
}

TEST_F(RenderAheadTest, TheNextMaskToComeIsTheNextOfItsGroupAfterTheOneShown) {
    Node* eaterNode = engine->CreateNode("Eater");
    std::vector<const SpriteMask*> bites;
    for (const char* name : {"Bite1", "Bite2", "Bite3"}) {
        Node* b = engine->CreateNode(name, eaterNode);
        auto* m = b->Add<SpriteMask>();
        m->sprite.asset = Art("draw_disc");
        bites.push_back(m);
    }
    auto* other = engine->CreateNode("Cream")->Add<SpriteMask>();
    other->sprite.asset = Art("draw_disc");
    using renderdetail::MaskShape;
    auto shapes = [&](std::initializer_list<const SpriteMask*> masks) {
        std::vector<MaskShape> v;
        for (const SpriteMask* m : masks) v.push_back({m, Affine{}});
        return v;
    };
    struct Case {
        const char* what;
        std::vector<MaskShape> shown, upcoming;
        const SpriteMask* next;  // null: none told
    };
    const Case cases[] = {
        {"before the first bite", {}, shapes({bites[0], bites[1], bites[2]}), bites[0]},
        {"after the first", shapes({bites[0]}), shapes({bites[1], bites[2]}), bites[1]},
        {"after the second", shapes({bites[1]}), shapes({bites[0], bites[2]}), bites[2]},
        {"after the last", shapes({bites[2]}), shapes({bites[0], bites[1]}), nullptr},
        {"a mask of no group shown", shapes({other}), shapes({bites[0], bites[1], bites[2]}), nullptr},
        {"nothing to come", shapes({bites[0]}), {}, nullptr},
    };
    for (const Case& c : cases) {
        const std::vector<MaskShape> next = renderdetail::NextMasks(c.shown, c.upcoming);
        if (!c.next) {
            EXPECT_TRUE(next.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(next.size(), 1u) << c.what;
        EXPECT_EQ(next.front().mask, c.next) << c.what;
    }
}

}  // namespace
}  // namespace cs::testing
