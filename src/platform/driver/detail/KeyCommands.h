// The driver's keyboard, gamepad and focus-ring commands (KeyCommands.cpp): `key down|up|press
// NAME`, `pad ...`, the `focus` query. `key back` and `focus lost|gained` stay the handlers they
// were; these wrap them.
#pragma once

#include "platform/driver/Driver.h"

namespace cs::driverdetail {

// `key down|up|press NAME`, else `key back` as `plain` has it.
CommandHandler WithKeyCommands(CommandHandler plain);
// `focus` (a query) and `focus targets`, else `focus lost|gained` as `plain` has it.
CommandHandler WithFocusQuery(CommandHandler plain);
CommandResult CmdPad(ScriptSession& s, CommandArgs& a);

}  // namespace cs::driverdetail
