// Plays every script of tests/scripts/ingame/ with the real game binary: the failure and close
// paths of an order, played in the game scene as a child meets them (each lab script shows one
// screen well; these show that the chain of screens always leads on).
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(InGameScript, "ingame");
