// Vibrator and toasts; see Device.h.
#include "platform/device/Device.h"

#include "platform/engine/Engine.h"
#include "platform/engine/ScreenNotice.h"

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
    const std::string& setting = Game().Config().gameKeys.vibrationSetting;
    if (!setting.empty() && SettingIsOff(setting)) return;
    GameServices().Record(Channel::Vibrations, "vibrate " + std::to_string(milliseconds),
                          {{"ms", static_cast<int64_t>(milliseconds)}});
}

namespace {

// Sorting order of the toast's canvas: above the game and the adverts (a toast over a video says
// why it did not play), below the engine's own notices.
constexpr int kToastSortingOrder = 40000;

// Holds the strip fully shown for its time, fades strip and text out, then hides the strip (the
// root stays, so the next toast finds it). Real
// time: the no-internet gate stops game time, and its toast must still go.
class ToastFade final : public Component {
public:
    TextStrip parts;  // the strip, its label and its picture

    void Restart(float seconds) {
        shown_ = seconds;
        left_ = seconds + Toast::kFadeSeconds;
        if (parts.strip && stripAlpha_ < 0.0f) stripAlpha_ = parts.strip->color.a;
        Apply(1.0f);
    }
    void Update() override {
        left_ -= Engine::Current().Time().unscaledDeltaTime;
        if (left_ <= 0.0f) {
            if (parts.strip && parts.strip->node->ActiveSelf()) parts.strip->node->SetActive(false);
            return;
        }
        const float fading = left_ < Toast::kFadeSeconds ? left_ / Toast::kFadeSeconds : 1.0f;
        Apply(fading);
    }

private:
    void Apply(float share) {
        if (parts.strip) parts.strip->color.a = stripAlpha_ * share;
        if (parts.label) parts.label->color.a = share;
        if (parts.icon) parts.icon->color.a = share;
    }
    float shown_ = 0.0f;
    float left_ = 0.0f;
    float stripAlpha_ = -1.0f;  // the strip's own alpha, read at the first toast
};

// The one toast root of the app, made at the first toast and kept across scene loads. It sits a
// fixed height above the bottom of the play area (clear of the banner's band), where the cards of
// the device (the saved-picture card) leave it room.
ToastFade* ToastRoot(Engine& engine) {
    if (Node* root = engine.FindByName("ToastRoot"))
        if (ToastFade* fade = root->Get<ToastFade>()) return fade;
    UiRect stripRect;
    stripRect.anchorMin = {0.5f, 0.0f};
    stripRect.anchorMax = {0.5f, 0.0f};
    stripRect.pivot = {0.5f, 0.0f};
    stripRect.anchoredPosition = {0.0f, Toast::kBottom};
    stripRect.sizeDelta = {860.0f, Toast::kHeight};
    const TextStrip toast = MakeTextStrip(engine, "ToastRoot", kToastSortingOrder, stripRect, {-80.0f, -30.0f}, 44.0f, 110.0f);
    if (const SpriteAsset* asset = engine.GetAssets().FindSprite("toast_strip")) toast.strip->sprite = SpriteRef{asset};
    toast.strip->color = {1.0f, 1.0f, 1.0f, 0.92f};
    toast.label->color = {1.0f, 1.0f, 1.0f, 1.0f};
    ToastFade* fade = toast.root->Add<ToastFade>();
    fade->parts = toast;
    return fade;
}

}  // namespace

void Toast::Show(const std::string& text, Length length, const std::string& picture) {
    GameServices().Record(Channel::Toasts, text,
                          {{"text", text}, {"length", std::string(length == Length::Long ? "long" : "short")}});
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    ToastFade* fade = ToastRoot(engine);
    if (!fade || !fade->parts.strip || !fade->parts.label) return;
    fade->parts.label->text = text;
    SetStripIcon(fade->parts, picture.empty() ? nullptr : engine.GetAssets().FindSprite(picture));
    fade->parts.strip->node->SetActive(true);
    fade->Restart(length == Length::Long ? kLongSeconds : kShortSeconds);
}

}  // namespace cs
