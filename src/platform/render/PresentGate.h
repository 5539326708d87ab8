// What a frame changes on the screen. The window draws each frame deferred (the renderer keeps its
// SDL calls without making them, Renderer::DeferDraws) and asks here. A frame whose calls and
// textures are those of the last frame presented would put the same picture on the screen again:
// nothing is drawn or presented, and the last picture stands. Otherwise the answer says how many
// of its first calls are those of the last frame presented: the layers below the first change
// (the kitchen, the furniture, the sheet under a popup), which the window keeps drawn in a
// texture of their own (RetainedScreen.h). A texture made since is new (a call naming it differs
// from any call of the last frame presented: a texture that frame drew is kept while it is drawn),
// but two are changed where they are: a painted surface uploaded again and a masked sprite
// composed again count as a change of the whole picture, as does a change of its size. Anything
// the calls cannot show (input, a window event, the frame-time overlay, the first frame) wakes
// the gate: the next frame is presented whatever it draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/render/Renderer.h"

namespace cs {

// A rectangle of the game's picture in its pixels, y down.
struct PixelArea {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelArea&) const = default;
};

struct FrameChange {
    bool present = false;  // the frame is to be presented
    bool whole = false;    // nothing of the last frame presented can be kept
    size_t same = 0;       // its first calls that are those of the last frame presented (0 when whole)
};

class PresentGate {
public:
    // The next frame is presented whatever it draws.
    void Wake() { woken_ = true; }
    // The kept picture is lost (the renderer's targets were reset): the next frame draws it whole.
    void Lost() { lost_ = woken_ = true; }

    // After a deferred Draw of a `width` x `height` picture: whether to present, and what of the
    // last frame presented it keeps. A frame presented becomes the last presented.
    FrameChange Compare(const std::vector<RecordedDraw>& draws, const RenderStats& stats, int width, int height);

    uint64_t Presented() const { return presented_; }
    uint64_t Kept() const { return kept_; }  // frames that left the last picture standing

private:
    struct Made {
        int maskComposed = 0, paintedUploads = 0;  // textures changed in place
        int width = 0, height = 0;
        bool operator==(const Made&) const = default;
    };
    bool woken_ = true;
    bool lost_ = true;
    Made last_;
    std::vector<RecordedDraw> lastDraws_;
    uint64_t presented_ = 0;
    uint64_t kept_ = 0;
};

// Whether two calls draw the same.
bool SameDraw(const RecordedDraw& a, const RecordedDraw& b);
// The pixels a call may touch (its bounds, rotation included, a pixel wider for filtering), or an
// empty area for a clip: what a layer covers.
PixelArea DrawnArea(const RecordedDraw& d);

}  // namespace cs
