// Where game code finds the two advert SDKs of the running game. Both are served by our house
// advert network (HouseNetwork.h), one per engine, made on first use; tests and the driver reach
// the house network itself to change fill, latency and errors.
#pragma once

#include "platform/ads/AdNetworkSdk.h"
#include "platform/ads/MediationSdk.h"

namespace cs::ads {

// The advert-mediation SDK of the running engine.
MediationSdk& Mediation();
// The second advert network's SDK of the running engine.
AdNetworkSdk& SecondNetwork();

}  // namespace cs::ads
