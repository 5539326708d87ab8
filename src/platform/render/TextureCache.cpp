// The renderer's texture cache (see detail/TextureCache.h).
#include "platform/render/detail/TextureCache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/PaintSurface.h"
#include "platform/render/detail/RenderCommon.h"
#include "platform/services/Files.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace cs::renderdetail {

namespace {

// A picture at least this big is uploaded in bands, each band's pixels given back as it goes.
constexpr size_t kBandedUploadBytes = 1u << 20;
constexpr int kUploadBandRows = 64;

// Hands the whole pages inside [from, from + bytes) back to the system: their pixels have been
// copied into the texture and are never read again (the surface is freed right after).
void ReleaseUploadedPages(uint8_t* from, size_t bytes) {
#if defined(__linux__)
    static const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t start = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(from) + bytes) & ~(page - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_DONTNEED);
#else
    (void)from;
    (void)bytes;
#endif
}

}  // namespace

TextureCache::TextureCache(SDL_Renderer* sdl, RenderStats& stats) : stats_(stats) {
    Attach(sdl);
    ttfReady_ = TTF_Init() == 0;
    for (int bold = 0; bold < 2; ++bold)
        for (const char* f : kFontFiles[bold])
            if (std::ifstream(f).good()) {
                fontFile_[bold] = f;
                break;
            }
}

void TextureCache::Attach(SDL_Renderer* sdl) {
    sdl_ = sdl;
    if (pool_ && sdl_) pool_->BoundWaiting(kWaitingPictureBytes);
    SDL_RendererInfo info{};
    if (!sdl_ || SDL_GetRendererInfo(sdl_, &info) != 0) return;
    if (info.max_texture_width > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height > 0 ? info.max_texture_height : info.max_texture_width);
    uploadsRgba_ = false;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == SDL_PIXELFORMAT_RGBA32) uploadsRgba_ = true;
}

TextureCache::~TextureCache() {
    DropAll();
    for (RasterPool::Done& d : finished_)
        if (d.surface) SDL_FreeSurface(d.surface);
    if (ttfReady_) TTF_Quit();
}

