// The masked sprites' compositions (see detail/MaskCompositions.h).
#include "platform/render/detail/MaskCompositions.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Components.h"
#include "platform/render/PaintSurface.h"

namespace cs::renderdetail {

// Blends a sprite's picture with the masks over it into a texture of its own, and keeps that
// texture until its signature changes. MakingsOf comes first: it hashes what the result depends on
// and fills the shared maskUses, which Compose and ComposeAheadRows then read, so nothing may
// refill that list in between. ComposeOf makes a composition at once, redoing just the changed
// rectangle where it can; ComposeAhead spreads the work for upcoming masks over frames, in bands
// of rows. SizeComposite and FreeComposite keep the cache's byte count in step, and Prune drops
// what the frame did not use.
MaskCompositions::Makings MaskCompositions::MakingsOf(const DrawItem& item, const SpriteRenderer& sr, const SpriteAsset& asset,
                                                     const Quad& q, const Affine& cam, const PaintSurface* paint,
                                                     const std::vector<MaskShape>& shapes) {
    Makings k;
    k.inside = sr.maskInteraction == MaskInteraction::VisibleInsideMask;
    uint64_t sig = Mix(1469598103934665603ull, &asset);
    if (paint) {
        k.pictureReady = paint->PaintedPixels().size() >= static_cast<size_t>(paint->TextureWidth()) * paint->TextureHeight() * 4;
        sig = Mix(sig, paint);
    } else {
        k.t = cache.Sprite(&asset, OnScreenLongest(q, asset), true);
        k.pictureReady = k.t && k.t->pixels;
        if (k.pictureReady) sig = Mix(sig, k.t->texture);
    }
    sig = Mix(sig, k.inside);
    // Taken before the paint revision is mixed in: a stroke changes the signature but not this
    // key, so Compose may still reuse the texture. Another asset, texture or inside setting
    // changes the key and forces a whole composition.
    k.pictureKey = sig;
    // A stroke changes the picture only where it went: composed again there (Compose).
    if (paint) sig = Mix(sig, paint->Revision());
    const Affine flip{sr.flipX ? -1.0f : 1.0f, 0.0f, 0.0f, sr.flipY ? -1.0f : 1.0f, 0.0f, 0.0f};
    const Affine spriteWorld = item.world.Then(flip);
    float sx0, sy0, sx1, sy1;
    Extent(q, sx0, sy0, sx1, sy1);
    maskUses.clear();
    // The masks' art is asked for even when the picture is not ready yet, so all of it is
    // on its way at once.
    for (const MaskShape& m : shapes) {
        const SpriteAsset& ma = *m.mask->sprite.asset;
        const Quad mq = map.Of(cam.Then(m.world), SpriteRect(ma));
        float mx0, my0, mx1, my1;
        Extent(mq, mx0, my0, mx1, my1);
        // Masks whose screen extent misses the sprite's are left out of the signature too, so they
        // can move about without a new composition. Touching edges do not overlap: a sprite over
        // 0..100 and a mask over 100..150 give 100 >= 100.
        if (std::max(mx0, sx0) >= std::min(mx1, sx1) || std::max(my0, sy0) >= std::min(my1, sy1)) continue;
        TextureCache::SpriteTexture* mt = cache.Sprite(&ma, OnScreenLongest(mq, ma), true);
        if (!mt || !mt->pixels) {
            k.masksReady = false;
            continue;
        }
        // From the sprite's local space, through the world, into the mask's. The camera has no
        // part in it, so scrolling alone leaves the key as it was.
        const Affine toMask = m.world.Inverse().Then(spriteWorld);
        uint64_t key = Mix(1469598103934665603ull, &ma);
        key = Mix(key, mt->texture);
        // Rounded: moving both together changes the last bits of the product, not the picture.
        const long q6[6] = {std::lround(toMask.a * kMaskPlaceSteps), std::lround(toMask.b * kMaskPlaceSteps),
                            std::lround(toMask.c * kMaskPlaceSteps), std::lround(toMask.d * kMaskPlaceSteps),
                            std::lround(toMask.tx * kMaskPlaceSteps), std::lround(toMask.ty * kMaskPlaceSteps)};
        key = Fnv(key, q6, sizeof q6);
        maskUses.push_back({toMask, SpriteRect(ma), mt->pixels, key});
        sig = Mix(sig, key);
    }
    k.sig = sig;
    return k;
}

// Needs maskUses as MakingsOf left it for this same sprite and, without paint, a ready picture,
// since k.t->pixels is read unchecked. The signature is set only on success, so a failed attempt
// is not recorded as current.
bool MaskCompositions::ComposeOf(Composite& comp, const Makings& k, const SpriteAsset& asset, const PaintSurface* paint) {
    SDL_Surface* painted = nullptr;
    if (paint) {
        // The painted pixels in place: SDL only reads them here.
        const int w = paint->TextureWidth(), h = paint->TextureHeight();
        painted = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(paint->PaintedPixels().data()), w, h, 32, w * 4,
                                                     SDL_PIXELFORMAT_RGBA32);
        if (!painted) return false;
    }
    const bool composed = Compose(comp, painted ? painted : k.t->pixels, SpriteRect(asset), k.inside, k.pictureKey, paint);
    // Frees only the wrapper; the pixels still belong to the paint surface.
    if (painted) SDL_FreeSurface(painted);
    if (composed) comp.signature = k.sig;
    return composed;
}

