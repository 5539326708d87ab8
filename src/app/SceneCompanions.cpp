// Popup guard, animation sound triggers and camera fit; see SceneCompanions.h.
#include "app/SceneCompanions.h"

#include <cmath>

#include "app/MainController.h"
#include "platform/engine/Engine.h"

namespace cs {

// A popup's opening and closing drive the shared MainController::_SuperMove flag, animation events
// play sounds or hide a node, and tall screens get a larger camera view once on Awake. OnEnable
// starts CloseGate, which clears the flag after a short wait, and OnDisable sets it again.
void MainPanelEnable::OnEnable() { StartSequence(CloseGate()); }

Sequence MainPanelEnable::CloseGate() {
    co_await Wait(0.02f);
    // Clearing after the wait means that when another popup closes in the same moment and sets the
    // flag, this false still lands last.
    if (MainController::instance) MainController::instance->_SuperMove = false;
}

void MainPanelEnable::OnDisable() {
    if (MainController::instance) MainController::instance->_SuperMove = true;
    if (Col) Col->SetActive(false);
}

void SoundController::BlinkSound() {
    if (EyeBlink) EyeBlink->Play();
}
void SoundController::BabyLaughSound() {
    if (BabyLaugh) BabyLaugh->Play();
}
void SoundController::CharacterSound() {
    if (Character) Character->Play();
}
void SoundController::offObjct() {
    if (object1) object1->SetActive(false);
}

bool CamRez::IsTall(int screenWidth, int screenHeight) {
    const float aspect = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
    // Two decimals, halves to even (nearbyint under the default rounding mode).
    const double rounded = std::nearbyint(static_cast<double>(aspect) * 100.0) / 100.0;
    // 1080x2340 rounds to 0.46 and is tall; 1080x2160 gives 0.50 and is not. Comparing as float
    // lets a rounded 0.49 match 0.49f.
    return static_cast<float>(rounded) <= 0.49f;
}

void CamRez::Awake() {
    if (!IsTall(Game().ScreenWidth(), Game().ScreenHeight())) return;
    if (Camera* cam = Camera::Main()) cam->orthographicSize = 7.69f;
}

}  // namespace cs

using cs::CamRez;
using cs::MainPanelEnable;
using cs::SoundController;
CS_REGISTER_COMPONENT(MainPanelEnable)
CS_REGISTER_COMPONENT(SoundController)
CS_REGISTER_COMPONENT(CamRez)
