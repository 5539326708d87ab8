// The oven's driver scripts: every ending, the needle's fairness, the background button, the
// hand-off to the decoration screens, the star payouts and the emoji pacing.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(OvenScript, "oven");
