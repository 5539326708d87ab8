// Which advert SDKs the facades talk to: the running engine's (our house network serves both),
// unless a test has put its own scripted SDK in place.
#pragma once

#include "platform/ads/AdSdks.h"

namespace cs {

struct AdSdkAccess {
    static inline ads::MediationSdk* mediation = nullptr;
    static inline ads::AdNetworkSdk* network = nullptr;
};

inline ads::MediationSdk& MediationSdkInUse() { return AdSdkAccess::mediation ? *AdSdkAccess::mediation : ads::Mediation(); }
inline ads::AdNetworkSdk& NetworkSdkInUse() { return AdSdkAccess::network ? *AdSdkAccess::network : ads::SecondNetwork(); }

}  // namespace cs
