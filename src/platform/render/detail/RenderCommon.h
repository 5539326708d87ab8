// What the renderer's files share: its constants, the screen mapping of a quad, the rasterisation
// size buckets, the signature hash, the component types the scene walk looks for, and the walk
// itself. Only the render room includes this.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Particles.h"
#include "platform/engine/ScrollView.h"
#include "platform/render/Renderer.h"

namespace cs::renderdetail {

inline constexpr float kPixelsPerUnit = 100.0f;        // reference pixels per world unit
inline constexpr float kPressedShade = 0.8f;           // a pressed button's image is drawn this much darker
inline constexpr float kReferenceHeight = 1920.0f;     // the screen height the art is laid out for
inline constexpr float kMinRasterPixels = 4.0f;        // the smallest rasterisation, longest side
inline constexpr float kDotReferenceSize = 64.0f;      // the particle dot rasterises like a sprite this big
inline constexpr size_t kTextureBudget = 384u << 20;   // bytes of cached textures before old ones go
inline constexpr size_t kWaitingPictureBytes = 8u << 20;  // finished pictures waiting for their upload before the workers wait
inline constexpr uint64_t kTextKeepFrames = 120;       // a text texture unused this long is freed
inline constexpr int kPreviewPixels = 512 * 512;        // a first raster bigger than this is previewed at half size
inline constexpr uint64_t kSpriteKeepFrames = 180;     // a sprite texture unused this long is freed (screens not shown)
inline constexpr float kAxisEpsilon = 1e-3f;
inline constexpr float kUniformProbePixels = 64.0f;    // a picture this small or smaller is probed for one colour everywhere
// What a mask composition leaves of a texel below which no later mask can change its alpha:
// 255 x (1 - c) rounds to 255 and 255 x c to 0 for any c at most this.
inline constexpr float kCoveredWhole = 1.0f / 1024.0f;
inline constexpr float kMaskPlaceSteps = 4096.0f;
inline constexpr std::chrono::microseconds kComposeAheadBudget{2000};  // a frame's compositions ahead, after the first band
inline constexpr int kComposeAheadRows = 64;           // rows a composition ahead makes at a time      // a mask's place on its sprite is told apart to 1/4096 of a unit

inline const char* const kFontFiles[2][2] = {
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
    {"/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"},
};

inline uint8_t Channel8(float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255.0f)); }
inline SDL_Color ToSdl(Color c) { return {Channel8(c.r), Channel8(c.g), Channel8(c.b), Channel8(c.a)}; }

// P(u, v) = origin + u du + v dv, in viewport pixels with y down; (0, 0) is the texture's top left.
struct Quad {
    Vec2 origin{};
    Vec2 du{};
    Vec2 dv{};
    Vec2 At(float u, float v) const { return origin + du * u + dv * v; }
};

// A rectangle of local space (x, y bottom left, y up) through `toScreen` (screen pixels, y up),
// then into the viewport (y down, scaled when the viewport and the engine's screen differ).
struct ScreenMap {
    float screenHeight = 1.0f;
    float sx = 1.0f;
    float sy = 1.0f;
    Vec2 Point(Vec2 p) const { return {p.x * sx, (screenHeight - p.y) * sy}; }
    Vec2 Vector(Vec2 v) const { return {v.x * sx, -v.y * sy}; }
    Quad Of(const Affine& toScreen, Rect r) const {
        return {Point(toScreen.Apply({r.x, r.y + r.h})), Vector(toScreen.ApplyVector({r.w, 0.0f})),
                Vector(toScreen.ApplyVector({0.0f, -r.h}))};
    }
};

// Rasterisation sizes go in half-octave steps from the screen's scale (its height over 1920):
// bucket k is the art at screenScale * 2^(k/2) of its native size, so bucket 0 is the art exactly
// as laid out, drawn pixel for pixel, and anything else is at most 1.41 times larger than drawn.
inline float BucketScale(int bucket, float screenScale) { return screenScale * std::exp2(static_cast<float>(bucket) * 0.5f); }
inline int BucketFor(float onScreenLongest, float nativeLongest, float screenScale) {
    const float ratio = std::max(onScreenLongest, 1e-3f) / (std::max(nativeLongest, 1e-3f) * screenScale);
    return static_cast<int>(std::ceil(2.0f * std::log2(ratio) - 1e-3f));
}

