// Drawing: the draw list's order and pixel probes of the Drawing fixture (drawing order, UI over
// world, canvas sorting, fills, masks inside and outside, free-draw surfaces, text, alpha, rotation
// and flips), crisp rasterisation when a sprite is scaled up, the pressed button shade, particles.
//
// Rendered headless with SDL2's software renderer at 360 x 640.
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

// ---------------------------------------------------------------- the draw list

TEST_F(RenderTest, DrawListOrdersWorldByOrderThenHierarchyAndUiByCanvasThenHierarchy) {
    const std::vector<DrawItem> list = BuildDrawList(*engine);
    auto indexOf = [&](const std::string& name) {
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].node->name == name) return static_cast<int>(i);
        return -1;
    };
    const std::pair<const char*, const char*> below[] = {
        {"Green", "Red"},            // order 1 under order 5, though later in the hierarchy
        {"Blue", "Yellow"},          // same order: hierarchy decides
        {"Black", "HalfRed"},
        {"Red", "UnderUi"},          // order 100 is the top of the world
        {"UnderUi", "FillLeft"},     // any UI is above any world sprite
        {"FillLeft", "Pressable"},   // UI in hierarchy order
        {"Pressable", "CanvasHigh"}, // a canvas of sorting order 1 is above one of 0, though first in the file
    };
    for (const auto& [lower, upper] : below) {
        ASSERT_GE(indexOf(lower), 0) << lower;
        ASSERT_GE(indexOf(upper), 0) << upper;
        EXPECT_LT(indexOf(lower), indexOf(upper)) << lower << " should be drawn before " << upper;
    }
    for (const char* absent : {"Inactive", "Disabled", "MaskA", "Main Camera", "World", "Canvas"})
        EXPECT_EQ(indexOf(absent), -1) << absent;
    for (const DrawItem& item : list) {
        EXPECT_EQ(item.ui, item.kind != DrawKind::Sprite) << item.node->name;
        EXPECT_FLOAT_EQ(item.world.tx, item.node->WorldMatrix().tx) << item.node->name;
        EXPECT_FLOAT_EQ(item.world.ty, item.node->WorldMatrix().ty) << item.node->name;
    }
}

TEST_F(RenderTest, DisabledCanvasHidesItsGraphics) {
    Find("Canvas")->Get<Canvas>()->SetEnabled(false);
    for (const DrawItem& item : BuildDrawList(*engine))
        EXPECT_FALSE(item.ui && item.node->IsDescendantOf(Find("Canvas"))) << item.node->name;
}

TEST_F(RenderTest, ABackdropCanvasIsDrawnBelowTheWorldAndShowsThroughWhereTheWorldIsEmpty) {
    Node* back = engine->CreateNode("Back");
    back->MakeUi();
    back->Add<Canvas>()->behindWorld = true;
    Node* fill = engine->CreateNode("Fill", back);
    UiRect r;
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 1};
    r.sizeDelta = {0, 0};
    fill->MakeUi(r);
    fill->Add<Image>()->color = {0.0f, 0.0f, 1.0f, 1.0f};
    Frames(1);
    const std::vector<DrawItem> list = BuildDrawList(*engine);
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.front().node, fill);  // first of everything, world sprites included
    bool sawWorld = false;
    for (const DrawItem& item : list) sawWorld = sawWorld || !item.ui;
    EXPECT_TRUE(sawWorld);
    // The backdrop does not hide the world's sprites or the UI above them.
    const RgbaImage before = Render();
    fill->Get<Image>()->color = {0.0f, 1.0f, 0.0f, 1.0f};
    const RgbaImage after = Render();
    int changed = 0, kept = 0;
    for (int y = 0; y < before.height; y += 4)
        for (int x = 0; x < before.width; x += 4) {
            const Rgb a = PixelAt(before, x, y), b = PixelAt(after, x, y);
            (a.r == b.r && a.g == b.g && a.b == b.b ? kept : changed) += 1;
        }
    EXPECT_GT(changed, 0);  // where nothing else is drawn, the backdrop shows
    EXPECT_GT(kept, 0);     // and everything drawn over it stays as it was
}

