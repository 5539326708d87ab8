// The advert layer's driver scripts: start-up and the memory rule, the back-off, the remote
// counter, the banner fallback, the identifier lists, the placements in the game scene, the
// app-open gate, the revenue events and the family flag, all over the house advert network.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(AdsScript, "ads");
