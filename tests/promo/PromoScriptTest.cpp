// The promotion's and sharing's driver scripts, played in the game scene: the share button of the
// order-complete screen and the promotion window opened from the settings panel.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(PromoScript, "promo");
