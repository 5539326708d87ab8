// The rewarded-video service, one per app. A rewarded button sets the requester and asks for a
// video (`CallRewardedAd`); the result comes back later as a message sent by name to the
// requester, "VideoWatches" or "RewardedVideoFailed". The requester is held by identity, not by
// pointer alone, so a requester that went away with its scene (every order reloads the game scene)
// is simply gone and a late result is dropped instead of reaching freed memory.
// Until the request path runs over the advert networks, a request is recorded in the `ads`
// channel ("CallRewardedAd") and answered through the platform's rewarded-video seam (the headless
// driver's `video watched` and `video failed`); the advert facades send their own results here
// with `SendResult`.
// Depends on the engine's services and the rewarded-video seam.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Components.h"

namespace cs {

class WatchRewardedVideoAd_ZK : public Behaviour {
public:
    static inline WatchRewardedVideoAd_ZK* instance = nullptr;

    void Awake() override;
    void OnDestroy() override;

    void CallRewardedAd();
    void CallRewardedAdPerLovin();

    // The object that receives the result; set by each request, never cleared by a result.
    static void SetCallBackObject(Node* requester);
    // The requester, when it is still part of a loaded scene; null otherwise.
    static Node* CallBackObject();
    // Sends `message` to the requester if there is one; false when nobody received it.
    static bool SendResult(const std::string& message);
    // The seam's answer: a watched or a failed video for the last requester.
    static bool Answer(bool watched);

    static void Describe(FieldSet<WatchRewardedVideoAd_ZK>& f) {
        f.Method("CallRewardedAd", &WatchRewardedVideoAd_ZK::CallRewardedAd);
        f.Method("CallRewardedAdPerLovin", &WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin);
    }

private:
    static inline Node* callBackObject_ = nullptr;
    static inline uint64_t callBackId_ = 0;
};

}  // namespace cs
