// The rewarded-video service, one per app, as thin as the game needs it today: a request is
// recorded in the `ads` channel ("CallRewardedAd") and its answer comes back later as a message
// sent by name to `callBackObject`, "VideoWatches" or "RewardedVideoFailed". For now that answer
// comes through the platform's rewarded-video seam (the headless driver's `video watched` and
// `video failed`); the advert layer replaces the seam with the networks' own answers, the
// network check and the cascade, and nothing on the game's side of this class changes.
// Depends on the engine's services and the rewarded-video seam.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class WatchRewardedVideoAd_ZK : public Behaviour {
public:
    // The object that receives the answer; set by each request, never cleared.
    static inline Node* callBackObject = nullptr;
    static inline WatchRewardedVideoAd_ZK* instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void CallRewardedAd();
    void CallRewardedAdPerLovin();

    // Sends the answer to the last requester; false when there is none. Also what the seam calls.
    static bool Answer(bool watched);

    static void Describe(FieldSet<WatchRewardedVideoAd_ZK>& f) {
        f.Method("CallRewardedAd", &WatchRewardedVideoAd_ZK::CallRewardedAd);
        f.Method("CallRewardedAdPerLovin", &WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin);
    }
};

}  // namespace cs
