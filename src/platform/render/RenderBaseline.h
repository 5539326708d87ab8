// The yardstick of the renderer's benchmark: a bare SDL2 program's frame. It replays a recorded
// draw list (Renderer::RecordInto) with the same SDL renderer and the same textures and nothing
// else — no scene walk, no sorting, no matrices, no cache look-ups — so the difference between
// the two is what our drawing layer costs. Also the benchmark's screens: the software renderer
// on a memory surface, or the accelerated renderer of a hidden window drawing into a target
// texture of the full size (needs a display, e.g. Xvfb). Benchmark support only; the game does
// not use it. SDL stays inside this file's .cpp.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/render/Renderer.h"

namespace cs {

class Engine;

class BenchScreen {
public:
    enum class Kind { Software, Accelerated };
    BenchScreen(Kind kind, int width, int height);
    ~BenchScreen();
    BenchScreen(const BenchScreen&) = delete;
    BenchScreen& operator=(const BenchScreen&) = delete;

    bool Ok() const;
    const std::string& Error() const;   // why it is not Ok
    const std::string& RendererName() const;
    Renderer& GetRenderer();
    // One frame by our renderer, finished (the GPU has drawn it when this returns).
    void DrawOurs(const Engine& engine);
    // Waits until the GPU has drawn what was drawn so far (nothing to wait for on the software screen).
    void Finish();
    // The same frame by bare SDL calls, finished.
    void DrawBare(const std::vector<RecordedDraw>& draws);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace cs
