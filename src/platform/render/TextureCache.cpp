// The renderer's texture cache (see detail/TextureCache.h).
#include "platform/render/detail/TextureCache.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/PaintSurface.h"
#include "platform/render/detail/RenderCommon.h"

namespace cs::renderdetail {

TextureCache::TextureCache(SDL_Renderer* sdl, RenderStats& stats) : sdl_(sdl), stats_(stats) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(sdl_, &info) == 0 && info.max_texture_width > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height > 0 ? info.max_texture_height : info.max_texture_width);
    ttfReady_ = TTF_Init() == 0;
    for (int bold = 0; bold < 2; ++bold)
        for (const char* f : kFontFiles[bold])
            if (std::ifstream(f).good()) {
                fontFile_[bold] = f;
                break;
            }
}

TextureCache::~TextureCache() {
    DropAll();
    if (ttfReady_) TTF_Quit();
}

void TextureCache::DropAll() {
    for (auto& [k, s] : sprites_) FreeSprite(s);
    sprites_.clear();
    for (auto& [k, t] : texts_) SDL_DestroyTexture(t.texture);
    texts_.clear();
    for (auto& [k, p] : painted_)
        if (p.texture) SDL_DestroyTexture(p.texture);
    painted_.clear();
    for (auto& [k, f] : fonts_) TTF_CloseFont(f);
    fonts_.clear();
    stats_.textureBytes = 0;
}

bool TextureCache::BeginFrame(uint64_t frame, float screenScale) {
    frame_ = frame;
    if (screenScale == screenScale_) return false;
    for (auto& [k, sp] : sprites_) FreeSprite(sp);
    sprites_.clear();
    screenScale_ = screenScale;
    return true;
}

void TextureCache::FreeSprite(SpriteTexture& s) {
    if (s.texture) {
        SDL_DestroyTexture(s.texture);
        stats_.textureBytes -= std::min(stats_.textureBytes, static_cast<size_t>(s.width) * s.height * 4);
    }
    if (s.pixels) SDL_FreeSurface(s.pixels);
    s.texture = nullptr;
    s.pixels = nullptr;
}

// ------------------------------------------------------------ sprite textures

const std::string& TextureCache::SvgBytes(const std::string& file) {
    auto it = svgBytes_.find(file);
    if (it != svgBytes_.end()) return it->second;
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) Log("renderer: cannot read sprite file " + file);
    return svgBytes_.emplace(file, std::move(bytes)).first->second;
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

SDL_Surface* TextureCache::Rasterise(const SpriteAsset& asset, int bucket) {
    const std::string& bytes = SvgBytes(asset.file);
    if (bytes.empty()) return nullptr;
    const float scale = BucketScale(bucket, screenScale_);
    const int w = std::clamp(static_cast<int>(std::lround(asset.width * scale)), 1, maxTexture_);
    const int h = std::clamp(static_cast<int>(std::lround(asset.height * scale)), 1, maxTexture_);
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* surface = rw ? IMG_LoadSizedSVG_RW(rw, w, h) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!surface) {
        Log("renderer: cannot rasterise " + asset.file + ": " + SDL_GetError());
        return nullptr;
    }
    ++stats_.rasterised;
    return surface;
}

// The texture of a sprite (null: the particle dot) for an on-screen size (longest side, in pixels).
TextureCache::SpriteTexture* TextureCache::Sprite(const SpriteAsset* asset, float onScreen, bool wantPixels) {
    const float native = asset ? std::max(asset->width, asset->height) : kDotReferenceSize;
    int bucket = BucketFor(onScreen, native, screenScale_);
    while (native * BucketScale(bucket, screenScale_) > static_cast<float>(maxTexture_)) --bucket;
    while (native * BucketScale(bucket, screenScale_) < kMinRasterPixels) ++bucket;
    SpriteTexture& s = sprites_[SpriteKey{asset, bucket}];
    static const std::string kDot = "(dot)";
    const std::string& file = asset ? asset->file : kDot;
    if (s.file != file) {
        FreeSprite(s);
        s = SpriteTexture{};
        s.file = file;
    }
    s.lastUsed = frame_;
    if (s.failed) return nullptr;
    if (s.texture && (!wantPixels || s.pixels)) return &s;
    SDL_Surface* surface = asset ? Rasterise(*asset, bucket) : RasteriseDot(bucket);
    if (!surface) {
        s.failed = true;
        return nullptr;
    }
    if (!s.texture) {
        s.texture = SDL_CreateTextureFromSurface(sdl_, surface);
        if (!s.texture) {
            Log("renderer: cannot make a texture for " + file + ": " + SDL_GetError());
            SDL_FreeSurface(surface);
            s.failed = true;
            return nullptr;
        }
        SDL_SetTextureBlendMode(s.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeLinear);
        s.width = surface->w;
        s.height = surface->h;
        stats_.textureBytes += static_cast<size_t>(s.width) * s.height * 4;
    }
    if (wantPixels && !s.pixels) s.pixels = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(surface);
    if (wantPixels && !s.pixels) return nullptr;
    return &s;
}

