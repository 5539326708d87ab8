// The driver scripts of rewarded videos, played in the game scene: the order check's bonus over
// the house network, the oven's skip at the order counter's limit, the foil offer, offline and
// empty networks.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(VideosScript, "videos");
