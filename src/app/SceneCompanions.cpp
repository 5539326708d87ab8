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

float CamRez::FittedSize(float editorSize, float areaWidth, float areaHeight) {
    constexpr float kLaidOutAspect = 9.0f / 16.0f;
    const float aspect = areaHeight > 0.0f ? areaWidth / areaHeight : kLaidOutAspect;
    return aspect < kLaidOutAspect ? editorSize * kLaidOutAspect / aspect : editorSize;
}

namespace {
Camera* CameraOf(const Node* node) {
    if (Camera* own = node ? node->Get<Camera>() : nullptr) return own;
    return Camera::Main();
}
}  // namespace

void CamRez::Awake() {
    if (Camera* cam = CameraOf(node)) editorSize = cam->orthographicSize;
    LateUpdate();
}

void CamRez::LateUpdate() {
    Camera* cam = CameraOf(node);
    if (!cam || editorSize <= 0.0f) return;
    const Rect area = Game().PlayArea();
    cam->orthographicSize = FittedSize(editorSize, area.w, area.h);
}

}  // namespace cs

using cs::CamRez;
using cs::MainPanelEnable;
using cs::SoundController;
CS_REGISTER_COMPONENT(MainPanelEnable)
CS_REGISTER_COMPONENT(SoundController)
CS_REGISTER_COMPONENT(CamRez)
