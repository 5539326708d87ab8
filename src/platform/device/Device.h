// Device services the game calls: the vibrator and toast messages, and the player's on/off
// settings they obey. Vibrations and toasts are recorded on the engine's Services (the driver
// prints them); the window shakes its picture for a vibration (WindowShake.h) and shows toasts as
// a short line in the log.
#pragma once

#include <string>
#include <string_view>

namespace cs {

// A player's on/off setting kept in the store as an integer, 0 (the default) for on: "SoundPref",
// "VibrationPref". Any other number reads as off, as the settings panel only ever writes 0 and 1.
// A text under the key (an edited or damaged store) reads as on, with a log line naming the key.
bool SettingIsOff(std::string_view key);

struct Vibration {
    // Vibrates for the given time unless the player switched vibration off: the setting is
    // "VibrationPref" (SettingIsOff), read on every call so a change applies at once.
    static void Vibrate(int milliseconds);
};

struct Toast {
    static void Show(const std::string& text);
};

}  // namespace cs
