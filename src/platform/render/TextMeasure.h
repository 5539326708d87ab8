// How big a label's text is drawn, with the fonts the renderer draws it in (Comfortaa, else DejaVu
// Sans; regular and bold): the wrapped block at a font size and wrap width, the widest word, and
// whether a font has a character at all. For the checks that every language's text fits its box
// and that the fonts cover every catalogue; the renderer itself does not use it. Opens its own
// SDL_ttf fonts; one thread.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace cs {

class TextMeasure {
public:
    TextMeasure();
    ~TextMeasure();
    TextMeasure(const TextMeasure&) = delete;
    TextMeasure& operator=(const TextMeasure&) = delete;

    // Whether a font was found and opened (false: every size below is 0).
    bool Ready() const;
    // The font file the renderer draws with ("" when none was found).
    std::string FontFile(bool bold) const;

    struct Extent {
        int width = 0;       // of the wrapped block, pixels
        int height = 0;      // lines x line height
        int widestWord = 0;  // the widest run without a space: wider than the wrap, the renderer breaks it
    };
    // The text as the renderer lays it out at `px` with lines wrapped at `wrap` pixels.
    Extent Measure(const std::string& text, bool bold, int px, int wrap);
    // Whether the font has a glyph for the code point.
    bool HasGlyph(char32_t codePoint, bool bold);

private:
    struct Fonts;
    std::unique_ptr<Fonts> fonts_;
};

// The code points of a UTF-8 text (a byte that starts no valid sequence reads as U+FFFD).
std::u32string CodePoints(const std::string& utf8);

}  // namespace cs