// ------------------------------------------------------------ text

TTF_Font* TextureCache::Font(int px, bool bold) {
    const int which = bold ? 1 : 0;
    if (!ttfReady_ || fontFile_[which].empty()) {
        if (!fontProblemLogged_) {
            Log(ttfReady_ ? "renderer: no font found (Comfortaa or DejaVu Sans); text is not drawn"
                         : std::string("renderer: SDL_ttf did not start: ") + TTF_GetError() + "; text is not drawn");
            fontProblemLogged_ = true;
        }
        return nullptr;
    }
    auto key = std::make_pair(px, bold);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(fontFile_[which].c_str(), px);
    if (!f && !fontProblemLogged_) {
        Log("renderer: cannot open font " + fontFile_[which] + ": " + TTF_GetError());
        fontProblemLogged_ = true;
    }
    fonts_[key] = f;
    return f;
}

TextureCache::TextTexture* TextureCache::Text(const cs::Text& t, int px, int wrap) {
    std::string key = t.text;
    key += '\x1f';
    key += std::to_string(px) + '/' + std::to_string(wrap) + '/' + std::to_string(static_cast<int>(t.align)) +
           (t.bold ? "b" : "r");
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        return it->second.texture ? &it->second : nullptr;
    }
    TextTexture& tt = texts_[key];
    tt.lastUsed = frame_;
    TTF_Font* font = Font(px, t.bold);
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, t.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : t.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                : TTF_WRAPPED_ALIGN_CENTER);
    // Rendered white; the label's colour is a colour modulation, so recolouring costs nothing.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, t.text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(std::max(wrap, 0)));
    if (!surface) return nullptr;
    tt.texture = SDL_CreateTextureFromSurface(sdl_, surface);
    tt.width = surface->w;
    tt.height = surface->h;
    SDL_FreeSurface(surface);
    if (!tt.texture) return nullptr;
    SDL_SetTextureBlendMode(tt.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tt.texture, SDL_ScaleModeLinear);
    stats_.textureBytes += static_cast<size_t>(tt.width) * tt.height * 4;
    ++stats_.textRendered;
    return &tt;
}

// The surface's pixels as a texture, uploaded again only when they changed.
SDL_Texture* TextureCache::Painted(const PaintSurface& paint) {
    PaintedTextureEntry& e = painted_[&paint];
    const int w = paint.TextureWidth(), h = paint.TextureHeight();
    if (e.texture && (e.width != w || e.height != h)) {
        SDL_DestroyTexture(e.texture);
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
    }
    if (e.revision != paint.Revision() && paint.PaintedPixels().size() >= static_cast<size_t>(w) * h * 4) {
        SDL_UpdateTexture(e.texture, nullptr, paint.PaintedPixels().data(), w * 4);
        e.revision = paint.Revision();
        ++stats_.paintedUploads;
    }
    e.lastUsed = frame_;
    return e.texture;
}

void TextureCache::Prune() {
    // A surface not drawn this frame may be gone (its scene unloaded): forget its texture.
    for (auto it = painted_.begin(); it != painted_.end();)
        if (it->second.lastUsed != frame_) {
            if (it->second.texture) SDL_DestroyTexture(it->second.texture);
            it = painted_.erase(it);
        } else ++it;
    if (frame_ % 30 == 0) {
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (frame_ - it->second.lastUsed <= kTextKeepFrames) {
                ++it;
                continue;
            }
            if (it->second.texture) {
                SDL_DestroyTexture(it->second.texture);
                stats_.textureBytes -= std::min(stats_.textureBytes, static_cast<size_t>(it->second.width) * it->second.height * 4);
            }
            it = texts_.erase(it);
        }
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
