// What the benchmarks share: an engine configuration with the wall clock stopped at a fixed
// morning (so every run plays the same day), and opening a benchmark's screen or saying why not.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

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

}  // namespace cs::bench
