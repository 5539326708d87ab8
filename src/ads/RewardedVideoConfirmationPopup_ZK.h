// The optional "watch a video?" popup of a rewarded button (its caller's showPopup): it hides
// itself as it starts, the caller shows it, and its watch button asks the video service for the
// video (`ShowRewardedAd`). It never closes itself: the caller closes it when the reward is paid;
// its own close button, if the screen gives it one, is the way out without a video.
// Depends on WatchRewardedVideoAd_ZK and the engine.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class WatchRewardedVideoAd_ZK;

class RewardedVideoConfirmationPopup_ZK : public Behaviour {
public:
    WatchRewardedVideoAd_ZK* watchVideoScript = nullptr;  // found in the scene when empty

    void Start() override;
    void ShowRewardedAd();

    static void Describe(FieldSet<RewardedVideoConfirmationPopup_ZK>& f) {
        f.Method("ShowRewardedAd", &RewardedVideoConfirmationPopup_ZK::ShowRewardedAd);
    }
};

}  // namespace cs
