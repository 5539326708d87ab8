// Vibrator and toasts; see Device.h.
#include "platform/Device.h"

#include "platform/Engine.h"

namespace cs {

// Turns both device calls into entries on the game services; a vibration is dropped first when the
// stored preference is not 0.
void Vibration::Vibrate(int milliseconds) {
    if (Store().GetInt("VibrationPref") != 0) return;
    GameServices().Record(Channel::Vibrations, "vibrate " + std::to_string(milliseconds),
                          {{"ms", static_cast<int64_t>(milliseconds)}});
}

void Toast::Show(const std::string& text) { GameServices().Record(Channel::Toasts, text, {{"text", text}}); }

}  // namespace cs
