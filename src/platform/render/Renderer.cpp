// The renderer; see Renderer.h for what it draws and its limits. This file draws the list the
// scene walk (DrawList.cpp) makes, with the textures of the cache (TextureCache.cpp: sprites by
// size bucket, text by content and size, painted surfaces) and of the masked sprites'
// compositions (MaskCompositions.cpp: cached by what went into them, the next bite's composed
// ahead), the keyboard's focus ring, and the few SDL calls everything is drawn with, made at once
// or kept for EndDeferred.
#include "platform/render/Renderer.h"
#include "platform/render/detail/MaskCompositions.h"
#include "platform/render/detail/RenderCommon.h"
#include "platform/render/detail/DrawReplay.h"
#include "platform/render/detail/TextureCache.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/engine/Engine.h"
#include "platform/render/PaintSurface.h"
#include "platform/engine/Particles.h"
#include "platform/engine/ScrollView.h"

namespace cs {

using namespace renderdetail;

// ---------------------------------------------------------------- the renderer

struct Renderer::Impl {
    SDL_Renderer* sdl = nullptr;
    bool viewportSet = false;
    SDL_Rect viewport{0, 0, 0, 0};
    RenderStats stats;
    std::vector<RecordedDraw>* recording = nullptr;
    std::vector<RecordedDraw>* deferred = nullptr;  // DeferDraws: the frame's SDL calls, made by EndDeferred
    bool prunePutOff = false;
    uint64_t frame = 0;
    ScreenMap map;
    SceneWalk walk;  // reused between frames for its storage

    TextureCache cache;
    MaskCompositions comps{sdl, cache, stats, map};
    bool software = false;  // SDL's software renderer: scaling a blended copy costs it a temporary picture

    explicit Impl(SDL_Renderer* r) : sdl(r), cache(r, stats) {
        SDL_RendererInfo info{};
        software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }

    ~Impl() { DropCaches(); }

    void DropCaches() {
        comps.DropCompositions();
        cache.DropAll();
    }

    // ------------------------------------------------------------ the SDL calls

    void Record(RecordedDraw d) {
        if (recording) recording->push_back(std::move(d));
    }

    // Kept for EndDeferred instead of made now, with the texture's blend and scale modes as they are.
    void Defer(RecordedDraw d) {
        if (auto* tex = static_cast<SDL_Texture*>(d.texture)) {
            SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
            SDL_ScaleMode scale = SDL_ScaleModeLinear;
            SDL_GetTextureBlendMode(tex, &blend);
            SDL_GetTextureScaleMode(tex, &scale);
            d.blend = static_cast<int>(blend);
            d.scale = static_cast<int>(scale);
        }
        if (d.op != RecordedDraw::Op::Clip) {
            ++stats.drawCalls;
            if (recording) recording->push_back(d);
        }
        deferred->push_back(std::move(d));
    }

    void Copy(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c) {
        if (deferred)
            return Defer({RecordedDraw::Op::Copy, tex, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, 0.0, 0, c.r, c.g, c.b, c.a, {}, {}});
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyF(sdl, tex, &src, &dst);
        ++stats.drawCalls;
        if (recording)
            Record({RecordedDraw::Op::Copy, tex, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, 0.0, 0, c.r, c.g, c.b, c.a, {}, {}});
    }

    void CopyEx(SDL_Texture* tex, const SDL_Rect& src, const SDL_FRect& dst, double angle, SDL_RendererFlip flip, SDL_Color c) {
        if (deferred)
            return Defer({RecordedDraw::Op::CopyEx, tex, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, angle,
                          static_cast<int>(flip), c.r, c.g, c.b, c.a, {}, {}});
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyExF(sdl, tex, &src, &dst, angle, nullptr, flip);
        ++stats.drawCalls;
        if (recording)
            Record({RecordedDraw::Op::CopyEx, tex, src.x, src.y, src.w, src.h, dst.x, dst.y, dst.w, dst.h, angle,
                    static_cast<int>(flip), c.r, c.g, c.b, c.a, {}, {}});
    }