// ---------------------------------------------------------------- what lands on the screen

TEST_F(RenderTest, ProbesShowEveryFeature) {
    const RgbaImage img = Render();
    ASSERT_EQ(img.width, kWidth);
    ASSERT_EQ(img.height, kHeight);
    struct Probe {
        const char* what;
        Vec2 at;
        uint32_t expected;
        int tolerance = 10;
    };
    const float r = 0.4f;  // radius of the radial-fill probes, in rectangle fractions
    auto polar = [&](const char* path, float deg) {
        return InRect(path, 0.5f + r * std::cos(deg * kDegToRad), 0.5f + r * std::sin(deg * kDegToRad));
    };
    const Probe probes[] = {
        {"higher order on top", World(-3.5f, 7.5f), 0xFF0000},
        {"lower order where uncovered", World(-2.5f, 7.5f), 0x00C000},
        {"same order: later in hierarchy on top", World(-0.5f, 7.5f), 0xFFD000},
        {"half alpha over black", World(3.0f, 7.5f), 0x800000},
        {"half alpha over the background", World(3.0f, 8.8f), 0xF27373},
        {"arrow head to the right", World(-2.2f, 4.0f), 0xFF3366},
        {"arrow body to the left", World(-3.6f, 4.0f), 0x333399},
        {"turned arrow points up", World(0.0f, 4.8f), 0xFF3366},
        {"turned arrow body below", World(0.0f, 3.4f), 0x333399},
        {"flipped arrow points left", World(2.2f, 4.0f), 0xFF3366},
        {"flipped arrow body to the right", World(3.6f, 4.0f), 0x333399},
        {"inside mask A", World(-2.5f, 1.2f), 0x2E9E5B},
        {"inside mask B only", World(-1.2f, 1.2f), 0x2E9E5B},
        {"inside-mask sprite outside every mask", World(-3.8f, 2.3f), kBackground},
        {"outside-mask sprite: hole where the mask is", World(3.0f, 1.2f), kBackground},
        {"outside-mask sprite away from the mask", World(1.8f, 1.2f), 0x8A4FD0},
        {"inactive and disabled sprites are not drawn", World(-5.0f, 9.2f), kBackground},
        {"UI above a world sprite of order 100", InRect("Canvas/OverWorld", 0.5f, 0.5f), 0x2060FF},
        {"that world sprite around the UI image", World(-4.15f, -8.6f), 0xFF8000},
        {"canvas of sorting order 1 on top", InRect("Overlay/CanvasHigh", 0.9f, 0.5f), 0x30B050},
        {"canvas of sorting order 0 where uncovered", InRect("Canvas/CanvasLow", 0.9f, 0.5f), 0xE03030},
        {"fill from the left keeps the left", InRect("Canvas/FillLeft", 0.25f, 0.75f), 0xFF0000},
        {"fill from the left cuts the right", InRect("Canvas/FillLeft", 0.75f, 0.75f), kBackground},
        {"fill from the right keeps the right", InRect("Canvas/FillRight", 0.75f, 0.75f), 0x00FF00},
        {"fill from the right cuts the left", InRect("Canvas/FillRight", 0.25f, 0.75f), kBackground},
        {"fill from the bottom keeps the bottom", InRect("Canvas/FillBottom", 0.75f, 0.25f), 0xFFFF00},
        {"fill from the bottom cuts the top", InRect("Canvas/FillBottom", 0.25f, 0.75f), kBackground},
        {"fill from the top keeps the top", InRect("Canvas/FillTop", 0.25f, 0.75f), 0xFF0000},
        {"fill from the top cuts the bottom", InRect("Canvas/FillTop", 0.25f, 0.25f), kBackground},
        {"radial quarter: top right", polar("Canvas/RadialQuarter", 45.0f), 0x00FF00},
        {"radial quarter: not top left", polar("Canvas/RadialQuarter", 135.0f), kBackground},
        {"radial quarter: not bottom right", polar("Canvas/RadialQuarter", -45.0f), kBackground},
        {"radial 5/8: bottom right", polar("Canvas/RadialMost", -45.0f), 0xFFFF00},
        {"radial 5/8: bottom left, before the end", polar("Canvas/RadialMost", -110.0f), 0x0000FF},
        {"radial 5/8: bottom left, past the end", polar("Canvas/RadialMost", -160.0f), kBackground},
        {"radial 5/8: not top left", polar("Canvas/RadialMost", 135.0f), kBackground},
        {"an image without a sprite is its colour", InRect("Canvas/Plain", 0.5f, 0.5f), 0x3366CC},
        {"preserved aspect leaves the top empty", InRect("Canvas/Aspect", 0.5f, 0.9f), kBackground},
        {"preserved aspect: head at the right", InRect("Canvas/Aspect", 0.9f, 0.5f), 0xFF3366},
        {"preserved aspect: body at the left", InRect("Canvas/Aspect", 0.15f, 0.5f), 0x333399},
        {"a button not pressed keeps its colour", InRect("Canvas/Pressable", 0.5f, 0.5f), 0xFFFFFF},
    };
    for (const Probe& p : probes) {
        const Rgb got = At(img, p.at);
        EXPECT_LE(Distance(got, FromHex(p.expected)), p.tolerance)
            << p.what << ": got " << Describe(got) << ", expected " << Describe(FromHex(p.expected)) << " at (" << p.at.x
            << ", " << p.at.y << ")";
    }
}

