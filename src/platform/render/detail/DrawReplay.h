// Makes the SDL calls a deferred frame kept (Renderer::DeferDraws), in their order, each texture
// with the blend and scale modes it had when the call was kept, and SDL's clip rectangle as the
// frame set it. The viewport is the caller's; so is the clip rectangle until the first clip call.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/render/Renderer.h"

struct SDL_Renderer;

namespace cs {

void ReplayDraws(SDL_Renderer* sdl, const std::vector<RecordedDraw>& draws);
// Only the calls from `from` up to (not including) `to`.
void ReplayDraws(SDL_Renderer* sdl, const std::vector<RecordedDraw>& draws, size_t from, size_t to);

}  // namespace cs
