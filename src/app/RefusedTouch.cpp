// The game's "no"; see RefusedTouch.h.
#include "app/RefusedTouch.h"

#include "platform/audio/Audio.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

void RefusedTouch::Refuse() {
    // A shake still running (or a grow-in) ends where it was heading first, so repeated taps never
    // walk the control away from its place.
    Tweens::Kill(node, true);
    Tweens::ShakePosition(node, 0.35f, 14.0f, 14, 0.0f, true);
    if (auto* nope = node->Get<SoundSource>()) nope->Play();
    Vibration::Vibrate(20);
}

void RefusedTouch::RefuseIfOff() {
    const Button* button = node->Get<Button>();
    if (button && button->interactable) return;
    Refuse();
}

}  // namespace cs

using cs::RefusedTouch;
CS_REGISTER_COMPONENT(RefusedTouch)
