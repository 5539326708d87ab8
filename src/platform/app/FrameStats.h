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
#include <vector>

namespace cs {

struct FrameSample {
    double frameMs = 0.0;    // from the start of the previous frame to the start of this one
    double logicMs = 0.0;    // the engine's frame without the drawing
    double drawMs = 0.0;     // the renderer's walk and draw calls
    double presentMs = 0.0;  // SDL_RenderPresent (the wait for vsync) and pacing
    size_t textureBytes = 0; // cached textures after the frame
    size_t heapBytes = 0;    // the heap in use after the frame (malloc's own count; 0 where it has none)
    bool presented = true;   // false: nothing on the screen would have changed, the last picture stands
    std::string scene;       // the active scene, for tools that split a run by what was shown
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

// The start of a window run as the player waits through it: named steps, each timed from the
// start of the process, logged in one line once the first frame is on screen, so a slow start
// says where its time went.
class StartTimeline {
public:
    StartTimeline();
    void Mark(const char* step);
    // A step done on another thread meanwhile, and how long it took.
    void Alongside(const char* step, double ms);
    // "first frame on screen 412 ms after the process started (display 61, renderer 120, ...,
    // first frame 80; alongside: engine 9, ...)": the last mark is the total, every mark before
    // it the time since the one before; the steps done alongside follow.
    std::string Line() const;
    // Milliseconds since the process started (from the kernel's record of it, 10 ms steps), or
    // since this timeline was made where the kernel does not say.
    double Now() const;

private:
    double originMs_ = 0.0;  // the process's start on the monotonic clock
    std::vector<std::pair<const char*, double>> marks_;
    std::vector<std::pair<const char*, double>> alongside_;
};

}  // namespace cs
