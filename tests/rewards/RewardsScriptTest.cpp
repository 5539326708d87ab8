// The rewards' driver scripts, played in the game scene: the cake menu, the rate-us notice, the
// settings panel and its stored values, and the no-internet gate with its remote switch.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(RewardsScript, "rewards");
