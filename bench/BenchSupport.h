// What the benchmarks share: an engine configuration with the wall clock stopped at a fixed
// morning (so every run plays the same day), opening a benchmark's screen or saying why not, and
// timing our renderer against the bare SDL program that replays the same frame's calls.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/render/RenderBaseline.h"
#include "platform/services/WallClock.h"

namespace cs::bench {

// The content folder's game at width x height (0: the engine's default screen).
inline EngineConfig Config(std::filesystem::path content, int width = 0, int height = 0) {
    EngineConfig c;
    c.contentDir = std::move(content);
    c.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    if (width > 0) c.screenWidth = width;
    if (height > 0) c.screenHeight = height;
    return c;
}

// True when the screen opened (the run is labelled with its renderer); else the run is skipped
// with the reason.
inline bool Opened(benchmark::State& state, const BenchScreen& screen) {
    if (!screen.Ok()) {
        state.SkipWithError(screen.Error().c_str());
        return false;
    }
    state.SetLabel(screen.RendererName());
    return true;
}

// One frame's SDL calls as our renderer issues them, for the bare program to replay.
inline std::vector<RecordedDraw> RecordFrame(BenchScreen& screen, const Engine& engine) {
    std::vector<RecordedDraw> draws;
    screen.GetRenderer().RecordInto(&draws);
    screen.DrawOurs(engine);
    screen.GetRenderer().RecordInto(nullptr);
    return draws;
}

// Ours alone, the bare program alone, or both a frame each, timed apart (ours_ms, bare_ms, ratio).
enum class Mode { Ours, Bare, Ratio };

class OursAgainstBare {
public:
    void Draw(BenchScreen& screen, const Engine& engine, const std::vector<RecordedDraw>& draws, Mode mode) {
        using Clock = std::chrono::steady_clock;
        switch (mode) {
        case Mode::Ours: screen.DrawOurs(engine); break;
        case Mode::Bare: screen.DrawBare(draws); break;
        case Mode::Ratio: {
            const auto t0 = Clock::now();
            screen.DrawOurs(engine);
            const auto t1 = Clock::now();
            screen.DrawBare(draws);
            const auto t2 = Clock::now();
            ours_ += std::chrono::duration<double>(t1 - t0).count();
            bare_ += std::chrono::duration<double>(t2 - t1).count();
            break;
        }
        }
    }
    void Report(benchmark::State& state, Mode mode) const {
        if (mode != Mode::Ratio || state.iterations() == 0) return;
        const double n = static_cast<double>(state.iterations());
        state.counters["ours_ms"] = ours_ / n * 1e3;
        state.counters["bare_ms"] = bare_ / n * 1e3;
        state.counters["ratio"] = bare_ > 0.0 ? ours_ / bare_ : 0.0;
    }

private:
    double ours_ = 0.0, bare_ = 0.0;
};

}  // namespace cs::bench
