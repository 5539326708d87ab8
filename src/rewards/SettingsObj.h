// The settings panel: two switches for a parent, all game sound and the device's vibration. Each
// is an integer in the store ("SoundPref", "VibrationPref": 0 on, 1 off; SettingIsOff reads them)
// and applies at once: the sound switch sets the master volume (MainController sets it again at
// every game-scene load), and the vibrator reads its setting on every call. The faces show the
// stored state each time the panel opens. Switching vibration off still gives that tap its buzz;
// switching it on gives none, as the buzz comes before the change.
//
// The sheet springs in over the shared backdrop; the close button and the hearts counter grow in
// after it (the counter comes back at every opening, so it is not lost after the first close).
// Depends on MainController (sound bank), the serving helpers, the store and the vibrator.
#pragma once

#include "platform/engine/Components.h"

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

    void OnEnable() override;

    void SoundBtn_Click();
    void VibrationBtn_Click();
    void CrossBtnClick();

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
        f.Method("SoundBtn_Click", &SettingsObj::SoundBtn_Click);
        f.Method("VibrationBtn_Click", &SettingsObj::VibrationBtn_Click);
        f.Method("CrossBtnClick", &SettingsObj::CrossBtnClick);
    }

private:
    Sequence EntryAnimation();
    void ShowSound(bool off);
    void ShowVibration(bool off);
    bool closing_ = false;
};

}  // namespace cs
