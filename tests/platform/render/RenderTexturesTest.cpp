// Textures: art rasterised by the workers, sizes and labels drawn scaled until their own are ready,
// masked sprites and free-draw strokes composed again only where they changed, textures freed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "tests/platform/render/RenderTestSupport.h"
#include "platform/render/Capture.h"
#include "platform/driver/Driver.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Particles.h"
#include "platform/render/Renderer.h"

namespace cs::testing {
namespace {

// ---------------------------------------------------------------- art made off the drawing thread

bool SamePixels(const RgbaImage& a, const RgbaImage& b) { return a.width == b.width && a.height == b.height && a.pixels == b.pixels; }

TEST_F(RenderTest, ArtRasterisedByTheWorkersIsTheArtRasterisedOnTheSpot) {
    // A ball 600 pixels across on a screen 360 wide, of art nothing else uses: big enough to be
    // previewed at half size first.
    const SpriteAsset* ball = engine->GetAssets().FindSprite("ball");
    ASSERT_NE(ball, nullptr);
    const float scale = 1800.0f / std::max(ball->width, ball->height);  // 1800 reference pixels are 600 on this screen
    Node* big = engine->CreateNode("Big");
    big->SetLocalScale({scale, scale, 1.0f});
    auto* sr = big->Add<SpriteRenderer>();
    sr->sprite.asset = ball;
    sr->color = {0.9f, 0.2f, 0.6f, 0.5f};
    sr->order = 1000;
    OffscreenScreen spot(kWidth, kHeight);
    RgbaImage onTheSpot;
    ASSERT_TRUE(spot.Render(*engine, onTheSpot));
    const int madeOnTheSpot = spot.GetRenderer().Stats().rasterised;
    struct Case {
        const char* how;
        bool prepareFirst;
        bool queuedWithoutSdl;  // queued before there is an SDL renderer, as the window's start does
    };
    for (const Case& c : {Case{"the frame waits for its art", false, false}, Case{"the art is prepared before the frame", true, false},
                          Case{"the art is queued before there is a renderer", true, true}}) {
        OffscreenScreen screen(kWidth, kHeight);
        ASSERT_TRUE(screen.Ok()) << screen.Error();
        Renderer& r = screen.GetRenderer();
        SDL_Renderer* sdl = r.Sdl();
        if (c.queuedWithoutSdl) {
            r.Attach(nullptr);
            r.Draw(*engine);  // neither a renderer nor a place: nothing to size the art for, and no hang
            r.SetViewport(0, 0, kWidth, kHeight);  // the window knows where the screen goes before it has a renderer
        }
        r.UseRasterWorkers(3, c.prepareFirst ? 0.0 : 10000.0);
        if (c.queuedWithoutSdl) {
            r.QueueArt(*engine);
            r.Draw(*engine);  // draws nothing and makes nothing, however often asked
            EXPECT_EQ(r.Stats().textureBytes, 0u) << c.how;
            r.Attach(sdl);
        }
        if (c.prepareFirst) r.PrepareArt(*engine, 10000.0);
        RgbaImage img;
        ASSERT_TRUE(screen.Render(*engine, img));
        // The first frame is whole, though a preview or another size may stand in for a sprite ...
        for (const Vec2& p : {World(0.0f, -2.0f), World(0.0f, 3.0f), World(-4.0f, 7.5f), InRect("Canvas/FillLeft", 0.3f, 0.5f)})
            EXPECT_LE(Distance(At(img, p), At(onTheSpot, p)), 24) << c.how << ": at " << p.x << ", " << p.y;
        // ... and once everything has arrived it is the same, byte for byte.
        r.FinishArt(10000.0);
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_TRUE(SamePixels(img, onTheSpot)) << c.how;
        EXPECT_EQ(r.Stats().rasterised, madeOnTheSpot + 1) << c.how << ": the big ball's preview is the one extra";
    }
}

TEST_F(RenderTest, AnOpaquePictureDrawnWithoutBlendingLooksAsIfBlended) {
    // The workers note that the square is opaque; an upright copy at full opacity then skips
    // blending. Turned, flipped or faded it must blend still: the software renderer turns a copy
    // through a picture with see-through corners.
    Node* red = Find("World/Red");
    auto* sr = red->Get<SpriteRenderer>();
    struct Case {
        const char* how;
        float rotation;
        bool flipX;
        float alpha;
    };
    for (const Case& c : {Case{"upright", 0.0f, false, 1.0f}, Case{"turned", 30.0f, false, 1.0f}, Case{"flipped", 0.0f, true, 1.0f},
                          Case{"faded", 0.0f, false, 0.5f}}) {
        red->SetLocalRotation(c.rotation);
        sr->flipX = c.flipX;
        sr->color.a = c.alpha;
        const RgbaImage blended = Render();  // on the spot: nothing known opaque, everything blended
        OffscreenScreen screen(kWidth, kHeight);
        Renderer& r = screen.GetRenderer();
        r.UseRasterWorkers(2, 10000.0);
        RgbaImage img;
        ASSERT_TRUE(screen.Render(*engine, img));
        r.FinishArt(10000.0);
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_TRUE(SamePixels(img, blended)) << c.how;
    }
}

TEST_F(RenderTest, ASizeNotReadyYetIsDrawnFromAnotherSizeOfTheSameSprite) {
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    r.UseRasterWorkers(2, 10000.0);
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));
    r.FinishArt(10000.0);  // whatever the first frame drew from another size
    const int rasterised = r.Stats().rasterised;

