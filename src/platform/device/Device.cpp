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
    if (SettingIsOff("VibrationPref")) return;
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
    void Restart(float seconds, Image* strip, Text* label) {
        shown_ = seconds;
        left_ = seconds + Toast::kFadeSeconds;
        strip_ = strip;
        label_ = label;
        stripAlpha_ = strip->color.a;
        Apply(1.0f);
    }
    void Update() override {
        left_ -= Engine::Current().Time().unscaledDeltaTime;
        if (left_ <= 0.0f) {
            if (strip_ && strip_->node->ActiveSelf()) strip_->node->SetActive(false);
            return;
        }
        const float fading = left_ < Toast::kFadeSeconds ? left_ / Toast::kFadeSeconds : 1.0f;
        Apply(fading);
    }

private:
    void Apply(float share) {
        if (strip_) strip_->color.a = stripAlpha_ * share;
        if (label_) label_->color.a = share;
    }
    float shown_ = 0.0f;
    float left_ = 0.0f;
    float stripAlpha_ = 1.0f;
    Image* strip_ = nullptr;
    Text* label_ = nullptr;
};

// The one toast root of the app, made at the first toast and kept across scene loads.
Node* ToastRoot(Engine& engine, Image*& strip, Text*& label) {
    Node* root = engine.FindByName("ToastRoot");
    if (!root) {
        UiRect stripRect;
        stripRect.anchorMin = {0.5f, 0.09f};
        stripRect.anchorMax = {0.5f, 0.09f};
        stripRect.pivot = {0.5f, 0.0f};
        stripRect.sizeDelta = {860.0f, 150.0f};
        const TextStrip toast = MakeTextStrip(engine, "ToastRoot", kToastSortingOrder, stripRect, {-80.0f, -30.0f}, 44.0f);
        if (const SpriteAsset* asset = engine.GetAssets().FindSprite("toast_strip")) toast.strip->sprite = SpriteRef{asset};
        toast.strip->color = {1.0f, 1.0f, 1.0f, 0.92f};
        toast.label->color = {1.0f, 1.0f, 1.0f, 1.0f};
        root = toast.root;
        root->Add<ToastFade>();
    }
    Node* stripNode = root->Children().empty() ? nullptr : root->Children().front().get();
    strip = stripNode ? stripNode->Get<Image>() : nullptr;
    Node* line = stripNode && !stripNode->Children().empty() ? stripNode->Children().front().get() : nullptr;
    label = line ? line->Get<Text>() : nullptr;
    return root;
}

}  // namespace

void Toast::Show(const std::string& text, Length length) {
    GameServices().Record(Channel::Toasts, text,
                          {{"text", text}, {"length", std::string(length == Length::Long ? "long" : "short")}});
    if (!Engine::HasCurrent()) return;
    Engine& engine = Engine::Current();
    Image* strip = nullptr;
    Text* label = nullptr;
    Node* root = ToastRoot(engine, strip, label);
    if (!strip || !label) return;
    label->text = text;
    strip->node->SetActive(true);
    if (auto* fade = root->Get<ToastFade>()) fade->Restart(length == Length::Long ? kLongSeconds : kShortSeconds, strip, label);
}

}  // namespace cs
