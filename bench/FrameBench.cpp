// Frame benchmarks of the two screens whose drawing moves every frame, at 1080 x 1920: the eating
// screen (a cake of a dozen sprites drawn outside a bite mask, the camera shaking under it, as
// EatingCake and CameraShake do after a bite) and a painting stroke (a free-draw surface on the
// cake's cream taking a stroke every frame). Each is drawn by our renderer and by the bare SDL
// program that replays the same frame's SDL calls (RenderBaseline.h), on the software renderer and
// on the accelerated one when there is a display:
//   xvfb-run -a -s "-screen 0 1080x1920x24" ./build/cakeshop_bench --benchmark_filter=Frame
// BM_Frame*Ratio times the two alternately, frame by frame: ours_ms, bare_ms and ratio. What the
// ratio shows above 1 is our own work per frame (the scene walk, and any mask composition redone
// because something moved). Uses the game's own art from content/art.
//
// BM_FrameResize_* draws the game scene ("Cake1") at 1080 x 1920, then flips the screen between
// 1080 x 1920 and 720 x 1280 as a window resize does, and reports the longest frame of the 30
// after each flip (min / median / max over the flips), with the art rasterised on the drawing
// thread ("OnTheSpot", as before) or on workers, the old textures drawn scaled meanwhile. It also
// reports the drawing thread's CPU time in its busiest frame of the 30 (busiest_frame_cpu_ms_*): on a
// shared machine a frame's wall time includes the time other programs took its core.
// sharp_after_ms_* is how long after the flip every sprite is drawn from a texture of its own new
// size (no stand-in left): the time the workers take to rasterise the new scale's art.
//
// BM_FramePaintingTheCream_* paints the way a child does on the first decoration screen (as the
// decoration lab shows it): the finger takes the cream brush and goes over the cake's coverage
// points one by one, each leaving a mask piece that shows the cream there; logic and drawing are
// timed together, frame by frame (median, 95th percentile and longest of the stroke's frames).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <time.h>

#include "BenchSupport.h"
#include "platform/engine/Engine.h"
#include "platform/render/PaintSurface.h"
#include "platform/render/RenderBaseline.h"
#include "platform/services/WallClock.h"

namespace {

using namespace cs;

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

enum class Screen { Eating, Painting };
using bench::Mode;

struct Bench {
    std::unique_ptr<Engine> engine;
    Node* camera = nullptr;
    PaintSurface* paint = nullptr;
    int frame = 0;

