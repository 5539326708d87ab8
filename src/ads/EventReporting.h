// What the advert layer reports to analytics: advert events (product analytics "Ads" and the
// game-analytics advert event), the network-choice labels of the interstitial and rewarded
// cascades, and the advert-revenue event "ad_impression" with its six parameters in their fixed
// order. Static operations only; reporting never changes game state and never waits. The sinks are
// the engine's (Game().Analytics()); without a product-analytics instance its events are skipped.
#pragma once

#include <string>

#include "platform/engine/Components.h"
#include "platform/services/Analytics.h"

namespace cs {

class EventReporting : public Behaviour {
public:
    // "Ads" with {type name: action name}, the game-analytics advert event, and a log line.
    static void ReportAdEvent(AdAction adAction, AdType adType, const std::string& sdkName, const std::string& placement);
    // "Ads" with {"MaxAdsThroughRemote": {type name: label}}; nothing else.
    static void MaxOrQuarn(AdType adType, const std::string& failOrSHow);
    // "ad_impression": ad_platform, ad_source, ad_unit_name, ad_format, value, currency "USD".
    static void ReportAdRevenue(const std::string& platform, const std::string& source, const std::string& unitName,
                                const std::string& format, double value);
};

}  // namespace cs
