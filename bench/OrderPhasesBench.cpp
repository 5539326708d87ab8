// Three whole orders of the game scene ("Cake1") as a child plays them, drawn at 1080 x 1920 by
// our renderer with its raster workers, as the window has it: the first three orders of
// tests/scripts/serve/thirty_five_orders_in_the_game.txt, played by the headless driver, every
// frame drawn after the game's own frame. Each frame is put in the phase its script line is in:
// the oven, decorating, the bites (from the first tap on the eating cake to the last), after the
// bites (until the order check is on screen), the check and the unlock. Reported per phase, over
// the three orders: our own work a frame (the game's logic and our draw calls, the GPU's drawing
// not waited for; `work_ms_p95_*`, `work_ms_max_*`), and over the whole run the most texture
// memory (`texture_MiB_max`), the most heap in use (`heap_MiB_max`, mallinfo2 after each frame)
// and the process's peak resident memory.
//   xvfb-run -a -s "-screen 0 1080x1920x24" ./build/cakeshop_bench --benchmark_filter=ThreeOrdersPhases
// BM_FirstBite_* is the first bite of an order alone: the frames from the tap on the eating cake
// until its masks are composed and drawn, our work in the longest of them and in all of them.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/app/App.h"
#include "platform/driver/Driver.h"
#include "platform/engine/Engine.h"
#include "platform/render/RenderBaseline.h"

namespace cs {
namespace {

constexpr int kWidth = 1080;
constexpr int kHeight = 1920;

std::vector<std::string> FirstOrders(int orders) {
    std::ifstream in(std::filesystem::path(CAKESHOP_SOURCE_CONTENT).parent_path() / "tests/scripts/serve/thirty_five_orders_in_the_game.txt");
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("# ---- order " + std::to_string(orders), 0) == 0) break;
        if (line.empty() || line[0] == '#' || line.rfind("expect", 0) == 0) continue;
        lines.push_back(line);
    }
    return lines;
}

enum Phase { Oven, Decorating, Bites, AfterBites, Check, kPhases };
const char* const kPhaseNames[kPhases] = {"oven", "decorating", "bites", "after_bites", "check"};

double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double HeapMiB() {
    const struct mallinfo2 m = ::mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

struct Run {
    std::vector<double> work[kPhases];
    double textureMax = 0.0, heapMax = 0.0;
    std::vector<std::vector<double>> firstBites;  // each order's frames from its first bite on
};

// Plays `orders` orders; false with the reason in `problem`.
bool Play(BenchScreen& screen, int orders, Run& run, std::string& problem) {
    const auto dir = std::filesystem::temp_directory_path() / "cakeshop-bench-phases";
    std::filesystem::remove_all(dir);
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = CAKESHOP_SOURCE_CONTENT;
    options.dataDir = dir;
    options.firstScene = "Cake1";
    options.seed = 7;
    ScriptSession session(options);
    if (!session.Start(problem)) return false;
    Renderer& renderer = screen.GetRenderer();
    renderer.UseRasterWorkers(Renderer::SuggestedRasterWorkers());
    using Clock = std::chrono::steady_clock;
    Phase phase = Oven;
    int bitesTaken = 0;
    auto frameStart = Clock::now();
    std::vector<double>* firstBite = nullptr;
    session.AfterEachFrame([&](Engine& engine) {
        renderer.Draw(engine);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - frameStart).count();
        screen.Finish();  // as the present would: the GPU's drawing is not ours
        run.work[phase].push_back(ms);
        if (firstBite) firstBite->push_back(ms);
        run.textureMax = std::max(run.textureMax, static_cast<double>(renderer.Stats().textureBytes) / (1024.0 * 1024.0));
        run.heapMax = std::max(run.heapMax, HeapMiB());
        frameStart = Clock::now();
    });
    for (const std::string& line : FirstOrders(orders)) {
        if (phase == Oven && line.rfind("press ", 0) == 0) {
            phase = Decorating;
        } else if (line == "tap EatingCake") {
            phase = Bites;
            firstBite = nullptr;
            if (bitesTaken++ % 3 == 0) firstBite = &run.firstBites.emplace_back();
        } else if (phase == Bites && bitesTaken % 3 == 0) {
            phase = AfterBites;  // the wait after the last bite, until the check comes
        } else if (phase == AfterBites) {
            phase = Check;
        } else if (phase == Check && (line.find("NextOrderBtn") != std::string::npos || line.find("AllIngreList_Obj.Btn") != std::string::npos)) {
            phase = Oven;  // the next order's load
        }
        frameStart = Clock::now();
        const CommandResult result = session.Execute(line);
        if (result.kind == CommandResult::Kind::Error) {
            problem = line + ": " + result.answer.dump();
            return false;
        }
        if (firstBite && firstBite->size() > 30) firstBite = nullptr;
    }
    session.AfterEachFrame(nullptr);
    return true;
}

void ThreeOrdersPhases(benchmark::State& state, BenchScreen::Kind kind) {
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    Run run;
    for (auto _ : state) {
        std::string problem;
        if (!Play(screen, 3, run, problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    for (int p = 0; p < kPhases; ++p) {
        state.counters[std::string("work_ms_p95_") + kPhaseNames[p]] = Percentile(run.work[p], 0.95);
        state.counters[std::string("work_ms_max_") + kPhaseNames[p]] = Percentile(run.work[p], 1.0);
    }
    state.counters["texture_MiB_max"] = run.textureMax;
    state.counters["heap_MiB_max"] = run.heapMax;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_resident_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void FirstBite(benchmark::State& state, BenchScreen::Kind kind) {
    BenchScreen screen(kind, kWidth, kHeight);
    if (!bench::Opened(state, screen)) return;
    Run run;
    for (auto _ : state) {
        std::string problem;
        if (!Play(screen, 1, run, problem)) {
            state.SkipWithError(problem.c_str());
            return;
        }
    }
    std::vector<double> longest, whole;
    for (const auto& frames : run.firstBites) {
        if (frames.empty()) continue;
        longest.push_back(*std::max_element(frames.begin(), frames.end()));
        double sum = 0.0;
        for (double f : frames) sum += f;
        whole.push_back(sum);
    }
    state.counters["longest_frame_ms"] = Percentile(longest, 0.5);
    state.counters["first_30_frames_ms"] = Percentile(whole, 0.5);
}

void BM_ThreeOrdersPhases_Accelerated(benchmark::State& s) { ThreeOrdersPhases(s, BenchScreen::Kind::Accelerated); }
void BM_ThreeOrdersPhases_Software(benchmark::State& s) { ThreeOrdersPhases(s, BenchScreen::Kind::Software); }
void BM_FirstBite_Accelerated(benchmark::State& s) { FirstBite(s, BenchScreen::Kind::Accelerated); }
void BM_FirstBite_Software(benchmark::State& s) { FirstBite(s, BenchScreen::Kind::Software); }
BENCHMARK(BM_ThreeOrdersPhases_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ThreeOrdersPhases_Software)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_FirstBite_Accelerated)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FirstBite_Software)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace cs
