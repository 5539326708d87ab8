// The renderer's texture cache, its text (see detail/TextureCache.h): labels rendered white by
// SDL_ttf on the drawing thread, by content, size, wrap and alignment, with the previous size
// standing in after a resize and labels out of sight rendered ahead.
#include "platform/render/detail/TextureCache.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <unordered_map>

#include "platform/render/detail/RenderCommon.h"

namespace cs::renderdetail {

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

// Keys: the look (text, alignment, weight), then the size; a stand-in must have the same look.
static std::string TextLook(const std::string& text, TextAlign align, bool bold) {
    std::string look = text;
    look += '\x1f';
    look += std::to_string(static_cast<int>(align));
    look += bold ? 'b' : 'r';
    look += '\x1f';
    return look;
}

static std::string TextKey(const std::string& look, int px, int wrap) { return look + std::to_string(px) + '/' + std::to_string(wrap); }

TextureCache::TextAsk TextureCache::Ask(const cs::Text& t, int px, int wrap, const void* label) const {
    std::string look = TextLook(t.text, t.align, t.bold);
    std::string key = TextKey(look, px, wrap);
    return TextAsk{t, px, wrap, label, std::move(look), std::move(key)};
}

TextureCache::TextDraw TextureCache::Text(const TextAsk& ask) {
    if (!sdl_) return {};
    const cs::Text& t = ask.text;
    const int px = ask.px, wrap = ask.wrap;
    const void* label = ask.label;
    const std::string& look = ask.look;
    const std::string& key = ask.key;
    LabelUse* use = nullptr;
    if (label) {
        use = &labels_[label];
        use->lastUsed = frame_;
    }
    auto it = texts_.find(key);
    if (it != texts_.end()) {
        it->second.lastUsed = frame_;
        if (use) use->key = key;
        return {it->second.texture ? &it->second : nullptr, 1.0f};
    }
    // Its previous size stands in once the frame has rendered what its budget allows (headless
    // runs have no budget: everything is rendered on the spot).
    const bool budgetSpent = renderedTextThisFrame_ && textThisFrame_ >= textBudget_;
    if (pool_ && use && budgetSpent && use->key.compare(0, look.size(), look) == 0) {
        auto old = texts_.find(use->key);
        if (old != texts_.end() && old->second.texture && old->second.px > 0) {
            old->second.lastUsed = frame_;
            putOffText_.insert_or_assign(key, PutOffText{t.text, t.align, t.bold, px, wrap, frame_});
            ++stats_.textStandIns;
            return {&old->second, static_cast<float>(px) / static_cast<float>(old->second.px)};
        }
    }
    const auto start = std::chrono::steady_clock::now();
    TextTexture* made = RenderText(key, t.text, t.align, t.bold, px, wrap);
    renderedTextThisFrame_ = true;
    textThisFrame_ += std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    if (use) use->key = key;
    return {made, 1.0f};
}

bool TextureCache::TextExtent(const TextAsk& ask, int& w, int& h) {
    if (!sdl_) return false;
    const cs::Text& t = ask.text;
    if (auto it = texts_.find(ask.key); it != texts_.end()) {
        w = it->second.width, h = it->second.height;
        return it->second.texture != nullptr;
    }
    auto [it, measuring] = extents_.try_emplace(ask.key);
    it->second.lastUsed = frame_;
    if (measuring) {
        TTF_Font* font = Font(ask.px, t.bold);
        int lineW = 0, lineH = 0;
        // One line as the wrapped rendering lays it out: as wide as its text, one font height.
        if (font && t.text.find('\n') == std::string::npos && TTF_SizeUTF8(font, t.text.c_str(), &lineW, &lineH) == 0 && lineW <= ask.wrap)
            it->second = Extent{lineW, TTF_FontHeight(font), frame_};
    }
    w = it->second.w, h = it->second.h;
    return h > 0;
}

void TextureCache::TextAhead(const TextAsk& ask) {
    if (!sdl_) return;
    if (auto it = texts_.find(ask.key); it != texts_.end()) {
        it->second.lastUsed = frame_;  // kept for the frame it comes into sight
        if (ask.label) labels_[ask.label] = LabelUse{ask.key, frame_};
        return;
    }
    const cs::Text& t = ask.text;
    aheadText_.push_back(AheadText{ask.key, PutOffText{t.text, t.align, t.bold, ask.px, ask.wrap, frame_}, ask.label});
}

void TextureCache::RenderPutOffText() {
    std::unordered_map<std::string, PutOffText> all;
    all.swap(putOffText_);  // RenderText takes each out of the list
    for (const auto& [key, p] : all)
        if (!texts_.count(key)) RenderText(key, p.text, p.align, p.bold, p.px, p.wrap);
}

// Renders and keeps the texture of `key` (null when it cannot be drawn; that is kept too).
TextureCache::TextTexture* TextureCache::RenderText(const std::string& key, const std::string& text, TextAlign align, bool bold, int px,
                                                    int wrap) {
    putOffText_.erase(key);
    TextTexture& tt = texts_[key];
    tt.lastUsed = frame_;
    tt.px = px;
    TTF_Font* font = Font(px, bold);
    if (!font) return nullptr;
    TTF_SetFontWrappedAlign(font, align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                  : align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                              : TTF_WRAPPED_ALIGN_CENTER);
    // Rendered white; the label's colour is a colour modulation, so recolouring costs nothing.
    SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                          static_cast<Uint32>(std::max(wrap, 0)));
    if (!surface) return nullptr;
    tt.texture = SDL_CreateTextureFromSurface(sdl_, surface);
    tt.width = surface->w;
    tt.height = surface->h;
    SDL_FreeSurface(surface);
    if (!tt.texture) return nullptr;
    SDL_SetTextureBlendMode(tt.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tt.texture, SDL_ScaleModeLinear);
    AddBytes(static_cast<size_t>(tt.width) * tt.height * 4);
    ++stats_.textRendered;
    return &tt;
}

}  // namespace cs::renderdetail
