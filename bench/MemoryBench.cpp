// Texture memory over three orders of the game scene ("Cake1") drawn at 1080 x 1920: each order
// shows the oven, then its decoration screen (built by the oven's hand-off, as in the game), then
// the next-order button loads the scene again. Every frame is drawn by our renderer (the
// accelerated one when there is a display, else the software one) and the renderer's own count
// of texture bytes is read after it. Reported: the peak and the figure at the end, in MiB, and the
// peak resident memory of the process.
//   xvfb-run -a -s "-screen 0 1080x1920x24" ./build/cakeshop_bench --benchmark_filter=TextureMemory
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "BenchSupport.h"
#include "app/MainController.h"
#include "order/OvenObj.h"
#include "platform/engine/Engine.h"
#include "platform/render/RenderBaseline.h"
#include "platform/services/WallClock.h"

namespace cs {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;
constexpr int kPhaseFrames = 150;  // 2.5 s of each screen

void ThreeOrders(benchmark::State& state, BenchScreen::Kind kind) {
    const EngineConfig config = bench::Config(CAKESHOP_SOURCE_CONTENT, kWidth, kHeight);
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    size_t peak = 0, last = 0;
    for (auto _ : state) {
        Engine engine(config);
        engine.LoadScene("Cake1");
        auto frames = [&](int n) {
            for (int i = 0; i < n; ++i) {
                engine.Frame({}, 1.0f / 60.0f);
                screen.DrawOurs(engine);
                last = screen.GetRenderer().Stats().textureBytes;
                peak = std::max(peak, last);
            }
        };
        for (int order = 0; order < 3; ++order) {
            frames(kPhaseFrames);  // the oven
            const auto ovens = engine.FindAll<OvenObj>();
            if (ovens.empty() || ovens.front()->AllCakes_Handler.size() < 3 || !MainController::instance) {
                state.SkipWithError("the game scene has no oven with decoration screens");
                return;
            }
            ovens.front()->AllCakes_Handler[static_cast<size_t>(order)]->SetActive(true);  // the hand-off
            frames(kPhaseFrames);  // decorating
            MainController::instance->NextOrder_Click();
            frames(2);
        }
        frames(kPhaseFrames);  // the fourth oven
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_texture_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    state.counters["end_texture_MiB"] = static_cast<double>(last) / (1024.0 * 1024.0);
    state.counters["peak_resident_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_TextureMemory_ThreeOrders_Software(benchmark::State& s) { ThreeOrders(s, BenchScreen::Kind::Software); }
void BM_TextureMemory_ThreeOrders_Accelerated(benchmark::State& s) { ThreeOrders(s, BenchScreen::Kind::Accelerated); }
BENCHMARK(BM_TextureMemory_ThreeOrders_Software)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_TextureMemory_ThreeOrders_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace cs