    // Three times larger is another size; with the workers held it cannot be ready.
    Find("World/Red")->SetLocalScale({6.0f, 6.0f, 1.0f});
    Find("World/Red")->SetPosition({0.0f, -4.0f, 0.0f});
    const RgbaImage expected = Render();
    const Rgb red = At(expected, World(0.0f, -4.0f));
    r.HoldRasterWorkers(true);
    ASSERT_TRUE(screen.Render(*engine, img));
    EXPECT_EQ(r.Stats().rasterised, rasterised) << "nothing was made while held";
    EXPECT_LE(Distance(At(img, World(0.0f, -4.0f)), red), 10) << "the old size, drawn scaled: " << Describe(At(img, World(0.0f, -4.0f)));
    EXPECT_LE(Distance(At(img, World(2.5f, -4.0f)), red), 10) << "it covers the new size";

    r.HoldRasterWorkers(false);
    r.FinishArt(10000.0);
    ASSERT_TRUE(screen.Render(*engine, img));
    EXPECT_GT(r.Stats().rasterised, rasterised);
    EXPECT_TRUE(SamePixels(img, expected)) << "once ready, the new size is drawn";
}

TEST_F(RenderTest, AResizeDrawsTheOldTexturesScaledUntilTheNewOnesAreReady) {
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    r.UseRasterWorkers(2, 10000.0);
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));
    r.FinishArt(10000.0);  // whatever the first frame drew from another size
    const size_t before = r.Stats().textureBytes;

    OffscreenScreen small(kWidth, kHeight);
    small.GetRenderer().SetViewport(0, 0, kWidth / 2, kHeight / 2);
    RgbaImage expected;
    ASSERT_TRUE(small.Render(*engine, expected));

    r.SetViewport(0, 0, kWidth / 2, kHeight / 2);
    r.HoldRasterWorkers(true);
    ASSERT_TRUE(screen.Render(*engine, img));
    ASSERT_EQ(img.width, kWidth / 2);
    // Every sprite still shows: probes of the half-size picture against the one drawn afresh.
    const Vec2 probes[] = {World(-4.0f, 7.5f), World(-1.0f, 7.5f), World(-3.0f, 4.0f), World(3.0f, 1.8f), InRect("Canvas/FillLeft", 0.3f, 0.5f)};
    for (const Vec2& p : probes) {
        const Vec2 half = p * 0.5f;
        EXPECT_LE(Distance(At(img, half), At(expected, half)), 24) << "at " << half.x << ", " << half.y << ": " << Describe(At(img, half));
    }
    EXPECT_GT(r.Stats().textureBytes, before / 2) << "the old textures are kept meanwhile";

    r.HoldRasterWorkers(false);
    r.FinishArt(10000.0);
    ASSERT_TRUE(screen.Render(*engine, img));
    EXPECT_TRUE(SamePixels(img, expected));
    ASSERT_TRUE(screen.Render(*engine, img));
    EXPECT_LT(r.Stats().textureBytes, before) << "the old scale's textures are gone once nothing needs them";
}

// The box of a label's ink (pixels far from the background) inside its rectangle, in image pixels.
struct InkBox {
    int minX = 0, maxX = -1, minY = 0, maxY = -1;
    Rgb strongest{};
    bool Empty() const { return maxX < minX; }
};