    // The camera's shake: a few fixed offsets of up to a tenth of a unit, as CameraShake jitters.
    void Shake() {
        static const float kOffsets[][2] = {{0.07f, -0.04f}, {-0.09f, 0.03f}, {0.02f, 0.08f}, {-0.05f, -0.1f}, {0.1f, 0.01f}};
        const auto& o = kOffsets[static_cast<size_t>(frame) % std::size(kOffsets)];
        camera->SetPosition({o[0], o[1], -10.0f});
    }
    // A brush going back and forth over the cream, a short stroke each frame.
    void Stroke() {
        const float t = static_cast<float>(frame % 60) / 60.0f;
        const float x0 = -1.8f + 3.6f * t, x1 = x0 + 0.06f;
        const float y = -0.4f + 0.8f * static_cast<float>((frame / 60) % 5) / 4.0f;
        paint->PaintStroke({x0, y}, {x1, y});
    }
    void Step(Screen s) {
        ++frame;
        if (s == Screen::Eating) Shake();
        else Stroke();
    }
};

Bench MakeBench(Screen screen) {
    Bench b;
    EngineConfig config;
    config.contentDir = CAKESHOP_SOURCE_CONTENT;
    config.screenWidth = kWidth;
    config.screenHeight = kHeight;
    b.engine = std::make_unique<Engine>(config);
    Engine& e = *b.engine;
    const Assets& assets = e.GetAssets();
    auto sprite = [&](const char* name) {
        const SpriteAsset* s = assets.FindSprite(name);
        return s ? s : assets.FindSprite("backdrop");
    };
    b.camera = e.CreateNode("Main Camera");
    b.camera->Add<Camera>();
    b.camera->SetPosition({0.0f, 0.0f, -10.0f});
    Node* kitchen = e.CreateNode("Kitchen");
    kitchen->SetLocalScale({1.6f, 1.6f, 1.0f});
    kitchen->Add<SpriteRenderer>()->sprite.asset = sprite("backdrop");
    Node* cake = e.CreateNode("Cake");
    cake->SetLocalScale({1.3f, 1.3f, 1.0f});
    struct Part {
        const char* art;
        float x, y, scale;
    };
    const Part parts[] = {{"plate_0", 0.0f, -1.6f, 1.0f},  {"cake_base", 0.0f, -0.4f, 1.0f}, {"cream_0", 0.0f, 0.2f, 1.0f},
                          {"toplayer_1", 0.0f, 0.9f, 0.8f}, {"candle_0", -0.6f, 1.8f, 0.7f}, {"candle_1", 0.6f, 1.8f, 0.7f},
                          {"cherry", 0.0f, 1.6f, 0.8f},     {"strawberry", -1.0f, 0.6f, 0.7f}, {"strawberry", 1.0f, 0.6f, 0.7f},
                          {"sprinkle_0", -0.5f, 0.1f, 0.6f}, {"sprinkle_1", 0.5f, 0.0f, 0.6f}, {"sprinkle_2", 0.0f, -0.6f, 0.6f}};
    int order = 10;
    for (const Part& p : parts) {
        Node* n = e.CreateNode(p.art, cake);
        n->SetLocalPosition({p.x, p.y, 0.0f});
        n->SetLocalScale({p.scale, p.scale, 1.0f});
        auto* sr = n->Add<SpriteRenderer>();
        sr->sprite.asset = sprite(p.art);
        sr->order = order++;
        if (screen == Screen::Eating) sr->maskInteraction = MaskInteraction::VisibleOutsideMask;
    }
    if (screen == Screen::Eating) {
        Node* bite = e.CreateNode("Bite1", cake);
        bite->Add<SpriteMask>()->sprite.asset = sprite("bite_mask_1");
    } else {
        // The cream is the painted part: a free-draw surface over the cake, as on the painting step.
        Node* cream = e.CreateNode("Cream", cake);
        cream->SetLocalPosition({0.0f, 0.2f, 0.0f});
        auto* sr = cream->Add<SpriteRenderer>();
        sr->sprite.asset = sprite("cream_1");
        sr->order = 40;
        b.paint = cream->Add<PaintSurface>();
    }
    e.Frame({}, 1.0f / 60.0f);
    if (b.paint) b.paint->PaintAt({0.0f, 0.2f});
    return b;
}

void RunFrames(benchmark::State& state, Screen which, BenchScreen::Kind kind, Mode mode) {
    Bench b = MakeBench(which);
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    // Warm the caches with a few moving frames, then record one frame's SDL calls for the bare program.
    for (int i = 0; i < 3; ++i) {
        b.Step(which);
        screen.DrawOurs(*b.engine);
    }
    b.Step(which);
    const std::vector<RecordedDraw> draws = bench::RecordFrame(screen, *b.engine);
    state.counters["draw_calls"] = static_cast<double>(draws.size());
    const int composedBefore = screen.GetRenderer().Stats().maskComposed;

    bench::OursAgainstBare timing;
    for (auto _ : state) {
        b.Step(which);
        timing.Draw(screen, *b.engine, draws, mode);
    }
    if (state.iterations() > 0)
        state.counters["compositions_per_frame"] =
            (screen.GetRenderer().Stats().maskComposed - composedBefore) / static_cast<double>(state.iterations());
    timing.Report(state, mode);
}

using K = BenchScreen::Kind;
void BM_FrameEatingOurs_Software(benchmark::State& s) { RunFrames(s, Screen::Eating, K::Software, Mode::Ours); }
void BM_FrameEatingBare_Software(benchmark::State& s) { RunFrames(s, Screen::Eating, K::Software, Mode::Bare); }
void BM_FrameEatingRatio_Software(benchmark::State& s) { RunFrames(s, Screen::Eating, K::Software, Mode::Ratio); }
void BM_FrameEatingRatio_Accelerated(benchmark::State& s) { RunFrames(s, Screen::Eating, K::Accelerated, Mode::Ratio); }
void BM_FramePaintingRatio_Software(benchmark::State& s) { RunFrames(s, Screen::Painting, K::Software, Mode::Ratio); }
void BM_FramePaintingRatio_Accelerated(benchmark::State& s) { RunFrames(s, Screen::Painting, K::Accelerated, Mode::Ratio); }

BENCHMARK(BM_FrameEatingOurs_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEatingBare_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEatingRatio_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameEatingRatio_Accelerated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePaintingRatio_Software)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePaintingRatio_Accelerated)->Unit(benchmark::kMillisecond);