    // Triangles with texture coordinates in [0, 1] of the whole texture (or untextured).
    void Geometry(SDL_Texture* tex, const std::vector<SDL_Vertex>& verts, const std::vector<int>& idx) {
        if (deferred) {
            RecordedDraw d;  // the callers give every vertex one colour
            d.op = RecordedDraw::Op::Geometry;
            d.texture = tex;
            if (!verts.empty()) d.r = verts[0].color.r, d.g = verts[0].color.g, d.b = verts[0].color.b, d.a = verts[0].color.a;
            for (const SDL_Vertex& v : verts) d.vertices.insert(d.vertices.end(), {v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y});
            d.indices = idx;
            return Defer(std::move(d));
        }
        if (tex) {
            SDL_SetTextureColorMod(tex, 255, 255, 255);  // the tint is in the vertex colours
            SDL_SetTextureAlphaMod(tex, 255);
        } else {
            SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        }
        SDL_RenderGeometry(sdl, tex, verts.data(), static_cast<int>(verts.size()), idx.data(), static_cast<int>(idx.size()));
        ++stats.drawCalls;
        if (recording) {
            RecordedDraw d;
            d.op = RecordedDraw::Op::Geometry;
            d.texture = tex;
            if (!verts.empty()) d.r = verts[0].color.r, d.g = verts[0].color.g, d.b = verts[0].color.b, d.a = verts[0].color.a;
            for (const SDL_Vertex& v : verts) d.vertices.insert(d.vertices.end(), {v.position.x, v.position.y, v.tex_coord.x, v.tex_coord.y});
            d.indices = idx;
            Record(std::move(d));
        }
    }

    void Fill(const SDL_FRect& dst, SDL_Color c) {
        if (deferred) return Defer({RecordedDraw::Op::Fill, nullptr, 0, 0, 0, 0, dst.x, dst.y, dst.w, dst.h, 0.0, 0, c.r, c.g, c.b, c.a, {}, {}});
        SDL_SetRenderDrawBlendMode(sdl, c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, c.r, c.g, c.b, c.a);
        SDL_RenderFillRectF(sdl, &dst);
        ++stats.drawCalls;
        if (recording) Record({RecordedDraw::Op::Fill, nullptr, 0, 0, 0, 0, dst.x, dst.y, dst.w, dst.h, 0.0, 0, c.r, c.g, c.b, c.a, {}, {}});
    }

    // A textured parallelogram: the fastest SDL call that draws it exactly. `src` is the part of
    // the texture (in texels) that the quad shows; tex may be null for a plain colour.
    void DrawQuad(SDL_Texture* tex, int texW, int texH, SDL_Rect src, const Quad& q, SDL_Color c) {
        const float lu = q.du.Length();
        const float lv = q.dv.Length();
        if (lu < 1e-4f || lv < 1e-4f) return;
        if (Upright(q)) {
            SDL_FRect dst{q.origin.x, q.origin.y, q.du.x, q.dv.y};
            if (tex && std::fabs(dst.w - src.w) < 0.05f && std::fabs(dst.h - src.h) < 0.05f) {
                // Texel for pixel: snap to whole pixels, so the copy is exact (and the fast path).
                dst = {std::round(dst.x), std::round(dst.y), static_cast<float>(src.w), static_cast<float>(src.h)};
            }
            if (tex) Copy(tex, src, dst, c);
            else Fill(dst, c);
            return;
        }
        const bool orthogonal = std::fabs(Dot(q.du, q.dv)) < kAxisEpsilon * lu * lv;
        if (tex && orthogonal) {
            const float angle = std::atan2(q.du.y, q.du.x);
            const Vec2 down{-std::sin(angle), std::cos(angle)};  // where dv points when not flipped
            const SDL_RendererFlip flip = Dot(q.dv, down) < 0.0f ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE;
            const Vec2 centre = q.At(0.5f, 0.5f);
            const SDL_FRect dst{centre.x - lu * 0.5f, centre.y - lv * 0.5f, lu, lv};
            CopyEx(tex, src, dst, angle * kRadToDeg, flip, c);
            return;
        }
        // Shear (a rotated parent with an uneven scale), or a rotated plain colour.
        const float u0 = texW > 0 ? static_cast<float>(src.x) / texW : 0.0f;
        const float v0 = texH > 0 ? static_cast<float>(src.y) / texH : 0.0f;
        const float u1 = texW > 0 ? static_cast<float>(src.x + src.w) / texW : 1.0f;
        const float v1 = texH > 0 ? static_cast<float>(src.y + src.h) / texH : 1.0f;
        auto vert = [&](float u, float v, float tu, float tv) {
            const Vec2 p = q.At(u, v);
            return SDL_Vertex{{p.x, p.y}, c, {tu, tv}};
        };
        const std::vector<SDL_Vertex> verts = {vert(0, 0, u0, v0), vert(1, 0, u1, v0), vert(1, 1, u1, v1), vert(0, 1, u0, v1)};
        static const std::vector<int> idx = {0, 1, 2, 0, 2, 3};
        Geometry(tex, verts, idx);
    }

