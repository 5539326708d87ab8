// The showcase behaviour; see ShowcaseObj.h.
#include "app/ShowcaseObj.h"

#include <algorithm>
#include <string>

#include "platform/services/Language.h"

namespace cs {

// Start saves the cake's scale and sets the bar looping, Update turns the cake a little each
// frame, and Bake counts a cake and bounces it. Bounce relies on the scale saved in Start.
void ShowcaseObj::Start() {
    restScale_ = node->LocalScale();
    Bar->fillAmount = 0.0f;
    Tweens::Fill(Bar, 1.0f, FillSeconds)->SetEase(Ease::InOutSine)->SetLoops(-1, LoopType::Restart);
}

void ShowcaseObj::Update() {
    // Lean towards the pointer, eased so the cake sways rather than snaps.
    const float dx = Game().PointerWorld().x - node->Position().x;
    // With MaxLean at 8, a pointer 1 unit to the right gives -2 degrees, and one 5 units away
    // stops at -8.
    const float target = std::clamp(-dx * 2.0f, -MaxLean, MaxLean);
    const float now = node->LocalRotation();
    // The cap at 1 keeps a long frame from overshooting the target.
    node->SetLocalRotation(now + (target - now) * std::min(1.0f, Time().deltaTime * 6.0f));
}

void ShowcaseObj::Bake() {
    ++Baked;
    Label->text = TrN("{} cake baked!", "{} cakes baked!", Baked);
    Bounce();
}

void ShowcaseObj::Bounce() {
    Tweens::Kill(node);
    // A killed bounce can leave the cake partly grown; without this reset the yoyo would return to
    // that size.
    node->SetLocalScale(restScale_);
    Tweens::Scale(node, restScale_ * 1.12f, 0.12f)->SetLoops(2, LoopType::Yoyo);
}

CS_REGISTER_COMPONENT(ShowcaseObj)

}  // namespace cs
