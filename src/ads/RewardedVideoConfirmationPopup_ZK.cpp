// The rewarded video's confirmation popup; see RewardedVideoConfirmationPopup_ZK.h.
#include "ads/RewardedVideoConfirmationPopup_ZK.h"

#include "ads/WatchRewardedVideoAd_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

void RewardedVideoConfirmationPopup_ZK::Start() {
    LogDebug("Going to Deactive Object");
    node->SetActive(false);
}

void RewardedVideoConfirmationPopup_ZK::ShowRewardedAd() {
    // The service is one per app; a popup authored without it finds it once and keeps it.
    if (!watchVideoScript || watchVideoScript != WatchRewardedVideoAd_ZK::instance) watchVideoScript = WatchRewardedVideoAd_ZK::instance;
    if (watchVideoScript) watchVideoScript->CallRewardedAd();
    else Log("RewardedVideoConfirmationPopup_ZK: no video service in the scene");
}

}  // namespace cs

using cs::RewardedVideoConfirmationPopup_ZK;
CS_REGISTER_COMPONENT(RewardedVideoConfirmationPopup_ZK)