    // ------------------------------------------------------------ world sprites and masks

    Affine CameraAffine(const Camera& cam, const Engine& engine) const { return CameraToScreen(cam, engine); }

    void DrawSprite(const DrawItem& item, const Affine& cam) {
        const auto& sr = *static_cast<const SpriteRenderer*>(item.component);
        const SpriteAsset& asset = *sr.sprite.asset;
        const Affine flip{sr.flipX ? -1.0f : 1.0f, 0.0f, 0.0f, sr.flipY ? -1.0f : 1.0f, 0.0f, 0.0f};
        const Quad q = map.Of(cam.Then(item.world).Then(flip), SpriteRect(asset));
        // A free-draw surface shows what has been painted of its sprite, never the sprite itself,
        // whether it takes strokes now or not: switched off at the end of its step, the cake keeps
        // the cream the child painted. Until the first stroke on this sprite there is nothing.
        const auto* paint = item.node->Get<PaintSurface>();
        if (paint && (paint->Picture() != &asset || paint->TextureWidth() <= 0)) return;
        if (sr.maskInteraction != MaskInteraction::None && !walk.upcomingMasks.empty()) comps.aheadItems.push_back({item, q, paint});
        if (sr.maskInteraction != MaskInteraction::None && !(sr.maskInteraction == MaskInteraction::VisibleOutsideMask && walk.masks.empty())) {
            DrawMasked(item, sr, asset, q, cam, paint);
            return;
        }
        if (paint) {
            if (SDL_Texture* painted = cache.Painted(*paint))
                DrawQuad(painted, paint->TextureWidth(), paint->TextureHeight(), {0, 0, paint->TextureWidth(), paint->TextureHeight()}, q,
                         ToSdl(sr.color));
            return;
        }
        bool standIn = false;
        // A masked sprite no mask cuts yet keeps its pixels ready for the first that comes (a bite).
        const bool masked = sr.maskInteraction != MaskInteraction::None;
        TextureCache::SpriteTexture* t = cache.Sprite(&asset, OnScreenLongest(q, asset), masked, &standIn);
        if (!t) return;
        const SDL_Color c = ToSdl(sr.color);
        if (DrawnOpaque(*t, q, c, standIn)) {
            DrawOpaque(*t, q, c, standIn);
            return;
        }
        DrawQuad(t->texture, t->width, t->height, {0, 0, t->width, t->height}, q, c);
    }

    // An opaque picture (every texel's alpha 255) at full opacity, upright: nothing shows through
    // it, so the software renderer copies it without blending and spares reading what lies below
    // (a full-screen backdrop is two million pixels a frame; painting's frames went from 12 to
    // 9 ms). With OpenGL only a stand-in is: on llvmpipe a copy without blending is a shader of
    // its own, compiled the first time it is drawn, which cost the first frame 20 to 30 ms.
    // Rotated or flipped copies keep blending: the software renderer turns them through a picture
    // with see-through corners.
    bool DrawnOpaque(const TextureCache::SpriteTexture& t, const Quad& q, SDL_Color c, bool standIn) const {
        return t.opaque && c.a == 255 && (software || standIn) && Upright(q);
    }

