// The oven's hint texts; see HoldTextObj.h.
#include "order/HoldTextObj.h"

#include "order/OvenObj.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

void HoldTextObj::OnEnable() {
    Vibration::Vibrate(60);
    // The fade-in ends 0.3 s after enabling, well before the fade-out starts at 1.6 s, so the two
    // do not overlap.
    if (auto* picture = node->Get<Graphic>()) Tweens::Fade(picture, 1.0f, 0.2f)->SetDelay(0.1f);
    StartSequence(FadeOutLater());
}

Sequence HoldTextObj::FadeOutLater() {
    co_await Wait(1.6f);
    // Without a Graphic no tween can complete, so Rearm is called directly; otherwise the hint
    // would stay shown.
    if (auto* picture = node->Get<Graphic>())
        Tweens::Fade(picture, 0.0f, 0.2f)->OnComplete([this] { Rearm(); });
    else
        Rearm();
}

void HoldTextObj::Dismiss() {
    if (!node->ActiveSelf()) return;
    if (auto* picture = node->Get<Graphic>()) Tweens::Kill(picture);
    Rearm();
}

void HoldTextObj::Rearm() {
    // Both flags are set whichever hint this is; with no oven bound, the hint still hides.
    if (Instance) {
        Instance->HoldBool = true;
        Instance->ReleaseBool = true;
    }
    node->SetActive(false);
}

}  // namespace cs

using cs::HoldTextObj;
CS_REGISTER_COMPONENT(HoldTextObj)
