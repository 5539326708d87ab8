// The eating cake and the camera shake of its bites; see EatingCake.h.
#include "order/EatingCake.h"

#include <algorithm>
#include <cmath>

#include "ads/AssignAdIds_ZK.h"
#include "order/OrderComp_Obj.h"
#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

// ---------------------------------------------------------------- the camera shake

void CameraShake::Shake(float seconds, float magnitude) {
    if (!IsShaking()) rest_ = node->LocalPosition();
    left_ = seconds;
    magnitude_ = magnitude;
}

void CameraShake::Update() {
    if (!IsShaking()) return;
    left_ -= Time().deltaTime;
    if (left_ <= 0.0f) {
        Restore();
        return;
    }
    const float x = Rand().Range(-magnitude_, magnitude_);
    const float y = Rand().Range(-magnitude_, magnitude_);
    node->SetLocalPosition({x, y, rest_.z});
}

void CameraShake::OnDisable() {
    if (IsShaking()) Restore();
}

void CameraShake::Restore() {
    left_ = 0.0f;
    node->SetLocalPosition(rest_);
}

// ---------------------------------------------------------------- the eating cake

namespace {
void CollectSprites(Node* n, std::vector<SpriteRenderer*>& out) {
    for (SpriteRenderer* s : n->GetAll<SpriteRenderer>()) out.push_back(s);
    for (const auto& child : n->Children()) CollectSprites(child.get(), out);
}
}  // namespace

// While the prompt asks for a tap, the keyboard's ring goes on the cake.
void EatingCake::Update() {
    if (TapEatText && TapEatText->ActiveInHierarchy()) Game().Focus().Suggest(node);
}

void EatingCake::OnEnable() {
    onetime = true;
    pressClick = true;
    count = -1;
    CakeSp.clear();
    if (Cake) CollectSprites(Cake, CakeSp);
    for (SpriteRenderer* s : CakeSp) s->maskInteraction = MaskInteraction::VisibleOutsideMask;
    for (Node* n : ToFalseObj) serve::SetActive(n, false);
    FitBitesToCake();
    // A cake that was eaten before in this scene had its collider switched off by the last bite.
    if (auto* collider = node->Get<Collider2D>()) collider->SetEnabled(true);
    // A cake inside a screen template cannot name the scene's camera: it takes the main camera's.
    if (!cameraShake)
        if (const Camera* camera = Camera::Main()) cameraShake = camera->node->Get<CameraShake>();
    if (AdIds()) AdIds()->CallingAdsThroughAssignIds(Adspref::Menu, false);
}

void EatingCake::FitBitesToCake() {
    if (fitted_) return;
    fitted_ = true;
    // The top of what is shown of the cake, in world units.
    bool any = false;
    float cakeTop = 0.0f;
    for (const SpriteRenderer* s : CakeSp) {
        if (!s->sprite || !s->node->ActiveInHierarchy()) continue;
        const float top = s->node->Position().y + 0.5f * s->sprite.asset->height / 100.0f * std::abs(s->node->LossyScale().y);
        cakeTop = any ? std::max(cakeTop, top) : top;
        any = true;
    }
    if (!any) return;
    constexpr float kMargin = 0.3f;
    for (Node* bite : EatingBites) {
        const SpriteMask* mask = bite ? bite->Get<SpriteMask>() : nullptr;
        if (!mask || !mask->sprite) continue;
        const float height = mask->sprite.asset->height / 100.0f * std::abs(bite->LossyScale().y);
        const float bottom = bite->Position().y - 0.5f * height;
        const float wanted = cakeTop + kMargin - bottom;
        if (height <= 0.0f || wanted <= height) continue;
        const float parentScale = bite->Parent() ? std::abs(bite->Parent()->LossyScale().y) : 1.0f;
        const Vec3 scale = bite->LocalScale();
        const Vec3 at = bite->LocalPosition();
        bite->SetLocalScale({scale.x, scale.y * wanted / height, scale.z});
        bite->SetLocalPosition({at.x, at.y + 0.5f * (wanted - height) / (parentScale > 0.0f ? parentScale : 1.0f), at.z});
    }
}

void EatingCake::OnPointerClick(const PointerEvent&) { Tap(); }

void EatingCake::Tap() {
    if (!pressClick || count + 1 >= kBites) return;
    pressClick = false;
    if (onetime) {
        if (TapEatText) Tweens::LocalMoveY(TapEatText, -2.0f, 0.3f)->SetEase(Ease::InBounce);
        onetime = false;
    }
    if (cameraShake) cameraShake->Shake(0.13f, 0.1f);
    Vibration::Vibrate(70);
    count += 1;
    if (EatSound) EatSound->Play();
    for (Node* bite : EatingBites) serve::SetActive(bite, false);
    if (static_cast<size_t>(count) < EatingBites.size()) serve::SetActive(EatingBites[static_cast<size_t>(count)], true);
    if (count != kBites - 1) {
        StartSequence(AllowNextBite());
        return;
    }
    // The third bite: no further tap arrives, and the popup's hearts take over.
    if (auto* collider = node->Get<Collider2D>()) collider->SetEnabled(false);
    if (auto* popup = OrderComPop ? OrderComPop->Get<OrderComp_Obj>() : nullptr) {
        popup->StartNextWork();
    } else {
        Log("EatingCake: OrderComPop has no OrderComp_Obj; no hearts for this order");
    }
    serve::SetActive(TapEatText, false);
    StartSequence(PutAway());
}

Sequence EatingCake::AllowNextBite() {
    co_await Wait(0.3f);
    pressClick = true;
}

Sequence EatingCake::PutAway() {
    co_await Wait(6.0f);
    // What is left of the cake goes with it, also when the cake is the decoration screen's own.
    if (Cake && !Cake->IsDescendantOf(node)) Cake->SetActive(false);
    node->SetActive(false);
}

}  // namespace cs

using cs::CameraShake;
using cs::EatingCake;
CS_REGISTER_COMPONENT(CameraShake)
CS_REGISTER_COMPONENT(EatingCake)
