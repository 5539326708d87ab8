// The window's vibrator. A desktop has none, so a vibration shakes the window's picture instead:
// the play area moves a few pixels left and right, fading out, for the vibration's length (at
// least 80 ms, so a 20 ms buzz is still seen; at most 400 ms). A vibration that the player
// switched off is never recorded (Vibration::Vibrate), so it never shakes. A vibration during a
// shake restarts it with the longer of the two lengths left.
// Pure arithmetic on seconds and pixels; the window feeds it (Window.cpp). No SDL here.
#pragma once

#include "platform/engine/Math.h"

namespace cs {

class WindowShake {
public:
    static constexpr double kShortest = 0.08;
    static constexpr double kLongest = 0.4;
    static constexpr double kSwingsPerSecond = 15.0;  // full swings; cos starts at a side, so 60 fps sees it

    // A vibration of `milliseconds` starts at `now` (seconds of any steady clock).
    void Vibrate(int milliseconds, double now);
    // How far the picture is moved at `now`, in pixels, at most `amplitude` either way.
    Vec2 OffsetAt(double now, float amplitude) const;
    bool IsShaking(double now) const { return now >= start_ && now < end_; }

private:
    double start_ = 0.0;
    double end_ = 0.0;
};

}  // namespace cs
