// The cake menu; see CakeMenuObj.h.
#include "rewards/CakeMenuObj.h"

#include <algorithm>
#include <string>

#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
// Out of sight above the screen, where the sheet leaves to.

void SetScale(Node* n, float s) {
    if (n) n->SetLocalScale({s, s, n->LocalScale().z});
}

bool AnyChildShown(const Node* n) {
    for (const auto& child : n->Children())
        if (child->ActiveSelf()) return true;
    return false;
}
}  // namespace

// An existing heart key counts even when its value is 0. With CakeNum at 4, cakes 0 to 3 count as
// played by order alone, and cake 7 only if its heart key exists.
bool CakeMenuObj::Played(int number) {
    return number < Store().GetInt(keys::CakeNum) || Store().HasKey(keys::CakeHeartOf(number));
}

int CakeMenuObj::HeartsShown(int number) { return std::clamp(Store().GetInt(keys::CakeHeartOf(number)), 0, 3); }

void CakeMenuObj::OnEnable() {
    closing_ = false;
    // 1. - 2.
    serve::ShowBackdrop(node, popups::kCakeMenu);
    const Vec3 place = serve::PlaceOfWorldPoint(Moveable_Bg, {0.0f, 0.5f}, Moveable_Bg->Position().z);
    Tweens::Move(Moveable_Bg, place, popups::kCakeMenu.sheetIn)->SetEase(popups::kCakeMenu.sheetInEase);
    // 3.
    StartSequence(EntryAnimation());
    // 4.
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 5.
    Node* newest = nullptr;
    const int count = std::min(kMaxCakes, static_cast<int>(AllCakes.size()));
    // The index doubles as the cake number, so a null entry is skipped but still uses up its
    // number. Later entries overwrite newest: a cake 7 with stored hearts wins over cake 3.
    for (int i = 0; i < count; ++i) {
        Node* entry = AllCakes[static_cast<size_t>(i)];
        if (!entry) continue;
        ShowCake(entry, i);
        if (Played(i)) newest = entry;
    }
    if (List) {
        List->ScrollTo(0.0f);
        List->ShowItem(newest);
    }
}

void CakeMenuObj::ShowCake(Node* entry, int number) {
    const int hearts = HeartsShown(number);
    // Only fills slots: with 2 hearts, slots 0 and 1 get scale 1 and slot 2 keeps the scale it
    // has.
    for (int slot = 0; slot < hearts; ++slot)
        if (Node* s = entry->Child(static_cast<size_t>(slot))) SetScale(s->Child(0), 1.0f);
    const bool played = Played(number);
    serve::SetActive(entry->Child(3), played);
    serve::SetActive(entry->Child(4), true);
    serve::SetActive(entry->Child(5), !played);
}

Sequence CakeMenuObj::EntryAnimation() {
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(1.2f);
    for (Node* n : {CrossBtn, HeatBar})
        if (n) Tweens::ScaleXY(n, 1.0f, 1.0f, 0.32f)->SetEase(Ease::Spring);
}

void CakeMenuObj::CrossBtnClick() {
    // OnEnable clears this flag, so one opening gets one slide-out, however often the button is
    // tapped.
    if (closing_) return;
    closing_ = true;
    // 1. - 2.
    SetScale(CrossBtn, 0.0f);
    // Zero is also the size from which EntryAnimation grows both nodes at the next opening.
    SetScale(HeatBar, 0.0f);
    serve::HideBackdrop(node, popups::kCakeMenu);
    serve::PlayShared(&MainController::sheetUp);
    // 3.
    Tweens::AnchorPosY(Moveable_Bg, popups::kCakeMenu.sheetAway, popups::kCakeMenu.sheetOut)->SetEase(popups::kCakeMenu.sheetOutEase)->OnComplete([this] {
        const bool fromOven = OvenHandlerObj && OvenHandlerObj->ActiveInHierarchy();
        // The menu goes off before MainPanel's children are looked at; otherwise the menu, which
        // sits in that panel, could count as something still shown.
        node->SetActive(false);
        if (MainPanel && (fromOven || !AnyChildShown(MainPanel))) MainPanel->SetActive(false);
    });
}

}  // namespace cs

using cs::CakeMenuObj;
CS_REGISTER_COMPONENT(CakeMenuObj)
