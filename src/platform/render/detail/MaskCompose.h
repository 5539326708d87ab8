// The pixel work of a masked sprite's composition (Renderer.h, "Sprite masks"): for each texel of
// the sprite's picture, every mask that reaches it is sampled where that texel lies, and the
// texel's alpha is multiplied by how much the masks leave of it (or by its complement, for a
// sprite shown inside its masks). Every texel is worked out on its own, so a part of the picture
// comes out byte for byte as composing the whole would, and the rows can be shared out between
// threads. Pure functions of their inputs: the renderer keeps the textures. Only the render room
// includes this.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace cs::renderdetail {

// One mask as a composition uses it.
struct MaskUse {
    Affine toMask;  // the sprite's local space to the mask's
    Rect maskRect;  // the mask sprite's rectangle in its local space
    const SDL_Surface* pixels = nullptr;  // the mask's raster, RGBA32
    uint64_t key = 0;  // its raster and place
    SDL_Rect reach{0, 0, 0, 0};  // the picture's texels it reaches (MaskReach)
};

// A mask a composition was made with: its key and the texels it reached.
struct MaskPlace {
    uint64_t key = 0;
    SDL_Rect reach{0, 0, 0, 0};
};

// A masked sprite's composition: a texture in the sprite's texture space, drawn in its place.
struct Composite {
    uint64_t signature = 0;
    SDL_Texture* texture = nullptr;  // in the sprite's texture space, drawn in its place
    int width = 0, height = 0;
    uint64_t lastUsed = 0;
    // What it was composed of: the picture (its raster or painted revision, inside or outside)
    // and each mask's raster and place, in the order applied, with the texels it reaches. When
    // only some masks came, went or changed (a painted cake's pieces arrive and grow with every
    // dab), it is composed again only where they were and are.
    uint64_t pictureKey = 0;
    uint64_t paintRevision = 0;  // the free-draw surface's revision it shows
    std::vector<MaskPlace> masks;
    // Composed ahead a band of rows at a time: the makings' signature it is being made for, and
    // the rows made so far (`signature` is set once all are).
    uint64_t aheadSig = 0;
    int rowsDone = 0;
};

// The texels of a pw x ph picture (covering `local` in the sprite's space) that a mask reaches:
// its raster and a texel of filtering round it, mapped back into the picture, two texels more on
// every side (rounding); the whole picture when the map cannot be inverted.
SDL_Rect MaskReach(const MaskUse& m, const Rect& local, int pw, int ph);

// Where a composition made with the masks `before` changes when made with `now` (reaches set):
// the texels of masks that came, went or changed, and `also`. False when the masks both lists
// share are not in the order they were, or half the picture or more changes (as cheap whole).
bool ChangedArea(const std::vector<MaskPlace>& before, const std::vector<MaskUse>& now, int pw, int ph, const SDL_Rect& also,
                 SDL_Rect& area);

// Composes `area` of `picture` (RGBA32) into `out`: area.w x area.h texels of 4 bytes, rows
// packed. `cover` is scratch. With `threads` above 1 a big area's rows are shared out between
// that many threads; the bytes are the same.
void ComposeArea(const SDL_Surface& picture, const Rect& local, bool inside, const std::vector<MaskUse>& masks, const SDL_Rect& area,
                 std::vector<float>& cover, uint8_t* out, int threads = 1);

}  // namespace cs::renderdetail
