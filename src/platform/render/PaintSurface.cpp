// The free-draw surface; see PaintSurface.h.
#include "platform/render/PaintSurface.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Physics2D.h"
#include "platform/services/Files.h"

namespace cs {

namespace {

constexpr uint8_t kOpaqueEnough = 128;
// The longest side of a paint texture (16 MB of RGBA at most).
constexpr int kMaxPaintTexels = 2048;
constexpr size_t kChangesKept = 32;  // about half a second of strokes

// The sprite's pixels at w x h, RGBA rows from the top; false when it cannot be rasterised.
bool RasteriseSprite(const SpriteAsset& asset, int w, int h, std::vector<uint8_t>& out) {
    std::string bytes;
    if (!ReadWholeFile(asset.file, bytes) || bytes.empty()) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!loaded) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return false;
    const bool fits = rgba->w == w && rgba->h == h;
    if (fits) {
        out.assign(static_cast<size_t>(w) * h * 4, 0);
        for (int y = 0; y < h; ++y)
            std::copy_n(static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch, static_cast<size_t>(w) * 4,
                        out.begin() + static_cast<ptrdiff_t>(y) * w * 4);
    }
    SDL_FreeSurface(rgba);
    return fits;
}

}  // namespace

void PaintSurface::Awake() { Prepare(); }

void PaintSurface::OnEnable() { hasLast_ = false; }

bool PaintSurface::Prepare() {
    const auto* sprite = node ? node->Get<SpriteRenderer>() : nullptr;
    const SpriteAsset* asset = sprite ? sprite->sprite.asset : nullptr;
    if (!asset || asset->width <= 0.0f || asset->height <= 0.0f) return false;
    if (asset == prepared_) return true;
    prepared_ = asset;
    nativeSize_ = {asset->width / 100.0f, asset->height / 100.0f};
    // The texture follows the sprite's size, up to a limit: a sprite written 1e8 px wide (or a
    // density typed with too many zeros) would otherwise ask for more memory than there is. Past
    // the limit the density drops, the shape stays, and the share is still measured on it all.
    // A size that is a whole number of texels must stay one: 2.4f * 100 is a hair above 240, and
    // a texture one texel too large has another aspect, which the rasteriser will not fill.
    const double density = std::max(static_cast<double>(texelsPerUnit), 1.0);
    double w = std::ceil(static_cast<double>(nativeSize_.x) * density - 1e-3);
    double h = std::ceil(static_cast<double>(nativeSize_.y) * density - 1e-3);
    if (w > kMaxPaintTexels || h > kMaxPaintTexels) {
        const double shrink = kMaxPaintTexels / std::max(w, h);
        Log("PaintSurface: " + asset->file + " would need " + std::to_string(static_cast<long long>(std::min(w, 1e18))) + " x " +
            std::to_string(static_cast<long long>(std::min(h, 1e18))) + " texels; painted at most " +
            std::to_string(kMaxPaintTexels) + " a side");
        w = std::round(w * shrink);
        h = std::round(h * shrink);
    }
    width_ = static_cast<int>(std::clamp(w, 1.0, double{kMaxPaintTexels}));
    height_ = static_cast<int>(std::clamp(h, 1.0, double{kMaxPaintTexels}));
    const size_t texels = static_cast<size_t>(width_) * height_;
    if (!RasteriseSprite(*asset, width_, height_, reference_)) {
        Log("PaintSurface: cannot rasterise " + asset->file + "; the whole rectangle counts as the picture");
        reference_.assign(texels * 4, 255);
    }
    referenceCount_ = 0;
    for (size_t i = 0; i < texels; ++i)
        if (reference_[i * 4 + 3] >= kOpaqueEnough) ++referenceCount_;
    Clear();
    return true;
}

void PaintSurface::Clear() {
    const size_t texels = static_cast<size_t>(width_) * height_;
    // Unpainted texels keep the picture's colour at alpha 0: a scaled, filtered draw then blends
    // a stroke's edge with its own colour, not with black (a dark rim).
    painted_ = reference_;
    for (size_t i = 0; i < texels; ++i) painted_[i * 4 + 3] = 0;
    done_.assign(texels, 0);
    paintedCount_ = 0;
    hasLast_ = false;
    UpdateShare();
    Changed(0, 0, width_, height_);
}

// A new revision, and the texels it reached. Revisions are numbered across every surface, so a
// cache that outlives a surface cannot take a new one at the same address for the old.
void PaintSurface::Changed(int x0, int y0, int x1, int y1) {
    static std::atomic<uint64_t> lastRevision{0};
    const uint64_t before = revision_;
    revision_ = ++lastRevision;
    changes_.push_back(Change{before, revision_, x0, y0, x1, y1});
    if (changes_.size() > kChangesKept) changes_.pop_front();
}

