// Interstitial placement caller; see AdsCaller_ZK.h.
#include "ads/AdsCaller_ZK.h"

#include "ads/CheckInternetConnectivity_ZK.h"
#include "ads/EventReporting.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "platform/engine/Engine.h"

namespace cs {

void AdsCaller_ZK::OnEnable() {
    // With no advert-id holder the skip flag counts as unset, so the caller still asks.
    if (isSplash || (AdIds() && AdIds()->wantToSkipFirstAd) || !Game().Network().IsReachable()) return;
    StartCheck();
}

// Unlike the request made on enabling, this one consults neither isSplash nor wantToSkipFirstAd.
// The placement is stored before the network test, so it changes even when the request is dropped;
// the bool is ignored.
void AdsCaller_ZK::CallingAdsThroughAssignIds(Adspref adspref, bool) {
    AdsType = adspref;
    if (!Game().Network().IsReachable()) return;
    StartCheck();
}

namespace {
const AdvertAsker kInterstitialAsker = {"AdsCaller_ZK", "caller", AdType::Interstitial};
}  // namespace

void AdsCaller_ZK::StartCheck() {
    CheckNetworkFor(kInterstitialAsker, *this, alive_, [this](bool online, int pingMs) { InternetResponce(online, pingMs); });
}

void AdsCaller_ZK::InternetResponce(bool resp, int pingMs) {
    RouteAdvert(kInterstitialAsker, resp, pingMs, [this] { StaticAd(); }, [this] { MediationAd(); });
}

// Has no fallback and reports no events here: a missing facade or no ready advert ends the request
// silently.
void AdsCaller_ZK::StaticAd() {
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && quarn->HasQuarnInterstialAvaible()) quarn->ShowQuarnInterstialAd();
}

// Each path reports its steps in order: MaxRequested then MaxShow, or MaxRequested, MaxFailed and
// then QuarnShow or QuarnFailed. MaxFailed covers a missing mediation facade as well as one with
// no advert ready.
void AdsCaller_ZK::MediationAd() {
    EventReporting::MaxOrQuarn(AdType::Interstitial, "MaxRequested");
    IntiizeLovin_ZK* mediation = IntiizeLovin_ZK::instance;
    if (mediation && mediation->HasInterstitalAd()) {
        // The return below keeps the second network from showing another advert on top of this
        // one.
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
