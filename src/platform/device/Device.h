// Device services the game calls: the vibrator and toast messages, and the player's on/off
// settings they obey. Vibrations and toasts are recorded on the engine's Services (the driver
// prints them); the window shakes its picture for a vibration (WindowShake.h). A toast is drawn
// as a phone draws one: a rounded dark strip near the bottom of the screen, over every scene and
// taking no touches, that fades away after 3.5 s (long) or 2 s (short) of real time; a new toast
// replaces the one on the screen.
#pragma once

#include <string>
#include <string_view>

namespace cs {

// A player's on/off setting kept in the store as an integer, 0 (the default) for on (the game's
// sound and vibration switches). Any other number reads as off, as the settings panel only ever writes 0 and 1.
// A text under the key (an edited or damaged store) reads as on, with a log line naming the key.
bool SettingIsOff(std::string_view key);

struct Vibration {
    // Vibrates for the given time unless the player switched vibration off: the setting is the
    // game's (GameKeys::vibrationSetting, SettingIsOff), read on every call so a change applies at once.
    static void Vibrate(int milliseconds);
};

struct Toast {
    enum class Length { Short, Long };
    // Seconds a toast stays fully shown before it fades (over kFadeSeconds more).
    static constexpr float kLongSeconds = 3.5f;
    static constexpr float kShortSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.4f;
    // Where the strip sits: its bottom this high above the bottom of the play area, this tall
    // (reference pixels). Cards of the device stand clear above it.
    static constexpr float kBottom = 170.0f;
    static constexpr float kHeight = 150.0f;
    // `picture`, a sprite's name, goes at the strip's left end: what the line says, for a child
    // who cannot read it. None: the line alone.
    static void Show(const std::string& text, Length length = Length::Long, const std::string& picture = {});
};

}  // namespace cs
