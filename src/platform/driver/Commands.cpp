// The driver's commands: one handler per word, in the order of this table, which is what `help`,
// the docs and the protocol's extension rules read. The handlers live by family in the
// Commands*.cpp files beside this one (detail/Commands.h). See docs/automation.md.
#include "platform/driver/Driver.h"
#include "platform/driver/detail/Commands.h"
#include "platform/driver/detail/KeyCommands.h"
#include "platform/driver/detail/Values.h"

namespace cs {

using namespace driverdetail;

// Builds the table of driver commands, each row pairing a word with its usage text and the handler
// that runs it. The first call fills the table and later calls return the same vector, so
// references into it stay good. Fixed rows come first, then a row for each service channel but
// one, then `expect`. A handler takes the session and the arguments left after the word, and
// reports through a CommandResult. Building the table also registers the engine's settings for
// reading by name.
const std::vector<DriverCommand>& DriverCommands() {
    static const std::vector<DriverCommand> table = [] {
        // Two handlers are wrapped. CmdFocus itself accepts just `lost` and `gained`, so the bare
        // `focus` and `focus targets` forms in its usage text depend on WithFocusQuery; a plain
        // CmdFocus here would answer them with bad usage.
        std::vector<DriverCommand> t = {
            // time
            {"wait", "wait SECONDS", CmdWait},
            {"frames", "frames N", CmdFrames},
            {"clock", "clock +SECONDS", CmdClock},
            // input
            {"tap", "tap REF", CmdTap},
            {"press", "press REF", CmdPress},
            {"move", "move REF [SECONDS]", CmdMove},
            {"release", "release", CmdRelease},
            {"hold", "hold REF SECONDS", CmdHold},
            {"drag", "drag REF TO [SECONDS]", CmdDrag},
            {"visit", "visit REF [SECONDS]", CmdVisit},
            {"key", "key back | key down|up|press NAME", WithKeyCommands(CmdKey)},
            {"pad", "pad [plug|unplug | button down|up|press NAME | axis leftx|lefty VALUE]", CmdPad},
            {"wheel", "wheel REF NOTCHES", CmdWheel},
            // app
            {"load", "load SCENE", CmdLoad},
            {"focus", "focus lost|gained | focus [targets]", WithFocusQuery(CmdFocus)},
            {"restart", "restart", CmdRestart},
            // state
            {"set", "set KEY int|float|text VALUE", CmdSet},
            // the device and the publisher
            {"network", "network [online|offline]", CmdNetwork},
            {"remote", "remote [KEY [VALUE]]", CmdRemote},
            {"video", "video watched|failed", CmdVideo},
            {"ping", "ping [MS|timeout]", CmdPing},
            {"memory", "memory [AVAILABLE_MB TOTAL_MB|unknown]", CmdMemory},
            {"ads", "ads [NETWORK FORMAT fill|empty|fail CODE [latency S] [chance P] | cap [off|first S every S gap S]]", CmdAds},
            {"ad", "ad close|click|watch | ad show NETWORK FORMAT", CmdAd},
            {"http", "http [URL ok TYPE FILE|URL status N|URL none]", CmdHttp},
            // queries
            {"store", "store [KEY]", CmdStore},
            {"node", "node REF", CmdNode},
            {"drawn", "drawn REF", CmdDrawn},
            {"scene", "scene", CmdScene},
            {"behaviours", "behaviours", CmdBehaviours},
            {"field", "field Type.Field", CmdField},
            {"time", "time", CmdTime},
            {"notifications", "notifications", CmdNotifications},
            {"pressables", "pressables", CmdPressables},
            {"screenshot", "screenshot FILE.png", CmdScreenshot},
        };
        // Ads is left out because `ads` already has its row above: CmdAds answers the same channel
        // query when it gets no arguments, and a second row would repeat the word.
        for (const ChannelCommand& c : kChannels)
            if (c.channel != Channel::Ads) t.push_back({c.name, c.name, ChannelQuery(c.channel)});
        // checks
        t.push_back({"expect", "expect store KEY OP VALUE | node REF PROP OP VALUE | field Type.Field OP VALUE | "
                               "(VALUE may be store KEY, node REF PROP or field Type.Field) | "
                               "scene == NAME | logs contains TEXT | notifications count OP N",
                     CmdExpect});
        // The engine's own settings, for `field Engine.masterVolume`.
        RegisterInspectable("Engine", [] {
            // The engine is looked up at each read and not captured, so the answer comes from
            // whichever engine is current then.
            const Engine& e = Engine::Current();
            // The cast allows Time() to be called through the const reference; only timeScale is
            // read from it.
            return Json{{"masterVolume", e.masterVolume}, {"timeScale", const_cast<Engine&>(e).Time().timeScale}};
        });
        return t;
    }();
    return table;
}


}  // namespace cs
