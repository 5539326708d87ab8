// Game-analytics start; see AnalyticsStarter.h.
#include "ads/AnalyticsStarter.h"

#include "platform/engine/Engine.h"

namespace cs {

void AnalyticsStarter::Start() {
    if (GameAnalytics* game = Game().Analytics().game) game->Initialize();
}

}  // namespace cs

using cs::AnalyticsStarter;
CS_REGISTER_COMPONENT(AnalyticsStarter)
