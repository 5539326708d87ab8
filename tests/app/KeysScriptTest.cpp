// Plays every script of tests/scripts/keys/ with the real game binary: whole orders played by the
// keyboard alone and by a gamepad alone, through the focus ring, in the game scene.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(KeysScript, "keys");
