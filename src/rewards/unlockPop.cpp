// The notice popup; see unlockPop.h.
#include "rewards/unlockPop.h"

#include "ads/AssignAdIds_ZK.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "decorate/BtnAnim.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"
#include "platform/device/UrlOpener.h"

namespace cs {

namespace {
// Anchored y at which the sheet comes to rest after sliding in.
constexpr float kSheetIn = 53.0f;
}  // namespace

// Records the authored sheet height and button scales before any opening animates them; OnEnable
// puts these values back.
void unlockPop::Awake() {
    if (MoveablePop && MoveablePop->IsUi()) sheetStartY_ = MoveablePop->AnchoredPosition().y;
    if (MainBtn) mainBtnScale_ = MainBtn->LocalScale();
    if (CrossBtn) crossBtnScale_ = CrossBtn->LocalScale();
}

void unlockPop::SetBtnAnim(bool enabled) {
    if (BtnAnim* wobble = MainBtn ? MainBtn->Get<BtnAnim>() : nullptr) wobble->SetEnabled(enabled);
}

void unlockPop::OnEnable() {
    closing_ = false;
    // Every opening starts from the authored places.
    if (MoveablePop && MoveablePop->IsUi()) {
        // The old tween has to go first, or one left from a popup closed halfway would go on
        // moving the sheet after the reset.
        Tweens::Kill(MoveablePop);
        MoveablePop->SetAnchoredPosition({MoveablePop->AnchoredPosition().x, sheetStartY_});
    }
    if (MainBtn) {
        Tweens::Kill(MainBtn);
        MainBtn->SetLocalScale(mainBtnScale_);
        // Closing in mid-wobble can leave the button tilted, so the angle is reset along with the
        // scale.
        MainBtn->SetLocalRotation(0.0f);
    }
    if (CrossBtn) {
        Tweens::Kill(CrossBtn);
        CrossBtn->SetLocalScale(crossBtnScale_);
    }
    // 1. - 3.
    serve::ShowBackdrop(node, popups::kRateUs);
    Tweens::AnchorPosY(MoveablePop, kSheetIn, popups::kRateUs.sheetIn)->SetEase(popups::kRateUs.sheetInEase);
    StartSequence(Entrance());
}

// Stops the idle squash, so the next opening has it off until Entrance turns it on.
void unlockPop::OnDisable() { SetBtnAnim(false); }

// Counted from the start: sound at 0.2 s, main button at 0.75 s, wobble at 1.25 s, straightening
// at 2.45 s and close button at 3.75 s.
Sequence unlockPop::Entrance() {
    co_await Wait(0.2f);
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(0.55f);
    if (MainBtn) Tweens::Scale(MainBtn, Vec3{0.95f, 0.95f, 0.95f}, 0.5f)->SetEase(Ease::OutBack);
    co_await Wait(0.5f);
    SetBtnAnim(true);
    // Three turns of 0.35 s take 1.05 s, which fits in the 1.2 s wait before the button is
    // straightened.
    if (MainBtn) Tweens::LocalRotate(MainBtn, -8.0f, 0.35f)->SetLoops(3, LoopType::Restart);
    co_await Wait(1.2f);
    if (MainBtn) Tweens::LocalRotate(MainBtn, 0.0f, 0.35f);
    co_await Wait(1.3f);
    if (CrossBtn) Tweens::Scale(CrossBtn, Vec3{1.2f, 1.2f, 1.2f}, 0.3f)->SetEase(Ease::OutBack);
}

Sequence unlockPop::Closing() {
    serve::HideBackdrop(node, popups::kRateUs);
    Tweens::AnchorPosY(MoveablePop, popups::kRateUs.sheetAway, popups::kRateUs.sheetOut)->SetEase(popups::kRateUs.sheetOutEase);
    // Waits exactly as long as the slide takes, so the nodes go off once the sheet is away.
    co_await Wait(popups::kRateUs.sheetOut);
    serve::SetActive(MainPop, false);
    node->SetActive(false);
}

void unlockPop::Cross_Click() {
    // closing_ is shared with RateUsLink, so whichever button is tapped first starts the one and
    // only close.
    if (closing_) return;
    closing_ = true;
    serve::PlayShared(&MainController::sheetUp);
    StartSequence(Closing());
}

void unlockPop::RateUsLink() {
    if (closing_) return;
    // "RateClick" only once the store page really opened: a child's tap that never gets past the
    // grown-up gate must not hide the notice for good.
    if (AdIds()) UrlOpener::Open(AdIds()->rates_us, [] {
        // The callback captures nothing of the popup, so it can still store the click after the
        // popup has closed.
        Store().SetInt(keys::RateClick, 1);
        Store().SaveOutsideHold(keys::RateClick);
    });
    else Log("unlockPop: no advert configuration, so no store page to open");
    // The popup closes at once, without waiting for the gate's answer, and also when there is no
    // configuration.
    closing_ = true;
    StartSequence(Closing());
}

}  // namespace cs

using cs::unlockPop;
CS_REGISTER_COMPONENT(unlockPop)