bool PaintSurface::ChangedSince(uint64_t revision, int& x, int& y, int& w, int& h) const {
    x = y = w = h = 0;
    if (revision == revision_) return true;
    // `revision` must be one this surface had, with every change after it still on record.
    const auto first = std::find_if(changes_.begin(), changes_.end(), [&](const Change& c) { return c.from == revision; });
    if (first == changes_.end()) return false;
    int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
    for (auto c = first; c != changes_.end(); ++c) {
        x0 = std::min(x0, c->x0), y0 = std::min(y0, c->y0);
        x1 = std::max(x1, c->x1), y1 = std::max(y1, c->y1);
    }
    if (x1 > x0 && y1 > y0) x = x0, y = y0, w = x1 - x0, h = y1 - y0;
    return true;
}

void PaintSurface::UpdateShare() {
    percentage = referenceCount_ > 0 ? 100.0f * static_cast<float>(paintedCount_) / static_cast<float>(referenceCount_) : 0.0f;
}

void PaintSurface::Stamp(Vec2 world) {
    // Into the sprite's native space: world units, origin at its centre, before the node's scale.
    const Affine toLocal = node->WorldMatrix().Inverse();
    const Vec2 local = toLocal.Apply(world);
    const Vec2 scale = node->LossyScale();
    const float rx = brushRadius / std::max(std::fabs(scale.x), 1e-4f);
    const float ry = brushRadius / std::max(std::fabs(scale.y), 1e-4f);
    const float tx = static_cast<float>(width_) / nativeSize_.x;
    const float ty = static_cast<float>(height_) / nativeSize_.y;
    const float cx = (local.x + nativeSize_.x * 0.5f) * tx;
    const float cy = (nativeSize_.y * 0.5f - local.y) * ty;  // rows from the top
    const float rtx = rx * tx;
    const float rty = ry * ty;
    // A brush far away, a node scaled to nothing or a radius of 0 gives no disc; and the texel
    // range is clamped while still in floating point, where a huge value cannot overflow an int.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !(rtx > 0.0f) || !(rty > 0.0f) || !std::isfinite(rtx) ||
        !std::isfinite(rty))
        return;
    auto texel = [](float v, int last) { return static_cast<int>(std::clamp(v, -1.0f, static_cast<float>(last) + 1.0f)); };
    const int x0 = std::max(0, texel(std::floor(cx - rtx), width_ - 1));
    const int x1 = std::min(width_ - 1, texel(std::ceil(cx + rtx), width_ - 1));
    const int y0 = std::max(0, texel(std::floor(cy - rty), height_ - 1));
    const int y1 = std::min(height_ - 1, texel(std::ceil(cy + rty), height_ - 1));
    bool changed = false;
    for (int y = y0; y <= y1; ++y) {
        const float dy = (static_cast<float>(y) + 0.5f - cy) / rty;
        for (int x = x0; x <= x1; ++x) {
            const float dx = (static_cast<float>(x) + 0.5f - cx) / rtx;
            if (dx * dx + dy * dy > 1.0f) continue;
            const size_t i = static_cast<size_t>(y) * width_ + x;
            if (done_[i]) continue;
            done_[i] = 1;
            std::copy_n(&reference_[i * 4], 4, &painted_[i * 4]);
            if (reference_[i * 4 + 3] >= kOpaqueEnough) ++paintedCount_;
            changed = true;
        }
    }
    if (!changed) return;
    UpdateShare();
    Changed(x0, y0, x1 + 1, y1 + 1);
}

void PaintSurface::PaintAt(Vec2 world) {
    if (!Prepare()) return;
    Stamp(world);
}

void PaintSurface::PaintStroke(Vec2 fromWorld, Vec2 toWorld) {
    if (!Prepare()) return;
    const float length = (toWorld - fromWorld).Length();
    const float step = std::max(brushRadius * 0.5f, 1e-3f);
    if (!std::isfinite(length)) {
        Stamp(toWorld);
        return;
    }
    const int stamps = static_cast<int>(std::min(1000.0f, std::ceil(length / step)));
    for (int i = 1; i <= stamps; ++i) Stamp(Lerp(fromWorld, toWorld, static_cast<float>(i) / static_cast<float>(stamps)));
    if (stamps == 0) Stamp(toWorld);
}

void PaintSurface::OnTriggerEnter(Collider2D& other) {
    if (other.node->tag == brushTag) hasLast_ = false;
}

void PaintSurface::OnTriggerStay(Collider2D& other) {
    if (other.node->tag != brushTag) return;
    const Vec2 at = other.node->Position().XY();
    if (hasLast_) PaintStroke(last_, at);
    else PaintAt(at);
    last_ = at;
    hasLast_ = true;
}

}  // namespace cs
