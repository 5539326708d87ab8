// Vibrator and toasts; see Device.h.
#include "platform/device/Device.h"

#include "platform/engine/Engine.h"

namespace cs {

bool SettingIsOff(std::string_view key) {
    const std::optional<StoreValue> v = Store().Find(key);
    if (!v) return false;
    switch (v->type) {
        case StoreType::Int: return v->i != 0;
        case StoreType::Float: return v->f != 0.0f;
        case StoreType::Text: break;
    }
    Log("setting " + std::string(key) + " holds the text '" + v->s + "', not 0 or 1: it stays on");
    return false;
}

void Vibration::Vibrate(int milliseconds) {
    if (SettingIsOff("VibrationPref")) return;
    GameServices().Record(Channel::Vibrations, "vibrate " + std::to_string(milliseconds),
                          {{"ms", static_cast<int64_t>(milliseconds)}});
}

void Toast::Show(const std::string& text) { GameServices().Record(Channel::Toasts, text, {{"text", text}}); }

}  // namespace cs
