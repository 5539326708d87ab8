// The decorating driver scripts: each family's screen in the lab scene, from the oven's hand-over
// to the order-complete popup or to the retry button, with the gates, the thresholds and the
// traps each family takes.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(DecorScript, "decorate");
