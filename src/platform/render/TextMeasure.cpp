// Text extents in the renderer's fonts; see TextMeasure.h.
#include "platform/render/TextMeasure.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <fstream>

#include "platform/render/detail/RenderCommon.h"

namespace cs {

// Fonts opened on demand and kept per size and weight, so measuring many labels at one size opens
// its font once. Index 0 of `file` is regular, 1 is bold.
struct TextMeasure::Fonts {
    bool ttf = false;
    std::string file[2];
    std::map<std::pair<int, bool>, TTF_Font*> open;

    TTF_Font* Get(int px, bool bold) {
        const int which = bold ? 1 : 0;
        if (!ttf || file[which].empty()) return nullptr;
        auto& f = open[{px, bold}];
        // A failed open leaves null in the map, so the next request for that size tries again and
        // the destructor has to skip it.
        if (!f) f = TTF_OpenFont(file[which].c_str(), px);
        return f;
    }
};

TextMeasure::TextMeasure() : fonts_(std::make_unique<Fonts>()) {
    fonts_->ttf = TTF_Init() == 0;
    // Each weight takes the first readable file of its own list, so the order of kFontFiles is the
    // order of preference.
    for (int bold = 0; bold < 2; ++bold)
        for (const char* f : renderdetail::kFontFiles[bold])
            if (std::ifstream(f).good()) {
                fonts_->file[bold] = f;
                break;
            }
}

TextMeasure::~TextMeasure() {
    // Fonts must be closed while SDL_ttf is still up, hence before TTF_Quit, which pairs with a
    // TTF_Init that succeeded.
    for (auto& [key, f] : fonts_->open)
        if (f) TTF_CloseFont(f);
    if (fonts_->ttf) TTF_Quit();
}

bool TextMeasure::Ready() const { return fonts_->ttf && !fonts_->file[0].empty() && !fonts_->file[1].empty(); }

std::string TextMeasure::FontFile(bool bold) const { return fonts_->file[bold ? 1 : 0]; }

TextMeasure::Extent TextMeasure::Measure(const std::string& text, bool bold, int px, int wrap) {
    Extent e;
    TTF_Font* font = fonts_->Get(px, bold);
    if (!font || text.empty()) return e;
    // Drawn as the renderer draws it: one wrapped rendering (TextureCache::RenderText).
    if (SDL_Surface* s = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255},
                                                        static_cast<Uint32>(std::max(wrap, 0)))) {
        e.width = s->w;
        e.height = s->h;
        SDL_FreeSurface(s);
    }
    size_t start = 0;
    // With `<=` a text ending in a separator takes one last empty pass, which `end > start` skips.
    // "ab cd" measures 0-2 and 3-5, then start is 6 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos) end = text.size();
        if (end > start) {
            int w = 0, h = 0;
            if (TTF_SizeUTF8(font, text.substr(start, end - start).c_str(), &w, &h) == 0) e.widestWord = std::max(e.widestWord, w);
        }
        start = end + 1;
    }
    return e;
}

bool TextMeasure::HasGlyph(char32_t codePoint, bool bold) {
    // Any size would do, as coverage does not depend on it; 32 just fixes one cache entry per
    // weight.
    TTF_Font* font = fonts_->Get(32, bold);
    return font && TTF_GlyphIsProvided32(font, static_cast<Uint32>(codePoint)) != 0;
}

std::u32string CodePoints(const std::string& utf8) {
    std::u32string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        // A sequence cut off by the end of the text is rejected before its missing bytes are read:
        // a lone C3 at the end gives 0 + 1 >= 1.
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size() + (extra == 0 ? 1 : 0)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((cc & 0xC0) != 0x80) ok = false;
            // Each continuation byte adds six bits: C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // A broken sequence skips only its lead byte, so C3 41 reads as U+FFFD and then "A".
        i += ok ? static_cast<size_t>(extra) + 1 : 1;
    }
    return out;
}

}  // namespace cs