    // `standIn`: another size of the sprite, drawn scaled for the few frames until its own is
    // ready (a resize's backdrop); on the software renderer it is sampled nearest, so the copy is
    // a plain stretch instead of a blended one through a screen-sized temporary picture (a
    // quarter of the time).
    void DrawOpaque(const TextureCache::SpriteTexture& t, const Quad& q, SDL_Color c, bool standIn) {
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_NONE);  // queued draws keep the mode they were queued with
        if (software && standIn) SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
        DrawQuad(t.texture, t.width, t.height, {0, 0, t.width, t.height}, q, c);
        if (software && standIn) {
            if (!deferred) SDL_RenderFlush(sdl);  // the scale mode is read when the copy is made (a deferred copy keeps it)
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeLinear);
        }
        SDL_SetTextureBlendMode(t.texture, SDL_BLENDMODE_BLEND);
    }

    void DrawMasked(const DrawItem& item, const SpriteRenderer& sr, const SpriteAsset& asset, const Quad& q, const Affine& cam,
                    const PaintSurface* paint) {
        const bool inside = sr.maskInteraction == MaskInteraction::VisibleInsideMask;
        if (inside && walk.masks.empty()) return;
        int x0, y0, x1, y1;
        Bounds(q, viewport.w, viewport.h, x0, y0, x1, y1);
        if (x1 <= x0 || y1 <= y0) return;
        const MaskCompositions::Makings k = comps.MakingsOf(item, sr, asset, q, cam, paint, walk.masks);
        if (!k.pictureReady) {
            // Its pixels are still being made (workers): outside its masks it is drawn whole meanwhile.
            if (!inside && k.t && k.t->texture)
                DrawQuad(k.t->texture, k.t->width, k.t->height, {0, 0, k.t->width, k.t->height}, q, ToSdl(sr.color));
            return;
        }
        if (inside && comps.maskUses.empty()) return;
        Composite& comp = comps.composites[item.component];
        comp.lastUsed = frame;
        if (!comp.texture || comp.signature != k.sig) {
            auto ahead = comps.prepared.find(item.component);
            if (ahead != comps.prepared.end() && ahead->second.texture && ahead->second.signature == k.sig) {
                comps.FreeComposite(comp);  // composed ahead for these masks (the next bite)
                comp = ahead->second;
                comp.lastUsed = frame;
                comps.prepared.erase(ahead);
            } else if (!comps.ComposeOf(comp, k, asset, paint)) {
                return;
            }
        }
        DrawQuad(comp.texture, comp.width, comp.height, {0, 0, comp.width, comp.height}, q, ToSdl(sr.color));
    }

    // ------------------------------------------------------------ particles

    // Each particle is a sprite (or the dot) centred on its position, `size` across on its longest
    // side, in the particle space that DrawTransform() maps to world units or screen pixels.
    void DrawParticles(const DrawItem& item, const Affine* cam) {
        const auto& ps = *static_cast<const ParticleSystem*>(item.component);
        const Affine space = ps.DrawTransform();
        const Affine toScreen = item.ui ? space : cam->Then(space);
        const SpriteAsset* asset = ps.sprite.asset;
        float w = 1.0f, h = 1.0f;
        if (asset && asset->width > 0.0f && asset->height > 0.0f) {
            const float longest = std::max(asset->width, asset->height);
            w = asset->width / longest;
            h = asset->height / longest;
        }
        const Rect local{-w * 0.5f, -h * 0.5f, w, h};
        TextureCache::SpriteTexture* last = nullptr;
        int lastBucket = -1;
        for (const Particle& p : ps.Live()) {
            if (p.color.a <= 0.0f || p.size <= 0.0f) continue;
            const Quad q = map.Of(toScreen.Then(Affine::Compose(p.position, p.rotation, {p.size, p.size})), local);
            const float onScreen = std::max(q.du.Length(), q.dv.Length());
            const int bucket = BucketFor(onScreen, asset ? std::max(asset->width, asset->height) : kDotReferenceSize, cache.ScreenScale());
            if (bucket != lastBucket) {
                last = cache.Sprite(asset, onScreen, false);
                lastBucket = bucket;
            }
            if (!last) continue;
            DrawQuad(last->texture, last->width, last->height, {0, 0, last->width, last->height}, q, ToSdl(p.color));
        }
    }

    // ------------------------------------------------------------ UI

    static bool IsPressed(const Node& n) {
        const ComponentType* button = KnownTypes::Get().button;
        for (const auto& c : n.Components())
            if (c->Type() == button && static_cast<const Button*>(c.get())->IsPressed()) return true;
        return false;
    }

    void DrawImage(const DrawItem& item) {
        const auto& img = *static_cast<const Image*>(item.component);
        const Node& n = *item.node;
        Rect r{n.RectMin().x, n.RectMin().y, n.RectSize().x, n.RectSize().y};
        if (r.w <= 0.0f || r.h <= 0.0f) return;
        const SpriteAsset* asset = img.sprite.asset;
        if (asset && img.preserveAspect && asset->width > 0.0f && asset->height > 0.0f) {
            const float aspect = asset->width / asset->height;
            if (r.w / r.h > aspect) {
                const float w = r.h * aspect;
                r.x += (r.w - w) * 0.5f;
                r.w = w;
            } else {
                const float h = r.w / aspect;
                r.y += (r.h - h) * 0.5f;
                r.h = h;
            }
        }
        Color color = img.color;
        if (IsPressed(n)) color.r *= kPressedShade, color.g *= kPressedShade, color.b *= kPressedShade;
        const SDL_Color c = ToSdl(color);
        const Quad q = map.Of(item.world, r);
        TextureCache::SpriteTexture* t = nullptr;
        bool standIn = false;
        if (asset) {
            t = cache.Sprite(asset, OnScreenLongest(q, *asset), false, &standIn);
            if (!t) return;
        }
        SDL_Texture* tex = t ? t->texture : nullptr;
        const int tw = t ? t->width : 0, th = t ? t->height : 0;
        const float fill = Clamp01(img.fillAmount);
        if (img.imageType == ImageType::Simple || fill >= 1.0f) {
            if (t && DrawnOpaque(*t, q, c, standIn)) DrawOpaque(*t, q, c, standIn);
            else DrawQuad(tex, tw, th, {0, 0, tw, th}, q, c);
            return;
        }
        if (fill <= 0.0f) return;
        switch (img.fillMethod) {
        case FillMethod::Horizontal:
        case FillMethod::Vertical: {
            const bool horizontal = img.fillMethod == FillMethod::Horizontal;
            // Whole texels only, and the quad cut at exactly the same fraction, so nothing stretches.
            const int texels = horizontal ? tw : th;
            const float f = texels > 0 ? static_cast<float>(std::lround(fill * texels)) / texels : fill;
            const int part = static_cast<int>(std::lround(f * texels));
            // Horizontal: origin 0 fills from the left, 1 from the right. Vertical: 0 from the
            // bottom, 1 from the top (v runs down the texture).
            const bool fromStart = horizontal ? img.fillOrigin != 1 : img.fillOrigin == 1;
            Quad sub = q;
            SDL_Rect src{0, 0, tw, th};
            if (horizontal) {
                if (!fromStart) sub.origin = q.At(1.0f - f, 0.0f), src.x = tw - part;
                sub.du = q.du * f;
                src.w = part;
            } else {
                if (!fromStart) sub.origin = q.At(0.0f, 1.0f - f), src.y = th - part;
                sub.dv = q.dv * f;
                src.h = part;
            }
            if (tex && part <= 0) return;
            DrawQuad(tex, tw, th, src, sub, c);
            break;
        }
        case FillMethod::Radial360:
            DrawRadial(tex, q, fill, img.fillOrigin, c);
            break;
        }
    }

    void DrawRadial(SDL_Texture* tex, const Quad& q, float fill, int origin, SDL_Color c) {
        std::vector<SDL_Vertex> verts;
        std::vector<int> idx;
        RadialFan(q, fill, origin, c, verts, idx);
        Geometry(tex, verts, idx);
    }

    void DrawText(const DrawItem& item) {
        const auto& t = *static_cast<const Text*>(item.component);
        const Node& n = *item.node;
        const Vec2 min = n.RectMin(), size = n.RectSize();
        const float s = std::max(item.canvasScale, 1e-3f);
        const int px = std::max(1, static_cast<int>(std::lround(t.fontSize * s)));
        const int wrap = std::max(1, static_cast<int>(std::lround(size.x * s)));
        // The texture in the node's local units (one local unit is s pixels on the canvas); a
        // stand-in of another size is drawn at the size its own will have.
        auto placed = [&](float texW, float texH) {
            const float w = texW / s, h = texH / s;
            float x = min.x + (size.x - w) * 0.5f;
            if (t.align == TextAlign::Left) x = min.x;
            else if (t.align == TextAlign::Right) x = min.x + size.x - w;
            return map.Of(item.world, {x, min.y + (size.y - h) * 0.5f, w, h});
        };
        // A label out of sight (waiting above or below the screen to slide in) draws nothing, and
        // its text is rendered ahead in a later frame that renders no other, so a first frame
        // never spends its time on words nobody sees yet.
        const TextureCache::TextAsk ask = cache.Ask(t, px, wrap, &t);
        int extentW = 0, extentH = 0;
        if (cache.HasWorkers() && cache.TextExtent(ask, extentW, extentH) &&
            OutOfSight(placed(static_cast<float>(extentW), static_cast<float>(extentH)))) {
            cache.TextAhead(ask);
            return;
        }
        const TextureCache::TextDraw td = cache.Text(ask);
        const TextureCache::TextTexture* tt = td.text;
        if (!tt) return;
        const Quad q = placed(tt->width * td.scale, tt->height * td.scale);
        DrawQuad(tt->texture, tt->width, tt->height, {0, 0, tt->width, tt->height}, q, ToSdl(t.color));
    }

    // Whether the quad lies wholly outside the viewport.
    bool OutOfSight(const Quad& q) const {
        float x0, y0, x1, y1;
        Extent(q, x0, y0, x1, y1);
        return x1 <= 0.0f || y1 <= 0.0f || x0 >= static_cast<float>(viewport.w) || y0 >= static_cast<float>(viewport.h);
    }

    // ------------------------------------------------------------ the frame

    void Draw(const Engine& engine) {
        ++frame;
        stats.drawCalls = 0;
        int outW = 0, outH = 0;
        if (SDL_Texture* target = SDL_GetRenderTarget(sdl)) SDL_QueryTexture(target, nullptr, nullptr, &outW, &outH);
        else SDL_GetRendererOutputSize(sdl, &outW, &outH);
        if (!viewportSet) viewport = {0, 0, outW, outH};
        if (deferred) deferred->clear();
        if (viewport.w <= 0 || viewport.h <= 0) return;  // no renderer yet, and no place given: nothing to size art for
        if (!deferred) SDL_RenderSetViewport(sdl, &viewport);
        // Sprites are rasterised for one screen scale; a new scale starts the sprite cache afresh,
        // and the compositions made of its sprites with it.
        if (cache.BeginFrame(frame, static_cast<float>(viewport.h) / kReferenceHeight)) comps.DropCompositions();
        map.screenHeight = static_cast<float>(engine.ScreenHeight());
        map.sx = static_cast<float>(viewport.w) / std::max(engine.ScreenWidth(), 1);
        map.sy = static_cast<float>(viewport.h) / std::max(engine.ScreenHeight(), 1);

        walk.world.clear();
        walk.ui.clear();
        walk.back.clear();
        walk.masks.clear();
        walk.upcomingMasks.clear();
        walk.camera = nullptr;
        walk.counter = 0;
        walk.Run(engine);
        stats.items = static_cast<int>(walk.back.size() + walk.world.size() + walk.ui.size());

        const Camera* cam = walk.camera;
        const Color background = cam ? cam->background : Camera{}.background;
        Fill({0.0f, 0.0f, static_cast<float>(viewport.w), static_cast<float>(viewport.h)}, ToSdl({background.r, background.g, background.b, 1.0f}));
        auto drawUi = [&](const std::vector<DrawItem>& items) {
            for (const DrawItem& item : items) {
                ClipFor(item);
                if (item.kind == DrawKind::Image) DrawImage(item);
                else if (item.kind == DrawKind::Text) DrawText(item);
                else if (item.kind == DrawKind::Particles) DrawParticles(item, nullptr);
            }
        };
        drawUi(walk.back);  // backdrop canvases, below the world
        ClipFor(DrawItem{});
        if (cam) {
            const Affine camAffine = CameraAffine(*cam, engine);
            comps.frameCamera = camAffine;
            for (const DrawItem& item : walk.world) {
                ClipFor(item);
                if (item.kind == DrawKind::Particles) DrawParticles(item, &camAffine);
                else DrawSprite(item, camAffine);
            }
            for (const MaskShape& m : walk.upcomingMasks) {
                const SpriteAsset& ma = *m.mask->sprite.asset;
                cache.Ahead(&ma, OnScreenLongest(map.Of(camAffine.Then(m.world), SpriteRect(ma)), ma));
            }
        }
        drawUi(walk.ui);
        ClipFor(DrawItem{});
        DrawFocusRing(engine);
        comps.ComposeAhead(walk, frame);
        // A deferred frame's calls name textures a pruning could free.
        if (deferred) prunePutOff = true;
        else Prune();
    }

    // SDL's clip rectangle, or none (null); a deferred frame keeps it in its calls.
    void SetClip(const SDL_Rect* r) {
        if (!deferred) {
            SDL_RenderSetClipRect(sdl, r);
            return;
        }
        RecordedDraw d;
        d.op = RecordedDraw::Op::Clip;
        if (r) d.srcX = r->x, d.srcY = r->y, d.srcW = r->w, d.srcH = r->h, d.flip = 1;
        Defer(std::move(d));
    }

    // The keyboard's and gamepad's ring (FocusRing.h), over everything: a thick rounded outline,
    // white under a bright pink, breathing gently. Nothing of the scene is drawn for it.
    void DrawFocusRing(const Engine& engine) {
        const FocusRing& ring = engine.Focus();
        if (!ring.Shown()) return;
        const Rect r = ring.RingRect(engine);
        if (r.w <= 0.0f || r.h <= 0.0f) return;
        const float scale = std::max(0.25f, static_cast<float>(viewport.h) / kReferenceHeight);
        const float breath = 0.5f + 0.5f * std::cos(static_cast<float>(ring.ShownFor()) * 4.0f);
        const float thick = (9.0f + 3.0f * breath) * scale;
        const float radius = std::min({28.0f * scale + thick, r.w * map.sx * 0.5f, r.h * map.sy * 0.5f});
        const Vec2 topLeft = map.Point({r.x, r.y + r.h});
        const Vec2 bottomRight = map.Point({r.x + r.w, r.y});
        const float grow = ring.Carrying() ? 6.0f * scale : 0.0f;  // a carried piece's ring stands a little off
        SDL_FRect box{topLeft.x - grow, topLeft.y - grow, bottomRight.x - topLeft.x + 2.0f * grow, bottomRight.y - topLeft.y + 2.0f * grow};
        const float halo = 4.0f * scale;  // white on both sides of the pink, so it reads on pink and on white
        const SDL_FRect outer{box.x - halo, box.y - halo, box.w + 2.0f * halo, box.h + 2.0f * halo};
        RoundedOutline(outer, radius + halo, thick + 2.0f * halo, {255, 255, 255, 235});
        RoundedOutline(box, radius, thick, {255, 40, 150, static_cast<Uint8>(220 + 35 * breath)});
    }

    // A rounded rectangle's outline `thick` wide, inside `box`, as one band of triangles.
    void RoundedOutline(const SDL_FRect& box, float radius, float thick, SDL_Color c) {
        std::vector<SDL_Vertex> verts;
        std::vector<int> idx;
        renderdetail::RoundedOutline(box, radius, thick, c, verts, idx);
        Geometry(nullptr, verts, idx);
    }

    // SDL's clip rectangle for the item: its viewport's rectangle in output pixels, or none.
    bool clipOn = false;
    SDL_Rect clipRect{0, 0, 0, 0};
    void ClipFor(const DrawItem& item) {
        if (!item.clipped) {
            if (clipOn) SetClip(nullptr);
            clipOn = false;
            return;
        }
        const Vec2 topLeft = map.Point({item.clip.x, item.clip.y + item.clip.h});
        const Vec2 bottomRight = map.Point({item.clip.x + item.clip.w, item.clip.y});
        const SDL_Rect r{static_cast<int>(std::floor(topLeft.x)), static_cast<int>(std::floor(topLeft.y)),
                         std::max(0, static_cast<int>(std::ceil(bottomRight.x) - std::floor(topLeft.x))),
                         std::max(0, static_cast<int>(std::ceil(bottomRight.y) - std::floor(topLeft.y)))};
        if (clipOn && r.x == clipRect.x && r.y == clipRect.y && r.w == clipRect.w && r.h == clipRect.h) return;
        // SDL takes an empty rectangle as "no clip": a viewport scrolled out of sight gets one pixel off-screen.
        clipRect = r.w > 0 && r.h > 0 ? r : SDL_Rect{-2, -2, 1, 1};
        SetClip(&clipRect);
        clipOn = true;
    }

    void DrawOverlayText(const std::string& text) {
        Text t;
        t.text = text;
        t.align = TextAlign::Left;
        t.bold = false;
        const int px = std::max(12, viewport.h / 64);
        // Not a label of the scene: its text changes every frame and is never put off.
        const TextureCache::TextTexture* tt = cache.Text(t, px, std::max(1, std::min(viewport.w - 24, px * 18)), nullptr).text;
        if (!tt) return;
        SDL_RenderSetViewport(sdl, &viewport);
        const int pad = std::max(4, px / 3);
        const SDL_Rect box{pad, pad, tt->width + 2 * pad, tt->height + 2 * pad};
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
        SDL_SetRenderDrawColor(sdl, 20, 12, 24, 190);
        SDL_RenderFillRect(sdl, &box);
        SDL_SetTextureColorMod(tt->texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(tt->texture, 255);
        const SDL_Rect at{2 * pad, 2 * pad, tt->width, tt->height};
        SDL_RenderCopy(sdl, tt->texture, nullptr, &at);
    }

    void Prune() {
        comps.Prune(frame);
        cache.Prune();
    }
};

