// Renderer benchmark: one frame of 300 world sprites (a third of them turned), 40 UI images (a
// quarter of them filled) and 20 text labels at 1080 x 1920, drawn by our renderer and by a bare
// SDL2 program of our own that replays the very same SDL calls with the same renderer and
// textures (RenderBaseline.h), so the gap is what the scene walk, sorting and caches cost.
// Both on SDL's software renderer, and on the accelerated one when there is a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" ./build/cakeshop_bench --benchmark_filter=Render
// BM_RenderRatio times the two alternately, frame by frame, and reports ours_ms, bare_ms and
// ratio. Target: ratio <= 1.15. Uses the game's own art from content/art.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/engine/Engine.h"
#include "platform/render/RenderBaseline.h"

namespace {

using namespace cs;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::unique_ptr<Engine> MakeBenchScene() {
    EngineConfig config;
    config.contentDir = CAKESHOP_SOURCE_CONTENT;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    auto engine = std::make_unique<Engine>(config);
    const Assets& assets = engine->GetAssets();
    auto pick = [&](std::initializer_list<const char*> names) {
        std::vector<const SpriteAsset*> out;
        for (const char* n : names)
            if (const SpriteAsset* s = assets.FindSprite(n)) out.push_back(s);
        if (out.empty()) out.push_back(assets.FindSprite("backdrop"));
        return out;
    };
    const auto worldArt = pick({"cake_base", "cherry", "strawberry", "sparkle", "candle_0", "cream_0", "ingredient_0",
                                "ingredient_5", "ingredient_13", "choco_cube", "toplayer_1", "drop"});
    const auto uiArt = pick({"button_pill", "heart", "star", "bar_frame", "close_button", "button_round", "bar_fill"});

    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    engine->CreateNode("Main Camera")->Add<Camera>();
    Node* world = engine->CreateNode("World");
    for (int i = 0; i < 300; ++i) {
        Node* n = engine->CreateNode("Sprite" + std::to_string(i), world);
        n->SetLocalPosition({-5.0f + 10.0f * next(), -9.0f + 18.0f * next(), 0.0f});
        if (i % 3 == 0) n->SetLocalRotation(360.0f * next());
        const float s = 0.25f + 0.45f * next();
        n->SetLocalScale({s, s, 1.0f});
        auto* sr = n->Add<SpriteRenderer>();
        sr->sprite.asset = worldArt[static_cast<size_t>(i) % worldArt.size()];
        sr->order = i % 7;
        sr->color = {0.7f + 0.3f * next(), 0.7f + 0.3f * next(), 0.7f + 0.3f * next(), i % 5 == 0 ? 0.7f : 1.0f};
    }
    Node* canvas = engine->CreateNode("Canvas");
    canvas->MakeUi();
    canvas->Add<Canvas>();
    for (int i = 0; i < 40; ++i) {
        Node* n = engine->CreateNode("Image" + std::to_string(i), canvas);
        UiRect r;
        r.anchorMin = r.anchorMax = {0.0f, 0.0f};
        r.anchoredPosition = {90.0f + static_cast<float>(i % 8) * 130.0f, 150.0f + static_cast<float>(i / 8) * 360.0f};
        r.sizeDelta = {110.0f + 60.0f * next(), 90.0f + 60.0f * next()};
        n->MakeUi(r);
        auto* img = n->Add<Image>();
        img->sprite.asset = uiArt[static_cast<size_t>(i) % uiArt.size()];
        if (i % 4 == 0) {
            img->imageType = ImageType::Filled;
            img->fillAmount = 0.6f;
        }
    }
    for (int i = 0; i < 20; ++i) {
        Node* n = engine->CreateNode("Label" + std::to_string(i), canvas);
        UiRect r;
        r.anchorMin = r.anchorMax = {0.0f, 0.0f};
        r.anchoredPosition = {270.0f + static_cast<float>(i % 2) * 540.0f, 330.0f + static_cast<float>(i / 2) * 160.0f};
        r.sizeDelta = {500.0f, 100.0f};
        n->MakeUi(r);
        auto* t = n->Add<Text>();
        t->text = "Order " + std::to_string(100 + i * 7);
        t->fontSize = 48.0f + static_cast<float>(i % 3) * 12.0f;
        t->color = {0.33f, 0.24f, 0.39f, 1.0f};
    }
    engine->Frame({}, 1.0f / 60.0f);  // awake, start, canvases laid out
    return engine;
}

void RunFrames(benchmark::State& state, BenchScreen::Kind kind, bench::Mode mode) {
    auto engine = MakeBenchScene();
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    // Warm the caches, then record one frame's SDL calls for the bare program.
    screen.DrawOurs(*engine);
    const std::vector<RecordedDraw> draws = bench::RecordFrame(screen, *engine);
    state.counters["draw_calls"] = static_cast<double>(draws.size());
    state.counters["items"] = screen.GetRenderer().Stats().items;

    bench::OursAgainstBare timing;
    for (auto _ : state) timing.Draw(screen, *engine, draws, mode);
    timing.Report(state, mode);
}

void BM_RenderOurs_Software(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Software, bench::Mode::Ours); }
void BM_RenderBare_Software(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Software, bench::Mode::Bare); }
void BM_RenderRatio_Software(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Software, bench::Mode::Ratio); }
void BM_RenderOurs_Accelerated(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Accelerated, bench::Mode::Ours); }
void BM_RenderBare_Accelerated(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Accelerated, bench::Mode::Bare); }
void BM_RenderRatio_Accelerated(benchmark::State& s) { RunFrames(s, BenchScreen::Kind::Accelerated, bench::Mode::Ratio); }

BENCHMARK(BM_RenderOurs_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBare_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRatio_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderOurs_Accelerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderBare_Accelerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderRatio_Accelerated)->Unit(benchmark::kMillisecond);

}  // namespace