TEST_F(RenderTest, AfterAResizeALabelDrawsItsOldTextScaledUntilItsOwnIsRendered) {
    struct Case {
        const char* how;
        int workers;
        bool finishArt;  // FinishArt right after the first frame, instead of frames until it is done
    };
    const Case cases[] = {
        {"no workers (headless): every label is rendered in the first frame", 0, false},
        {"workers: one label a frame, the others drawn from their old size", 2, false},
        {"workers: FinishArt renders every label put off", 2, true},
    };
    const char* const labels[] = {"Canvas/LabelLeft", "Canvas/LabelCenter", "Canvas/LabelRight"};
    Text* centre = Find("Canvas/LabelCenter")->Get<Text>();
    auto inkOf = [&](const RgbaImage& img, const char* path) {
        const Vec2 lo = InRect(path, 0.0f, 1.0f), hi = InRect(path, 1.0f, 0.0f);
        InkBox box{img.width, -1, img.height, -1, {}};
        int strongest = 0;
        for (int y = std::max(0, static_cast<int>(img.height - lo.y)); y < std::min(img.height, static_cast<int>(img.height - hi.y)); ++y)
            for (int x = std::max(0, static_cast<int>(lo.x)); x < std::min(img.width, static_cast<int>(hi.x)); ++x) {
                const int d = Distance(PixelAt(img, x, y), FromHex(kBackground));
                if (d < 60) continue;
                box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x), box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
                if (d > strongest) strongest = d, box.strongest = PixelAt(img, x, y);
            }
        return box;
    };
    for (const Case& c : cases) {
        engine->SetScreenSize(kWidth, kHeight);
        centre->text = "Cake 123";
        Frames(1);
        OffscreenScreen screen(kWidth, kHeight);
        ASSERT_TRUE(screen.Ok()) << screen.Error();
        Renderer& r = screen.GetRenderer();
        if (c.workers) r.UseRasterWorkers(c.workers, 10000.0, 4.0, 0.0);  // no text budget: one label a frame
        RgbaImage img;
        ASSERT_TRUE(screen.Render(*engine, img));
        r.FinishArt(10000.0);
        ASSERT_TRUE(screen.Render(*engine, img));
        const RenderStats settled = r.Stats();
        auto rendered = [&] { return r.Stats().textRendered - settled.textRendered; };
        auto standIns = [&] { return r.Stats().textStandIns - settled.textStandIns; };

        // A window resize: the canvas scales, so every label wants a new font size. The centre
        // label's text changes with it: no old texture of it can stand in.
        engine->SetScreenSize(kWidth / 2, kHeight / 2);
        centre->text = "Cake 456";
        Frames(1);
        OffscreenScreen fresh(kWidth / 2, kHeight / 2);
        RgbaImage expected;
        ASSERT_TRUE(fresh.Render(*engine, expected));
        r.SetViewport(0, 0, kWidth / 2, kHeight / 2);
        ASSERT_TRUE(screen.Render(*engine, img));
        if (!c.workers) {
            EXPECT_EQ(rendered(), 3) << c.how;
            EXPECT_EQ(standIns(), 0) << c.how;
            EXPECT_TRUE(SamePixels(img, expected)) << c.how;
            continue;
        }
        EXPECT_EQ(rendered(), 2) << c.how << ": the first label, and the changed one though the budget was spent";
        EXPECT_EQ(standIns(), 1) << c.how << ": the last label";
        // Every label shows, each where and as large as its own texture draws it: the stand-in
        // is its old texture scaled to the new size.
        for (const char* path : labels) {
            const InkBox got = inkOf(img, path), want = inkOf(expected, path);
            ASSERT_FALSE(want.Empty()) << path;
            ASSERT_FALSE(got.Empty()) << c.how << ": " << path << " is not drawn";
            EXPECT_LE(std::abs(got.minX - want.minX), 2) << c.how << ": " << path;
            EXPECT_LE(std::abs(got.maxX - want.maxX), 2) << c.how << ": " << path;
            EXPECT_LE(std::abs(got.minY - want.minY), 2) << c.how << ": " << path;
            EXPECT_LE(std::abs(got.maxY - want.maxY), 2) << c.how << ": " << path;
            EXPECT_LE(Distance(got.strongest, want.strongest), 24) << c.how << ": " << path << " " << Describe(got.strongest);
        }
        if (c.finishArt) {
            r.FinishArt(10000.0);
            EXPECT_EQ(rendered(), 3) << c.how;
        } else {
            ASSERT_TRUE(screen.Render(*engine, img));
            EXPECT_EQ(rendered(), 3) << c.how << ": the next frame renders the label put off";
            r.FinishArt(10000.0);  // the sprites; no label is left to render
            EXPECT_EQ(rendered(), 3) << c.how;
        }
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_EQ(standIns(), 1) << c.how << ": nothing stands in any more";
        EXPECT_TRUE(SamePixels(img, expected)) << c.how;
    }
}