inline uint64_t Fnv(uint64_t h, const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
template <class T> inline uint64_t Mix(uint64_t h, const T& v) { return Fnv(h, &v, sizeof v); }
inline uint64_t MixQuad(uint64_t h, const Quad& q) {
    const float f[6] = {q.origin.x, q.origin.y, q.du.x, q.du.y, q.dv.x, q.dv.y};
    return Fnv(h, f, sizeof f);
}

struct KnownTypes {
    const ComponentType* sprite = nullptr;
    const ComponentType* image = nullptr;
    const ComponentType* text = nullptr;
    const ComponentType* canvas = nullptr;
    const ComponentType* camera = nullptr;
    const ComponentType* button = nullptr;
    const ComponentType* mask = nullptr;
    const ComponentType* particles = nullptr;  // null until the particle system is registered
    const ComponentType* scroll = nullptr;
    static const KnownTypes& Get() {
        static const KnownTypes t = [] {
            RegisterEngineComponents();
            const ComponentRegistry& r = ComponentRegistry::Get();
            KnownTypes k;
            k.sprite = r.Find(typeid(SpriteRenderer));
            k.image = r.Find(typeid(Image));
            k.text = r.Find(typeid(Text));
            k.canvas = r.Find(typeid(Canvas));
            k.camera = r.Find(typeid(Camera));
            k.button = r.Find(typeid(Button));
            k.mask = r.Find(typeid(SpriteMask));
            k.particles = r.Find(typeid(ParticleSystem));
            k.scroll = r.Find(typeid(ScrollView));
            return k;
        }();
        return t;
    }
};

// ---- quads on the screen (Renderer.cpp) ----

// Axis-aligned, neither turned nor flipped: a plain copy draws it.
inline bool Upright(const Quad& q) {
    return std::fabs(q.du.y) < kAxisEpsilon * q.du.Length() && std::fabs(q.dv.x) < kAxisEpsilon * q.dv.Length() && q.du.x > 0.0f &&
           q.dv.y > 0.0f;
}

// A sprite's rectangle in its local space (world units), centred.
inline Rect SpriteRect(const SpriteAsset& a) {
    const float w = a.width / kPixelsPerUnit;
    const float h = a.height / kPixelsPerUnit;
    return {-w * 0.5f, -h * 0.5f, w, h};
}

// The longest side the sprite's art takes on the screen, in pixels.
inline float OnScreenLongest(const Quad& q, const SpriteAsset& a) {
    const float k = std::max(q.du.Length() / std::max(a.width, 1.0f), q.dv.Length() / std::max(a.height, 1.0f));
    return k * std::max(a.width, a.height);
}

// The inverse of the quad's map from texture (u, v) to the screen.
inline bool Invert(const Quad& q, float& a, float& b, float& c, float& d) {
    const float det = q.du.x * q.dv.y - q.dv.x * q.du.y;
    if (std::fabs(det) < 1e-9f) return false;
    a = q.dv.y / det, b = -q.dv.x / det, c = -q.du.y / det, d = q.du.x / det;  // (u, v) = M (p - origin)
    return true;
}

// The quad's pixels on a vw x vh viewport, clipped to it.
inline void Bounds(const Quad& q, int vw, int vh, int& x0, int& y0, int& x1, int& y1) {
    const Vec2 p[4] = {q.At(0, 0), q.At(1, 0), q.At(1, 1), q.At(0, 1)};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Vec2& v : p) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    x0 = std::max(0, static_cast<int>(std::floor(minX)));
    y0 = std::max(0, static_cast<int>(std::floor(minY)));
    x1 = std::min(vw, static_cast<int>(std::ceil(maxX)));
    y1 = std::min(vh, static_cast<int>(std::ceil(maxY)));
}

// Screen bounds of a quad, not clipped to the viewport.
inline void Extent(const Quad& q, float& minX, float& minY, float& maxX, float& maxY) {
    const Vec2 p[4] = {q.At(0, 0), q.At(1, 0), q.At(1, 1), q.At(0, 1)};
    minX = maxX = p[0].x, minY = maxY = p[0].y;
    for (const Vec2& v : p) minX = std::min(minX, v.x), maxX = std::max(maxX, v.x), minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
}

// ---- the scene walk (DrawList.cpp) ----

struct MaskShape {
    const SpriteMask* mask = nullptr;
    Affine world;
};

// What one walk of the scenes finds.
struct SceneWalk {
    std::vector<DrawItem> world;
    std::vector<DrawItem> ui;
    std::vector<DrawItem> back;  // canvases drawn behind the world
    std::vector<MaskShape> masks;
    // Masks switched off right under a shown node (the bites of an eating cake to come): their
    // art is made ahead, so the frame one comes in does not wait for it.
    std::vector<MaskShape> upcomingMasks;
    const Camera* camera = nullptr;  // the last enabled camera, as Camera::Main() picks it
    uint64_t counter = 0;

    struct CanvasState {
        bool inCanvas = false;
        bool hidden = false;
        int sortingOrder = 0;
        bool behindWorld = false;
        float scale = 1.0f;
        bool clipped = false;  // inside a scrolling viewport: only `clip` shows
        Rect clip;
        bool dipped = false;  // under a pressed node: `plainWorld` is the parent's world without the dip
        Affine plainWorld;
    };

    // Narrows the state's clip to a viewport's rectangle on the screen.
    static void ClipTo(CanvasState& state, const Node* n, const Affine& world);
    void Visit(const Node* n, const Affine* parentWorld, CanvasState state);
    // Fills the lists from every loaded scene, each sorted by its sort key.
    void Run(const Engine& engine);

    const Engine* engine = nullptr;  // of the running walk: a pressed node's dip
    // The play area when bands of the screen are kept free (a banner's): the world and every
    // canvas but a wholeScreen one show only inside it, as on a shorter screen.
    bool playClipped = false;
    Rect playArea;
};

// A clockwise sweep of `fill` of a full turn around the quad's centre, from the top (origin 0),
// right (1), bottom (2) or left (3), as a triangle fan clipped to the quad, for SDL_RenderGeometry.
void RadialFan(const Quad& q, float fill, int origin, SDL_Color c, std::vector<SDL_Vertex>& verts, std::vector<int>& idx);

// A rounded rectangle's outline `thick` wide, inside `box` (viewport pixels), as one band of
// triangles for SDL_RenderGeometry: the focus ring's.
void RoundedOutline(const SDL_FRect& box, float radius, float thick, SDL_Color c, std::vector<SDL_Vertex>& verts, std::vector<int>& idx);

// The masks there will be when the next of the masks to come is switched on: masks to come that
// share a parent show one at a time, in the order of their parent's children (the bites of an
// eating cake, each with the bites so far), after the one shown now. Empty when that cannot be
// told: no masks to come, or masks shown now that are not of their group.
std::vector<MaskShape> NextMasks(const std::vector<MaskShape>& shown, const std::vector<MaskShape>& upcoming);

// World units to screen pixels (y up) through a camera: 100 reference pixels a unit at 1920 high.
Affine CameraToScreen(const Camera& cam, const Engine& engine);

}  // namespace cs::renderdetail
