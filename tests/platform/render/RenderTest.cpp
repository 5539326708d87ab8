// Drawing: the draw list's order, pixel probes and a reference screenshot of the Drawing fixture
// (drawing order, UI over world, canvas sorting, fills, masks inside and outside, text, alpha,
// rotation and flips), crisp rasterisation when a sprite is scaled up, the pressed button shade,
// picture files, and the window's one-line answer when there is no display.
//
// Rendered headless with SDL2's software renderer at 360 x 640. The reference picture lives in
// tests/fixtures/reference/; run with CAKESHOP_UPDATE_REFERENCES=1 to write it again (then look
// at it before keeping it). A failed comparison leaves the actual picture and a difference map
// in the temporary folder it names.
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
#include "platform/render/Capture.h"
#include "platform/driver/Driver.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Particles.h"
#include "platform/render/Renderer.h"

namespace cs::testing {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 640;
constexpr uint32_t kBackground = 0xE6E6E6;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
Rgb FromHex(uint32_t hex) { return {static_cast<int>(hex >> 16 & 255), static_cast<int>(hex >> 8 & 255), static_cast<int>(hex & 255)}; }

Rgb PixelAt(const RgbaImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}
int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
// Pixels where any channel differs by more than 8; `diff` (when given) shows them in red.
size_t CountDifferent(const RgbaImage& a, const RgbaImage& b, RgbaImage* diff = nullptr) {
    if (diff) *diff = a;
    size_t off = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a.pixels[i + c] - b.pixels[i + c]));
        off += d > 8;
        if (diff) diff->pixels[i] = d > 8 ? 255 : 0, diff->pixels[i + 1] = diff->pixels[i + 2] = 0, diff->pixels[i + 3] = 255;
    }
    return off;
}
bool CloseEnough(size_t different, size_t total) { return different * 1000 <= total * 5; }  // 99.5 % within 8

std::filesystem::path ReferencePicture() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES) / "reference" / "drawing.png"; }

std::string Describe(Rgb c) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
    return buf;
}

class RenderTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine->SetScreenSize(kWidth, kHeight);
        ASSERT_TRUE(engine->LoadScene("Drawing")) << engine->lastLoadError;
        Frames(2);
        ASSERT_EQ(engine->ActiveScene()->name, "Drawing");
    }

    RgbaImage Render() {
        OffscreenScreen screen(kWidth, kHeight);
        EXPECT_TRUE(screen.Ok()) << screen.Error();
        RgbaImage img;
        EXPECT_TRUE(screen.Render(*engine, img));
        return img;
    }
    Node* Find(const char* path) const {
        Node* n = engine->ActiveScene()->FindPath(path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    // Screen points (pixels, origin bottom left) of world points and of points in a UI rectangle.
    Vec2 World(float x, float y) const { return Camera::Main()->WorldToScreen({x, y}); }
    Vec2 InRect(const char* path, float fx, float fy) const {
        const Node* n = Find(path);
        const Vec2 min = n->RectMin(), size = n->RectSize();
        return n->WorldMatrix().Apply({min.x + size.x * fx, min.y + size.y * fy});
    }
    static Rgb At(const RgbaImage& img, Vec2 screen) {
        const int x = std::clamp(static_cast<int>(std::floor(screen.x)), 0, img.width - 1);
        const int y = std::clamp(static_cast<int>(std::floor(img.height - screen.y)), 0, img.height - 1);
        return PixelAt(img, x, y);
    }
};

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

// ---------------------------------------------------------------- reference picture

TEST_F(RenderTest, MatchesTheReferencePicture) {
    const std::filesystem::path reference = ReferencePicture();
    const std::filesystem::path dir = MakeTempDir("render");
    const std::filesystem::path shot = dir / "drawing.png";
    std::string error;
    ASSERT_TRUE(CaptureScreenshot(*engine, shot, error)) << error;
    RgbaImage actual;
    ASSERT_TRUE(ReadImageFile(shot, actual, error)) << error;
    ASSERT_EQ(actual.width, kWidth);
    ASSERT_EQ(actual.height, kHeight);
    if (const char* update = std::getenv("CAKESHOP_UPDATE_REFERENCES"); update && std::string(update) == "1") {
        std::filesystem::create_directories(reference.parent_path());
        std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
        std::printf("wrote %s\n", reference.string().c_str());
        return;
    }
    RgbaImage expected;
    ASSERT_TRUE(ReadImageFile(reference, expected, error)) << error << " (CAKESHOP_UPDATE_REFERENCES=1 writes it)";
    ASSERT_EQ(expected.width, actual.width);
    ASSERT_EQ(expected.height, actual.height);
    RgbaImage diff;
    const size_t off = CountDifferent(actual, expected, &diff);
    const size_t total = actual.pixels.size() / 4;
    if (!CloseEnough(off, total)) {
        WriteImageFile(diff, dir / "drawing-diff.png", error);
        ADD_FAILURE() << off << " of " << total << " pixels differ by more than 8; see " << shot << " and "
                      << dir / "drawing-diff.png";
    }
}

TEST(DriverScreenshotTest, WritesTheFrameTheRendererDrawsAndRefusesOtherFormats) {
    const std::filesystem::path dir = MakeTempDir("driver-shot");
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = FixtureContent();
    options.dataDir = dir / "data";
    options.firstScene = "Drawing";
    options.width = kWidth;
    options.height = kHeight;
    const std::string shot = (dir / "shot.png").string();
    std::istringstream in("frames 2\nscreenshot " + shot + "\nscreenshot " + (dir / "shot.gif").string() + "\n");
    std::ostringstream out, err;
    RunScript(in, out, options, false, &err);
    std::vector<std::string> lines;
    std::istringstream read(out.str());
    for (std::string line; std::getline(read, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << out.str() << err.str();
    EXPECT_EQ(lines[0], "{\"screenshot\":\"" + shot + "\",\"width\":360,\"height\":640}");
    EXPECT_NE(lines[1].find("shot.gif"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find("error"), std::string::npos) << lines[1];
    RgbaImage actual, expected;
    std::string error;
    ASSERT_TRUE(ReadImageFile(shot, actual, error)) << error;
    ASSERT_TRUE(ReadImageFile(ReferencePicture(), expected, error)) << error;
    ASSERT_EQ(actual.pixels.size(), expected.pixels.size());
    EXPECT_TRUE(CloseEnough(CountDifferent(actual, expected), actual.pixels.size() / 4));
}

// ---------------------------------------------------------------- picture files

RgbaImage Gradient(int w, int h) {
    RgbaImage img;
    img.width = w, img.height = h;
    img.pixels.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &img.pixels[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x * 255 / (w - 1));
            p[1] = static_cast<uint8_t>(y * 255 / (h - 1));
            p[2] = 128;
            p[3] = static_cast<uint8_t>(255 - (x + y) % 64);
        }
    return img;
}

TEST(CaptureTest, PngKeepsEveryPixelAndJpegStaysClose) {
    const std::filesystem::path dir = MakeTempDir("capture");
    const RgbaImage img = Gradient(64, 48);
    std::string error;
    ASSERT_TRUE(WriteImageFile(img, dir / "a.png", error)) << error;
    RgbaImage back;
    ASSERT_TRUE(ReadImageFile(dir / "a.png", back, error)) << error;
    EXPECT_EQ(back.width, 64);
    EXPECT_EQ(back.height, 48);
    EXPECT_EQ(back.pixels, img.pixels);

    ASSERT_TRUE(WriteImageFile(img, dir / "a.JPG", error)) << error;
    ASSERT_TRUE(ReadImageFile(dir / "a.JPG", back, error)) << error;
    ASSERT_EQ(back.pixels.size(), img.pixels.size());
    double sum = 0;
    for (size_t i = 0; i < img.pixels.size(); i += 4)
        for (int c = 0; c < 3; ++c) sum += std::abs(back.pixels[i + c] - img.pixels[i + c]);
    EXPECT_LT(sum / (64 * 48 * 3), 4.0);
    for (size_t i = 3; i < back.pixels.size(); i += 4) ASSERT_EQ(back.pixels[i], 255) << "JPEG has no alpha";
}

TEST(CaptureTest, BadNamesAndFoldersAreErrorsThatNameTheFile) {
    const std::filesystem::path dir = MakeTempDir("capture-bad");
    const RgbaImage img = Gradient(8, 8);
    struct Case {
        std::filesystem::path file;
        const char* mentions;
    };
    const Case cases[] = {{dir / "a.bmp", ".png"}, {dir / "missing" / "a.png", "cannot write"}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(WriteImageFile(img, c.file, error)) << c.file;
        EXPECT_NE(error.find(c.file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
    }
    std::string error;
    RgbaImage none;
    EXPECT_FALSE(WriteImageFile(none, dir / "empty.png", error));
    EXPECT_FALSE(ReadImageFile(dir / "nothing.png", none, error));
    EXPECT_NE(error.find("nothing.png"), std::string::npos) << error;
}

// ---------------------------------------------------------------- the window without a display

TEST(WindowTest, WithoutADisplayItSaysSoInOneLineAndNamesHeadless) {
    const std::filesystem::path dir = MakeTempDir("window");
    const std::string out = (dir / "stderr.txt").string();
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_RUNTIME_DIR '" +
                                std::string(CAKESHOP_BINARY) + "' --data-dir '" + (dir / "data").string() + "' 2>'" + out +
                                "' >/dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream in(out);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("--headless"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("display"), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace cs::testing
