// The rewarded-video service; see WatchRewardedVideoAd_ZK.h.
#include "ads/WatchRewardedVideoAd_ZK.h"

#include "platform/engine/Engine.h"
#include "platform/services/RewardedVideoSeam.h"

namespace cs {

void WatchRewardedVideoAd_ZK::Awake() {
    instance = this;
    // The advert layer replaces this answerer with the networks' callbacks.
    SetRewardedVideoAnswerer(&WatchRewardedVideoAd_ZK::Answer);
}

void WatchRewardedVideoAd_ZK::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WatchRewardedVideoAd_ZK::CallRewardedAd() {
    const std::string who = callBackObject ? callBackObject->Path() : std::string();
    GameServices().Record(Channel::Ads, "CallRewardedAd " + who,
                          {{"call", std::string("CallRewardedAd")}, {"requester", who}});
}

void WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin() { CallRewardedAd(); }

bool WatchRewardedVideoAd_ZK::Answer(bool watched) {
    Node* target = callBackObject;
    if (!target || target->IsDestroyed()) return false;
    target->SendMessage(watched ? "VideoWatches" : "RewardedVideoFailed");
    return true;
}

}  // namespace cs

using cs::WatchRewardedVideoAd_ZK;
CS_REGISTER_COMPONENT(WatchRewardedVideoAd_ZK)
