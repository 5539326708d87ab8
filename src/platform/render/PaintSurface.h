// A free-draw surface: paints its node's sprite where a brush touches it, into a texture of its
// own, and reports the painted share of that sprite ("percentage", 0 to 100).
//
// The node needs a SpriteRenderer (the reference picture) and a trigger collider. While the
// surface is enabled, every physics step that a collider on an object tagged `brushTag` overlaps
// it paints a disc of `brushRadius` world units at that object's position, and a stroke from the
// previous disc of the same contact, so a fast brush leaves no gaps. The texture has
// `texelsPerUnit` texels per world unit of the sprite's native size; a texel counts towards the
// share when the sprite is at least half opaque there. The share is kept up to date with each
// stamp (the cost of a stamp is its own area, never the whole texture).
//
// Data only: this component does not draw; the renderer draws PaintedPixels() in place of the
// sprite, enabled or not (off, the surface only stops taking strokes and keeps what was painted):
// RGBA, rows from the top, the sprite's own pixels where painted and transparent elsewhere (its
// colour at alpha 0).
// Revision() changes whenever it does, so the renderer uploads it again only then, and
// ChangedSince() says where, so only that part is composed and uploaded again.
// Limits: the reference picture is rasterised once per sprite (SDL2_image); if that fails, the
// whole rectangle counts as the picture and painted texels are white. Rotation of the node is
// honoured through its world matrix; the disc is a circle in world units. The texture is at most
// 2048 texels a side: a bigger sprite is painted at a lower density (and says so in the log).
// Depends on the scene graph, Physics2D, the engine's assets and SDL2_image (in the .cpp only).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace cs {

class Collider2D;
struct SpriteAsset;

class PaintSurface : public Component {
public:
    float brushRadius = 0.35f;        // world units
    float texelsPerUnit = 20.0f;      // texels per world unit of the sprite's native size
    std::string brushTag = "Brushing";
    float percentage = 0.0f;          // the painted share of the picture, 0 to 100 (set by the code)

    float Percentage() const { return percentage; }
    // Paints a disc, or a stroke of discs, at world points.
    void PaintAt(Vec2 world);
    void PaintStroke(Vec2 fromWorld, Vec2 toWorld);
    // Unpaints everything.
    void Clear();

    int TextureWidth() const { return width_; }
    int TextureHeight() const { return height_; }
    const std::vector<uint8_t>& PaintedPixels() const { return painted_; }
    uint64_t Revision() const { return revision_; }
    // The texels changed since `revision`, as one rectangle of the texture (rows from the top;
    // empty when nothing changed); false when that is no longer known (too many changes ago, or
    // a revision this surface never had): then take the whole texture.
    bool ChangedSince(uint64_t revision, int& x, int& y, int& w, int& h) const;
    // The sprite the painted pixels are of; another sprite (or none) means nothing is painted on
    // the node's current one yet.
    const SpriteAsset* Picture() const { return prepared_; }
    int ReferenceTexels() const { return referenceCount_; }
    int PaintedReferenceTexels() const { return paintedCount_; }

    void Awake() override;
    void OnEnable() override;
    void OnTriggerEnter(Collider2D& other) override;
    void OnTriggerStay(Collider2D& other) override;

    static void Describe(FieldSet<PaintSurface>& f) {
        f.Bind("brushRadius", &PaintSurface::brushRadius);
        f.Bind("texelsPerUnit", &PaintSurface::texelsPerUnit);
        f.Bind("brushTag", &PaintSurface::brushTag);
        f.State("percentage", &PaintSurface::percentage);
    }

private:
    // Builds the texture and the reference picture for the node's current sprite (once per sprite).
    bool Prepare();
    void Stamp(Vec2 world);
    void UpdateShare();

    const SpriteAsset* prepared_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    Vec2 nativeSize_{};               // world units
    std::vector<uint8_t> reference_;  // RGBA of the sprite at texture size
    std::vector<uint8_t> painted_;    // RGBA: reference where painted, 0 elsewhere
    std::vector<uint8_t> done_;       // 1 where painted
    int referenceCount_ = 0;
    int paintedCount_ = 0;
    uint64_t revision_ = 0;
    // The last few changes: the revision each replaced and made, and the texels it reached
    // [x0, x1) x [y0, y1).
    struct Change {
        uint64_t from = 0;
        uint64_t to = 0;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    std::deque<Change> changes_;
    void Changed(int x0, int y0, int x1, int y1);
    bool hasLast_ = false;
    Vec2 last_{};
};

}  // namespace cs
