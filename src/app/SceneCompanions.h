// Small behaviours of the game scene: the popup guard that blocks decorating input while a popup
// is open, the sound triggers used by animations, and the camera fit for tall screens.
#pragma once

#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"

namespace cs {

// On a popup panel: while it is open, decorating input is off.
class MainPanelEnable : public Behaviour {
public:
    Node* Col = nullptr;
    void OnEnable() override;
    void OnDisable() override;
    static void Describe(FieldSet<MainPanelEnable>& f) { f.Bind("Col", &MainPanelEnable::Col); }

private:
    Sequence CloseGate();
};

// Sound triggers and a hide action for animation events.
class SoundController : public Behaviour {
public:
    Node* object1 = nullptr;
    SoundSource* EyeBlink = nullptr;
    SoundSource* BabyLaugh = nullptr;
    SoundSource* Character = nullptr;
    void BlinkSound();
    void BabyLaughSound();
    void CharacterSound();
    void offObjct();
    static void Describe(FieldSet<SoundController>& f) {
        f.Bind("object1", &SoundController::object1);
        f.Bind("EyeBlink", &SoundController::EyeBlink);
        f.Bind("BabyLaugh", &SoundController::BabyLaugh);
        f.Bind("Character", &SoundController::Character);
        f.Method("BlinkSound", &SoundController::BlinkSound);
        f.Method("BabyLaughSound", &SoundController::BabyLaughSound);
        f.Method("CharacterSound", &SoundController::CharacterSound);
        f.Method("offObjct", &SoundController::offObjct);
    }
};

// Fits the camera to tall screens (9:19.5 and taller get an orthographic size of 7.69).
class CamRez : public Behaviour {
public:
    void Awake() override;
    // The rule on its own: the aspect rounded to two decimals, halves to even.
    static bool IsTall(int screenWidth, int screenHeight);
};

}  // namespace cs
