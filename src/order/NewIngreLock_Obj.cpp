// The ingredient-unlock popup; see NewIngreLock_Obj.h.
#include "order/NewIngreLock_Obj.h"

#include <algorithm>

#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/IngredientSchedule.h"
#include "order/OrderResume.h"
#include "order/ServeShared.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
IngredientProgress StoredProgress(int n) {
    return {n, Store().GetFloat(keys::BarValPref), Store().GetInt(keys::IngreToUnlock)};
}
}  // namespace

void NewIngreLock_Obj::OnEnable() {
    // Opened again after its cross (the game scene's reopen button): this order is settled, so the
    // popup shows where it ended, with its way on, and moves nothing.
    const bool again = settled_;
    if (!again) {
        n_ = Store().GetInt(keys::CakeNum);
        advanced_ = false;
        unlocked_ = false;
    }
    // 1. - 2.
    serve::ShowBackdrop(node, popups::kNewIngredient);
    if (MainController::instance && !again) MainController::instance->NextCustomer_Coming();
    serve::ShowCustomerFace(CustImg, 0);
    // 3. A bar outside 0..1 (an edited save, or a skip's overshoot) starts from its end.
    const float stored = Store().GetFloat(keys::BarValPref);
    if (stored > 1.0f) Store().SetFloat(keys::BarValPref, 1.0f);
    if (stored < 0.0f) Store().SetFloat(keys::BarValPref, 0.0f);
    if (FillBar) FillBar->fillAmount = Store().GetFloat(keys::BarValPref);
    ShowPercent(Store().GetFloat(keys::BarValPref));
    // 4. - 5.
    if (Moveable_Bg) {
        const Vec3 place = serve::PlaceOfWorldPoint(Moveable_Bg, {0.0f, 0.0f}, Moveable_Bg->Position().z);
        Tweens::Move(Moveable_Bg, place, popups::kNewIngredient.sheetIn)->SetEase(popups::kNewIngredient.sheetInEase);
    }
    progress_ = StartSequence(again ? ReopenedSequence() : ProgressSequence());
    // 6.
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 7.
    const int group = ScheduleGroupFor(n_);
    if (IngreSp && group >= 0 && static_cast<size_t>(group) < AllIngre.size()) IngreSp->sprite = AllIngre[static_cast<size_t>(group)];
}

void NewIngreLock_Obj::ShowPercent(float value) {
    if (BarVal) BarVal->text = PercentText(value);
}

void NewIngreLock_Obj::AdvanceOnce() {
    if (advanced_) return;
    advanced_ = true;
    const ScheduleRow* row = ScheduleRowFor(n_);
    if (row && row->clampsBar) LogDebug("FirstStep");
    IngredientProgress progress = StoredProgress(n_);
    if (AdvanceBar(progress, true)) Store().SetFloat(keys::BarValPref, progress.bar);
}

bool NewIngreLock_Obj::SettleOnce() {
    if (settled_) return unlocked_;
    AdvanceOnce();
    settled_ = true;
    IngredientProgress progress = StoredProgress(n_);
    unlocked_ = SettleOrder(progress) == OrderOutcome::GroupUnlocked;
    Store().SetFloat(keys::BarValPref, progress.bar);
    Store().SetInt(keys::IngreToUnlock, progress.ingredients);
    Store().SetInt(keys::CakeNum, progress.cakeNum);
    Store().EndHold();  // the order is served: all it changed is saved together, at this frame's end
    return unlocked_;
}

Sequence NewIngreLock_Obj::ProgressSequence() {
    // 1.
    serve::PlayShared(&MainController::sheetDown);
    if (n_ >= kScheduleOrders) {
        serve::SetActive(CompText, true);
        serve::SetActive(IngreObj, false);
        serve::SetActive(Bar, false);
        co_await Wait(1.0f);
        SettleOnce();
        serve::SetActive(NextOrderBtn, true);
        co_return;
    }
    co_await Wait(1.0f);

    // 2. The bar moves by this order's step.
    AdvanceOnce();
    const float bar = Store().GetFloat(keys::BarValPref);
    const TweenRef fill = FillBar ? Tweens::Fill(FillBar, bar, 0.4f) : nullptr;
    if (BarFillSound) BarFillSound->Play();

    // 3. The text follows the bar. The bar stops at 1, so a stored value above it is followed
    // only that far; and only while the bar's tween runs, so nothing else can hold the popup.
    const float shown = Clamp01(bar);
    while (fill && fill->IsActive() && FillBar->fillAmount != shown) {
        ShowPercent(FillBar->fillAmount);
        co_await Wait(0.05f);
    }
    co_await Wait(n_ <= 1 ? 0.35f : 0.15f);

    // 4.
    ShowPercent(Store().GetFloat(keys::BarValPref));
    co_await Wait(0.5f);

    // 5.
    serve::SetActive(SettleOnce() ? CollectBtn : NextOrderBtn, true);
}

Sequence NewIngreLock_Obj::ReopenedSequence() {
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(0.75f);
    serve::SetActive(unlocked_ ? CollectBtn : NextOrderBtn, true);
}

void NewIngreLock_Obj::CollectBtnClick() {
    serve::SetActive(MainPanel, true);
    serve::HandOverBackdrop(node, popups::kNewIngredient);
    node->SetActive(false);
    serve::SetActive(AllIngreList, true);
    Vibration::Vibrate(50);
}

void NewIngreLock_Obj::CrossBtnClick() {
    StopSequence(progress_);
    SettleOnce();
    serve::SetActive(NextOrderBtn, false);
    if (FillBar) FillBar->fillAmount = 0.0f;
    if (BarVal) BarVal->text.clear();
    // Closed, the way on stays: the game scene offers to open it again.
    serve::SlideOut(node, Moveable_Bg, MainPanel, popups::kNewIngredient, [popup = node] { OrderResume::OfferReopen(popup); });
}

}  // namespace cs

using cs::NewIngreLock_Obj;
CS_REGISTER_COMPONENT(NewIngreLock_Obj)
