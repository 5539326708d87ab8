// Device services the game calls: the vibrator and toast messages. Both are recorded on the
// engine's Services (the driver prints them); the window build has no vibrator and shows toasts
// as a short line in the log.
#pragma once

#include <string>

namespace cs {

struct Vibration {
    // Vibrates for the given time unless the player switched vibration off: the setting is the
    // integer "VibrationPref" (0 = on), read on every call so a change applies at once.
    static void Vibrate(int milliseconds);
};

struct Toast {
    static void Show(const std::string& text);
};

}  // namespace cs
