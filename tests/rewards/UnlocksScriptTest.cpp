// The driver scripts of what hearts buy, played in the game scene: the unlock screen, the gifts,
// the gift bar and the timed gift.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(UnlocksScript, "unlocks");
