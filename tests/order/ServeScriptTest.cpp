// The serving screens' driver scripts, played in their lab scene (each says `# args: --scene
// OrderLab`): an order with no extras and the taps between bites, a perfect order, a cream without
// the top layer, no advert while "GiftPref" is 2, the unlock popup along the schedule, the skip at
// n = 5, the ingredient list, the bonus flight and the close buttons, and 35 orders in a row.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(ServeScript, "serve");