TEST_F(RenderTest, LabelsOutOfSightAreRenderedAheadOneInEachFrameThatMakesNothingElse) {
    // Two labels wait to slide in, one above the screen and one below; the first frame is drawn
    // as the window draws it, after the art was prepared.
    Node* above = Find("Canvas/LabelCenter");
    Node* below = Find("Canvas/LabelRight");
    const Vec2 aboveHome = above->AnchoredPosition(), belowHome = below->AnchoredPosition();
    above->SetAnchoredPosition({aboveHome.x, 1920.0f + 100.0f});
    below->SetAnchoredPosition({belowHome.x, -100.0f});
    Frames(1);
    struct Case {
        const char* how;
        int workers;
        std::vector<int> renderedAfterEachFrame;
    };
    const Case cases[] = {
        {"no workers (headless): every label is rendered at once, seen or not", 0, {3, 3, 3}},
        {"workers: the first frame renders the label in sight, each next frame one out of sight", 2, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        OffscreenScreen screen(kWidth, kHeight);
        ASSERT_TRUE(screen.Ok()) << screen.Error();
        Renderer& r = screen.GetRenderer();
        if (c.workers) {
            r.UseRasterWorkers(c.workers, 10000.0);
            r.PrepareArt(*engine, 10000.0);
        }
        RgbaImage img;
        for (size_t frame = 0; frame < c.renderedAfterEachFrame.size(); ++frame) {
            ASSERT_TRUE(screen.Render(*engine, img));
            if (frame == 0) r.FinishArt(10000.0);  // every sprite; labels out of sight are not put off, only ahead
            EXPECT_EQ(r.Stats().textRendered, c.renderedAfterEachFrame[frame]) << c.how << ", frame " << frame + 1;
        }
        // They slide in: drawn from the textures made ahead, exactly as if they had always been there.
        above->SetAnchoredPosition(aboveHome);
        below->SetAnchoredPosition(belowHome);
        Frames(1);
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_EQ(r.Stats().textRendered, 3) << c.how << ": nothing rendered when they came into sight";
        EXPECT_TRUE(SamePixels(img, Render())) << c.how;
        above->SetAnchoredPosition({aboveHome.x, 1920.0f + 100.0f});
        below->SetAnchoredPosition({belowHome.x, -100.0f});
        Frames(1);
    }
}

TEST_F(RenderTest, AMaskedSpriteIsComposedAgainOnlyWhenItsMasksMoveAgainstIt) {
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));
    struct Case {
        const char* what;
        std::function<void()> move;
        bool composes;
    };
    const Case cases[] = {
        {"the camera shakes", [&] { Find("Main Camera")->SetPosition({0.13f, -0.07f, -10.0f}); }, false},
        {"the camera turns", [&] { Find("Main Camera")->SetLocalRotation(4.0f); }, false},
        {"the sprites and their masks move together", [&] { Find("World")->SetPosition({0.4f, 0.2f, 0.0f}); }, false},
        {"a mask moves alone", [&] { Find("World/MaskA")->SetLocalPosition({-2.2f, 1.2f, 0.0f}); }, true},
    };
    // Probes in the World node's space, so they move with it.
    auto at = [&](float x, float y) { return At(img, Camera::Main()->WorldToScreen(Find("World")->WorldMatrix().Apply({x, y}))); };
    for (const Case& c : cases) {
        const int composed = r.Stats().maskComposed;
        c.move();
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_EQ(r.Stats().maskComposed > composed, c.composes) << c.what;
        EXPECT_LE(Distance(at(-1.2f, 1.2f), FromHex(0x2E9E5B)), 10) << c.what << ": inside mask B";
        EXPECT_LE(Distance(at(3.0f, 1.2f), FromHex(kBackground)), 10) << c.what << ": the outside-mask hole";
        EXPECT_LE(Distance(at(1.8f, 1.2f), FromHex(0x8A4FD0)), 10) << c.what << ": outside the mask";
    }
}

