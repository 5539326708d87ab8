// The rewarded-video button component; see RewardVideoAdCaller_ZK.h.
#include "ads/RewardVideoAdCaller_ZK.h"

#include "ads/WatchRewardedVideoAd_ZK.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GrownUpSwitches.h"
#include "platform/services/Language.h"

namespace cs {

bool RewardVideoAdCaller_ZK::AdvertsOff() { return !IsSwitchedOn(GrownUpSwitch::Adverts); }

// Hiding the button does not end this call: the video mark is still brought up to date afterwards.
void RewardVideoAdCaller_ZK::OnEnable() {
    if (AdvertsOff() && HidesWithoutAdverts()) node->SetActive(false);
    ShowVideoMark();
}

void RewardVideoAdCaller_ZK::Update() {
    // A grown-up may switch adverts off while the button is on the screen behind the settings.
    if (AdvertsOff() && HidesWithoutAdverts()) node->SetActive(false);
    ShowVideoMark();
}

void RewardVideoAdCaller_ZK::ShowVideoMark() {
    Node* mark = node->Find("Video");
    // The mark should be active exactly when adverts are on, so a state equal to AdvertsOff() is
    // out of date. Testing first means SetActive runs only on a change, although Update comes here
    // every frame.
    if (mark && mark->ActiveSelf() == AdvertsOff()) mark->SetActive(!AdvertsOff());
}

void RewardVideoAdCaller_ZK::OnDestroy() {
    // The service keeps the requester across frames; never let it point at a destroyed object.
    if (WatchRewardedVideoAd_ZK::CallBackObject() == node) WatchRewardedVideoAd_ZK::SetCallBackObject(nullptr);
}

void RewardVideoAdCaller_ZK::CallRewardedVideo() {
    if (AdvertsOff()) {
        if (HidesWithoutAdverts()) {
            node->SetActive(false);
            return;
        }
        Log("rewarded video: adverts are off, so the reward comes without a video");
        // Takes the same path as a watched video, so the success actions and the reward row run at
        // the tap. The service is not involved: no requester is set for it.
        VideoWatches();
        return;
    }
    if (!Game().Network().IsReachable()) {
        Toast::Show(Tr("No, Network Available"), Toast::Length::Long);
        InvokeActions(OnNoVideo);
        InvokeActions(OnWatchVideoFailed);
        return;
    }
    // Must come before the popup branch: the popup's watch button calls CallRewardedAd without
    // naming a requester, so the service has to know this button by then.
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
    // The success actions run before the row pays, and the popup closes last.
    InvokeActions(OnWatchVideoSuccess);
    PayReward();
    if (showPopup && confirmationPopup) confirmationPopup->SetActive(false);
}

void RewardVideoAdCaller_ZK::RewardedVideoFailed() { InvokeActions(OnWatchVideoFailed); }

void RewardVideoAdCaller_ZK::NoVideoAvailable() { InvokeActions(OnNoVideo); }

void RewardVideoAdCaller_ZK::PayReward() {
    // A button without a row pays nothing. The row gets all the fields and picks the ones it
    // needs.
    if (reward) reward->pay(VideoRewardCall{node, ObjScript, HeartNumbers, BtnToFalse});
}

}  // namespace cs

using cs::RewardVideoAdCaller_ZK;
CS_REGISTER_COMPONENT(RewardVideoAdCaller_ZK)