TEST_F(RenderTest, SwitchingMasksAndMaskInteractions) {
    // Unmasked drawing: the whole sprite shows.
    Find("World/OutsideSquare")->Get<SpriteRenderer>()->maskInteraction = MaskInteraction::None;
    Find("World/InsideSquare")->Get<SpriteRenderer>()->maskInteraction = MaskInteraction::None;
    RgbaImage img = Render();
    EXPECT_LE(Distance(At(img, World(3.0f, 1.2f)), FromHex(0x8A4FD0)), 10);
    EXPECT_LE(Distance(At(img, World(-3.8f, 2.3f)), FromHex(0x2E9E5B)), 10);

    // Back to masked, with no active mask left: inside-mask sprites vanish, outside-mask ones are whole.
    Find("World/OutsideSquare")->Get<SpriteRenderer>()->maskInteraction = MaskInteraction::VisibleOutsideMask;
    Find("World/InsideSquare")->Get<SpriteRenderer>()->maskInteraction = MaskInteraction::VisibleInsideMask;
    for (const char* mask : {"World/MaskA", "World/MaskB", "World/MaskC"}) Find(mask)->SetActive(false);
    img = Render();
    EXPECT_LE(Distance(At(img, World(-2.5f, 1.2f)), FromHex(kBackground)), 10);
    EXPECT_LE(Distance(At(img, World(3.0f, 1.2f)), FromHex(0x8A4FD0)), 10);

    // A mask that moves takes the visible part with it (the composed sprite is not stale).
    Find("World/MaskA")->SetActive(true);
    OffscreenScreen screen(kWidth, kHeight);
    screen.Render(*engine, img);
    EXPECT_LE(Distance(At(img, World(-2.5f, 1.2f)), FromHex(0x2E9E5B)), 10);
    Find("World/MaskA")->SetPosition({-0.8f, 1.2f, 0.0f});
    screen.Render(*engine, img);
    EXPECT_LE(Distance(At(img, World(-2.5f, 1.2f)), FromHex(kBackground)), 10);
    EXPECT_LE(Distance(At(img, World(-0.8f, 1.2f)), FromHex(0x2E9E5B)), 10);
}

// ---------------------------------------------------------------- free-draw surfaces

