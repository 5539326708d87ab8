// The layers of the game's screen that do not move, kept drawn; see RetainedScreen.h.
#include "platform/render/RetainedScreen.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>

#include "platform/render/detail/DrawReplay.h"

namespace cs {

namespace {

// Whether the first `n` calls cover the picture one and a half times or more: kept, they spare
// at least half a screen of drawing a frame.
bool WorthKeeping(const std::vector<RecordedDraw>& draws, size_t n, int width, int height) {
    int64_t covered = 0;
    for (size_t i = 0; i < n; ++i) {
        PixelArea a = DrawnArea(draws[i]);
        const int x0 = std::max(a.x, 0), y0 = std::max(a.y, 0);
        const int x1 = std::min(a.x + a.w, width), y1 = std::min(a.y + a.h, height);
        if (x1 > x0 && y1 > y0) covered += static_cast<int64_t>(x1 - x0) * (y1 - y0);
    }
    return covered * 2 >= static_cast<int64_t>(width) * height * 3;
}

// SDL's clip rectangle as the first `n` calls leave it.
void ClipAfter(SDL_Renderer* sdl, const std::vector<RecordedDraw>& draws, size_t n) {
    for (size_t i = n; i-- > 0;)
        if (draws[i].op == RecordedDraw::Op::Clip) {
            const SDL_Rect r{draws[i].srcX, draws[i].srcY, draws[i].srcW, draws[i].srcH};
            SDL_RenderSetClipRect(sdl, draws[i].flip ? &r : nullptr);
            return;
        }
    SDL_RenderSetClipRect(sdl, nullptr);
}

}  // namespace

RetainedScreen::RetainedScreen(SDL_Renderer* sdl) : sdl_(sdl) {}

RetainedScreen::~RetainedScreen() {
    if (texture_) SDL_DestroyTexture(texture_);
}

void RetainedScreen::Lost() { valid_ = false; }

size_t RetainedScreen::Bytes() const { return texture_ ? static_cast<size_t>(width_) * height_ * 4 : 0; }

bool RetainedScreen::Make(int width, int height) {
    if (texture_ && width == width_ && height == height_) return true;
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = nullptr;
    valid_ = false;
    if (failed_ || !SDL_RenderTargetSupported(sdl_)) {
        failed_ = true;
        return false;
    }
    texture_ = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!texture_) {
        failed_ = true;
        return false;
    }
    // Opaque (the first call is the camera's background, filled whole): copied, not blended.
    SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    width_ = width;
    height_ = height;
    return true;
}

void RetainedScreen::Draw(const std::vector<RecordedDraw>& draws, const FrameChange& change, int width, int height, int x, int y) {
    if (width <= 0 || height <= 0) return;
    const size_t same = change.whole ? 0 : change.same;
    if (width != width_ || height != height_) valid_ = false;
    if (change.whole) recent_.clear();
    recent_.push_back(same);
    if (recent_.size() > kWindowFrames) recent_.erase(recent_.begin());
    // The split most frames keep: the first change of three frames in four lies at or above it.
    std::vector<size_t> sorted = recent_;
    std::sort(sorted.begin(), sorted.end());
    // While the whole picture keeps changing (a bite, a stroke), nothing is kept: the texture is
    // made once the frames since the last such change are enough to tell what stays.
    const size_t split = recent_.size() < kSettledFrames ? 0 : sorted[sorted.size() / 4];
    // Kept layers stay while this frame keeps them and most frames change above them; they are
    // not made again to grow by a call or two as the window slides.
    const bool keeps = valid_ && same >= layers_ && layers_ <= split;
    const bool lower = valid_ && same < layers_;
    if (!keeps) valid_ = false;
    const bool burst = lower && redrewLast_;  // an animation below the split: drawn whole while it runs
    redrewLast_ = false;
    if (!keeps && !burst && split > 0 && WorthKeeping(draws, split, width, height) && Make(width, height)) {
        SDL_SetRenderTarget(sdl_, texture_);
        const SDL_Rect all{0, 0, width, height};
        SDL_RenderSetViewport(sdl_, &all);
        SDL_RenderSetClipRect(sdl_, nullptr);
        ReplayDraws(sdl_, draws, 0, split);
        SDL_RenderSetClipRect(sdl_, nullptr);
        SDL_SetRenderTarget(sdl_, nullptr);
        valid_ = true;
        layers_ = split;
        redrewLast_ = same < split;
    }
    const size_t from = valid_ ? layers_ : 0;
    SDL_RenderSetViewport(sdl_, nullptr);
    if (valid_) {
        const SDL_Rect to{x, y, width, height};
        SDL_RenderCopy(sdl_, texture_, nullptr, &to);
    }
    const SDL_Rect viewport{x, y, width, height};
    SDL_RenderSetViewport(sdl_, &viewport);
    ClipAfter(sdl_, draws, from);
    ReplayDraws(sdl_, draws, from, draws.size());
    SDL_RenderSetClipRect(sdl_, nullptr);
    SDL_RenderSetViewport(sdl_, nullptr);
}

}  // namespace cs