// A painted cake gains a mask piece with every dab, and the pieces grow: each change composes
// only the texels the changed masks reach, before or now, and the picture is the one composing
// it whole gives, byte for byte.
TEST_F(RenderTest, MasksThatComeGrowAndGoAreComposedAgainOnlyWhereTheyReach) {
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));
    Node* piece = engine->CreateNode("Piece");
    piece->SetActive(false);
    piece->SetPosition({-3.1f, 0.6f, 0.0f});
    piece->SetLocalScale({0.5f, 0.5f, 1.0f});
    piece->Add<SpriteMask>()->sprite.asset = engine->GetAssets().FindSprite("draw_disc");
    ASSERT_NE(piece->Get<SpriteMask>()->sprite.asset, nullptr);
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a mask piece arrives", [&] { piece->SetActive(true); }},
        {"it grows", [&] { piece->SetLocalScale({0.7f, 0.7f, 1.0f}); }},
        {"another mask grows", [&] { Find("World/MaskB")->SetLocalScale({1.7f, 1.7f, 1.0f}); }},
        {"the piece goes", [&] { piece->SetActive(false); }},
    };
    for (const Step& step : steps) {
        const int inPart = r.Stats().maskComposedInPart;
        step.change();
        ASSERT_TRUE(screen.Render(*engine, img));
        EXPECT_GT(r.Stats().maskComposedInPart, inPart) << step.what << ": composed whole";
        OffscreenScreen whole(kWidth, kHeight);
        RgbaImage expected;
        ASSERT_TRUE(whole.Render(*engine, expected));
        EXPECT_EQ(whole.GetRenderer().Stats().maskComposedInPart, 0) << step.what;
        EXPECT_TRUE(SamePixels(img, expected)) << step.what << ": not the picture composing it whole gives";
    }
}

TEST_F(RenderTest, StrokesOnAFreeDrawSurfaceAreComposedAndUploadedAgainOnlyWhereTheyWent) {
    // Cream painted inside the masks on the left (as the cake's cream is painted inside its
    // shape), and cream painted without a mask on the right, each drawn by one renderer frame
    // after frame as the window does.
    const SpriteAsset* square = engine->GetAssets().FindSprite("draw_square");
    ASSERT_NE(square, nullptr);
    auto cream = [&](const char* name, Vec3 at, MaskInteraction mask) {
        Node* n = engine->CreateNode(name);
        n->SetPosition(at);
        n->SetLocalScale({4.0f, 2.5f, 1.0f});
        auto* sr = n->Add<SpriteRenderer>();
        sr->sprite.asset = square;
        sr->color = {0.43f, 0.78f, 0.96f, 1.0f};
        sr->order = 20;
        sr->maskInteraction = mask;
        auto* surface = n->Add<PaintSurface>();
        surface->texelsPerUnit = 100.0f;
        surface->brushRadius = 0.3f;
        surface->SetEnabled(false);
        return surface;
    };
    PaintSurface* masked = cream("MaskedCream", {-2.0f, 1.2f, 0.0f}, MaskInteraction::VisibleInsideMask);
    PaintSurface* plain = cream("PlainCream", {3.0f, -3.0f, 0.0f}, MaskInteraction::None);
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    RgbaImage img;
    const Vec2 strokes[][2] = {{{-3.0f, 1.0f}, {-1.5f, 1.4f}}, {{-1.5f, 1.4f}, {-1.0f, 0.9f}}, {{-2.6f, 0.8f}, {-2.2f, 1.6f}}};
    for (size_t i = 0; i < std::size(strokes); ++i) {
        const Vec2 from = strokes[i][0], to = strokes[i][1];
        masked->PaintStroke(from, to);
        plain->PaintStroke(from + Vec2{5.0f, -4.2f}, to + Vec2{5.0f, -4.2f});
        const int inPart = r.Stats().maskComposedInPart, uploads = r.Stats().paintedUploads;
        ASSERT_TRUE(screen.Render(*engine, img));
        if (i > 0) EXPECT_GT(r.Stats().maskComposedInPart, inPart) << "stroke " << i + 1 << ": the masked cream was composed whole";
        EXPECT_EQ(r.Stats().paintedUploads, uploads + 1) << "stroke " << i + 1;
        OffscreenScreen whole(kWidth, kHeight);
        RgbaImage expected;
        ASSERT_TRUE(whole.Render(*engine, expected));
        EXPECT_TRUE(SamePixels(img, expected)) << "stroke " << i + 1 << ": not the picture a renderer drawing it afresh gives";
    }
}

TEST_F(RenderTest, TexturesOfWhatIsNoLongerShownAreFreedAndCounted) {
    OffscreenScreen screen(kWidth, kHeight);
    Renderer& r = screen.GetRenderer();
    RgbaImage img;
    ASSERT_TRUE(screen.Render(*engine, img));
    const size_t shown = r.Stats().textureBytes;
    EXPECT_GT(shown, 0u);
    EXPECT_EQ(r.Stats().peakTextureBytes, shown);
    for (const char* root : {"World", "Canvas", "Overlay"}) Find(root)->SetActive(false);
    for (int i = 0; i < 240; ++i) ASSERT_TRUE(screen.Render(*engine, img));
    // Sprites, text and masked compositions alike: every byte counted in is counted out.
    EXPECT_EQ(r.Stats().textureBytes, 0u);
    EXPECT_EQ(r.Stats().peakTextureBytes, shown);
}

}  // namespace
}  // namespace cs::testing