void TextureCache::DropAll() {
    for (auto& [k, s] : sprites_) FreeSprite(s);
    sprites_.clear();
    previewsDone_.clear();
    for (auto& [k, s] : stale_) FreeSprite(s);
    stale_.clear();
    jobs_.clear();  // answers still coming are freed when they arrive
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    labels_.clear();
    putOffText_.clear();
    aheadText_.clear();
    extents_.clear();
    for (auto& [k, p] : painted_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    painted_.clear();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    // What the renderer keeps outside the cache (compositions) is its to count down.
    stats_.textureBytes = 0;
}

void TextureCache::AddBytes(size_t bytes) {
    stats_.textureBytes += bytes;
    stats_.peakTextureBytes = std::max(stats_.peakTextureBytes, stats_.textureBytes);
}
void TextureCache::SubBytes(size_t bytes) { stats_.textureBytes -= std::min(stats_.textureBytes, bytes); }
void TextureCache::CountOther(long long delta) {
    if (delta >= 0) AddBytes(static_cast<size_t>(delta));
    else SubBytes(static_cast<size_t>(-delta));
}

void TextureCache::UseWorkers(int threads, std::chrono::microseconds waitBudget, std::chrono::microseconds uploadBudget,
                              std::chrono::microseconds textBudget) {
    pool_.reset();
    jobs_.clear();
    for (RasterPool::Done& d : finished_)
        if (d.surface) SDL_FreeSurface(d.surface);
    finished_.clear();
    RenderPutOffText();  // without workers nothing is put off
    for (auto& [k, s] : sprites_) s.pending = 0;
    if (threads > 0) {
        pool_ = std::make_unique<RasterPool>(threads);
        // Before there is a renderer to make textures with (the window's start), the art is made
        // while the OpenGL context is, and waits whole.
        if (sdl_) pool_->BoundWaiting(kWaitingPictureBytes);
    }
    waitBudget_ = waitBudget;
    uploadBudget_ = uploadBudget;
    textBudget_ = textBudget;
}

bool TextureCache::BeginFrame(uint64_t frame, float screenScale) {
    frame_ = frame;
    waitedThisFrame_ = std::chrono::microseconds{0};
    uploadedThisFrame_ = textThisFrame_ = std::chrono::microseconds{0};
    uploadedOneThisFrame_ = renderedTextThisFrame_ = false;
    Collect();
    if (screenScale == screenScale_) return false;
    // Without workers every new size is made on the spot, so the old ones would never be drawn.
    for (auto& [k, sp] : sprites_) {
        if (pool_ && sp.texture && !sp.failed) {
            sp.pending = 0;
            stale_.emplace(k.asset, std::move(sp));
        } else {
            FreeSprite(sp);
        }
    }
    sprites_.clear();
    jobs_.clear();
    previewsDone_.clear();
    screenScale_ = screenScale;
    return true;
}

void TextureCache::FreeSprite(SpriteTexture& s) {
    if (s.texture) {
        SDL_DestroyTexture(s.texture);
        SubBytes(static_cast<size_t>(s.width) * s.height * 4);
    }
    if (s.pixels) SDL_FreeSurface(s.pixels);
    s.texture = nullptr;
    s.pixels = nullptr;
}

// ------------------------------------------------------------ sprite textures

const std::shared_ptr<const std::string>& TextureCache::SvgBytes(const std::string& file) {
    auto it = svgBytes_.find(file);
    if (it != svgBytes_.end()) return it->second;
    std::string text;
    ReadWholeFile(file, text);
    auto bytes = std::make_shared<const std::string>(std::move(text));
    if (bytes->empty()) Log("renderer: cannot read sprite file " + file);
    return svgBytes_.emplace(file, std::move(bytes)).first->second;
}

// A decoded picture is drawn from its own pixels at every size (the copy scales it).
SDL_Surface* TextureCache::PictureSurface(const SpriteAsset& asset) {
    const auto& px = *asset.rgba;
    if (asset.rgbaWidth <= 0 || asset.rgbaHeight <= 0 || px.size() != static_cast<size_t>(asset.rgbaWidth) * asset.rgbaHeight * 4)
        return nullptr;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, asset.rgbaWidth, asset.rgbaHeight, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    for (int y = 0; y < asset.rgbaHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch, px.data() + static_cast<size_t>(y) * asset.rgbaWidth * 4,
                    static_cast<size_t>(asset.rgbaWidth) * 4);
    return surface;
}

// A particle without a sprite: a white disc with a soft one-pixel rim.
SDL_Surface* TextureCache::RasteriseDot(int bucket) {
    const int size = std::clamp(static_cast<int>(std::lround(kDotReferenceSize * BucketScale(bucket, screenScale_))), 1, maxTexture_);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return nullptr;
    const float r = size * 0.5f;
    for (int y = 0; y < size; ++y) {
        auto* row = static_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        for (int x = 0; x < size; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r);
            row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 255;
            row[x * 4 + 3] = Channel8(r - d + 0.5f);
        }
    }
    ++stats_.rasterised;
    return surface;
}

void TextureCache::SizeFor(const SpriteAsset& asset, int bucket, int& w, int& h) const {
    const float scale = BucketScale(bucket, screenScale_);
    w = std::clamp(static_cast<int>(std::lround(asset.width * scale)), 1, maxTexture_);
    h = std::clamp(static_cast<int>(std::lround(asset.height * scale)), 1, maxTexture_);
}

SDL_Surface* TextureCache::Rasterise(const SpriteAsset& asset, int bucket) {
    if (asset.rgba) return PictureSurface(asset);
    const auto& bytes = SvgBytes(asset.file);
    if (bytes->empty()) return nullptr;
    int w = 0, h = 0;
    SizeFor(asset, bucket, w, h);
    std::string error;
    SDL_Surface* surface = RasterPool::Rasterise(*bytes, w, h, error);
    if (!surface) {
        Log("renderer: cannot rasterise " + asset.file + ": " + error);
        return nullptr;
    }
    ++stats_.rasterised;
    return surface;
}