void MaskCompositions::ComposeAhead(const SceneWalk& walk, uint64_t frame) {
    if (aheadItems.empty()) return;
    const std::vector<MaskShape> next = NextMasks(walk.masks, walk.upcomingMasks);
    const auto start = std::chrono::steady_clock::now();
    bool composedOne = false;
    for (const AheadItem& a : next.empty() ? std::vector<AheadItem>{} : aheadItems) {
        const auto& sr = *static_cast<const SpriteRenderer*>(a.item.component);
        const SpriteAsset& asset = *sr.sprite.asset;
        const Makings k = MakingsOf(a.item, sr, asset, a.q, frameCamera, a.paint, next);
        // An inside sprite with no mask over it would come out wholly transparent, so there is
        // nothing to compose.
        if (!k.pictureReady || !k.masksReady || (k.inside && maskUses.empty())) continue;
        Composite& p = prepared[a.item.component];
        // Marked before the budget is looked at, so Prune keeps an entry that has to wait or is
        // only partly done.
        p.lastUsed = frame;
        if (p.texture && p.signature == k.sig) continue;
        // The first composition goes ahead whatever the time; later ones need budget left. The
        // loop goes on rather than stopping, so the remaining items still ask for their art and
        // mark their entries.
        if (composedOne && std::chrono::steady_clock::now() - start > kComposeAheadBudget) continue;
        if (ComposeAheadRows(p, k, asset, a.paint, start + kComposeAheadBudget)) ++stats.maskComposedAhead;
        composedOne = true;
    }
    aheadItems.clear();
}

bool MaskCompositions::Compose(Composite& comp, const SDL_Surface* picture, const Rect& local, bool inside, uint64_t pictureKey,
                               const PaintSurface* paint) {
    const int pw = picture->w, ph = picture->h;
    for (MaskUse& m : maskUses) m.reach = MaskReach(m, local, pw, ph);
    SDL_Rect area{0, 0, pw, ph};
    SDL_Rect stroked{0, 0, 0, 0};
    // With paint, the old texture is usable only if the strokes since its revision are still on
    // record; their rectangle then joins the area to redo.
    const bool strokesKnown = !paint || (comp.texture && paint->ChangedSince(comp.paintRevision, stroked.x, stroked.y, stroked.w, stroked.h));
    const bool reuse = comp.texture && comp.width == pw && comp.height == ph && comp.pictureKey == pictureKey && strokesKnown &&
                       ChangedArea(comp.masks, maskUses, pw, ph, stroked, area);
    if (!reuse) {
        // ChangedArea may have written a part before refusing it: in a 100 x 100 picture, a 60 x
        // 100 area is over half, so the whole is done instead.
        area = {0, 0, pw, ph};
        if (!SizeComposite(comp, pw, ph)) return false;
    }
    comp.pictureKey = pictureKey;
    comp.paintRevision = paint ? paint->Revision() : 0;
    comp.masks.clear();
    // Keys and reaches are kept for the next ChangedArea, which must also redo the places a mask
    // has left.
    for (const MaskUse& m : maskUses) comp.masks.push_back({m.key, m.reach});
    if (area.w <= 0 || area.h <= 0) return true;  // the new masks lie outside the picture

    composeBuffer.resize(static_cast<size_t>(area.w) * static_cast<size_t>(area.h) * 4);
    ComposeArea(*picture, local, inside, maskUses, area, coverBuffer, composeBuffer.data(), composeThreads);
    SDL_UpdateTexture(comp.texture, &area, composeBuffer.data(), area.w * 4);
    ++stats.maskComposed;
    if (area.w != pw || area.h != ph) ++stats.maskComposedInPart;
    return true;
}

