// The way on from an order's end screens; see OrderResume.h.
#include "order/OrderResume.h"

#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr float kGrowIn = 0.35f;
}

// Static, so a popup needs no pointer to this object. Without an instance in the scene, or with a
// null popup, the call does nothing.
void OrderResume::OfferReopen(Node* popup) {
    if (instance && popup) instance->Offer(popup);
}

// Only the latest closed popup is remembered; a second offer replaces the first.
void OrderResume::Offer(Node* popup) {
    closed_ = popup;
    if (!ReopenBtn) return;
    ReopenBtn->SetActive(true);
    // An earlier offer leaves the button at full size, so it is set back to zero before growing
    // again.
    ReopenBtn->SetLocalScale({0.0f, 0.0f, 1.0f});
    Tweens::Scale(ReopenBtn, Vec3{1.0f, 1.0f, 1.0f}, kGrowIn)->SetEase(Ease::OutBack);
    serve::PlayShared(&MainController::BtnSound);
}

void OrderResume::Reopen() {
    // With `closed_` emptied below, a second press does nothing until the next offer.
    if (!closed_ || leaving_) return;
    Node* popup = closed_;
    closed_ = nullptr;
    if (ReopenBtn) {
        Tweens::Kill(ReopenBtn);
        ReopenBtn->SetActive(false);
    }
    serve::SetActive(MainPanel, true);
    popup->SetActive(true);
    Vibration::Vibrate(40);
}

void OrderResume::Retry() {
    if (leaving_) return;
    // Latched, so repeated presses load the scene once and Reopen and the back key stop reacting.
    leaving_ = true;
    Game().LoadScene("Cake1");
}

Button* OrderResume::TopmostClose(Node* root) {
    if (!root || !root->ActiveInHierarchy()) return nullptr;
    // Children are searched last to first and before the node itself, so the first match is the
    // one drawn on top.
    for (size_t i = root->ChildCount(); i-- > 0;)
        if (Button* close = TopmostClose(root->Child(i))) return close;
    if (root->name != "Close") return nullptr;
    Button* button = root->Get<Button>();
    const bool grownIn = root->LocalScale().x > 0.5f && root->LocalScale().y > 0.5f;
    return button && button->interactable && grownIn ? button : nullptr;
}

void OrderResume::Update() {
    if (!Game().BackKeyThisFrame() || leaving_) return;
    if (Button* close = TopmostClose(Popups)) {
        InvokeActions(close->onClick);
    } else if (closed_ && ReopenBtn && ReopenBtn->ActiveInHierarchy()) {
        Reopen();
    } else if (RetBtn && RetBtn->ActiveInHierarchy()) {
        Retry();
    }
}

}  // namespace cs

using cs::OrderResume;
CS_REGISTER_COMPONENT(OrderResume)
