// The cake series driver scripts: every authored screen of orders 0 to 30 played in the game scene
// through the oven to its success ending, with its order card, tray and cake telling the same
// wish; and random cakes over many seeds, with the decoy rule and the tray matching the card.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(CakeSeriesScript, "cakes");
