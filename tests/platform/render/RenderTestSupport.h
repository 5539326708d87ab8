// The drawing tests' shared fixture: the Drawing fixture scene rendered headless at 360 x 640,
// and the pixel helpers they read the pictures with.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"

namespace cs::testing {

// Builds a known picture and turns places in the scene into pixels to check. A test takes an image
// from Render, gets a screen point from World or InRect, and passes both to At, which flips y and
// reads the pixel. Colours are then judged with Distance, so small rounding differences can be
// tolerated.
inline constexpr int kWidth = 360;
inline constexpr int kHeight = 640;
inline constexpr uint32_t kBackground = 0xE6E6E6;

struct Rgb {
    int r = 0, g = 0, b = 0;
};
// Shifts bind tighter than the mask, so each channel is moved down first and then cut to a byte:
// 0xE6E6E6 gives 230, 230, 230.
inline Rgb FromHex(uint32_t hex) { return {static_cast<int>(hex >> 16 & 255), static_cast<int>(hex >> 8 & 255), static_cast<int>(hex & 255)}; }

// Rows run from the top, four bytes a pixel, and alpha is dropped. Nothing is clamped here, so x
// and y must lie inside the image.
inline Rgb PixelAt(const RgbaImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    return {p[0], p[1], p[2]};
}
// The largest single channel difference, not the sum.
inline int Distance(Rgb a, Rgb b) { return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}); }
// Pixels where any channel differs by more than 8; `diff` (when given) shows them in red.
inline size_t CountDifferent(const RgbaImage& a, const RgbaImage& b, RgbaImage* diff = nullptr) {
    // Copying a gives the picture its size; the loop then overwrites the pixels.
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

inline std::string Describe(Rgb c) {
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

    // Each call makes a new screen, so no textures carry over from an earlier picture.
    RgbaImage Render() {
        OffscreenScreen screen(kWidth, kHeight);
        EXPECT_TRUE(screen.Ok()) << screen.Error();
        RgbaImage img;
        EXPECT_TRUE(screen.Render(*engine, img));
        return img;
    }
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    Node* Find(const char* path) const {
        Node* n = engine->ActiveScene()->FindPath(path);
        EXPECT_NE(n, nullptr) << path;
        return n;
    }
    // Screen points (pixels, origin bottom left) of world points and of points in a UI rectangle.
    Vec2 World(float x, float y) const { return Camera::Main()->WorldToScreen({x, y}); }
    // fx and fy are fractions of the rectangle from its minimum corner; 0.5, 0.5 is the middle.
    Vec2 InRect(const char* path, float fx, float fy) const {
        const Node* n = Find(path);
        const Vec2 min = n->RectMin(), size = n->RectSize();
        return n->WorldMatrix().Apply({min.x + size.x * fx, min.y + size.y * fy});
    }
    static Rgb At(const RgbaImage& img, Vec2 screen) {
        const int x = std::clamp(static_cast<int>(std::floor(screen.x)), 0, img.width - 1);
        // At height 640, screen y 0 gives 640, which is clamped to the bottom row, 639.
        const int y = std::clamp(static_cast<int>(std::floor(img.height - screen.y)), 0, img.height - 1);
        return PixelAt(img, x, y);
    }
};

}  // namespace cs::testing
