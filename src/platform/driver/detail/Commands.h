// The driver's command handlers, one family to a file (CommandsTime.cpp: time and input;
// CommandsApp.cpp: the app, the store's state, the device and the publisher; CommandsQueries.cpp:
// queries, pressables and checks), gathered into the table of Commands.cpp. Only the driver room
// includes this.
#pragma once

#include "platform/driver/Driver.h"
#include "platform/services/Services.h"

namespace cs::driverdetail {

// time and input
CommandResult CmdWait(ScriptSession& s, CommandArgs& a);
CommandResult CmdFrames(ScriptSession& s, CommandArgs& a);
CommandResult CmdClock(ScriptSession& s, CommandArgs& a);
CommandResult CmdTap(ScriptSession& s, CommandArgs& a);
CommandResult CmdPress(ScriptSession& s, CommandArgs& a);
CommandResult CmdRelease(ScriptSession& s, CommandArgs& a);
CommandResult CmdMove(ScriptSession& s, CommandArgs& a);
CommandResult CmdHold(ScriptSession& s, CommandArgs& a);
CommandResult CmdDrag(ScriptSession& s, CommandArgs& a);
CommandResult CmdVisit(ScriptSession& s, CommandArgs& a);
CommandResult CmdKey(ScriptSession& s, CommandArgs& a);
CommandResult CmdWheel(ScriptSession& s, CommandArgs& a);

// the app, state, the device and the publisher
CommandResult CmdLoad(ScriptSession& s, CommandArgs& a);
CommandResult CmdFocus(ScriptSession& s, CommandArgs& a);
CommandResult CmdRestart(ScriptSession& s, CommandArgs& a);
CommandResult CmdSet(ScriptSession& s, CommandArgs& a);
CommandResult CmdNetwork(ScriptSession& s, CommandArgs& a);
CommandResult CmdVideo(ScriptSession&, CommandArgs& a);
CommandResult CmdPing(ScriptSession& s, CommandArgs& a);
CommandResult CmdMemory(ScriptSession& s, CommandArgs& a);
CommandResult CmdAds(ScriptSession& s, CommandArgs& a);
CommandResult CmdAd(ScriptSession& s, CommandArgs& a);
CommandResult CmdRemote(ScriptSession& s, CommandArgs& a);
CommandResult CmdHttp(ScriptSession& s, CommandArgs& a);
// What a service channel recorded, as `logs` and the other channel commands answer.
CommandResult ChannelAnswer(ScriptSession& s, Channel channel);

// queries, pressables and checks
CommandResult CmdStore(ScriptSession& s, CommandArgs& a);
CommandResult CmdNode(ScriptSession& s, CommandArgs& a);
CommandResult CmdDrawn(ScriptSession& s, CommandArgs& a);
CommandResult CmdScene(ScriptSession& s, CommandArgs& a);
CommandResult CmdBehaviours(ScriptSession& s, CommandArgs& a);
CommandResult CmdField(ScriptSession& s, CommandArgs& a);
CommandResult CmdTime(ScriptSession& s, CommandArgs& a);
CommandResult CmdNotifications(ScriptSession& s, CommandArgs& a);
CommandResult CmdPressables(ScriptSession& s, CommandArgs& a);
// The one-word `/Scene/Root/Child/...` REF of a node, as `pressables` and `focus` write it: a step
// is the child's name when it is the first live one of that name and one plain word, else its
// index; empty when no such REF finds the node again (a sibling named like another's index).
std::string PathRefOf(ScriptSession& s, const Node& node);
CommandResult CmdScreenshot(ScriptSession& s, CommandArgs& a);
CommandResult CmdExpect(ScriptSession& s, CommandArgs& a);
// The handler of a service channel's command.
CommandHandler ChannelQuery(Channel channel);

}  // namespace cs::driverdetail