// A cream on a free-draw surface over a sponge, alone on the screen, against two pictures drawn
// by the same renderer: the sponge alone, and the cream drawn whole as a plain sprite. Untouched,
// the surface adds nothing; painted, it is the whole cream inside the stroke and nothing outside,
// whether it takes strokes or not; its picture is uploaded only when it changed; masks cut it.
TEST_F(RenderTest, AFreeDrawSurfaceShowsExactlyWhatWasPainted) {
    for (const char* root : {"World", "Canvas", "Overlay"}) Find(root)->SetActive(false);
    const SpriteAsset* square = engine->GetAssets().FindSprite("draw_square");
    ASSERT_NE(square, nullptr);
    auto sprite = [&](const char* name, Vec2 scale, uint32_t hex, int order, bool active) {
        Node* n = engine->CreateNode(name);
        n->SetActive(active);
        n->SetLocalScale({scale.x, scale.y, 1.0f});
        auto* sr = n->Add<SpriteRenderer>();
        sr->sprite.asset = square;
        const Rgb c = FromHex(hex);
        sr->color = {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f};
        sr->order = order;
        return n;
    };
    sprite("Sponge", {5.0f, 3.0f}, 0xF4C27A, 1, true);
    Node* whole = sprite("WholeCream", {4.0f, 2.0f}, 0x6EC6F5, 3, false);
    Node* cream = sprite("Cream", {4.0f, 2.0f}, 0x6EC6F5, 3, false);
    auto* surface = cream->Add<PaintSurface>();
    surface->texelsPerUnit = 100.0f;
    surface->brushRadius = 0.5f;
    surface->SetEnabled(false);  // as on the screen between strokes
    const RgbaImage sponge = Render();
    whole->SetActive(true);
    const RgbaImage wholeCream = Render();
    whole->SetActive(false);
    cream->SetActive(true);

    EXPECT_EQ(CountDifferent(Render(), sponge), 0u) << "an untouched surface draws nothing";

    const Vec2 from{-1.2f, 0.3f}, to{1.2f, -0.3f};
    surface->PaintAt(from);  // as a brush paints: a dab where it comes in, then strokes on from it
    surface->PaintStroke(from, to);
    // Every pixel clearly inside the stroke is the whole cream's; every pixel clearly outside it is
    // the sponge's (or the background's); a texel of the surface and a pixel of the screen either
    // side of the edge may blend.
    const float pixel = 2.0f * Camera::Main()->orthographicSize / kHeight;
    const float texel = std::max(4.0f / surface->TextureWidth(), 2.0f / surface->TextureHeight());
    const float margin = texel + pixel;
    auto check = [&](const RgbaImage& img, const char* when) {
        int inside = 0, outside = 0, wrongInside = 0, wrongOutside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Vec2 p = Camera::Main()->ScreenToWorld({x + 0.5f, kHeight - y - 0.5f});
                const Vec2 d = to - from;
                const float t = std::clamp(Dot(p - from, d) / Dot(d, d), 0.0f, 1.0f);
                const float off = (p - (from + d * t)).Length();
                const bool inCream = std::fabs(p.x) < 2.0f - margin && std::fabs(p.y) < 1.0f - margin;
                if (off < surface->brushRadius - margin && inCream) {
                    ++inside;
                    wrongInside += Distance(PixelAt(img, x, y), PixelAt(wholeCream, x, y)) > 8;
                } else if (off > surface->brushRadius + margin) {
                    ++outside;
                    wrongOutside += Distance(PixelAt(img, x, y), PixelAt(sponge, x, y)) > 8;
                }
            }
        EXPECT_GT(inside, 1000) << when;
        EXPECT_EQ(wrongInside, 0) << when << ": pixels of the stroke not drawn as the cream";
        EXPECT_EQ(wrongOutside, 0) << when << ": pixels away from the stroke not left as they were";
    };
    check(Render(), "switched off");
    surface->SetEnabled(true);
    check(Render(), "switched on");

    // One upload per change of the picture: an idle frame uploads nothing.
    OffscreenScreen screen(kWidth, kHeight);
    RgbaImage img;
    screen.Render(*engine, img);
    const int uploads = screen.GetRenderer().Stats().paintedUploads;
    EXPECT_EQ(uploads, 1);
    screen.Render(*engine, img);
    EXPECT_EQ(screen.GetRenderer().Stats().paintedUploads, uploads);
    surface->PaintAt({-1.5f, -0.6f});
    screen.Render(*engine, img);
    EXPECT_EQ(screen.GetRenderer().Stats().paintedUploads, uploads + 1);

    // Drawn inside a mask, only the painted part under the mask shows.
    cream->Get<SpriteRenderer>()->maskInteraction = MaskInteraction::VisibleInsideMask;
    Node* mask = engine->CreateNode("RightHalf");
    mask->SetPosition({1.5f, 0.0f, 0.0f});
    mask->SetLocalScale({3.0f, 3.0f, 1.0f});
    mask->Add<SpriteMask>()->sprite.asset = square;
    img = Render();
    EXPECT_LE(Distance(At(img, World(0.8f, -0.1f)), FromHex(0x6EC6F5)), 10) << "painted, under the mask";
    EXPECT_LE(Distance(At(img, World(-0.8f, 0.1f)), FromHex(0xF4C27A)), 10) << "painted, outside the mask";
    EXPECT_LE(Distance(At(img, World(0.8f, 0.8f)), FromHex(0xF4C27A)), 10) << "under the mask, not painted";
}

