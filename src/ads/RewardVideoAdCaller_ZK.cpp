// The rewarded-video button component; see RewardVideoAdCaller_ZK.h.
#include "ads/RewardVideoAdCaller_ZK.h"

#include "ads/WatchRewardedVideoAd_ZK.h"
#include "decorate/FoilObj.h"
#include "order/OrderCheck_Obj.h"
#include "order/SkipIngreLock_Obj.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/Language.h"
#include "rewards/GiftFamily.h"
#include "rewards/Hearts.h"
#include "rewards/PlateOvenUnlockObj.h"

namespace cs {

RewardVideoAdCaller_ZK::WithoutAdverts RewardVideoAdCaller_ZK::PolicyOf(int reward) {
    // Paid at the tap: what comes once an order or on its own pace, and whose button or popup
    // goes as it pays (the order check's bonus, the gifts, the foil). Hidden: what a tap could
    // repeat for free (five hearts on the unlock screen, the skip of a whole order).
    switch (reward) {
        case 2:
        case 3: return WithoutAdverts::Hide;
        default: return WithoutAdverts::PayAtOnce;
    }
}

bool RewardVideoAdCaller_ZK::AdvertsOff() { return !IsSwitchedOn(GrownUpSwitch::Adverts); }

void RewardVideoAdCaller_ZK::OnEnable() {
    if (AdvertsOff() && PolicyOf(RewardInteger) == WithoutAdverts::Hide) node->SetActive(false);
    ShowVideoMark();
}

void RewardVideoAdCaller_ZK::Update() {
    // A grown-up may switch adverts off while the button is on the screen behind the settings.
    if (AdvertsOff() && PolicyOf(RewardInteger) == WithoutAdverts::Hide) node->SetActive(false);
    ShowVideoMark();
}

void RewardVideoAdCaller_ZK::ShowVideoMark() {
    Node* mark = node->Find("Video");
    if (mark && mark->ActiveSelf() == AdvertsOff()) mark->SetActive(!AdvertsOff());
}

void RewardVideoAdCaller_ZK::OnDestroy() {
    // The service keeps the requester across frames; never let it point at a destroyed object.
    if (WatchRewardedVideoAd_ZK::CallBackObject() == node) WatchRewardedVideoAd_ZK::SetCallBackObject(nullptr);
}

void RewardVideoAdCaller_ZK::CallRewardedVideo() {
    if (AdvertsOff()) {
        if (PolicyOf(RewardInteger) == WithoutAdverts::Hide) {
            node->SetActive(false);
            return;
        }
        Log("rewarded video: adverts are off, so the reward comes without a video");
        VideoWatches();
        return;
    }
    if (!Game().Network().IsReachable()) {
        Toast::Show(Tr("No, Network Available"), Toast::Length::Long);
        InvokeActions(OnNoVideo);
        InvokeActions(OnWatchVideoFailed);
        return;
    }
    WatchRewardedVideoAd_ZK::SetCallBackObject(node);
    if (showPopup && confirmationPopup) {
        confirmationPopup->SetActive(true);
        return;
    }
    if (WatchRewardedVideoAd_ZK::instance) WatchRewardedVideoAd_ZK::instance->CallRewardedAd();
    else Log("rewarded video: no video service in the scene");
}

void RewardVideoAdCaller_ZK::CallRewardedVideoLovin() { CallRewardedVideo(); }

void RewardVideoAdCaller_ZK::VideoWatches() {
    InvokeActions(OnWatchVideoSuccess);
    PayReward();
    if (showPopup && confirmationPopup) confirmationPopup->SetActive(false);
}

void RewardVideoAdCaller_ZK::RewardedVideoFailed() { InvokeActions(OnWatchVideoFailed); }

void RewardVideoAdCaller_ZK::NoVideoAvailable() { InvokeActions(OnNoVideo); }

void RewardVideoAdCaller_ZK::PayReward() {
    auto target = [this]<class T>(T*) -> T* { return ObjScript ? ObjScript->Get<T>() : nullptr; };
    switch (RewardInteger) {
        case 0:
            Hearts::Add(HeartNumbers);
            if (BtnToFalse) {
                if (auto* b = BtnToFalse->Get<Button>()) b->interactable = false;
                if (auto* check = target(static_cast<OrderCheck_Obj*>(nullptr))) check->HeartIns();
            }
            break;
        case 1:
            if (auto* gift = target(static_cast<GiftPop*>(nullptr))) gift->ClaimGift_Click();
            break;
        case 2:
            if (auto* screen = target(static_cast<PlateOvenUnlockObj*>(nullptr))) screen->HeartIns();
            break;
        case 3:
            if (Store().GetInt("CakeNum") <= 24) Store().AddInt("CakeNum", 1);
            if (SkipIngreLock_Obj::instance) SkipIngreLock_Obj::instance->SkipCalculate();
            break;
        case 4:
            if (auto* gift = target(static_cast<GiftPopOnBtn*>(nullptr))) gift->ClaimGift_Click();
            break;
        case 5:
            if (auto* foil = node->Get<FoilObj>()) foil->FoilWork();
            else if (auto* foil2 = node->Get<FoilObj2>()) foil2->FoilWork();
            break;
        case 6:
            if (auto* gift = target(static_cast<HourlyGiftPop*>(nullptr))) gift->ClaimGift_Click();
            break;
        default: break;
    }
}

}  // namespace cs

using cs::RewardVideoAdCaller_ZK;
CS_REGISTER_COMPONENT(RewardVideoAdCaller_ZK)
