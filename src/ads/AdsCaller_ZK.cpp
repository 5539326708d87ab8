// Interstitial placement caller; see AdsCaller_ZK.h.
#include "ads/AdsCaller_ZK.h"

#include "ads/CheckInternetConnectivity_ZK.h"
#include "ads/EventReporting.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

void AdsCaller_ZK::OnEnable() {
    if (isSplash || (AdIds() && AdIds()->wantToSkipFirstAd) || !Game().Network().IsReachable()) return;
    StartCheck();
}

void AdsCaller_ZK::CallingAdsThroughAssignIds(Adspref adspref, bool) {
    AdsType = adspref;
    if (!Game().Network().IsReachable()) return;
    StartCheck();
}

void AdsCaller_ZK::StartCheck() {
    CheckInternetConnectivity_ZK* check = CheckInternetConnectivity_ZK::instance;
    if (!check) {
        Log("AdsCaller_ZK: no network check in the scene; request dropped");
        return;
    }
    check->CheckInternetConnection([this, alive = std::weak_ptr<bool>(alive_)](bool online, int pingMs) {
        if (alive.expired() || IsDestroyed()) {
            Log("AdsCaller_ZK: the network check answered a caller that is gone");
            return;
        }
        InternetResponce(online, pingMs);
    });
}

void AdsCaller_ZK::InternetResponce(bool resp, int pingMs) {
    if (!resp) {
        StaticAd();
        return;
    }
    const bool familyWithoutAds = AdIds() && AdIds()->IsForFamily && !Game().Remote().GetBool("showAds", false);
    if (familyWithoutAds || pingMs > kFastPingMs) StaticAd();
    else MediationAd();
    EventReporting::ReportAdEvent(AdAction::Request, AdType::Interstitial, "null", "null");
}

void AdsCaller_ZK::StaticAd() {
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && quarn->HasQuarnInterstialAvaible()) quarn->ShowQuarnInterstialAd();
}

void AdsCaller_ZK::MediationAd() {
    EventReporting::MaxOrQuarn(AdType::Interstitial, "MaxRequested");
    IntiizeLovin_ZK* mediation = IntiizeLovin_ZK::instance;
    if (mediation && mediation->HasInterstitalAd()) {
        mediation->ShowInterstitialAd(nullptr);
        EventReporting::MaxOrQuarn(AdType::Interstitial, "MaxShow");
        return;
    }
    EventReporting::MaxOrQuarn(AdType::Interstitial, "MaxFailed");
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && quarn->HasQuarnInterstialAvaible()) {
        quarn->ShowQuarnInterstialAd();
        EventReporting::MaxOrQuarn(AdType::Interstitial, "QuarnShow");
    } else {
        EventReporting::MaxOrQuarn(AdType::Interstitial, "QuarnFailed");
    }
}

}  // namespace cs

using cs::AdsCaller_ZK;
CS_REGISTER_COMPONENT(AdsCaller_ZK)
