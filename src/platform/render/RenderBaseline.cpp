// The benchmark's bare SDL2 frame and screens; see RenderBaseline.h.
#include "platform/render/RenderBaseline.h"

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

namespace cs {

// Draws the same frame in two ways on one SDL renderer, through Renderer or by replaying its
// recorded calls directly, so that the two can be timed against each other. The constructor builds
// the screen and leaves the Renderer null on failure, so Ok has to be checked before anything is
// drawn. Both ways end in Finish. The recorded calls hold bare texture pointers, so those textures
// must still exist when Replay runs.
struct BenchScreen::Impl {
    Kind kind = Kind::Software;
    int width = 0;
    int height = 0;
    SDL_Surface* surface = nullptr;
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* target = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::string error;
    std::string name;
    std::vector<SDL_Vertex> vertices;  // scratch for geometry replays

    Impl(Kind k, int w, int h) : kind(k), width(w), height(h) {
        if (kind == Kind::Software) {
            // The software renderer draws straight into this surface, so the surface has to
            // outlive it.
            surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
        } else if (OpenWindow()) {
            sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
            if (sdl) target = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
            // The target stays bound from here on, so both ways of drawing go to the full-size
            // texture and the size of the hidden window does not matter.
            if (target) SDL_SetRenderTarget(sdl, target);
        }
        if (!sdl || (kind == Kind::Accelerated && !target)) {
            // A message OpenWindow has already left is kept, as it says more closely what failed.
            if (error.empty()) error = std::string("no renderer: ") + SDL_GetError();
            return;
        }
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(sdl, &info);
        name = info.name ? info.name : "?";
        renderer = std::make_unique<Renderer>(sdl);
        renderer->SetViewport(0, 0, w, h);
    }

    bool OpenWindow() {
        // A real display only: SDL's offscreen and dummy drivers have no accelerated renderer.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        // The hint is set only if the environment names no driver. SDL tries the listed drivers in
        // order, so X11 comes first even under Wayland; an empty WAYLAND_DISPLAY counts as unset.
        if (!std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland && *wayland ? "x11,wayland" : "x11");
        // Started once for the whole run: X11 does not always come back after SDL_QuitSubSystem.
        static const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        if (!video) {
            error = "no display for the accelerated renderer";
            return false;
        }
        window = SDL_CreateWindow("cakeshop bench", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
        if (!window) error = std::string("no window: ") + SDL_GetError();
        return window != nullptr;
    }

    // The order matters: the Renderer's caches free textures that belong to the SDL renderer, and
    // that one must go before the window or surface it draws on. Null checks let a half-built
    // screen be torn down the same way.
    ~Impl() {
        renderer.reset();
        if (target) SDL_DestroyTexture(target);
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        if (surface) SDL_FreeSurface(surface);
    }

    // Waits for the GPU: reading one pixel back cannot finish before the frame has been drawn.
    void Finish() {
        if (kind == Kind::Software) return;
        uint32_t pixel = 0;
        const SDL_Rect one{0, 0, 1, 1};
        SDL_RenderReadPixels(sdl, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
    }

    // Sets colour and alpha for every call, because SDL keeps them on the texture and the same
    // texture may come again with another tint.
    void Replay(const std::vector<RecordedDraw>& draws) {
        const SDL_Rect vp{0, 0, width, height};
        SDL_RenderSetViewport(sdl, &vp);
        for (const RecordedDraw& d : draws) {
            auto* tex = static_cast<SDL_Texture*>(d.texture);
            const SDL_Rect src{d.srcX, d.srcY, d.srcW, d.srcH};
            const SDL_FRect dst{d.dstX, d.dstY, d.dstW, d.dstH};
            switch (d.op) {
            case RecordedDraw::Op::Copy:
                SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
                SDL_SetTextureAlphaMod(tex, d.a);
                SDL_RenderCopyF(sdl, tex, &src, &dst);
                break;
            case RecordedDraw::Op::CopyEx:
                SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
                SDL_SetTextureAlphaMod(tex, d.a);
                // A null centre turns the picture about the middle of dst, as the recorded call
                // did.
                SDL_RenderCopyExF(sdl, tex, &src, &dst, d.angle, nullptr, static_cast<SDL_RendererFlip>(d.flip));
                break;
            case RecordedDraw::Op::Fill:
                // An opaque fill is written without blending, the same choice Renderer makes, so
                // the two frames do equal work.
                SDL_SetRenderDrawBlendMode(sdl, d.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
                SDL_SetRenderDrawColor(sdl, d.r, d.g, d.b, d.a);
                SDL_RenderFillRectF(sdl, &dst);
                break;
            case RecordedDraw::Op::Geometry: {
                // Clearing keeps the storage, so later replays seldom allocate within the measured
                // time.
                vertices.clear();
                // Four floats make a vertex, position then texture coordinates, so 16 floats give
                // four corners; the call's one colour is put on each.
                for (size_t i = 0; i + 3 < d.vertices.size(); i += 4)
                    vertices.push_back({{d.vertices[i], d.vertices[i + 1]}, {d.r, d.g, d.b, d.a}, {d.vertices[i + 2], d.vertices[i + 3]}});
                // The tint is already in the vertex colours; a modulation left by an earlier copy
                // would be multiplied in a second time.
                if (tex) {
                    SDL_SetTextureColorMod(tex, 255, 255, 255);
                    SDL_SetTextureAlphaMod(tex, 255);
                }
                SDL_RenderGeometry(sdl, tex, vertices.data(), static_cast<int>(vertices.size()), d.indices.data(),
                                   static_cast<int>(d.indices.size()));
                break;
            }
            case RecordedDraw::Op::Clip:  // never recorded
                break;
            }
        }
    }
};

BenchScreen::BenchScreen(Kind kind, int width, int height) : impl_(std::make_unique<Impl>(kind, width, height)) {}
BenchScreen::~BenchScreen() = default;
bool BenchScreen::Ok() const { return impl_->renderer != nullptr; }
const std::string& BenchScreen::Error() const { return impl_->error; }
const std::string& BenchScreen::RendererName() const { return impl_->name; }
// Dereferences the pointer that Ok tests, so it may be called only when Ok is true.
Renderer& BenchScreen::GetRenderer() { return *impl_->renderer; }

void BenchScreen::DrawOurs(const Engine& engine) {
    impl_->renderer->Draw(engine);
    impl_->Finish();
}

void BenchScreen::Finish() { impl_->Finish(); }

// Ends with the same wait as DrawOurs, so both timings include the GPU's share.
void BenchScreen::DrawBare(const std::vector<RecordedDraw>& draws) {
    impl_->Replay(draws);
    impl_->Finish();
}

}  // namespace cs
