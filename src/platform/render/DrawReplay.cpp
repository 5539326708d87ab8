// The calls of a deferred frame, made; see detail/DrawReplay.h.
#include "platform/render/detail/DrawReplay.h"

#include <SDL2/SDL.h>

namespace cs {

namespace {

// A texture's modes for one call, and back as they were after it. SDL keeps a queued copy's blend
// mode, but reads the scale mode when the queue is drawn: a copy in another scale mode is drawn
// before the mode goes back.
class TextureModes {
public:
    // Remembers the texture's modes before changing them. The flags compare the remembered values
    // with the draw's, so the destructor puts back just what this call changed.
    TextureModes(SDL_Renderer* sdl, SDL_Texture* tex, const RecordedDraw& d) : sdl_(sdl), tex_(tex) {
        // Geometry may come without a texture; both flags then stay false and the destructor
        // touches nothing.
        if (!tex_) return;
        SDL_GetTextureBlendMode(tex_, &blend_);
        SDL_GetTextureScaleMode(tex_, &scale_);
        if (static_cast<int>(blend_) != d.blend) SDL_SetTextureBlendMode(tex_, static_cast<SDL_BlendMode>(d.blend));
        if (static_cast<int>(scale_) != d.scale) SDL_SetTextureScaleMode(tex_, static_cast<SDL_ScaleMode>(d.scale));
        blendChanged_ = static_cast<int>(blend_) != d.blend;
        scaleChanged_ = static_cast<int>(scale_) != d.scale;
    }
    ~TextureModes() {
        if (scaleChanged_) {
            SDL_RenderFlush(sdl_);
            SDL_SetTextureScaleMode(tex_, scale_);
        }
        if (blendChanged_) SDL_SetTextureBlendMode(tex_, blend_);
    }
    TextureModes(const TextureModes&) = delete;
    TextureModes& operator=(const TextureModes&) = delete;

private:
    SDL_Renderer* sdl_;
    SDL_Texture* tex_;
    SDL_BlendMode blend_ = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale_ = SDL_ScaleModeLinear;
    bool blendChanged_ = false;
    bool scaleChanged_ = false;
};

}  // namespace

void ReplayDraws(SDL_Renderer* sdl, const std::vector<RecordedDraw>& draws) { ReplayDraws(sdl, draws, 0, draws.size()); }

// Draws the half-open range [from, to); a `to` past the end stops at the last draw. Clip, draw
// colour and texture tints stay set on return, so a list replayed in consecutive pieces carries
// its clip from one piece to the next.
void ReplayDraws(SDL_Renderer* sdl, const std::vector<RecordedDraw>& draws, size_t from, size_t to) {
    std::vector<SDL_Vertex> vertices;
    for (size_t i = from; i < to && i < draws.size(); ++i) {
        const RecordedDraw& d = draws[i];
        auto* tex = static_cast<SDL_Texture*>(d.texture);
        const SDL_Rect src{d.srcX, d.srcY, d.srcW, d.srcH};
        const SDL_FRect dst{d.dstX, d.dstY, d.dstW, d.dstH};
        switch (d.op) {
        case RecordedDraw::Op::Copy: {
            // Must outlive the copy below: its destructor, run as the case's block ends, restores
            // the modes.
            const TextureModes modes(sdl, tex, d);
            // The tint is not restored afterwards, so each textured case sets its own before
            // drawing.
            SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
            SDL_SetTextureAlphaMod(tex, d.a);
            SDL_RenderCopyF(sdl, tex, &src, &dst);
            break;
        }
        case RecordedDraw::Op::CopyEx: {
            const TextureModes modes(sdl, tex, d);
            SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
            SDL_SetTextureAlphaMod(tex, d.a);
            // The null centre turns the picture about the middle of `dst`.
            SDL_RenderCopyExF(sdl, tex, &src, &dst, d.angle, nullptr, static_cast<SDL_RendererFlip>(d.flip));
            break;
        }
        case RecordedDraw::Op::Fill:
            // At alpha 255 blending would give the plain colour anyway, so the fill overwrites
            // without it.
            SDL_SetRenderDrawBlendMode(sdl, d.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(sdl, d.r, d.g, d.b, d.a);
            SDL_RenderFillRectF(sdl, &dst);
            break;
        case RecordedDraw::Op::Geometry: {
            const TextureModes modes(sdl, tex, d);
            vertices.clear();
            // Four floats a vertex: x, y, u, v. An incomplete tail is dropped: 10 floats give
            // vertices at 0 and 4, and 8 + 3 fails the test.
            for (size_t i = 0; i + 3 < d.vertices.size(); i += 4)
                vertices.push_back({{d.vertices[i], d.vertices[i + 1]}, {d.r, d.g, d.b, d.a}, {d.vertices[i + 2], d.vertices[i + 3]}});
            if (tex) {
                SDL_SetTextureColorMod(tex, 255, 255, 255);  // the tint is in the vertex colours
                SDL_SetTextureAlphaMod(tex, 255);
            } else {
                // Untextured geometry takes the renderer's draw blend mode, which an opaque Fill
                // before it leaves at NONE.
                SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
            }
            SDL_RenderGeometry(sdl, tex, vertices.data(), static_cast<int>(vertices.size()), d.indices.data(),
                               static_cast<int>(d.indices.size()));
            break;
        }
        case RecordedDraw::Op::Clip:
            // Here `flip` is the on switch: nonzero clips the draws that follow to `src`, zero
            // lifts the clip.
            SDL_RenderSetClipRect(sdl, d.flip ? &src : nullptr);
            break;
        }
    }
}

}  // namespace cs
