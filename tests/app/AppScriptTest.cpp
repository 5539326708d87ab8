// The app shell's driver scripts: start-up, loading, greetings, the countdown, reminders.
#include "../support/GameScripts.h"

CAKESHOP_SCRIPT_SUITE(AppScript, "app");