Renderer::Renderer(SDL_Renderer* sdl) : impl_(std::make_unique<Impl>(sdl)) {}
Renderer::~Renderer() = default;

void Renderer::Attach(SDL_Renderer* sdl) {
    impl_->sdl = sdl;
    impl_->cache.Attach(sdl);
}

void Renderer::SetViewport(int x, int y, int w, int h) {
    impl_->viewportSet = true;
    impl_->viewport = {x, y, std::max(w, 1), std::max(h, 1)};
}

void Renderer::Draw(const Engine& engine) { impl_->Draw(engine); }

void Renderer::DrawOverlayText(const std::string& text) { impl_->DrawOverlayText(text); }

bool Renderer::ReadPixels(RgbaImage& out) const {
    const SDL_Rect& vp = impl_->viewport;
    if (vp.w <= 0 || vp.h <= 0) return false;
    out.width = vp.w;
    out.height = vp.h;
    out.pixels.assign(static_cast<size_t>(vp.w) * vp.h * 4, 0);
    // The viewport is set while drawing; read rectangles are relative to it.
    SDL_RenderSetViewport(impl_->sdl, &vp);
    const SDL_Rect all{0, 0, vp.w, vp.h};
    return SDL_RenderReadPixels(impl_->sdl, &all, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), vp.w * 4) == 0;
}