// The texture of a surface, as SDL_CreateTextureFromSurface makes it. A big picture in the
// renderer's own format is uploaded a band at a time and `surface`'s pixels are given back band
// by band, so the picture is never held twice over (a full-screen backdrop is 8 MB) while its
// texture fills; the caller frees the surface right after and must not read its pixels.
SDL_Texture* TextureCache::UploadReleasing(SDL_Surface* surface) {
    const size_t bytes = static_cast<size_t>(surface->pitch) * surface->h;
    if (!uploadsRgba_ || surface->format->format != SDL_PIXELFORMAT_RGBA32 || SDL_MUSTLOCK(surface) || SDL_HasColorKey(surface) ||
        bytes < kBandedUploadBytes)
        return SDL_CreateTextureFromSurface(sdl_, surface);
    SDL_Texture* texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    if (!texture) return nullptr;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    for (int y = 0; y < surface->h; y += kUploadBandRows) {
        const SDL_Rect band{0, y, surface->w, std::min(kUploadBandRows, surface->h - y)};
        uint8_t* rows = pixels + static_cast<size_t>(y) * surface->pitch;
        if (SDL_UpdateTexture(texture, &band, rows, surface->pitch) != 0) {
            SDL_DestroyTexture(texture);
            return nullptr;
        }
        ReleaseUploadedPages(rows, static_cast<size_t>(band.h) * surface->pitch);
    }
    return texture;
}

// Takes `surface` (freed here, or kept as the pixels); false when no texture could be made.
bool TextureCache::MakeTexture(SpriteTexture& s, SDL_Surface* surface, bool wantPixels) {
    // An RGBA32 surface is the pixels itself, uploaded without giving its pages back.
    const bool keep = wantPixels && !s.pixels && surface->format->format == SDL_PIXELFORMAT_RGBA32;
    if (wantPixels && !s.pixels) s.pixels = keep ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!s.texture) {
        s.texture = keep ? SDL_CreateTextureFromSurface(sdl_, surface) : UploadReleasing(surface);
        if (!s.texture) {
            Log("renderer: cannot make a texture for " + s.file + ": " + SDL_GetError());
            if (!keep) SDL_FreeSurface(surface);
            s.failed = true;
            return false;
        }
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
        s.width = surface->w;
        s.height = surface->h;
        AddBytes(static_cast<size_t>(s.width) * s.height * 4);
    }
    if (!keep) SDL_FreeSurface(surface);
    return !wantPixels || s.pixels;
}

void TextureCache::Collect(uint64_t mustHave, bool everything) {
    if (!pool_ || !sdl_) return;  // answers wait in the pool for a renderer to make textures with
    for (RasterPool::Done& d : pool_->TakeDone()) finished_.push_back(std::move(d));
    if (mustHave) {
        auto it = std::find_if(finished_.begin(), finished_.end(), [&](const RasterPool::Done& d) { return d.id == mustHave; });
        if (it != finished_.end()) std::rotate(finished_.begin(), it, std::next(it));  // first, keeping the others' order
    }
    using Clock = std::chrono::steady_clock;
    while (!finished_.empty()) {
        // An upload of a big texture costs milliseconds: after a resize dozens arrive at once.
        const bool due = everything || finished_.front().id == mustHave || !uploadedOneThisFrame_ || uploadedThisFrame_ < uploadBudget_;
        if (!due) break;
        RasterPool::Done d = std::move(finished_.front());
        finished_.pop_front();
        // However it ends, the picture no longer waits: the workers may start the next.
        struct Release {
            RasterPool& pool;
            size_t bytes;
            ~Release() { pool.Released(bytes); }
        } release{*pool_, RasterPool::BytesOf(d.surface)};
        const auto start = Clock::now();
        auto job = jobs_.find(d.id);
        SpriteTexture* s = nullptr;
        SpriteKey key;
        if (job != jobs_.end()) {
            key = job->second;
            auto it = sprites_.find(key);
            if (it != sprites_.end() && it->second.pending == d.id) s = &it->second;
            jobs_.erase(job);
        }
        if (!s) {  // dropped, or made on the spot meanwhile
            if (d.surface) SDL_FreeSurface(d.surface);
            continue;
        }
        s->pending = 0;
        if (!d.surface) {
            Log("renderer: cannot rasterise " + s->file + ": " + d.error);
            s->failed = true;
            continue;
        }
        ++stats_.rasterised;
        if (s->preview && FullSizeArrived(key)) {
            // Its full size came with it (a start that waited for both): uploaded, it would only
            // be freed again at the end of the frame.
            SDL_FreeSurface(d.surface);
            sprites_.erase(key);
            continue;
        }
        s->opaque = d.opaque;
        if (MakeTexture(*s, d.surface, s->keepPixels)) DropPreviewOf(key);
        uploadedOneThisFrame_ = true;
        uploadedThisFrame_ += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    }
}

