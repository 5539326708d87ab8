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

// Fits the camera to narrow screens. The scenes are laid out for 9:16 (at the editor's size, 10.8
// by 19.2 units); on a narrower play area (a tall phone, a screen less the banner's band) the
// orthographic size grows just enough to keep that whole width in view, so nothing at the sides
// is cut off; a wider area keeps the editor's size. It follows the play area every frame.
class CamRez : public Behaviour {
public:
    float editorSize = 0.0f;  // state: the camera's size as the scene set it

    void Awake() override;
    void LateUpdate() override;
    // The rule on its own: the size that keeps the 9:16 width of `editorSize` in an area of w x h.
    static float FittedSize(float editorSize, float areaWidth, float areaHeight);

    static void Describe(FieldSet<CamRez>& f) { f.State("editorSize", &CamRez::editorSize); }
};

}  // namespace cs
