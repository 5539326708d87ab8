// The settings panel; see SettingsObj.h.
#include "rewards/SettingsObj.h"

#include "app/PopupLooks.h"
#include "app/SendNotificationScript.h"
#include "app/StoreKeys.h"
#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/device/UrlOpener.h"
#include "platform/engine/Engine.h"
#include "platform/services/Language.h"

namespace cs {

namespace {
// Milliseconds of buzz for a tap on the sound, vibration and grown-up switches alike.
constexpr int kSwitchBuzzMs = 50;

// Scales x and y together and keeps z as it is; a null node is skipped, so a panel without a bound
// close button or counter still closes.
void SetScale(Node* n, float s) {
    if (n) n->SetLocalScale({s, s, n->LocalScale().z});
}
}  // namespace

// Clears closing_ because the same object is reused: the last close left it true, and
// CrossBtnClick would ignore the close button for good.
void SettingsObj::OnEnable() {
    closing_ = false;
    serve::SetActive(GrownUpPanel, false);  // every opening asks the gate again
    // 1. - 3.
    serve::ShowBackdrop(node, popups::kSettings);
    // The target is worked out at each opening from the world point (0, 0.5), with the sheet's own
    // z kept so its depth does not change.
    const Vec3 place = serve::PlaceOfWorldPoint(Moveable_Bg, {0.0f, 0.5f}, Moveable_Bg->Position().z);
    Tweens::Move(Moveable_Bg, place, popups::kSettings.sheetIn)->SetEase(popups::kSettings.sheetInEase);
    StartSequence(EntryAnimation());
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 4. - 5.
    ShowVibration(SettingIsOff(keys::VibrationPref));
    // ShowSound also writes the master volume, so opening the panel applies the stored sound
    // setting again as well as drawing it.
    ShowSound(SettingIsOff(keys::SoundPref));
}

Sequence SettingsObj::EntryAnimation() {
    serve::PlayShared(&MainController::sheetDown);
    // Holds the close button and counter back for 1.2 s, then grows both to full size in 0.32 s.
    // After a first close they start from the zero scale that CrossBtnClick left.
    co_await Wait(1.2f);
    for (Node* n : {CrossBtn, HeatBar})
        if (n) Tweens::ScaleXY(n, 1.0f, 1.0f, 0.32f)->SetEase(Ease::Spring);
}

void SettingsObj::ShowSound(bool off) {
    if (SoundBtnImg) SoundBtnImg->sprite = off ? SoundOff : SoundOn;
    // Set outside the image check, so the volume follows the setting even when no face is bound.
    Game().masterVolume = off ? 0.0f : 1.0f;
}

void SettingsObj::ShowVibration(bool off) {
    if (VibrationBtnImg) VibrationBtnImg->sprite = off ? VibOff : VibOn;
}

void SettingsObj::SoundBtn_Click() {
    Vibration::Vibrate(kSwitchBuzzMs);
    // Read before the write below: a stored 0 (on) gives nowOff true, so 1 is stored and the
    // volume drops to 0; the next tap reverses both.
    const bool nowOff = !SettingIsOff(keys::SoundPref);
    Store().SetInt(keys::SoundPref, nowOff ? 1 : 0);
    Store().SaveOutsideHold(keys::SoundPref);
    ShowSound(nowOff);
}

void SettingsObj::VibrationBtn_Click() {
    Vibration::Vibrate(kSwitchBuzzMs);
    const bool nowOff = !SettingIsOff(keys::VibrationPref);
    Store().SetInt(keys::VibrationPref, nowOff ? 1 : 0);
    Store().SaveOutsideHold(keys::VibrationPref);
    ShowVibration(nowOff);
}

void SettingsObj::GrownUps_Click() {
    // The gate outlives scene loads, so what it runs finds the panel afresh instead of holding it.
    UrlOpener::AskGrownUp([] {
        for (SettingsObj* settings : Game().FindAll<SettingsObj>())
            if (settings->node->ActiveInHierarchy() && !settings->closing_) settings->ShowGrownUpPanel();
    });
}

// Also the one place that opens the grown-up panel: it pops from 0.85 to full size in 0.3 s and
// redraws the switches from their current settings.
void SettingsObj::ShowGrownUpPanel() {
    if (!GrownUpPanel) return;
    GrownUpPanel->SetActive(true);
    GrownUpPanel->SetLocalScale({0.85f, 0.85f, 1.0f});
    Tweens::ScaleXY(GrownUpPanel, 1.0f, 1.0f, 0.3f)->SetEase(Ease::OutBack);
    serve::PlayShared(&MainController::sheetDown);
    ShowGrownUpSwitches();
}

void SettingsObj::GrownUpsClose_Click() {
    serve::PlayShared(&MainController::sheetUp);
    serve::SetActive(GrownUpPanel, false);
}

void SettingsObj::ShowGrownUpSwitches() {
    struct Row {
        GrownUpSwitch which;
        Image* face;
        Text* state;
    };
    for (const Row& row : {Row{GrownUpSwitch::Adverts, AdvertsBtnImg, AdvertsState}, Row{GrownUpSwitch::Promotion, PromotionBtnImg, PromotionState},
                           Row{GrownUpSwitch::Reminders, RemindersBtnImg, RemindersState}}) {
        // A locked row is dimmed to 0.45, cannot be pressed and names the installer as the reason.
        const bool locked = InstallationTurnedOff(row.which);
        const bool on = IsSwitchedOn(row.which);
        if (row.face) {
            row.face->sprite = on ? SwitchOn : SwitchOff;
            // Alpha and interactable are written in both cases, so a row that was once drawn
            // locked recovers when it no longer is.
            row.face->color.a = locked ? 0.45f : 1.0f;
            if (auto* button = row.face->node->Get<Button>()) button->interactable = !locked;
        }
        if (row.state) row.state->text = locked ? Tr("Off: set by the installer") : on ? Tr("On") : Tr("Off");
    }
}

void SettingsObj::Toggle(GrownUpSwitch which) {
    // Checked here as well as through the disabled button, so a call by another route changes
    // nothing and gives no buzz.
    if (InstallationTurnedOff(which)) return;  // the installer's choice holds
    Vibration::Vibrate(kSwitchBuzzMs);
    const bool nowOn = !IsSwitchedOn(which);
    SetGrownUpSwitch(which, nowOn);
    // Runs after the new value is stored, and on switching off alone; switching reminders back on
    // schedules nothing here.
    if (which == GrownUpSwitch::Reminders && !nowOn) SendNotificationScript::CancelPending();
    // Restarted only if already active, so the toggle never brings up a promotion panel that was
    // hidden.
    if (which == GrownUpSwitch::Promotion && PromoPanel && PromoPanel->ActiveSelf()) {
        // The panel behind reads the switch as it is enabled: off shows the logo alone.
        PromoPanel->SetActive(false);
        PromoPanel->SetActive(true);
    }
    ShowGrownUpSwitches();
}

void SettingsObj::CrossBtnClick() {
    // A second tap during the slide-out would replay the sound and start the slide again.
    if (closing_) return;
    closing_ = true;
    serve::SetActive(GrownUpPanel, false);
    // Zero is also the starting size from which EntryAnimation grows both at the next opening.
    SetScale(CrossBtn, 0.0f);
    SetScale(HeatBar, 0.0f);
    serve::HideBackdrop(node, popups::kSettings);
    serve::PlayShared(&MainController::sheetUp);
    Tweens::AnchorPosY(Moveable_Bg, popups::kSettings.sheetAway, popups::kSettings.sheetOut)->SetEase(popups::kSettings.sheetOutEase)->OnComplete([this] {
        // The backdrop and the panel are switched off when the slide has ended; until then
        // closing_ keeps further close taps and a late gate answer out.
        serve::SetActive(MainPanel, false);
        node->SetActive(false);
    });
}

}  // namespace cs

using cs::SettingsObj;
CS_REGISTER_COMPONENT(SettingsObj)
