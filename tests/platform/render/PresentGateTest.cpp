// The window's frames that show nothing new: a frame drawing what the last presented frame drew is
// not presented, and the layers below a frame's first change come from a texture kept drawn. The
// gate's answers on draw lists made by hand; the frame loop as the window runs it (engine frames
// drawn deferred) on a still screen and after each thing that must show at once: a tween, a
// touch, a toast, an advert, another screen; and the kept layers with the calls above them give
// the picture drawn whole.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/ads/AdSdks.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/engine/Tween.h"
#include "platform/render/Capture.h"
#include "platform/render/PresentGate.h"
#include "platform/render/Renderer.h"
#include "platform/render/RetainedScreen.h"

namespace cs::testing {
namespace {

constexpr int kW = 360;
constexpr int kH = 640;

RecordedDraw Copy(void* tex, float x, float y, float w, float h, uint8_t a = 255) {
    RecordedDraw d;
    d.op = RecordedDraw::Op::Copy;
    d.texture = tex;
    d.srcW = 10, d.srcH = 10;
    d.dstX = x, d.dstY = y, d.dstW = w, d.dstH = h;
    d.a = a;
    return d;
}

RecordedDraw Clip(int x, int y, int w, int h) {
    RecordedDraw d;
    d.op = RecordedDraw::Op::Clip;
    d.srcX = x, d.srcY = y, d.srcW = w, d.srcH = h, d.flip = 1;
    return d;
}

// A backdrop and two sprites, the picture's first frame.
std::vector<RecordedDraw> Still() {
    static int a, b, c;
    return {Copy(&a, 0, 0, kW, kH), Copy(&b, 100, 100, 40, 40), Copy(&c, 200, 300, 20, 20)};
}

TEST(PresentGateTest, AnswersWhatAFrameChanges) {
    struct Case {
        const char* name;
        std::function<void(std::vector<RecordedDraw>&, RenderStats&, int& w, PresentGate&)> change;
        bool present, whole;
        size_t same;  // the first calls kept from the frame before
    };
    static int other;
    const std::vector<Case> cases = {
        {"nothing", [](auto&, auto&, int&, auto&) {}, false, false, 3},
        {"a sprite moved", [](auto& d, auto&, int&, auto&) { d[1].dstX = 110; }, true, false, 1},
        {"a glow fades in place", [](auto& d, auto&, int&, auto&) { d[2].a = 200; }, true, false, 2},
        {"two places: from the lower", [](auto& d, auto&, int&, auto&) { d[1].a = 9, d[2].a = 9; }, true, false, 1},
        {"another texture in the same place", [](auto& d, auto&, int&, auto&) { d[1].texture = &other; }, true, false, 1},
        {"the backdrop moved", [](auto& d, auto&, int&, auto&) { d[0].dstY = 1; }, true, false, 0},
        {"a label rendered anew, drawn in its place", [](auto& d, auto& s, int&, auto&) { ++s.textRendered, d[2].texture = &other; }, true,
         false, 2},
        {"art made, not drawn yet", [](auto&, auto& s, int&, auto&) { ++s.rasterised, s.textureBytes += 64; }, false, false, 3},
        {"a painted stroke uploaded into its texture", [](auto&, auto& s, int&, auto&) { ++s.paintedUploads; }, true, true, 0},
        {"a mask composed again into its texture", [](auto&, auto& s, int&, auto&) { ++s.maskComposed; }, true, true, 0},
        {"a new size", [](auto&, auto&, int& w, auto&) { w = 300; }, true, true, 0},
        {"one call more on top", [](auto& d, auto&, int&, auto&) { d.push_back(Copy(&other, 0, 0, 5, 5)); }, true, false, 3},
        {"one call less on top", [](auto& d, auto&, int&, auto&) { d.pop_back(); }, true, false, 2},
        {"a clip set", [](auto& d, auto&, int&, auto&) { d.insert(d.begin() + 1, Clip(0, 0, 50, 50)); }, true, false, 1},
        {"woken (a touch, a window event)", [](auto&, auto&, int&, auto& g) { g.Wake(); }, true, false, 3},
        {"the kept layers lost", [](auto&, auto&, int&, auto& g) { g.Lost(); }, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PresentGate gate;
        RenderStats stats;
        stats.textureBytes = 4096;
        std::vector<RecordedDraw> draws = Still();
        const FrameChange first = gate.Compare(draws, stats, kW, kH);
        EXPECT_TRUE(first.present && first.whole) << "the first frame is drawn whole";
        int w = kW;
        c.change(draws, stats, w, gate);
        const FrameChange got = gate.Compare(draws, stats, w, kH);
        EXPECT_EQ(got.present, c.present);
        EXPECT_EQ(got.whole, c.whole);
        EXPECT_EQ(got.same, c.same);
        EXPECT_EQ(gate.Presented() + gate.Kept(), 2u);
        EXPECT_FALSE(gate.Compare(draws, stats, w, kH).present) << "the same again is nothing new";
    }
}

TEST(PresentGateTest, ATurnedSpriteReachesItsCorners) {
    RecordedDraw d = Copy(nullptr, 100, 100, 100, 20);
    d.op = RecordedDraw::Op::CopyEx;
    d.angle = 90.0;
    const PixelArea a = DrawnArea(d);  // the centre is 150, 110: upright it is 20 wide and 100 high
    EXPECT_LE(a.x, 140);
    EXPECT_GE(a.x + a.w, 160);
    EXPECT_LE(a.y, 60);
    EXPECT_GE(a.y + a.h, 160);
    EXPECT_LT(a.w, 30) << "turned a quarter, it is narrow";
}

// The frame loop as the window runs it, on the software renderer: engine frames drawn deferred,
// the gate asked after each.
class PresentLoopTest : public EngineTest {
protected:
    std::unique_ptr<OffscreenScreen> screen;
    std::vector<RecordedDraw> draws;
    PresentGate gate;
    FrameChange last;

    void SetUp() override {
        EngineTest::SetUp();
        engine->SetScreenSize(kW, kH);
        ASSERT_TRUE(engine->LoadScene("Pressables")) << engine->lastLoadError;
        screen = std::make_unique<OffscreenScreen>(kW, kH);
        ASSERT_TRUE(screen->Ok()) << screen->Error();
        screen->GetRenderer().DeferDraws(&draws);
        engine->drawHook = [this] {
            Renderer& r = screen->GetRenderer();
            r.Draw(*engine);
            last = gate.Compare(draws, r.Stats(), kW, kH);
            r.EndDeferred(last.present);
        };
    }
    void TearDown() override {
        if (engine) engine->drawHook = nullptr;
        if (screen) screen->GetRenderer().DeferDraws(nullptr);
        screen.reset();
        EngineTest::TearDown();
    }
    // Frames until one is kept (at most `limit`); false when every one was presented.
    bool Settle(int limit = 120) {
        for (int i = 0; i < limit; ++i) {
            engine->Frame({}, 1.0f / 60.0f);
            if (!last.present) return true;
        }
        return false;
    }
    int PresentedOf(int frames, FrameInput input = {}) {
        int presented = 0;
        for (int i = 0; i < frames; ++i) {
            engine->Frame(input, 1.0f / 60.0f);
            presented += last.present;
        }
        return presented;
    }
    Vec2 CentreOf(const std::string& name) {
        for (const DrawItem& item : BuildDrawList(*engine))
            if (item.node->name == name) {
                const Rect r = DrawnBounds(*engine, item);
                return {r.x + r.w * 0.5f, r.y + r.h * 0.5f};
            }
        ADD_FAILURE() << name << " is not drawn";
        return {};
    }
};

TEST_F(PresentLoopTest, AStillScreenPresentsNothing) {
    ASSERT_TRUE(Settle());
    const uint64_t presented = gate.Presented();
    EXPECT_EQ(PresentedOf(120), 0);
    EXPECT_EQ(gate.Presented(), presented);
    EXPECT_GE(gate.Kept(), 120u);
}

TEST_F(PresentLoopTest, WhatMustShowIsPresentedInTheFrameItHappensThenTheScreenRestsAgain) {
    struct Case {
        const char* name;
        std::function<void(Engine&, FrameInput&)> happen;
        bool whole;  // nothing of the frame before is kept (else what lies below it is)
    };
    const std::vector<Case> cases = {
        {"a tween", [](Engine& e, FrameInput&) { Tweens::LocalMoveX(e.FindByName("Ball"), 1.5f, 0.3f); }, false},
        {"a touch on a button", [this](Engine&, FrameInput& in) { in.pointer = CentreOf("Start"), in.pointerHeld = true; }, false},
        {"a toast", [](Engine& e, FrameInput&) { ShowScreenNotice(e, "Cannot save", 0.5f); }, false},
        {"an advert",
         [this](Engine&, FrameInput&) {
             ads::HouseSettings& s = ads::House().Settings();
             s.startLatency = 0.0;
             s.Of(ads::HouseNetworkId::Mediation, ads::HouseFormat::Interstitial) = ads::HouseFormatSetting{ads::HouseOutcome::Fill, 0, 0.0, 1500, 1.0};
             ads::Mediation().Initialize([] {});
             for (int i = 0; i < 3; ++i) engine->Frame({}, 1.0f / 60.0f);
             ads::Mediation().LoadInterstitial("inter-1");
             for (int i = 0; i < 3; ++i) engine->Frame({}, 1.0f / 60.0f);
             ASSERT_TRUE(ads::Mediation().IsInterstitialReady("inter-1"));
             ASSERT_TRUE(Settle()) << "a loaded advert not yet shown changes nothing";
             ads::Mediation().ShowInterstitial("inter-1");
         },
         false},
        {"another screen", [](Engine& e, FrameInput&) { ASSERT_TRUE(e.LoadScene("Drawing")) << e.lastLoadError; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();  // each case on a fresh engine
        SetUp();
        ASSERT_TRUE(Settle());
        FrameInput input;
        c.happen(*engine, input);
        if (::testing::Test::HasFatalFailure()) return;
        engine->Frame(input, 1.0f / 60.0f);
        if (!last.present) engine->Frame(input, 1.0f / 60.0f);  // a load or a show is made at the end of its frame
        EXPECT_TRUE(last.present);
        EXPECT_EQ(last.whole, c.whole);
        if (!c.whole) EXPECT_LT(last.same, draws.size()) << "what lies below it is kept";
        // Let go, wait it out: the screen rests again (the advert stays up, still).
        input.pointerHeld = false;
        engine->Frame(input, 1.0f / 60.0f);
        EXPECT_TRUE(Settle(900)) << "it never stopped presenting";
    }
}

// Reads the software renderer's whole output.
std::vector<uint8_t> ReadBack(SDL_Renderer* sdl) {
    std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
    SDL_RenderReadPixels(sdl, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), kW * 4);
    return px;
}

// The oven a child waits at, in the game scene: its hint pulses and its glow fades above most of
// the screen's calls.
TEST_F(PresentLoopTest, TheKeptLayersAndTheCallsAboveThemAreThePictureDrawnWhole) {
    TearDown();
    StartEngine(CAKESHOP_SOURCE_CONTENT, MakeTempDir("kept-layers"));
    engine->SetScreenSize(kW, kH);
    ASSERT_TRUE(engine->LoadScene("Cake1")) << engine->lastLoadError;
    screen = std::make_unique<OffscreenScreen>(kW, kH);
    ASSERT_TRUE(screen->Ok()) << screen->Error();
    screen->GetRenderer().DeferDraws(&draws);
    SDL_Renderer* sdl = screen->GetRenderer().Sdl();
    RetainedScreen kept(sdl);
    int fromKept = 0, presented = 0;
    engine->drawHook = [&] {
        Renderer& r = screen->GetRenderer();
        r.Draw(*engine);
        last = gate.Compare(draws, r.Stats(), kW, kH);
        if (last.present) kept.Draw(draws, last, kW, kH, 0, 0);
        fromKept += last.present && kept.KeptCalls() > 0;
        presented += last.present;
        r.EndDeferred(false);
    };
    for (int i = 0; i < 60; ++i) engine->Frame({}, 1.0f / 60.0f);
    fromKept = presented = 0;
    for (int i = 0; i < 60; ++i) engine->Frame({}, 1.0f / 60.0f);
    EXPECT_GT(presented, 20) << "the hint pulses";
    EXPECT_GE(fromKept * 4, presented * 3) << "the oven's still layers were drawn again";
    const std::vector<uint8_t> fromLayers = ReadBack(sdl);
    RetainedScreen afresh(sdl);
    FrameChange whole;
    whole.present = whole.whole = true;
    afresh.Draw(draws, whole, kW, kH, 0, 0);
    ASSERT_EQ(afresh.KeptCalls(), 0u);
    const std::vector<uint8_t> drawnWhole = ReadBack(sdl);
    size_t differ = 0;
    for (size_t i = 0; i < fromLayers.size(); ++i) differ += std::abs(fromLayers[i] - drawnWhole[i]) > 1;
    EXPECT_EQ(differ, 0u);
}

}  // namespace
}  // namespace cs::testing
