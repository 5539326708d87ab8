// The masked sprites' compositions (Renderer.h, "Sprite masks"): the texture each masked sprite
// is drawn with, cached by what went into it (its picture and its masks' rasters and places), and
// those composed ahead with the next masks to come (the next bite of an eating cake), so the frame
// it comes in finds them made. The pixel work is MaskCompose.h's; the renderer draws the textures
// and owns the SDL renderer, the texture cache and the figures these use. Only the render room
// includes this.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/render/Renderer.h"
#include "platform/render/detail/MaskCompose.h"
#include "platform/render/detail/RenderCommon.h"
#include "platform/render/detail/TextureCache.h"

namespace cs {

class PaintSurface;
struct SpriteAsset;

namespace renderdetail {

struct MaskCompositions {
    MaskCompositions(SDL_Renderer* const& sdl, TextureCache& cache, RenderStats& stats, const ScreenMap& map)
        : sdl(sdl), cache(cache), stats(stats), map(map) {}
    MaskCompositions(const MaskCompositions&) = delete;
    MaskCompositions& operator=(const MaskCompositions&) = delete;

    SDL_Renderer* const& sdl;  // the renderer's, as Attach sets it
    TextureCache& cache;
    RenderStats& stats;
    const ScreenMap& map;  // of the frame being drawn

    std::unordered_map<const Component*, Composite> composites;
    std::vector<uint8_t> composeBuffer;
    std::vector<float> coverBuffer;
    int composeThreads = 1;  // with raster workers, a big composition's rows are shared out between threads
    std::vector<MaskUse> maskUses;  // of the masked sprite being drawn

    // What a masked sprite's composition is made of with the masks `shapes`: its picture (its
    // raster, or the free-draw surface's painted pixels when `paint` is set) and `maskUses`, keyed
    // by what goes into it in the sprite's own space (never by where the camera puts it).
    struct Makings {
        bool inside = false;
        bool pictureReady = false;
        bool masksReady = true;  // every mask over the sprite had its pixels
        const TextureCache::SpriteTexture* t = nullptr;
        uint64_t pictureKey = 0;
        uint64_t sig = 0;
    };
    Makings MakingsOf(const DrawItem& item, const SpriteRenderer& sr, const SpriteAsset& asset, const Quad& q, const Affine& cam,
                      const PaintSurface* paint, const std::vector<MaskShape>& shapes);

    // Composes `comp` of the makings (maskUses as MakingsOf left them); false when it could not.
    bool ComposeOf(Composite& comp, const Makings& k, const SpriteAsset& asset, const PaintSurface* paint);

    // Composes this frame's masked sprites (aheadItems, below) with the next of `walk`'s masks to come.
    void ComposeAhead(const SceneWalk& walk, uint64_t frame);

    // The picture's texels, each with its alpha multiplied by how much the masks leave of it. When
    // the picture is the same and only some masks came, went or changed (the others still in the
    // same order), or a free-draw surface's strokes changed some of its texels, only the texels
    // those reach, before or now, are composed and uploaded again; the figures are the same bit
    // for bit as composing it whole.
    bool Compose(Composite& comp, const SDL_Surface* picture, const Rect& local, bool inside, uint64_t pictureKey,
                 const PaintSurface* paint);

    // A texture of pw x ph for the composition (the one it has, when that size).
    bool SizeComposite(Composite& comp, int pw, int ph);

    // Composes ahead the rows of `p` not made yet, a band at a time, until `until` (one band at
    // least): a big painted cream is made over a few frames. True once every row is.
    bool ComposeAheadRows(Composite& p, const Makings& k, const SpriteAsset& asset, const PaintSurface* paint,
                          std::chrono::steady_clock::time_point until);

    void DropCompositions();

    void FreeComposite(Composite& c);

    // Frees every composition not used in `frame`, made or ahead.
    void Prune(uint64_t frame);

    // After a frame's drawing, while masks wait to come (NextMasks), the masked sprites drawn are
    // composed with the next of them, within a budget (at least one a frame): the frame it comes
    // in finds its compositions made.
    struct AheadItem {
        DrawItem item;
        Quad q;
        const PaintSurface* paint = nullptr;
    };
    std::vector<AheadItem> aheadItems;  // of this frame
    std::unordered_map<const Component*, Composite> prepared;
    Affine frameCamera;
};

}  // namespace renderdetail
}  // namespace cs
