// The cake series driver scripts: every authored screen of orders 0 to 30 played in the game scene
// through the oven to its success ending, with its order card, tray and cake telling the same
// wish; random cakes over many seeds, with the decoy rule and the tray matching the card; the
// free-painting screen drawing only what the brush painted; and toppings landing on the top layer,
// or on the cake's own top when the footers skipped it.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(CakeSeriesScript, "cakes");
