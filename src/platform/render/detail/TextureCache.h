// The renderer's texture cache: sprites rasterised from their SVG by size bucket (with an RGBA
// copy kept when a mask composition needs the pixels), text rendered white by content, size, wrap
// and alignment, and the painted pixels of free-draw surfaces. It frees what went unused (a sprite
// not drawn for a few seconds: the art of screens not shown) and keeps sprite memory under a
// budget, oldest first, never what the current frame drew.
//
// With rasterisation workers (UseWorkers), a sprite size not ready yet is queued and the nearest
// ready size of the same sprite is handed out instead, to be drawn scaled; only a sprite never
// drawn before may make the frame wait, up to a small budget shared by the frame, and a big one
// (over kPreviewPixels) is queued at half its size first, so that wait is a quarter as long. A new screen
// scale keeps the old scale's textures as such stand-ins until each sprite's new size is ready.
// Finished answers become textures within a per-frame upload budget (at least one a frame), the
// rest the next frame. Text is made on the drawing thread (SDL_ttf shares one FreeType library),
// so with workers a label whose size changed (a resize) keeps drawing its previous texture, scaled,
// while new label textures are rendered within a per-frame text budget (at least one a frame); a
// label never drawn before is rendered at once. Without workers (the default: headless runs and
// tests) every size and every label is made on the spot. Only the render room includes this.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/Components.h"
#include "platform/render/Renderer.h"
#include "platform/render/detail/RasterPool.h"

namespace cs {

struct SpriteAsset;
class Text;
class PaintSurface;

namespace renderdetail {

class TextureCache {
public:
    struct SpriteKey {
        const SpriteAsset* asset = nullptr;
        int bucket = 0;
        bool operator==(const SpriteKey&) const = default;
    };
    struct SpriteKeyHash {
        size_t operator()(const SpriteKey& k) const {
            return std::hash<const void*>()(k.asset) ^ (static_cast<size_t>(k.bucket) * 0x9e3779b97f4a7c15ull);
        }
    };
    struct SpriteTexture {
        std::string file;  // what it was made from: an asset address reused for another file is caught
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;  // RGBA32 copy, kept once a mask composition needed it
        int width = 0;
        int height = 0;
        bool failed = false;
        uint64_t lastUsed = 0;
        uint64_t pending = 0;     // the worker job making it, 0: none
        bool keepPixels = false;  // the job's answer keeps its pixels too
        // Made only as a quick first size of a big picture (nothing asked for this size itself):
        // freed as soon as the size it stood in for is ready.
        bool preview = false;
        bool opaque = false;      // known to have full alpha everywhere (answers of the workers only)
    };
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
        int px = 0;  // the font size it was rendered at
        uint64_t lastUsed = 0;
    };
    // What a label draws: its texture, and the scale to draw it at (1 unless a previous size stands in).
    struct TextDraw {
        TextTexture* text = nullptr;
        float scale = 1.0f;
    };

    // `stats` receives the cache's counts and texture bytes; it outlives the cache.
    // `sdl` may be null until Attach: until then sprites are only queued for the workers (their
    // answers wait in the pool), and nothing else is made.
    TextureCache(SDL_Renderer* sdl, RenderStats& stats);
    ~TextureCache();
    void Attach(SDL_Renderer* sdl);
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // Starts a frame at a screen scale (viewport height over 1920); true when the scale changed and
    // every sprite was dropped with it.
    bool BeginFrame(uint64_t frame, float screenScale);
    // Rasterises on `threads` workers from now on (0: on the spot); a frame waits at most
    // `waitBudget` in all for sprites it has never drawn, spends about `uploadBudget` making
    // textures of finished answers and about `textBudget` rendering labels that have a stand-in.
    void UseWorkers(int threads, std::chrono::microseconds waitBudget, std::chrono::microseconds uploadBudget,
                    std::chrono::microseconds textBudget);
    bool HasWorkers() const { return pool_ != nullptr; }
    // Nothing queued, being rasterised or waiting to be made a texture.
    bool Settled() const { return jobs_.empty() && finished_.empty(); }
    RasterPool* Pool() { return pool_.get(); }
    // While set, sprites not ready are queued and nothing waits (the warm-up walk before a first frame).
    void SetNoWait(bool noWait) { noWait_ = noWait; }
    // Makes textures of the workers' finished answers: job `mustHave` (0: none) whatever it costs,
    // the others while the frame's upload budget lasts (all of them with `everything`).
    void Collect(uint64_t mustHave = 0, bool everything = false);
    // Waits until every sprite asked for while no-wait was set has a size ready (its preview, for
    // a big picture), then until every queued size is (and renders every label put off); each
    // within `budget`.
    void WaitForFirstSizes(std::chrono::microseconds budget);
    void WaitForAll(std::chrono::microseconds budget);
    // The bytes of textures the renderer keeps outside the cache (masked compositions).
    void CountOther(long long delta);
    float ScreenScale() const { return screenScale_; }
    int MaxTexture() const { return maxTexture_; }

