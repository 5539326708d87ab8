// Cutting a picture's SVG into bands of rows (see detail/SvgBands.h).
#include "platform/render/detail/SvgBands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace cs::renderdetail {
namespace {

bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Where the root element's tag starts: past an XML declaration, comments and a doctype; npos when
// the first element is not <svg>.
size_t RootStart(const std::string& svg) {
    size_t at = 0;
    for (;;) {
        while (at < svg.size() && Space(svg[at])) ++at;
        if (svg.compare(at, 2, "<?") == 0) at = svg.find("?>", at);
        else if (svg.compare(at, 4, "<!--") == 0) at = svg.find("-->", at);
        else if (svg.compare(at, 2, "<!") == 0) at = svg.find('>', at);
        else break;
        if (at == std::string::npos) return at;
        at = svg.find('>', at) + 1;
    }
    if (svg.compare(at, 4, "<svg") != 0 || at + 4 >= svg.size() || !Space(svg[at + 4])) return std::string::npos;
    return at;
}

struct Attribute {
    std::string name;
    std::string value;
    size_t from = 0;  // the attribute's text in the tag, from its name to its closing quote
    size_t to = 0;
};

// The root tag's attributes, and where its closing ">" or "/>" starts; false when it is not plain.
bool ParseRoot(const std::string& svg, size_t start, std::vector<Attribute>& attributes, size_t& close) {
    size_t at = start + 4;
    for (;;) {
        while (at < svg.size() && Space(svg[at])) ++at;
        if (at >= svg.size()) return false;
        if (svg[at] == '>' || svg.compare(at, 2, "/>") == 0) {
            close = at;
            return true;
        }
        Attribute a;
        a.from = at;
        while (at < svg.size() && !Space(svg[at]) && svg[at] != '=' && svg[at] != '>' && svg[at] != '/') ++at;
        a.name = svg.substr(a.from, at - a.from);
        while (at < svg.size() && Space(svg[at])) ++at;
        if (a.name.empty() || at >= svg.size() || svg[at] != '=') return false;
        ++at;
        while (at < svg.size() && Space(svg[at])) ++at;
        if (at >= svg.size() || (svg[at] != '"' && svg[at] != '\'')) return false;
        const size_t end = svg.find(svg[at], at + 1);
        if (end == std::string::npos) return false;
        a.value = svg.substr(at + 1, end - at - 1);
        at = a.to = end + 1;
        attributes.push_back(std::move(a));
    }
}

// Numbers separated by spaces or commas, as a viewBox lists them.
std::vector<double> Numbers(const std::string& text) {
    std::vector<double> out;
    const char* p = text.data();
    const char* end = p + text.size();
    while (p < end) {
        while (p < end && (Space(*p) || *p == ',')) ++p;
        if (p == end) break;
        double v = 0.0;
        const auto [next, ec] = std::from_chars(p, end, v);
        if (ec != std::errc() || !std::isfinite(v)) return {};
        out.push_back(v);
        p = next;
    }
    return out;
}

// A width or height: a plain number, in pixels if it says so.
std::optional<double> Length(const std::string& text) {
    std::string t = text;
    while (!t.empty() && Space(t.back())) t.pop_back();
    if (t.size() > 2 && t.compare(t.size() - 2, 2, "px") == 0) t.resize(t.size() - 2);
    const std::vector<double> n = Numbers(t);
    if (n.size() != 1 || n[0] <= 0.0 || t.find(',') != std::string::npos) return std::nullopt;
    return n[0];
}

std::string Format(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", v);
    return buf;
}

}  // namespace

int BandCount(int width, int height) {
    if (width <= 0 || height <= 0) return 1;
    const long long pixels = static_cast<long long>(width) * height;
    if (pixels <= kBandPixels) return 1;
    const long long wanted = (pixels + kBandPixels - 1) / kBandPixels;
    return static_cast<int>(std::clamp<long long>(std::min<long long>(wanted, height / 16), 1, kMostBands));
}

std::vector<SvgBand> CutIntoBands(const std::string& svg, int width, int height) {
    const int count = BandCount(width, height);
    if (count < 2) return {};
    const size_t start = RootStart(svg);
    if (start == std::string::npos) return {};
    std::vector<Attribute> attributes;
    size_t close = 0;
    if (!ParseRoot(svg, start, attributes, close)) return {};

    std::optional<double> w, h;
    std::vector<double> view;
    for (const Attribute& a : attributes) {
        if (a.name == "preserveAspectRatio") return {};
        if (a.name == "width" && !(w = Length(a.value))) return {};
        if (a.name == "height" && !(h = Length(a.value))) return {};
        if (a.name == "viewBox" && (view = Numbers(a.value)).size() != 4) return {};
    }
    if (view.size() != 4 || view[2] <= 0.0 || view[3] <= 0.0) return {};
    // The rasteriser's own sizing, in its own float arithmetic: the picture's size in its units
    // (the viewBox's when no width or height is given) and the one scale that fits it in the size
    // asked for. Cut only when that fills width x height and scales alike across and down.
    const float pictureW = static_cast<float>(w.value_or(view[2]));
    const float pictureH = static_cast<float>(h.value_or(view[3]));
    const float scale = std::min(static_cast<float>(width) / pictureW, static_cast<float>(height) / pictureH);
    if (static_cast<int>(std::ceil(pictureW * scale)) != width || static_cast<int>(std::ceil(pictureH * scale)) != height) return {};
    const double across = static_cast<double>(scale) * pictureW / view[2];
    const double down = static_cast<double>(scale) * pictureH / view[3];
    if (std::fabs(across - down) > 1e-5 * across) return {};

    // Everything of the root tag but its size and view, which each band says anew.
    std::string kept;
    size_t from = start + 4;
    for (const Attribute& a : attributes) {
        if (a.name != "width" && a.name != "height" && a.name != "viewBox") continue;
        kept.append(svg, from, a.from - from);
        from = a.to;
    }
    kept.append(svg, from, close - from);

    std::vector<SvgBand> bands;
    for (int i = 0; i < count; ++i) {
        SvgBand b;
        b.top = static_cast<int>(static_cast<long long>(height) * i / count);
        b.rows = static_cast<int>(static_cast<long long>(height) * (i + 1) / count) - b.top;
        b.first = std::max(0, b.top - 1);
        b.drawnRows = std::min(height, b.top + b.rows + 1) - b.first;
        b.svg.reserve(svg.size() + 96);
        b.svg.append(svg, 0, start + 4);
        b.svg += kept;
        b.svg += " width=\"" + Format(static_cast<double>(pictureW * scale)) + "\" height=\"" + std::to_string(b.drawnRows) +
                 "\" viewBox=\"" + Format(view[0]) + " " + Format(view[1] + b.first / across) + " " + Format(view[2]) + " " +
                 Format(b.drawnRows / across) + "\"";
        b.svg.append(svg, close, std::string::npos);
        bands.push_back(std::move(b));
    }
    return bands;
}

}  // namespace cs::renderdetail