bool MaskCompositions::SizeComposite(Composite& comp, int pw, int ph) {
    if (comp.texture && comp.width == pw && comp.height == ph) return true;
    // Must come before the new width and height are stored, as FreeComposite takes the old size
    // off the cache's count.
    FreeComposite(comp);
    comp.texture = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, pw, ph);
    if (!comp.texture) return false;
    SDL_SetTextureBlendMode(comp.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(comp.texture, SDL_ScaleModeLinear);
    comp.width = pw, comp.height = ph;
    cache.CountOther(static_cast<long long>(pw) * ph * 4);
    return true;
}

// Returns true only once the last row is done. Until then rowsDone stays in the composite, and the
// next call with the same signature goes on from there.
bool MaskCompositions::ComposeAheadRows(Composite& p, const Makings& k, const SpriteAsset& asset, const PaintSurface* paint,
                                        std::chrono::steady_clock::time_point until) {
    SDL_Surface* painted = paint ? SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(paint->PaintedPixels().data()),
                                                                      paint->TextureWidth(), paint->TextureHeight(), 32,
                                                                      paint->TextureWidth() * 4, SDL_PIXELFORMAT_RGBA32)
                                 : nullptr;
    const SDL_Surface* picture = paint ? painted : k.t->pixels;
    if (!picture) return false;
    const int pw = picture->w, ph = picture->h;
    const Rect local = SpriteRect(asset);
    for (MaskUse& m : maskUses) m.reach = MaskReach(m, local, pw, ph);
    if (p.aheadSig != k.sig || !p.texture || p.width != pw || p.height != ph) {
        // The old signature is cleared because the bands overwrite the texture piece by piece, and
        // a half-made mixture must not pass for a finished composition.
        p.aheadSig = k.sig, p.rowsDone = 0, p.signature = 0;
        if (!SizeComposite(p, pw, ph)) p.aheadSig = 0;
    }
    while (p.texture && p.rowsDone < ph) {
        // The last band is cut to the rows left: with 96 of 100 rows done, it has at most 4.
        const SDL_Rect band{0, p.rowsDone, pw, std::min(kComposeAheadRows, ph - p.rowsDone)};
        composeBuffer.resize(static_cast<size_t>(pw) * static_cast<size_t>(band.h) * 4);
        ComposeArea(*picture, local, k.inside, maskUses, band, coverBuffer, composeBuffer.data(), composeThreads);
        SDL_UpdateTexture(p.texture, &band, composeBuffer.data(), pw * 4);
        p.rowsDone += band.h;
        // Checked after the band, so each call gets at least one band further even when the time
        // is already up.
        if (std::chrono::steady_clock::now() >= until) break;
    }
    if (painted) SDL_FreeSurface(painted);
    if (!p.texture || p.rowsDone < ph) return false;
    // Leaves the same records as Compose does, so a later change can be compared against this
    // texture.
    p.signature = k.sig, p.pictureKey = k.pictureKey, p.paintRevision = paint ? paint->Revision() : 0;
    p.masks.clear();
    for (const MaskUse& m : maskUses) p.masks.push_back({m.key, m.reach});
    return true;
}

void MaskCompositions::DropCompositions() {
    for (auto* all : {&composites, &prepared}) {
        for (auto& [k, c] : *all) FreeComposite(c);
        all->clear();
    }
}

// Width and height must still be those the texture was made with, so that the count drops by what
// SizeComposite added. The pointer is cleared, so a second call does nothing.
void MaskCompositions::FreeComposite(Composite& c) {
    if (!c.texture) return;
    SDL_DestroyTexture(c.texture);
    cache.CountOther(-static_cast<long long>(c.width) * c.height * 4);
    c.texture = nullptr;
}

// Call it after the frame's compositions have been marked with this frame number; an entry with
// any other number loses its texture and its progress.
void MaskCompositions::Prune(uint64_t frame) {
    for (auto* all : {&composites, &prepared})
        for (auto it = all->begin(); it != all->end();)
            if (it->second.lastUsed != frame) {
                FreeComposite(it->second);
                // erase gives the next entry, so the iterator steps forward only when nothing was
                // removed.
                it = all->erase(it);
            } else ++it;
}

}  // namespace cs::renderdetail