TEST_F(RenderTest, PressedButtonIsDrawnDarker) {
    const Vec2 centre = InRect("Canvas/Pressable", 0.5f, 0.5f);
    FrameInput press;
    press.pointerHeld = true;
    press.pointer = centre;
    Frames(1, press);
    ASSERT_TRUE(Find("Canvas/Pressable")->Get<Button>()->IsPressed());
    const RgbaImage img = Render();
    EXPECT_LE(Distance(At(img, centre), {204, 204, 204}), 3) << Describe(At(img, centre));
}

TEST_F(RenderTest, TextIsAlignedInItsRectangleAndColoured) {
    const RgbaImage img = Render();
    struct Label {
        const char* path;
        TextAlign align;
        uint32_t colour;
    };
    const Label labels[] = {{"Canvas/LabelLeft", TextAlign::Left, 0xC0392B},
                            {"Canvas/LabelCenter", TextAlign::Center, 0x1F3A93},
                            {"Canvas/LabelRight", TextAlign::Right, 0x1E8449}};
    const Rgb bg = FromHex(kBackground);
    for (const Label& l : labels) {
        const Vec2 lo = InRect(l.path, 0.0f, 1.0f), hi = InRect(l.path, 1.0f, 0.0f);  // top left, bottom right
        const int x0 = static_cast<int>(lo.x), x1 = static_cast<int>(hi.x);
        const int y0 = static_cast<int>(kHeight - lo.y), y1 = static_cast<int>(kHeight - hi.y);
        int minX = x1, maxX = x0, minY = y1, maxY = y0, strongest = 0;
        Rgb ink{};
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const Rgb c = PixelAt(img, x, y);
                const int d = Distance(c, bg);
                if (d < 60) continue;
                minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
                if (d > strongest) strongest = d, ink = c;
            }
        ASSERT_GT(strongest, 0) << l.path << ": no text drawn";
        const float centre = (x0 + x1) * 0.5f;
        if (l.align == TextAlign::Left) {
            EXPECT_LE(minX - x0, 4) << l.path;
            EXPECT_LT(maxX, centre) << l.path;
        } else if (l.align == TextAlign::Right) {
            EXPECT_LE(x1 - 1 - maxX, 4) << l.path;
            EXPECT_GT(minX, centre) << l.path;
        } else {
            EXPECT_LE(std::fabs((minX + maxX) * 0.5f - centre), 3.0f) << l.path;
        }
        // 64 reference pixels at a third of the reference size: about 21 px a line; digits and
        // capitals are roughly three quarters of that.
        EXPECT_GE(maxY - minY, 12) << l.path;
        EXPECT_LE(maxY - minY, 22) << l.path;
        EXPECT_LE(Distance(ink, FromHex(l.colour)), 24) << l.path << ": ink " << Describe(ink);
    }
}