bool TextureCache::FullSizeArrived(const SpriteKey& preview) const {
    const auto full = sprites_.find(SpriteKey{preview.asset, preview.bucket + 2});
    if (full == sprites_.end() || !full->second.pending) return false;
    const uint64_t job = full->second.pending;
    return std::any_of(finished_.begin(), finished_.end(), [&](const RasterPool::Done& d) { return d.id == job && d.surface; });
}

// The preview (two buckets down) of a size that has just become ready draws nothing any more;
// kept, it would hold a quarter of the picture's memory until the unused art is pruned. It goes
// at the end of the frame: a stand-in handed out this frame may still be in a caller's hands.
void TextureCache::DropPreviewOf(const SpriteKey& full) { previewsDone_.push_back(SpriteKey{full.asset, full.bucket - 2}); }

// Sends the entry's size to the workers; false (and the entry failed) when the file is unreadable.
bool TextureCache::Queue(SpriteTexture& s, const SpriteAsset& asset, int bucket) {
    const auto& bytes = SvgBytes(asset.file);
    if (bytes->empty()) {
        s.failed = true;
        return false;
    }
    int w = 0, h = 0;
    SizeFor(asset, bucket, w, h);
    s.pending = nextJob_++;
    jobs_[s.pending] = SpriteKey{&asset, bucket};
    pool_->Submit(s.pending, bytes, w, h);
    return true;
}

// Each answer becomes its texture as it arrives, so a long wait (the start's, with every worker
// busy) never holds all the finished pictures of the screen at once beside their textures.
bool TextureCache::WaitCollecting(uint64_t job, std::chrono::steady_clock::time_point until, bool everything) {
    for (;;) {
        // Pictures waiting for their upload hold the workers back (the bound): a frame that waits
        // makes textures of them all rather than wait for nothing.
        Collect(job, everything || pool_->Stalled());
        if (job ? !pool_->Pending(job) : pool_->Idle()) {
            Collect(job, everything);  // a job is no longer pending once its answer waits in the pool
            return true;
        }
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pool_->WaitForAnswer(left);
    }
}

void TextureCache::WaitForFirstSizes(std::chrono::microseconds budget) {
    if (!pool_) return;
    aheadFrom_ = frame_ + 2;  // the first frame drawn after this wait spends nothing on what is out of sight
    const auto until = std::chrono::steady_clock::now() + budget;
    for (uint64_t job : firstNeeded_)
        if (!WaitCollecting(job, until, true)) break;
    firstNeeded_.clear();
    Collect(0, true);
}

void TextureCache::WaitForAll(std::chrono::microseconds budget) {
    if (!pool_) return;
    WaitCollecting(0, std::chrono::steady_clock::now() + budget, true);
    Collect(0, true);
    RenderPutOffText();
}

// The nearest ready size of the same sprite: larger first (a picture drawn smaller stays crisp),
// then the previous screen scale's.
TextureCache::SpriteTexture* TextureCache::StandIn(const SpriteAsset* asset, int bucket, bool wantPixels) {
    auto usable = [&](const SpriteTexture& t) { return t.texture && !t.failed && (!wantPixels || t.pixels); };
    for (int d = 1; d <= 8; ++d)
        for (int b : {bucket + d, bucket - d}) {
            auto it = sprites_.find(SpriteKey{asset, b});
            if (it != sprites_.end() && usable(it->second) && it->second.file == asset->file) {
                it->second.lastUsed = frame_;
                return &it->second;
            }
        }
    int w = 0, h = 0;
    SizeFor(*asset, bucket, w, h);
    SpriteTexture* best = nullptr;
    auto [from, to] = stale_.equal_range(asset);
    for (auto it = from; it != to; ++it)
        if (usable(it->second) && it->second.file == asset->file &&
            (!best || std::abs(it->second.width - w) < std::abs(best->width - w)))
            best = &it->second;
    if (best) best->lastUsed = frame_;
    return best;
}

