// The window's frame-time readout: each frame's time, the game logic's share, the drawing's, the
// present's (the wait for vsync) and the texture memory, with the slowest frame of the last
// second. The F3 overlay shows it and `--stats FILE` writes it as CSV, one line a frame, so the
// window can be measured without tools of one's own. Plain figures, no SDL: the window feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>

namespace cs {

struct FrameSample {
    double frameMs = 0.0;    // from the start of the previous frame to the start of this one
    double logicMs = 0.0;    // the engine's frame without the drawing
    double drawMs = 0.0;     // the renderer's walk and draw calls
    double presentMs = 0.0;  // SDL_RenderPresent (the wait for vsync) and pacing
    size_t textureBytes = 0; // cached textures after the frame
};

class FrameStats {
public:
    // One frame, `at` seconds since the window started.
    void Add(double at, const FrameSample& sample);
    uint64_t Frames() const { return frames_; }
    const FrameSample& Last() const { return last_; }
    // The longest frame of those that started within the last second (0 before the first).
    double SlowestLastSecond() const;

    static std::string CsvHeader();  // with its line end
    std::string CsvLine() const;     // the last frame, with its line end
    std::string OverlayText() const; // a few short lines

private:
    uint64_t frames_ = 0;
    double at_ = 0.0;
    FrameSample last_;
    std::deque<std::pair<double, double>> recent_;  // (start, frame ms) of the last second
};

}  // namespace cs
