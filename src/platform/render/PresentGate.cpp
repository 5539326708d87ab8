// What a frame changes on the screen; see PresentGate.h.
#include "platform/render/PresentGate.h"

#include <algorithm>
#include <cmath>

namespace cs {

// Decides whether a frame has to be shown, by counting how many of its first draw calls equal
// those of the last frame presented. Compare replaces its stored calls and counters only when it
// answers present, so a frame that is skipped never becomes the yardstick for the next. SameDraw
// tests the calls exactly, floats and texture pointers included, and DrawnArea turns one call into
// the rectangle of pixels it may touch.
bool SameDraw(const RecordedDraw& a, const RecordedDraw& b) {
    return a.op == b.op && a.texture == b.texture && a.srcX == b.srcX && a.srcY == b.srcY && a.srcW == b.srcW && a.srcH == b.srcH &&
           a.dstX == b.dstX && a.dstY == b.dstY && a.dstW == b.dstW && a.dstH == b.dstH && a.angle == b.angle && a.flip == b.flip &&
           a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.blend == b.blend && a.scale == b.scale && a.vertices == b.vertices &&
           a.indices == b.indices;
}

PixelArea DrawnArea(const RecordedDraw& d) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    switch (d.op) {
    case RecordedDraw::Op::Clip:
        return {};
    case RecordedDraw::Op::Copy:
    case RecordedDraw::Op::Fill:
        x0 = d.dstX, y0 = d.dstY, x1 = d.dstX + d.dstW, y1 = d.dstY + d.dstH;
        break;
    case RecordedDraw::Op::CopyEx: {
        const double r = d.angle * 3.14159265358979323846 / 180.0;
        const float c = static_cast<float>(std::fabs(std::cos(r))), s = static_cast<float>(std::fabs(std::sin(r)));
        // Half the size of the upright box around the turned rectangle: 100 x 20 at 90 degrees
        // gives hw = 10 and hh = 50.
        const float hw = (d.dstW * c + d.dstH * s) * 0.5f, hh = (d.dstW * s + d.dstH * c) * 0.5f;
        const float cx = d.dstX + d.dstW * 0.5f, cy = d.dstY + d.dstH * 0.5f;
        x0 = cx - hw, x1 = cx + hw, y0 = cy - hh, y1 = cy + hh;
        break;
    }
    case RecordedDraw::Op::Geometry:
        if (d.vertices.size() < 4) return {};
        x0 = x1 = d.vertices[0], y0 = y1 = d.vertices[1];
        for (size_t i = 0; i + 3 < d.vertices.size(); i += 4) {
            x0 = std::min(x0, d.vertices[i]), x1 = std::max(x1, d.vertices[i]);
            y0 = std::min(y0, d.vertices[i + 1]), y1 = std::max(y1, d.vertices[i + 1]);
        }
        break;
    }
    // Negated comparisons, so an edge that is NaN also ends here as an empty area and does not
    // reach the casts to int.
    if (!(x1 > x0) || !(y1 > y0)) return {};
    // A fill from x = 10.5 to 14.5 gives 9 and 16, so a width of 7.
    const int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
    const int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
    return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

FrameChange PresentGate::Compare(const std::vector<RecordedDraw>& draws, const RenderStats& stats, int width, int height) {
    Made made;
    made.maskComposed = stats.maskComposed;
    made.paintedUploads = stats.paintedUploads;
    made.width = width;
    made.height = height;
    FrameChange change;
    change.whole = lost_ || !(made == last_);
    const size_t common = std::min(draws.size(), lastDraws_.size());
    if (!change.whole)
        while (change.same < common && SameDraw(draws[change.same], lastDraws_[change.same])) ++change.same;
    // The sizes are compared as well because a shorter list can match to its end: 10 calls equal
    // to the first 10 of the last 12 still change the picture.
    change.present = woken_ || change.whole || change.same < draws.size() || draws.size() != lastDraws_.size();
    if (!change.present) {
        ++kept_;
        return change;
    }
    woken_ = lost_ = false;
    last_ = made;
    lastDraws_ = draws;
    ++presented_;
    return change;
}

}  // namespace cs