int TextureCache::BucketOf(const SpriteAsset* asset, float onScreen) const {
    const float native = asset ? std::max(asset->width, asset->height) : kDotReferenceSize;
    int bucket = BucketFor(onScreen, native, screenScale_);
    while (native * BucketScale(bucket, screenScale_) > static_cast<float>(maxTexture_)) --bucket;
    while (native * BucketScale(bucket, screenScale_) < kMinRasterPixels) ++bucket;
    return bucket;
}

// A picture drawn at its own small size (at most kUniformProbePixels on its longest side) that comes
// out one colour everywhere (a plain square for tinted backdrops and dimming) is the same colour
// at every size: it is drawn from its raster at its own size, scaled, instead of one as big as
// the screen (16 MiB for a full-screen dimming).
bool TextureCache::Uniform(const SpriteAsset& asset) {
    if (asset.rgba || std::max(asset.width, asset.height) > kUniformProbePixels) return false;
    auto [it, probing] = uniform_.try_emplace(asset.file, false);
    if (!probing) return it->second;
    const auto& bytes = SvgBytes(asset.file);
    if (bytes->empty()) return false;
    std::string error;
    const int w = std::max(1, static_cast<int>(std::lround(asset.width))), h = std::max(1, static_cast<int>(std::lround(asset.height)));
    SDL_Surface* probe = RasterPool::Rasterise(*bytes, w, h, error);
    if (!probe) return false;
    bool same = true;
    const auto* first = static_cast<const uint8_t*>(probe->pixels);
    for (int y = 0; y < probe->h && same; ++y) {
        const auto* row = first + static_cast<size_t>(y) * probe->pitch;
        for (int x = 0; x < probe->w && same; ++x) same = std::memcmp(row + x * 4, first, 4) == 0;
    }
    SDL_FreeSurface(probe);
    it->second = same;
    return same;
}

void TextureCache::Ahead(const SpriteAsset* asset, float onScreen) {
    if (!pool_ || !asset || asset->rgba) return;
    const int bucket = BucketOf(asset, onScreen);
    SpriteTexture& s = sprites_[SpriteKey{asset, bucket}];
    if (s.file != asset->file) {
        FreeSprite(s);
        s = SpriteTexture{};
        s.file = asset->file;
    }
    s.lastUsed = frame_;
    s.keepPixels = true;
    if (s.failed || s.pending || (s.texture && s.pixels)) return;
    Queue(s, *asset, bucket);
}