    // The texture of a sprite (null: the particle dot) for an on-screen size (longest side, in
    // pixels); null when it cannot be drawn.
    // With workers, the answer may be another size of the same sprite (draw it scaled).
    // `standIn`, when given, says whether the answer is another size standing in for this one.
    SpriteTexture* Sprite(const SpriteAsset* asset, float onScreen, bool wantPixels, bool* standIn = nullptr);
    // With workers: the sprite's texture and pixels at that size are queued unless ready or on
    // their way (art that will soon be asked for: a mask to come). Without workers nothing.
    void Ahead(const SpriteAsset* asset, float onScreen);
    // The texture of `t` at a font size and wrap width. `label` (null: none) is what it is drawn
    // for: with workers, once the frame's text budget is spent, a label drawn before at another
    // size gets its previous texture to draw scaled, and its own is rendered in a later frame.
    TextDraw Text(const cs::Text& t, int px, int wrap, const void* label) { return Text(Ask(t, px, wrap, label)); }
    // One label's text at a font size and wrap width, with the keys its textures go by, for the
    // calls below (a frame asks several things of the same label).
    struct TextAsk {
        const cs::Text& text;
        int px = 0;
        int wrap = 0;
        const void* label = nullptr;
        std::string look;  // text, alignment, weight
        std::string key;   // look, size and wrap
    };
    TextAsk Ask(const cs::Text& t, int px, int wrap, const void* label) const;
    TextDraw Text(const TextAsk& ask);
    // The size of the label's texture without rendering it: known once rendered, else measured
    // when it fits on one line; false when it is not known.
    bool TextExtent(const TextAsk& ask, int& w, int& h);
    // A label out of sight: its texture at this size is rendered at the end of a frame that made
    // no other texture (one a frame, the first asked first), unless it is made meanwhile.
    void TextAhead(const TextAsk& ask);
    // The surface's pixels as a texture, uploaded again only when they changed.
    SDL_Texture* Painted(const PaintSurface& paint);

    // At the end of a frame: forgets what went unused and keeps the budget.
    void Prune();
    void DropAll();

private:
    struct PaintedTextureEntry {
        SDL_Texture* texture = nullptr;
        uint64_t revision = 0;
        int width = 0;
        int height = 0;
        uint64_t lastUsed = 0;
    };

    void FreeSprite(SpriteTexture& s);
    void AddBytes(size_t bytes);
    void SubBytes(size_t bytes);
    SDL_Texture* UploadReleasing(SDL_Surface* surface);
    bool MakeTexture(SpriteTexture& s, SDL_Surface* surface, bool wantPixels);
    void DropPreviewOf(const SpriteKey& full);
    // Whether the answer for the size a preview stands in for is among those waiting to be made.
    bool FullSizeArrived(const SpriteKey& preview) const;
    void SizeFor(const SpriteAsset& asset, int bucket, int& w, int& h) const;
    int BucketOf(const SpriteAsset* asset, float onScreen) const;
    // Whether the SVG is small and one colour everywhere at its own size (probed once a file).
    bool Uniform(const SpriteAsset& asset);
    SpriteTexture* StandIn(const SpriteAsset* asset, int bucket, bool wantPixels);
    bool Queue(SpriteTexture& s, const SpriteAsset& asset, int bucket);
    // Waits for job `job` (0: every job) until `until`, making textures of answers as they come;
    // true when it finished.
    // `everything`: every answer that arrives is made a texture at once (the waits before a first
    // frame and FinishArt); else `job` first and the others within the upload budget.
    bool WaitCollecting(uint64_t job, std::chrono::steady_clock::time_point until, bool everything);
    const std::shared_ptr<const std::string>& SvgBytes(const std::string& file);
    SDL_Surface* PictureSurface(const SpriteAsset& asset);
    SDL_Surface* RasteriseDot(int bucket);
    SDL_Surface* Rasterise(const SpriteAsset& asset, int bucket);
    TTF_Font* Font(int px, bool bold);
    TextTexture* RenderText(const std::string& key, const std::string& text, TextAlign align, bool bold, int px, int wrap);
    void RenderPutOffText();

