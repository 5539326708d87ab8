// The skip; see SkipIngreLock_Obj.h.
#include "order/SkipIngreLock_Obj.h"

#include "app/VideoReward.h"
#include "app/MainController.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/IngredientSchedule.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
IngredientProgress StoredProgress() {
    return {Store().GetInt(keys::CakeNum), Store().GetFloat(keys::BarValPref), Store().GetInt(keys::IngreToUnlock)};
}

void WriteProgress(const IngredientProgress& p) {
    Store().SetFloat(keys::BarValPref, p.bar);
    Store().SetInt(keys::IngreToUnlock, p.ingredients);
    Store().SetInt(keys::CakeNum, p.cakeNum);
}

// Orders 6 to 9 settle a moment after the bar moved.
bool SettlesLate(int n) { return n >= 6 && n <= 9; }
}  // namespace

void SkipIngreLock_Obj::SkipCalculate() {
    if (skipping_) {
        Log("SkipCalculate: a skip is already underway");
        return;
    }
    skipping_ = true;
    serve::ShowBackdrop(node, popups::kSkipCover);
    if (MainController::instance) MainController::instance->NextCustomer_Coming();
    const int n = Store().GetInt(keys::CakeNum);
    if (IsActiveAndEnabled()) {
        StartSequence(SkipSequence(n));
        return;
    }
    // A cover that is switched off cannot wait; the reward is paid all the same.
    Log("SkipCalculate: the skip cover is not active; settling at once");
    IngredientProgress progress = StoredProgress();
    ServeOrder(progress, false);
    WriteProgress(progress);
    Finish();
}

Sequence SkipIngreLock_Obj::SkipSequence(int n) {
    IngredientProgress progress = StoredProgress();
    if (const ScheduleRow* row = ScheduleRowFor(n)) {
        if (row->clampsBar) LogDebug("FirstStep");
        AdvanceBar(progress, false);
        Store().SetFloat(keys::BarValPref, progress.bar);
        if (SettlesLate(n)) co_await Wait(0.05f);
    }
    SettleOrder(progress);
    WriteProgress(progress);
    Finish();
}

void SkipIngreLock_Obj::Finish() {
    Store().SetFloat(keys::GiftPercent, 0.0f);
    Store().EndHold();  // the skipped order is settled: saved together, at this frame's end
    Game().LoadScene("Cake1");
}

// The oven's skip button: the order counts as served (while "CakeNum" is 24 or less) and the skip
// runs. Hidden with adverts off: a tap could skip every order for free.
static const VideoReward* const kSkipOrderRow = RegisterVideoReward(
    {"SkipOrder", WithoutAdverts::Hide, [](const VideoRewardCall&) {
         if (Store().GetInt(keys::CakeNum) <= 24) Store().AddInt(keys::CakeNum, 1);
         if (SkipIngreLock_Obj::instance) SkipIngreLock_Obj::instance->SkipCalculate();
     }});

}  // namespace cs

using cs::SkipIngreLock_Obj;
CS_REGISTER_COMPONENT(SkipIngreLock_Obj)