// The texture of a sprite (null: the particle dot) for an on-screen size (longest side, in pixels).
TextureCache::SpriteTexture* TextureCache::Sprite(const SpriteAsset* asset, float onScreen, bool wantPixels, bool* standIn) {
    if (standIn) *standIn = false;
    const float native = asset ? std::max(asset->width, asset->height) : kDotReferenceSize;
    int bucket = BucketOf(asset, onScreen);
    // One colour everywhere: no bigger than its own size (a mask composition wants its own size).
    if (asset && !wantPixels && Uniform(*asset)) bucket = std::min(bucket, BucketOf(asset, native * screenScale_));
    SpriteTexture& s = sprites_[SpriteKey{asset, bucket}];
    static const std::string kDot = "(dot)";
    const std::string& file = asset ? asset->file : kDot;
    if (s.file != file) {
        FreeSprite(s);
        s = SpriteTexture{};
        s.file = file;
    }
    s.lastUsed = frame_;
    s.preview = false;  // this size is drawn itself
    if (s.failed) return nullptr;
    if (s.texture && (!wantPixels || s.pixels)) return &s;
    // Drawn before, its pixels wanted now (a sprite a mask is about to cut): with workers they are
    // made there, and the texture is handed out without them meanwhile.
    if (pool_ && asset && !asset->rgba && s.texture) {
        s.keepPixels = true;
        if (!s.pending) Queue(s, *asset, bucket);
        return &s;
    }
    // SVG art goes to the workers when there are some; the dot and decoded pictures are cheap.
    if (pool_ && asset && !asset->rgba && !s.texture) {
        s.keepPixels = s.keepPixels || wantPixels;
        SpriteTexture* other = StandIn(asset, bucket, wantPixels);
        if (other) {
            if (!s.pending && !Queue(s, *asset, bucket)) return nullptr;
            if (standIn) *standIn = true;
            return other;
        }
        // Never drawn at any size. A big picture gets a quick preview at half its size first
        // (a quarter of the work), which stands in until the full size is ready.
        uint64_t firstJob = 0;
        int w = 0, h = 0;
        SizeFor(*asset, bucket, w, h);
        const int previewBucket = bucket - 2;
        const bool previewed = w * h > kPreviewPixels && native * BucketScale(previewBucket, screenScale_) >= kMinRasterPixels;
        if (previewed && s.pending) {  // asked for before (a walk that waited for nothing): its preview is the one to wait for
            if (auto p = sprites_.find(SpriteKey{asset, previewBucket}); p != sprites_.end() && p->second.pending)
                firstJob = p->second.pending;
        } else if (previewed) {
            auto [at, made] = sprites_.try_emplace(SpriteKey{asset, previewBucket});  // `s` stays valid: map nodes never move
            SpriteTexture& p = at->second;
            if (p.file != asset->file) {
                FreeSprite(p);
                p = SpriteTexture{};
                p.file = asset->file;
                made = true;
            }
            if (made) p.preview = true;
            p.lastUsed = frame_;
            p.keepPixels = p.keepPixels || wantPixels;
            if (!p.texture && !p.failed && !p.pending) Queue(p, *asset, previewBucket);
            firstJob = p.pending;
        }
        if (!s.pending && !Queue(s, *asset, bucket)) return nullptr;
        if (!firstJob) firstJob = s.pending;
        if (noWait_) {
            firstNeeded_.push_back(firstJob);
            return nullptr;
        }
        // The frame may wait for it, within its budget.
        if (waitedThisFrame_ >= waitBudget_) return nullptr;
        const auto start = std::chrono::steady_clock::now();
        WaitCollecting(firstJob, start + (waitBudget_ - waitedThisFrame_), false);  // `s` stays where it is: Collect adds no entries
        waitedThisFrame_ += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        if (s.texture && (!wantPixels || s.pixels)) return &s;
        SpriteTexture* preview = StandIn(asset, bucket, wantPixels);
        if (standIn) *standIn = preview != nullptr;
        return preview;
    }
    if (!sdl_) return nullptr;  // made on the spot, so once there is a renderer to make it with
    SDL_Surface* surface = asset ? Rasterise(*asset, bucket) : RasteriseDot(bucket);
    if (!surface) {
        s.failed = true;
        return nullptr;
    }
    if (!MakeTexture(s, surface, wantPixels)) return nullptr;
    return &s;
}

// The surface's pixels as a texture, uploaded again only when they changed.
SDL_Texture* TextureCache::Painted(const PaintSurface& paint) {
    if (!sdl_) return nullptr;
    PaintedTextureEntry& e = painted_[&paint];
    const int w = paint.TextureWidth(), h = paint.TextureHeight();
    if (e.texture && (e.width != w || e.height != h)) {
        SDL_DestroyTexture(e.texture);
        SubBytes(static_cast<size_t>(e.width) * e.height * 4);
        e.texture = nullptr;
    }
    if (!e.texture) {
        e.texture = SDL_CreateTexture(sdl_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!e.texture) return nullptr;
        SDL_SetTextureBlendMode(e.texture, SDL_BLENDMODE_BLEND);
        // Its texels are not the screen's pixels (the surface keeps its own density).
        SDL_SetTextureScaleMode(e.texture, SDL_ScaleModeLinear);
        e.width = w;
        e.height = h;
        e.revision = ~paint.Revision();
        AddBytes(static_cast<size_t>(w) * h * 4);
    }
    if (e.revision != paint.Revision() && paint.PaintedPixels().size() >= static_cast<size_t>(w) * h * 4) {
        // Only the texels the strokes since the last upload reached, when that is known.
        SDL_Rect part{0, 0, w, h};
        if (!paint.ChangedSince(e.revision, part.x, part.y, part.w, part.h)) part = {0, 0, w, h};
        if (part.w > 0 && part.h > 0)
            SDL_UpdateTexture(e.texture, &part, paint.PaintedPixels().data() + (static_cast<size_t>(part.y) * w + part.x) * 4, w * 4);
        e.revision = paint.Revision();
        ++stats_.paintedUploads;
    }
    e.lastUsed = frame_;
    return e.texture;
}

