// The ingredient list; see AllIngreList_Obj.h.
#include "order/AllIngreList_Obj.h"

#include "ads/AssignAdIds_ZK.h"
#include "app/PopupLooks.h"
#include "app/StoreKeys.h"
#include "order/IngredientSchedule.h"
#include "order/OrderResume.h"
#include "order/ServeShared.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
// The bar's starting fill: a sliver, so the empty bar still reads as a bar.
constexpr float kStartFill = 0.0527f;

int Owned() { return Store().GetInt(keys::IngreToUnlock); }
}  // namespace

void AllIngreList_Obj::OnEnable() {
    // 1. - 4. Opened again after its cross, the order is already reported and its next customer
    // chosen: both happen once.
    const bool again = opened_;
    opened_ = true;
    if (AdIds() && !again) AdIds()->ReportEventAM("Cake " + std::to_string(Store().GetInt(keys::CakeNum)), "Complete");
    serve::ShowBackdrop(node, popups::kIngredientList);
    if (MainController::instance && !again) MainController::instance->NextCustomer_Coming();
    serve::ShowCustomerFace(CustImg, 0);
    // 5. - 6.
    if (FillBar) FillBar->fillAmount = kStartFill;
    if (BarVal) BarVal->text = std::to_string(Owned()) + "/" + std::to_string(kIngredientCount);
    if (Moveable_Bg) {
        const Vec3 place = serve::PlaceOfWorldPoint(Moveable_Bg, {0.0f, 0.0f}, Moveable_Bg->Position().z);
        Tweens::Move(Moveable_Bg, place, popups::kIngredientList.sheetIn)->SetEase(popups::kIngredientList.sheetInEase);
    }
    // 7.
    StartSequence(RevealSequence());
    // 8.
    HeartBarText = serve::CounterText(HeatBar);
    serve::ShowHearts(HeartBarText);
    // 9. What was owned before the newest one.
    ShowOwned(Owned() - 1);
}

void AllIngreList_Obj::ShowOwned(int count) {
    for (int i = 0; i < count && static_cast<size_t>(i) < AllIngre.size(); ++i) serve::SetActive(AllIngre[static_cast<size_t>(i)], true);
}

Sequence AllIngreList_Obj::RevealSequence() {
    serve::PlayShared(&MainController::sheetDown);
    co_await Wait(0.75f);

    const int owned = Owned();
    val = static_cast<float>(owned) / static_cast<float>(kIngredientCount);
    if (FillBar) Tweens::Fill(FillBar, val, 0.3f);
    const int newest = owned - 1;
    if (newest >= 0 && static_cast<size_t>(newest) < AllShadowIngre.size() && AllShadowIngre[static_cast<size_t>(newest)]) {
        if (auto* silhouette = AllShadowIngre[static_cast<size_t>(newest)]->Get<Image>())
            Tweens::Fade(silhouette, 1.0f, 0.3f)->SetLoops(5, LoopType::Yoyo);
    } else {
        Log("AllIngreList: no silhouette for ingredient " + std::to_string(owned));
    }
    co_await Wait(1.5f);

    ShowOwned(Owned());
    serve::SetActive(Btn, true);
}

void AllIngreList_Obj::CollectBtnClick() { Store().AddInt(keys::CakeNum, 1); }

void AllIngreList_Obj::CrossBtnClick() {
    serve::SetActive(NextOrderBtn, false);
    if (FillBar) FillBar->fillAmount = 0.0f;
    if (BarVal) BarVal->text.clear();
    // Closed, the way on stays: the game scene offers to open it again.
    serve::SlideOut(node, Moveable_Bg, MainPanel, popups::kIngredientList, [popup = node] { OrderResume::OfferReopen(popup); });
}

}  // namespace cs

using cs::AllIngreList_Obj;
CS_REGISTER_COMPONENT(AllIngreList_Obj)
