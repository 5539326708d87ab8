// Game-scene benchmarks: the next order's background load of the game scene ("Cake1", with its
// 33 decoration screens), measured as the longest single frame while it loads and activates, and
// the whole load. Frames at 60 fps have 16.7 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/engine/Engine.h"
#include "platform/services/WallClock.h"

namespace cs {
namespace {

EngineConfig GameConfig() {
    EngineConfig c;
    c.contentDir = std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "content";
    c.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    return c;
}

void BM_NextOrderLoadOfTheGameScene(benchmark::State& state) {
    Engine engine(GameConfig());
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
            longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            ++frames;
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_NextOrderLoadOfTheGameScene)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace cs