void TextureCache::Prune() {
    if (!renderedTextThisFrame_ && !uploadedOneThisFrame_ && frame_ >= aheadFrom_) {
        for (const AheadText& a : aheadText_) {
            if (texts_.count(a.key)) continue;
            RenderText(a.key, a.text.text, a.text.align, a.text.bold, a.text.px, a.text.wrap);
            if (a.label) labels_[a.label] = LabelUse{a.key, frame_};
            break;
        }
    }
    aheadText_.clear();
    for (const SpriteKey& key : previewsDone_) {
        auto it = sprites_.find(key);
        if (it == sprites_.end() || !it->second.preview || it->second.pending) continue;
        FreeSprite(it->second);
        sprites_.erase(it);
    }
    previewsDone_.clear();
    // A surface not drawn this frame may be gone (its scene unloaded): forget its texture.
    for (auto it = painted_.begin(); it != painted_.end();)
        if (it->second.lastUsed != frame_) {
            if (it->second.texture) {
                SDL_DestroyTexture(it->second.texture);
                SubBytes(static_cast<size_t>(it->second.width) * it->second.height * 4);
            }
            it = painted_.erase(it);
        } else ++it;
    // A stand-in of the old screen scale that no sprite needed this frame is not needed any more.
    for (auto it = stale_.begin(); it != stale_.end();)
        if (it->second.lastUsed != frame_) {
            FreeSprite(it->second);
            it = stale_.erase(it);
        } else ++it;
    if (frame_ % 30 == 0) {
        // The art of screens not shown for a while (a decoration screen of an earlier order).
        for (auto it = sprites_.begin(); it != sprites_.end();) {
            if (frame_ - it->second.lastUsed <= kSpriteKeepFrames || it->second.pending) {
                ++it;
                continue;
            }
            FreeSprite(it->second);
            it = sprites_.erase(it);
        }
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (frame_ - it->second.lastUsed <= kTextKeepFrames) {
                ++it;
                continue;
            }
            if (it->second.texture) {
                SDL_DestroyTexture(it->second.texture);
                SubBytes(static_cast<size_t>(it->second.width) * it->second.height * 4);
            }
            it = texts_.erase(it);
        }
        for (auto it = labels_.begin(); it != labels_.end();)
            if (frame_ - it->second.lastUsed > kTextKeepFrames) it = labels_.erase(it);
            else ++it;
        for (auto it = extents_.begin(); it != extents_.end();)
            if (frame_ - it->second.lastUsed > kTextKeepFrames) it = extents_.erase(it);
            else ++it;
        // Sizes a label was put off at and then left (a window dragged through many sizes).
        for (auto it = putOffText_.begin(); it != putOffText_.end();)
            if (frame_ - it->second.asked > 1) it = putOffText_.erase(it);
            else ++it;
    }
    if (stats_.textureBytes > kTextureBudget) {
        // Oldest first, never what this frame drew.
        std::vector<std::pair<uint64_t, SpriteKey>> old;
        for (auto& [k, s] : sprites_)
            if (s.lastUsed != frame_ && s.texture) old.push_back({s.lastUsed, k});
        std::sort(old.begin(), old.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [used, key] : old) {
            if (stats_.textureBytes <= kTextureBudget * 3 / 4) break;
            auto it = sprites_.find(key);
            FreeSprite(it->second);
            sprites_.erase(it);
        }
    }
}

}  // namespace cs::renderdetail
