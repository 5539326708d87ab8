// Engine benchmarks: loading a large scene file, a frame full of tweens and sequences, and how
// much faster than real time the headless loop plays a small scene.
//   cmake --build build --target cakeshop_bench && ./build/cakeshop_bench
// Targets: a 3,000-object scene in under 20 ms; headless play at least 500 times real time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "BenchSupport.h"
#include "platform/engine/Engine.h"

namespace {

using namespace cs;

std::filesystem::path Fixtures() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES) / "content"; }

// A content folder with a generated 3,000-object scene: 100 groups of 29 objects, each with a
// sprite, a third with colliders, a UI canvas with buttons and texts.
std::filesystem::path BigContent() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "cakeshop-bench-content";
        std::filesystem::create_directories(d / "scenes");
        std::filesystem::remove_all(d / "art");
        std::filesystem::copy(Fixtures() / "art", d / "art", std::filesystem::copy_options::recursive);
        std::ofstream out(d / "scenes" / "Big.json");
        out << R"({"nodes": [{"name": "Main Camera", "components": [{"type": "Camera"}]}, {"name": "World", "children": [)";
        int count = 2;
        for (int g = 0; g < 100; ++g) {
            out << (g ? "," : "") << R"({"name": "G)" << g << R"(", "position": [)" << (g % 10) << "," << (g / 10) << R"(], "children": [)";
            for (int i = 0; i < 28; ++i) {
                out << (i ? "," : "") << R"({"name": "S)" << i << R"(", "position": [0.1, 0.2], "rotation": 5, "components": [{"type": "SpriteRenderer", "sprite": "box", "order": )" << i << "}";
                if (i % 3 == 0) out << R"(, {"type": "BoxCollider2D", "size": [0.5, 0.5]})";
                out << "]}";
            }
            out << "]}";
            count += 29;
        }
        out << R"(]}, {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [)";
        for (int i = 0; count < 3000; ++i, ++count)
            out << (i ? "," : "") << R"({"name": "B)" << i << R"(", "rect": {"pos": [0, )" << i << R"(]}, "components": [{"type": "Image", "sprite": "button"}, {"type": "Text", "text": "hi"}]})";
        out << "]}]}";
        return d;
    }();
    return dir;
}

void BM_LoadSceneOf3000Objects(benchmark::State& state) {
    Engine engine(bench::Config(BigContent()));
    for (auto _ : state) {
        engine.LoadScene("Big");
        engine.Frame({}, 1.0f / 60.0f);  // builds, validates, activates: Awake and OnEnable of everything
        benchmark::DoNotOptimize(engine.FindByName("B0"));
    }
    state.counters["objects"] = 3000;
}
BENCHMARK(BM_LoadSceneOf3000Objects)->Unit(benchmark::kMillisecond);

// The first load of a file in a run, everything included: read, parse, build, validate and
// activate (a fresh engine each time, so nothing is cached).
void BM_FirstLoadOf3000ObjectsInAFreshRun(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();  // starting and closing the run are not part of loading
        auto engine = std::make_unique<Engine>(bench::Config(BigContent()));
        state.ResumeTiming();
        engine->LoadScene("Big");
        engine->Frame({}, 1.0f / 60.0f);
        benchmark::DoNotOptimize(engine->FindByName("B0"));
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// The first load of a file in a run: reading and parsing it too (no activation).
void BM_BuildSceneOf3000ObjectsFromDisk(benchmark::State& state) {
    Engine engine(bench::Config(BigContent()));
    for (auto _ : state) {
        std::string error;
        auto scene = engine.BuildSceneFromFile(BigContent() / "scenes" / "Big.json", error);
        benchmark::DoNotOptimize(scene.get());
    }
}
BENCHMARK(BM_BuildSceneOf3000ObjectsFromDisk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstLoadOf3000ObjectsInAFreshRun)->Unit(benchmark::kMillisecond);

struct Ticker : Behaviour {
    int ticks = 0;
    Sequence Run() {
        while (true) {
            co_await Wait(0.05f);
            ++ticks;
        }
    }
};

void BM_FrameWith5000TweensAnd1000Sequences(benchmark::State& state) {
    Engine engine(bench::Config({}));
    std::vector<Node*> nodes;
    for (int i = 0; i < 5000; ++i) {
        Node* n = engine.CreateNode("N");
        nodes.push_back(n);
        Tweens::Move(n, {5, 5, 0}, 2.0f)->SetLoops(-1, LoopType::Yoyo)->SetEase(Ease::OutBack);
    }
    for (int i = 0; i < 1000; ++i) {
        auto* t = nodes[static_cast<size_t>(i)]->Add<Ticker>();
        t->StartSequence(t->Run());
    }
    engine.Frame({}, 1.0f / 60.0f);
    for (auto _ : state) engine.Frame({}, 1.0f / 60.0f);
    state.counters["tweens"] = static_cast<double>(engine.Tweens().ActiveCount());
    state.counters["sequences"] = static_cast<double>(engine.Sequences().RunningCount());
}
BENCHMARK(BM_FrameWith5000TweensAnd1000Sequences)->Unit(benchmark::kMicrosecond);

void BM_HeadlessPlaySpeed(benchmark::State& state) {
    Engine engine(bench::Config(Fixtures()));
    engine.LoadScene("Fixture");
    engine.Frame({}, 1.0f / 60.0f);
    Node* button = engine.FindByName("AddButton");
    const Vec2 at = engine.ScreenPointOf(button);
    int64_t frames = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // A second of play with a tap in it.
        for (int i = 0; i < 60; ++i) engine.Frame(FrameInput{i == 10, at, false}, 1.0f / 60.0f);
        frames += 60;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["x_real_time"] = (static_cast<double>(frames) / 60.0) / wall;
}
BENCHMARK(BM_HeadlessPlaySpeed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