void RunCreamStroke(benchmark::State& state, BenchScreen::Kind kind) {
    const EngineConfig config = bench::Config(CAKESHOP_SOURCE_CONTENT, kWidth, kHeight);
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    screen.GetRenderer().UseRasterWorkers(Renderer::SuggestedRasterWorkers());  // as the window does
    std::vector<double> frames;
    int masks = 0, composed = 0, inPart = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine engine(config);
        engine.Store().SetInt("LabScreen", 0);
        engine.LoadScene("DecorLab");
        auto frame = [&](const FrameInput& input) {
            const auto start = std::chrono::steady_clock::now();
            engine.Frame(input, 1.0f / 60.0f);
            screen.DrawOurs(engine);
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        for (int i = 0; i < 45; ++i) frame({});
        screen.GetRenderer().FinishArt(5000.0);
        Node* brush = engine.ActiveScene()->FindPath("DecorCake1/World/BaseBrush/CreamCol");
        Node* points = engine.ActiveScene()->FindPath("DecorCake1/World/MyCake/CreamPoints");
        Node* maskParent = engine.ActiveScene()->FindPath("DecorCake1/World/MyCake/CreamMasks");
        if (!brush || !points || !maskParent) {
            state.SkipWithError("the decoration lab's first screen has no cream brush, points or masks");
            return;
        }
        std::vector<Vec2> stops;
        for (size_t i = 0; i < points->ChildCount(); ++i) stops.push_back(engine.ScreenPointOf(points->Child(i)));
        const int composedBefore = screen.GetRenderer().Stats().maskComposed;
        const int inPartBefore = screen.GetRenderer().Stats().maskComposedInPart;
        state.ResumeTiming();
        FrameInput input;
        input.pointer = engine.ScreenPointOf(brush);
        input.pointerHeld = true;
        frames.push_back(frame(input));
        for (const Vec2& stop : stops)
            for (int f = 1; f <= 4; ++f) {  // the brush trails the finger: a few frames per point
                input.pointer = input.pointer + (stop - input.pointer) * (static_cast<float>(f) / 4.0f);
                frames.push_back(frame(input));
            }
        state.PauseTiming();
        masks = static_cast<int>(maskParent->ChildCount());
        composed = screen.GetRenderer().Stats().maskComposed - composedBefore;
        inPart = screen.GetRenderer().Stats().maskComposedInPart - inPartBefore;
        state.ResumeTiming();
    }
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["frame_ms_median"] = frames[frames.size() / 2];
        state.counters["frame_ms_p95"] = frames[frames.size() * 95 / 100];
        state.counters["frame_ms_max"] = frames.back();
        state.counters["mask_pieces"] = masks;
        state.counters["compositions"] = composed;
        state.counters["compositions_in_part"] = inPart;
    }
}
void BM_FramePaintingTheCream_Software(benchmark::State& s) { RunCreamStroke(s, K::Software); }
void BM_FramePaintingTheCream_Accelerated(benchmark::State& s) { RunCreamStroke(s, K::Accelerated); }
BENCHMARK(BM_FramePaintingTheCream_Software)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FramePaintingTheCream_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(3);

void RunResizes(benchmark::State& state, BenchScreen::Kind kind, bool workers) {
    const EngineConfig config = bench::Config(CAKESHOP_SOURCE_CONTENT, kWidth, kHeight);
    Engine engine(config);
    engine.LoadScene("Cake1");
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    Renderer& r = screen.GetRenderer();
    if (workers) r.UseRasterWorkers(Renderer::SuggestedRasterWorkers());
    auto threadCpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
    };
    double cpu = 0.0;  // of the last frame
    auto frame = [&] {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = threadCpuMs();
        engine.Frame({}, 1.0f / 60.0f);
        screen.DrawOurs(engine);
        cpu = threadCpuMs() - cpuStart;
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    for (int i = 0; i < 30; ++i) frame();
    r.FinishArt(5000.0);
    std::vector<double> longest, mostCpu, sharpAfter;
    bool small = false;
    for (auto _ : state) {
        small = !small;
        const int w = small ? 720 : kWidth, h = small ? 1280 : kHeight;
        r.SetViewport(0, 0, w, h);
        engine.SetScreenSize(w, h);
        double worst = 0.0, worstCpu = 0.0, elapsed = 0.0, sharp = -1.0;
        for (int i = 0; i < 30; ++i) {
            const double ms = frame();
            worst = std::max(worst, ms);
            worstCpu = std::max(worstCpu, cpu);
            elapsed += ms;
            if (sharp < 0.0 && r.ArtSettled()) sharp = elapsed;  // the first frame drawn from every new size
        }
        longest.push_back(worst);
        mostCpu.push_back(worstCpu);
        if (sharp >= 0.0) sharpAfter.push_back(sharp);
        else state.counters["flips_not_sharp_in_30_frames"] += 1;
        r.FinishArt(5000.0);  // settled before the next flip
    }
    auto report = [&](std::vector<double>& v, const std::string& name) {
        if (v.empty()) return;
        std::sort(v.begin(), v.end());
        state.counters[name + "_min"] = v.front();
        state.counters[name + "_median"] = v[v.size() / 2];
        state.counters[name + "_max"] = v.back();
    };
    report(longest, "longest_frame_ms");
    report(mostCpu, "busiest_frame_cpu_ms");
    report(sharpAfter, "sharp_after_ms");
}

void BM_FrameResize_OnTheSpot_Software(benchmark::State& s) { RunResizes(s, K::Software, false); }
void BM_FrameResize_Workers_Software(benchmark::State& s) { RunResizes(s, K::Software, true); }
void BM_FrameResize_OnTheSpot_Accelerated(benchmark::State& s) { RunResizes(s, K::Accelerated, false); }
void BM_FrameResize_Workers_Accelerated(benchmark::State& s) { RunResizes(s, K::Accelerated, true); }
BENCHMARK(BM_FrameResize_OnTheSpot_Software)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FrameResize_Workers_Software)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FrameResize_OnTheSpot_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK(BM_FrameResize_Workers_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