TEST_F(RenderTest, ScaledUpSpriteIsRasterisedAtItsScreenSize) {
    // A disc of 100 reference pixels drawn 16 times larger: drawn from its native raster, its
    // edge would be a ramp of several pixels; rasterised for the screen, one or two.
    Node* big = engine->CreateNode("Big");
    big->SetLocalScale({16.0f, 16.0f, 1.0f});
    auto* sr = big->Add<SpriteRenderer>();
    sr->sprite.asset = engine->GetAssets().FindSprite("draw_disc");
    sr->color = {0.0f, 0.0f, 0.0f, 1.0f};
    sr->order = 1000;
    ASSERT_TRUE(sr->sprite);
    const RgbaImage img = Render();
    const int row = static_cast<int>(kHeight - World(0.0f, 0.0f).y);
    int ramp = 0;
    for (int x = 0; x < kWidth / 2; ++x) {
        const int v = PixelAt(img, x, row).r;
        if (v > 25 && v < 205) ++ramp;
    }
    EXPECT_LE(ramp, 2);
    EXPECT_EQ(PixelAt(img, kWidth / 2, row).r, 0);
}

TEST_F(RenderTest, ParticlesAreDrawnAsDotsOrTurnedSpritesInTheirSpace) {
    Find("World")->SetActive(false);
    Find("Canvas")->SetActive(false);
    auto makeSystem = [&](Node* n, float size, float rotation, Color color, const char* sprite) {
        auto* ps = n->Add<ParticleSystem>();
        ps->startSize = {size, size};
        ps->startSpeed = {0.0f, 0.0f};
        ps->startLifetime = {10.0f, 10.0f};
        ps->startRotation = {rotation, rotation};
        ps->startColor = color;
        ps->bursts = {ParticleBurst{0.0f, 1}};
        if (sprite) ps->sprite.asset = engine->GetAssets().FindSprite(sprite);
        ps->Play();
        return ps;
    };
    // A world dot 2 units across at the origin, and a UI square of 200 canvas pixels turned 45
    // degrees, 500 canvas pixels above the screen's centre.
    ParticleSystem* dot = makeSystem(engine->CreateNode("Dot"), 2.0f, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}, nullptr);
    Node* ui = engine->CreateNode("UiParticles", Find("Overlay"));
    UiRect rect;
    rect.anchoredPosition = {0.0f, 500.0f};
    ui->MakeUi(rect);
    ParticleSystem* diamond = makeSystem(ui, 200.0f, 45.0f, {0.0f, 0.0f, 1.0f, 1.0f}, "draw_square");
    Frames(1);
    ASSERT_EQ(dot->Live().size(), 1u);
    ASSERT_EQ(diamond->Live().size(), 1u);

    const RgbaImage img = Render();
    const Vec2 centre = ui->WorldMatrix().Apply({0.0f, 0.0f});
    const float px = Find("Overlay")->LossyScale().x;  // screen pixels per canvas pixel
    struct Probe {
        const char* what;
        Vec2 at;
        uint32_t expected;
    };
    const Probe probes[] = {
        {"dot centre", World(0.0f, 0.0f), 0xFF0000},
        {"dot, inside its radius", World(0.0f, 0.85f), 0xFF0000},
        {"dot is round: its square's corner is empty", World(0.85f, 0.85f), kBackground},
        {"turned square: centre", centre, 0x0000FF},
        {"turned square: along its diagonal", centre + Vec2{0.0f, 120.0f * px}, 0x0000FF},
        {"turned square: off its edge, inside the unturned square", centre + Vec2{80.0f * px, 80.0f * px}, kBackground},
    };
    for (const Probe& p : probes)
        EXPECT_LE(Distance(At(img, p.at), FromHex(p.expected)), 10) << p.what << ": got " << Describe(At(img, p.at));
}

}  // namespace
}  // namespace cs::testing
