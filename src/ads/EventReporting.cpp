// Advert analytics; see EventReporting.h.
#include "ads/EventReporting.h"

#include "platform/engine/Engine.h"

namespace cs {

// Turns advert happenings into analytics calls and keeps no state of its own. The methods fetch
// the sinks anew on each call and test the ones they use for null, so a missing sink drops its own
// event without stopping another. ReportAdEvent feeds two sinks and logs even when both are
// missing; the other two feed one sink each.
void EventReporting::ReportAdEvent(AdAction adAction, AdType adType, const std::string& sdkName, const std::string& placement) {
    const ProductDict dict = {{AdTypeName(adType), std::string(AdActionName(adAction))}};
    AnalyticsSinks& sinks = Game().Analytics();
    if (sinks.product) sinks.product->ReportEvent("Ads", dict);
    if (sinks.game) sinks.game->AdEvent(adAction, adType, sdkName, placement);
    LogDebug(std::string("Ads : {") + AdTypeName(adType) + ": " + AdActionName(adAction) + "}");
}

void EventReporting::MaxOrQuarn(AdType adType, const std::string& failOrSHow) {
    AnalyticsSinks& sinks = Game().Analytics();
    if (!sinks.product) return;
    sinks.product->ReportEvent("Ads", {{"MaxAdsThroughRemote", TextDict{{AdTypeName(adType), failOrSHow}}}});
}

void EventReporting::ReportAdRevenue(const std::string& platform, const std::string& source, const std::string& unitName,
                                     const std::string& format, double value) {
    AnalyticsSinks& sinks = Game().Analytics();
    if (!sinks.event) return;
    // The value goes out in whole currency units, so a caller holding micro-units converts first,
    // as ReportQuarnRevenue does.
    sinks.event->LogEvent("ad_impression", {{"ad_platform", platform},
                                            {"ad_source", source},
                                            {"ad_unit_name", unitName},
                                            {"ad_format", format},
                                            {"value", value},
                                            {"currency", std::string("USD")}});
}

}  // namespace cs

