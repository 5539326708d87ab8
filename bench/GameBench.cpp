// Game-scene benchmarks: the next order's load of the game scene ("Cake1"), the way the game does
// it: the next-order button's own action, then frames until the new scene's oven has run its
// first frame. Reported per run: the longest single frame and the whole load (button to the first
// frame of the new oven), each as min / median / max over the runs. Frames at 60 fps have 16.7 ms;
// the target is no frame over 16.7 ms and the whole load within 20 ms.
//   ./build/cakeshop_bench --benchmark_filter=NextOrder
// "AllScreensBuilt" loads the same scene with none of its decoration screens deferred (every
// screen built at load, as the game scene was before): the figure to compare against.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "app/MainController.h"
#include "order/OvenObj.h"
#include "BenchSupport.h"
#include "platform/engine/Engine.h"
#include "platform/engine/JsonText.h"
#include "platform/services/WallClock.h"

namespace cs {
namespace {

std::filesystem::path GameContent() { return std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "content"; }

// The game's content with the game scene's deferred objects made plain: links to everything
// else, the scene file rewritten.
std::filesystem::path ContentWithEveryScreenBuilt() {
    static const std::filesystem::path dir = [] {
        const auto d = std::filesystem::temp_directory_path() / "cakeshop-bench-all-screens";
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d / "scenes");
        for (const char* sub : {"art", "templates", "sounds"})
            if (std::filesystem::exists(GameContent() / sub)) std::filesystem::create_directory_symlink(GameContent() / sub, d / sub);
        for (const auto& e : std::filesystem::directory_iterator(GameContent() / "scenes")) {
            std::ifstream in(e.path());
            Json doc = Json::parse(in);
            std::function<void(Json&)> plain = [&](Json& n) {
                if (!n.is_object()) return;
                n.erase("deferred");
                if (n.contains("children"))
                    for (Json& c : n["children"]) plain(c);
            };
            if (doc.contains("nodes"))
                for (Json& n : doc["nodes"]) plain(n);
            std::ofstream(d / "scenes" / e.path().filename()) << doc.dump();
        }
        return d;
    }();
    return dir;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void Spread(benchmark::State& state, const std::string& what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[what + "_min"] = v.front();
    state.counters[what + "_median"] = v[v.size() / 2];
    state.counters[what + "_max"] = v.back();
}

// The next-order button of the game, pressed on a settled game scene, until the new scene's oven
// has run one frame. "frames" counts the frame of the press.
void NextOrderByTheButton(benchmark::State& state, const std::filesystem::path& content) {
    Engine engine(bench::Config(content));
    engine.LoadScene("Cake1");
    for (int i = 0; i < 3; ++i) engine.Frame({}, 1.0f / 60.0f);
    std::vector<double> longest, total;
    int frames = 0;
    for (auto _ : state) {
        if (!MainController::instance) {
            state.SkipWithError("no MainController in the game scene");
            return;
        }
        const Scene* before = engine.ActiveScene();
        // Pressed within a frame, as a tap's release is: the frame pays for what the action does.
        bool pressed = false;
        engine.drawHook = [&] {
            if (!pressed && MainController::instance) MainController::instance->NextOrder_Click();
            pressed = true;
        };
        double worst = 0.0, sum = 0.0;
        frames = 0;
        bool switched = false;
        // Until one whole frame has run with the new scene active (its oven's first Update).
        while (frames < 600) {
            const auto start = std::chrono::steady_clock::now();
            engine.Frame({}, 1.0f / 60.0f);
            const double ms = Ms(std::chrono::steady_clock::now() - start);
            worst = std::max(worst, ms);
            sum += ms;
            ++frames;
            if (switched) break;
            switched = engine.ActiveScene() != before;
        }
        engine.drawHook = nullptr;
        longest.push_back(worst);
        total.push_back(sum);
    }
    Spread(state, "longest_frame_ms", longest);
    Spread(state, "whole_load_ms", total);
    state.counters["frames"] = frames;
}

void BM_NextOrder_TheGamesPath(benchmark::State& state) { NextOrderByTheButton(state, GameContent()); }
BENCHMARK(BM_NextOrder_TheGamesPath)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_NextOrder_AllScreensBuilt(benchmark::State& state) { NextOrderByTheButton(state, ContentWithEveryScreenBuilt()); }
BENCHMARK(BM_NextOrder_AllScreensBuilt)->Unit(benchmark::kMillisecond)->Iterations(20);

// The oven's hand-off: the first show of this order's decoration screen builds it.
void BM_NextOrder_HandOffBuildsTheScreen(benchmark::State& state) {
    Engine engine(bench::Config(GameContent()));
    std::vector<double> times;
    for (auto _ : state) {
        state.PauseTiming();
        engine.LoadScene("Cake1");
        engine.Frame({}, 1.0f / 60.0f);
        const auto ovens = engine.FindAll<OvenObj>();
        Node* screen = ovens.empty() || ovens.front()->AllCakes_Handler.empty() ? nullptr : ovens.front()->AllCakes_Handler[0];
        if (!screen) {
            state.SkipWithError("no decoration screen");
            return;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        screen->SetActive(true);
        engine.Frame({}, 1.0f / 60.0f);
        times.push_back(Ms(std::chrono::steady_clock::now() - start));
    }
    Spread(state, "frame_ms", times);
}
BENCHMARK(BM_NextOrder_HandOffBuildsTheScreen)->Unit(benchmark::kMillisecond)->Iterations(20);

// The engine's background load of the game scene alone (no button), longest frame.
void BM_NextOrderLoadOfTheGameScene(benchmark::State& state) {
    Engine engine(bench::Config(GameContent()));
    engine.LoadScene("Cake1");
    engine.Frame({}, 1.0f / 60.0f);
    double longest = 0.0;
    int frames = 0;
    for (auto _ : state) {
        auto op = engine.LoadSceneAsync("Cake1");
        frames = 0;
        while (!op->IsDone() && frames < 600) {
            const auto start = std::chrono::steady_clock::now();
            engine.Frame({}, 1.0f / 60.0f);
            longest = std::max(longest, Ms(std::chrono::steady_clock::now() - start));
            ++frames;
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_NextOrderLoadOfTheGameScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace cs