const RenderStats& Renderer::Stats() const { return impl_->stats; }
void Renderer::RecordInto(std::vector<RecordedDraw>* out) { impl_->recording = out; }

void Renderer::DeferDraws(std::vector<RecordedDraw>* into) {
    if (!into) EndDeferred(false);
    impl_->deferred = into;
}

void Renderer::EndDeferred(bool draw) {
    Impl& m = *impl_;
    if (draw && m.deferred && m.sdl) {
        SDL_RenderSetViewport(m.sdl, &m.viewport);
        ReplayDraws(m.sdl, *m.deferred);
    }
    if (m.prunePutOff) m.Prune();
    m.prunePutOff = false;
}
void Renderer::DropCaches() { impl_->DropCaches(); }

void Renderer::UseRasterWorkers(int threads, double waitBudgetMs, double uploadBudgetMs, double textBudgetMs) {
    auto us = [](double ms) { return std::chrono::microseconds(static_cast<int64_t>(std::max(ms, 0.0) * 1000.0)); };
    impl_->cache.UseWorkers(std::max(threads, 0), us(waitBudgetMs), us(uploadBudgetMs), us(textBudgetMs));
    impl_->comps.composeThreads = std::max(threads, 1);
}

int Renderer::SuggestedRasterWorkers() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 2, 4); }