    SDL_Renderer* sdl_ = nullptr;
    RenderStats& stats_;
    uint64_t frame_ = 0;
    float screenScale_ = 1.0f;
    int maxTexture_ = 4096;
    bool uploadsRgba_ = false;  // the renderer takes RGBA32 textures as they are
    bool ttfReady_ = false;
    std::string fontFile_[2];  // regular, bold; empty: none found
    bool fontProblemLogged_ = false;
    std::map<std::pair<int, bool>, TTF_Font*> fonts_;
    std::unordered_map<SpriteKey, SpriteTexture, SpriteKeyHash> sprites_;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> svgBytes_;
    std::unordered_map<std::string, bool> uniform_;  // file -> one colour everywhere (Uniform)  // file -> contents ("" when unreadable)
    std::unique_ptr<RasterPool> pool_;
    std::chrono::microseconds waitBudget_{0};
    std::chrono::microseconds waitedThisFrame_{0};
    bool noWait_ = false;
    uint64_t nextJob_ = 1;
    std::unordered_map<uint64_t, SpriteKey> jobs_;  // pending job -> the entry it is for
    std::vector<uint64_t> firstNeeded_;             // no-wait requests: the job that gives each a first size
    std::vector<SpriteKey> previewsDone_;           // previews whose full size is ready: freed at the frame's end
    // The previous screen scale's textures by sprite: drawn scaled until the new size is ready.
    std::unordered_multimap<const SpriteAsset*, SpriteTexture> stale_;
    std::unordered_map<std::string, TextTexture> texts_;  // by look (text, alignment, weight), then size
    // A label, by what it is drawn for: the key of the texture it last drew at its own size.
    struct LabelUse {
        std::string key;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<const void*, LabelUse> labels_;
    // Labels drawn from a stand-in: what to render for them (FinishArt renders them all at once).
    struct PutOffText {
        std::string text;
        TextAlign align = TextAlign::Center;
        bool bold = false;
        int px = 0;
        int wrap = 0;
        uint64_t asked = 0;  // the last frame that drew its stand-in
    };
    std::unordered_map<std::string, PutOffText> putOffText_;
    // Labels out of sight this frame, in the order asked: the first not made yet is made at its end.
    struct AheadText {
        std::string key;
        PutOffText text;
        const void* label = nullptr;
    };
    std::vector<AheadText> aheadText_;
    uint64_t aheadFrom_ = 0;  // no label is rendered ahead before this frame
    struct Extent {
        int w = 0;
        int h = 0;  // 0: more than one line (not known)
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, Extent> extents_;  // measured, by the key of the texture
    std::chrono::microseconds textBudget_{0};
    std::chrono::microseconds textThisFrame_{0};
    std::chrono::microseconds uploadBudget_{0};
    std::chrono::microseconds uploadedThisFrame_{0};
    bool renderedTextThisFrame_ = false;  // the one label a frame renders whatever the budget
    bool uploadedOneThisFrame_ = false;   // the one answer a frame uploads whatever the budget
    std::deque<RasterPool::Done> finished_;  // answers taken from the workers, not yet textures
    std::unordered_map<const PaintSurface*, PaintedTextureEntry> painted_;
};

}  // namespace renderdetail
}  // namespace cs
