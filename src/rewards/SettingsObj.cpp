// The settings panel; see SettingsObj.h.
#include "rewards/SettingsObj.h"

#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr float kSheetAway = 1679.0f;
constexpr int kSwitchBuzzMs = 50;

void SetScale(Node* n, float s) {
    if (n) n->SetLocalScale({s, s, n->LocalScale().z});
}
}  // namespace

void SettingsObj::OnEnable() {
    // Closing only switches the node off, so the flag is still true when the panel opens again;
    // without this reset CrossBtnClick would return at once.
    closing_ = false;
    // 1. - 3.
    serve::FadeBackdrop(node, 0.9f, 0.35f);
    const Vec3 place = serve::PlaceOfWorldPoint(Moveable_Bg, {0.0f, 0.5f}, Moveable_Bg->Position().z);
    Tweens::Move(Moveable_Bg, place, 0.75f)->SetEase(Ease::Spring);
    StartSequence(EntryAnimation());
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 4. - 5.
    ShowVibration(SettingIsOff("VibrationPref"));
    ShowSound(SettingIsOff("SoundPref"));
}

Sequence SettingsObj::EntryAnimation() {
    serve::PlayShared(&MainController::sheetDown);
    // The sheet takes 0.75 s to spring in, so the two nodes start to grow about 0.45 s after it
    // has landed.
    co_await Wait(1.2f);
    for (Node* n : {CrossBtn, HeatBar})
        if (n) Tweens::ScaleXY(n, 1.0f, 1.0f, 0.32f)->SetEase(Ease::Spring);
}

void SettingsObj::ShowSound(bool off) {
    if (SoundBtnImg) SoundBtnImg->sprite = off ? SoundOff : SoundOn;
    // OnEnable also comes through here, so opening the panel sets the volume from the stored value
    // again.
    Game().masterVolume = off ? 0.0f : 1.0f;
}

void SettingsObj::ShowVibration(bool off) {
    if (VibrationBtnImg) VibrationBtnImg->sprite = off ? VibOff : VibOn;
}

void SettingsObj::SoundBtn_Click() {
    Vibration::Vibrate(kSwitchBuzzMs);
    // The stored value is read before it is written, so each tap flips it: a stored 0 gives nowOff
    // true and stores 1.
    const bool nowOff = !SettingIsOff("SoundPref");
    Store().SetInt("SoundPref", nowOff ? 1 : 0);
    ShowSound(nowOff);
}

void SettingsObj::VibrationBtn_Click() {
    Vibration::Vibrate(kSwitchBuzzMs);
    const bool nowOff = !SettingIsOff("VibrationPref");
    Store().SetInt("VibrationPref", nowOff ? 1 : 0);
    ShowVibration(nowOff);
}

void SettingsObj::CrossBtnClick() {
    if (closing_) return;
    closing_ = true;
    SetScale(CrossBtn, 0.0f);
    SetScale(HeatBar, 0.0f);
    serve::FadeBackdrop(node, 0.0f, 0.4f);
    serve::PlayShared(&MainController::sheetUp);
    // The slide lasts as long as the backdrop fade, 0.4 s. The nodes go off only in the callback,
    // because switching them off here would cut both short.
    Tweens::AnchorPosY(Moveable_Bg, kSheetAway, 0.4f)->SetEase(Ease::InBack)->OnComplete([this] {
        serve::SetActive(MainPanel, false);
        node->SetActive(false);
    });
}

}  // namespace cs

using cs::SettingsObj;
CS_REGISTER_COMPONENT(SettingsObj)