void Renderer::PrepareArt(const Engine& engine, double budgetMs) {
    if (!impl_->cache.HasWorkers()) return;
    // One walk that asks for everything and waits for nothing queues the whole screen's art at
    // once; what it draws meanwhile is drawn over by the frame itself.
    impl_->cache.SetNoWait(true);
    impl_->Draw(engine);
    impl_->cache.SetNoWait(false);
    impl_->cache.WaitForFirstSizes(std::chrono::microseconds(static_cast<int64_t>(std::max(budgetMs, 0.0) * 1000.0)));
}

void Renderer::QueueArt(const Engine& engine) {
    if (!impl_->cache.HasWorkers()) return;
    impl_->cache.SetNoWait(true);
    impl_->Draw(engine);
    impl_->cache.SetNoWait(false);
}

void Renderer::FinishArt(double budgetMs) {
    impl_->cache.WaitForAll(std::chrono::microseconds(static_cast<int64_t>(std::max(budgetMs, 0.0) * 1000.0)));
}

bool Renderer::ArtSettled() const { return impl_->cache.Settled(); }

void Renderer::HoldRasterWorkers(bool held) {
    if (RasterPool* pool = impl_->cache.Pool()) pool->Hold(held);
}
SDL_Renderer* Renderer::Sdl() const { return impl_->sdl; }

}  // namespace cs
