// The settings panel: two switches for a parent, all game sound and the device's vibration. Each
// is an integer in the store ("SoundPref", "VibrationPref": 0 on, 1 off; SettingIsOff reads them)
// and applies at once: the sound switch sets the master volume (MainController sets it again at
// every game-scene load), and the vibrator reads its setting on every call. The faces show the
// stored state each time the panel opens. Switching vibration off still gives that tap its buzz;
// switching it on gives none, as the buzz comes before the change.
//
// The sheet springs in over the shared backdrop; the close button and the hearts counter grow in
// after it (the counter comes back at every opening, so it is not lost after the first close).
//
// "For grown-ups" opens the grown-up gate (hold for three seconds, UrlOpener.h); once it is
// passed, the grown-up panel shows three more switches: adverts, the promotion of other games and
// reminders (GrownUpSwitches.h: "AdvertsPref", "PromotionPref", "RemindersPref", 0 on, 1 off).
// A switch the packager (content/config.json) or the administrator (/etc/cakeshop/config.json)
// turned off shows off and cannot be turned on.
// Each applies at once: the house network drops its adverts, the promotion panel behind goes
// back to the game's logo, pending reminders are cancelled. Every opening of the settings starts
// with the grown-up panel closed, so the gate is asked again.
// Depends on MainController (sound bank), the serving helpers, the store, the vibrator, the
// address opener's gate and the reminders.
#pragma once

#include "platform/engine/Components.h"
#include "platform/engine/GrownUpSwitches.h"

namespace cs {

class SettingsObj : public Behaviour {
public:
    Node* Moveable_Bg = nullptr;      // the sliding sheet
    Node* CrossBtn = nullptr;         // close button
    Node* HeatBar = nullptr;          // hearts counter; child 0 holds the count text
    Node* MainPanel = nullptr;        // the shared backdrop
    Image* SoundBtnImg = nullptr;     // the sound switch's face
    Image* VibrationBtnImg = nullptr; // the vibration switch's face
    SpriteRef SoundOff, SoundOn, VibOff, VibOn;
    Text* HeartBarText = nullptr;     // taken from child 0 of HeatBar

    // The grown-up panel, shown once the gate is passed.
    Node* GrownUpPanel = nullptr;
    Image* AdvertsBtnImg = nullptr;    // the switches' faces
    Image* PromotionBtnImg = nullptr;
    Image* RemindersBtnImg = nullptr;
    Text* AdvertsState = nullptr;      // "On", "Off", or that the installer turned it off
    Text* PromotionState = nullptr;
    Text* RemindersState = nullptr;
    Node* PromoPanel = nullptr;        // the rotating promotion panel of this sheet, told at once
    SpriteRef SwitchOn, SwitchOff;

    void OnEnable() override;

    void SoundBtn_Click();
    void VibrationBtn_Click();
    void CrossBtnClick();
    // "For grown-ups": the gate, then the grown-up panel.
    void GrownUps_Click();
    void ShowGrownUpPanel();
    void GrownUpsClose_Click();
    void AdvertsBtn_Click() { Toggle(GrownUpSwitch::Adverts); }
    void PromotionBtn_Click() { Toggle(GrownUpSwitch::Promotion); }
    void RemindersBtn_Click() { Toggle(GrownUpSwitch::Reminders); }

    static void Describe(FieldSet<SettingsObj>& f) {
        f.Bind("Moveable_Bg", &SettingsObj::Moveable_Bg).Required();
        f.Bind("CrossBtn", &SettingsObj::CrossBtn);
        f.Bind("HeatBar", &SettingsObj::HeatBar);
        f.Bind("MainPanel", &SettingsObj::MainPanel);
        f.Bind("SoundBtnImg", &SettingsObj::SoundBtnImg);
        f.Bind("VibrationBtnImg", &SettingsObj::VibrationBtnImg);
        f.Bind("SoundOff", &SettingsObj::SoundOff);
        f.Bind("SoundOn", &SettingsObj::SoundOn);
        f.Bind("VibOff", &SettingsObj::VibOff);
        f.Bind("VibOn", &SettingsObj::VibOn);
        f.State("HeartBarText", &SettingsObj::HeartBarText);
        f.Bind("GrownUpPanel", &SettingsObj::GrownUpPanel);
        f.Bind("AdvertsBtnImg", &SettingsObj::AdvertsBtnImg);
        f.Bind("PromotionBtnImg", &SettingsObj::PromotionBtnImg);
        f.Bind("RemindersBtnImg", &SettingsObj::RemindersBtnImg);
        f.Bind("AdvertsState", &SettingsObj::AdvertsState);
        f.Bind("PromotionState", &SettingsObj::PromotionState);
        f.Bind("RemindersState", &SettingsObj::RemindersState);
        f.Bind("PromoPanel", &SettingsObj::PromoPanel);
        f.Bind("SwitchOn", &SettingsObj::SwitchOn);
        f.Bind("SwitchOff", &SettingsObj::SwitchOff);
        f.Method("SoundBtn_Click", &SettingsObj::SoundBtn_Click);
        f.Method("VibrationBtn_Click", &SettingsObj::VibrationBtn_Click);
        f.Method("CrossBtnClick", &SettingsObj::CrossBtnClick);
        f.Method("GrownUps_Click", &SettingsObj::GrownUps_Click);
        f.Method("GrownUpsClose_Click", &SettingsObj::GrownUpsClose_Click);
        f.Method("AdvertsBtn_Click", &SettingsObj::AdvertsBtn_Click);
        f.Method("PromotionBtn_Click", &SettingsObj::PromotionBtn_Click);
        f.Method("RemindersBtn_Click", &SettingsObj::RemindersBtn_Click);
    }

private:
    void Toggle(GrownUpSwitch which);
    void ShowGrownUpSwitches();
    Sequence EntryAnimation();
    void ShowSound(bool off);
    void ShowVibration(bool off);
    bool closing_ = false;
};

}  // namespace cs
