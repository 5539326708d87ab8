// The driver's commands for the app, the store's state, the device and the publisher: load,
// focus, restart, set, network, remote, video, ping, memory, ads, ad, http.
#include "platform/driver/Driver.h"
#include "platform/driver/detail/Commands.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/driver/detail/Values.h"

#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"
#include "platform/engine/JsonText.h"
#include "platform/services/RewardedVideoSeam.h"
#include "platform/services/Files.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>


namespace cs::driverdetail {

// ---- app ----

CommandResult CmdLoad(ScriptSession& s, CommandArgs& a) {
    std::string name;
    if (!a.Word(name) || !a.AtEnd()) return CommandResult::BadUsage();
    if (!s.GetEngine().LoadScene(name))
        return CommandResult::Error("cannot load scene '" + name + "': " + s.GetEngine().lastLoadError);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdFocus(ScriptSession& s, CommandArgs& a) {
    std::string state;
    if (!a.Word(state) || !a.AtEnd() || (state != "lost" && state != "gained")) return CommandResult::BadUsage();
    s.GetEngine().SetFocus(state == "gained");
    return CommandResult::Done();
}

CommandResult CmdRestart(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    std::string problem;
    if (!s.Restart(problem)) return CommandResult::Error(problem);
    return CommandResult::Done();
}

// ---- state ----

CommandResult CmdSet(ScriptSession& s, CommandArgs& a) {
    std::string key, type;
    if (!a.Word(key) || !a.Word(type)) return CommandResult::BadUsage();
    const std::string value = a.Rest();
    ProgressStore& store = s.GetEngine().Store();
    if (type == "int") {
        int64_t v = 0;
        if (!ParseInt64(value, v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            return CommandResult::Error("'" + value + "' is not a 32-bit whole number");
        store.SetInt(key, static_cast<int32_t>(v));
    } else if (type == "float") {
        double v = 0.0;
        if (!ParseDouble(value, v) || std::fabs(v) > std::numeric_limits<float>::max())
            return CommandResult::Error("'" + value + "' is not a number");
        store.SetFloat(key, static_cast<float>(v));
    } else if (type == "text") {
        store.SetText(key, value);
    } else {
        return CommandResult::BadUsage();
    }
    s.GetEngine().CommitStore();
    return CommandResult::Done();
}

// ---- the device and the publisher ----

// `network` answers whether the device is online; `network online|offline` changes it.
CommandResult CmdNetwork(ScriptSession& s, CommandArgs& a) {
    std::string state;
    if (!a.Word(state)) return CommandResult::Answer(OrderedJson{{"network", s.Network().IsReachable() ? "online" : "offline"}});
    if (!a.AtEnd() || (state != "online" && state != "offline")) return CommandResult::BadUsage();
    s.Network().SetOnline(state == "online");
    return CommandResult::Done();
}

// `video watched|failed` answers the last rewarded-video request as a watched or a failed video
// would, through the video service's own result path (the one the networks' callbacks take).
CommandResult CmdVideo(ScriptSession&, CommandArgs& a) {
    std::string answer;
    if (!a.Word(answer) || !a.AtEnd() || (answer != "watched" && answer != "failed")) return CommandResult::BadUsage();
    if (!AnswerRewardedVideo(answer == "watched")) return CommandResult::Error("no rewarded video was asked for");
    return CommandResult::Done();
}

// `ping` answers the reply the device's ping gets; `ping MS|timeout` sets it.
CommandResult CmdPing(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word)) {
        const std::optional<int> reply = s.Ping().Reply();
        return CommandResult::Answer(OrderedJson{{"ping", reply ? OrderedJson(*reply) : OrderedJson("timeout")}});
    }
    if (!a.AtEnd()) return CommandResult::BadUsage();
    if (word == "timeout") {
        s.Ping().Set(std::nullopt);
        return CommandResult::Done();
    }
    int64_t ms = 0;
    if (!ParseInt64(word, ms) || ms < 0 || ms > 600000) return CommandResult::BadUsage();
    s.Ping().Set(static_cast<int>(ms));
    return CommandResult::Done();
}

// `memory` answers the device's memory in megabytes; `memory AVAILABLE_MB TOTAL_MB` sets it and
// `memory unknown` makes the facility unable to tell.
CommandResult CmdMemory(ScriptSession& s, CommandArgs& a) {
    std::string first, second;
    if (!a.Word(first)) {
        const std::optional<MemoryFacts> facts = s.Memory().Read();
        if (!facts) return CommandResult::Answer(OrderedJson{{"memory", "unknown"}});
        return CommandResult::Answer(OrderedJson{{"memory", OrderedJson{{"available_mb", facts->availableKb / 1024},
                                                                         {"total_mb", facts->totalKb / 1024}}}});
    }
    if (first == "unknown" && a.AtEnd()) {
        s.Memory().Set(std::nullopt);
        return CommandResult::Done();
    }
    int64_t available = 0, total = 0;
    if (!a.Word(second) || !a.AtEnd() || !ParseInt64(first, available) || !ParseInt64(second, total) || available < 0 ||
        total < available || total > (int64_t{1} << 40))
        return CommandResult::BadUsage();
    s.Memory().Set(MemoryFacts{available * 1024, total * 1024});
    return CommandResult::Done();
}

// `ads cap off` lifts the house network's frequency cap; `ads cap [first S] [every S] [gap S]`
// sets the rules named (the others stay); `ads cap` answers the cap, the play time and what the
// cap holds back now.
CommandResult SetAdCap(ScriptSession& s, CommandArgs& a) {
    ads::HouseNetwork& house = s.GetEngine().Facility<ads::HouseNetwork>();
    ads::HouseCap& cap = house.Settings().cap;
    if (a.AtEnd()) {
        const std::string reason = house.CapReason();
        return CommandResult::Answer(OrderedJson{{"cap", OrderedJson{{"first", RoundForOutput(cap.firstAfterSeconds)},
                                                                     {"every", RoundForOutput(cap.everySeconds)},
                                                                     {"gap", RoundForOutput(cap.gapSeconds)}}},
                                                 {"play", RoundForOutput(house.PlayTime())},
                                                 {"holds", reason.empty() ? OrderedJson(nullptr) : OrderedJson(reason)}});
    }
    ads::HouseCap set = cap;
    std::string word;
    while (a.Word(word)) {
        if (word == "off") {
            if (!a.AtEnd()) return CommandResult::BadUsage();
            set = ads::HouseCap{};
            break;
        }
        std::string value;
        double seconds = 0;
        if (!a.Word(value) || !ParseDouble(value, seconds) || seconds < 0 || seconds > 86400) return CommandResult::BadUsage();
        if (word == "first") set.firstAfterSeconds = seconds;
        else if (word == "every") set.everySeconds = seconds;
        else if (word == "gap") set.gapSeconds = seconds;
        else return CommandResult::BadUsage();
    }
    cap = set;
    s.RememberAdSettings(house.Settings());
    return CommandResult::Done();
}

// What a channel recorded since its previous query. A channel keeps its last
// Services::kKeptEntries entries; when more came unread, "missed" (at the end) says how many.
CommandResult ChannelAnswer(ScriptSession& s, Channel channel) {
    uint64_t missed = 0;
    OrderedJson entries = OrderedJson::array();
    for (const ServiceEntry& e : s.TakeNew(channel, &missed)) entries.push_back(EntryJson(channel, e));
    OrderedJson answer{{ChannelName(channel), std::move(entries)}};
    if (missed > 0) answer["missed"] = missed;
    return CommandResult::Answer(std::move(answer));
}

// `ads` lists the advert calls since the last look; `ads NETWORK FORMAT fill|empty|fail CODE
// [latency S] [chance P]` sets what that network's loads of that format answer from now on.
CommandResult CmdAds(ScriptSession& s, CommandArgs& a) {
    if (a.AtEnd()) {
        return ChannelAnswer(s, Channel::Ads);
    }
    std::string networkName, formatName, outcome;
    if (!a.Word(networkName)) return CommandResult::BadUsage();
    if (networkName == "cap") return SetAdCap(s, a);
    if (!a.Word(formatName) || !a.Word(outcome)) return CommandResult::BadUsage();
    const std::optional<ads::HouseNetworkId> network = ads::ParseHouseNetwork(networkName);
    const std::optional<ads::HouseFormat> format = ads::ParseHouseFormat(formatName);
    if (!network) return CommandResult::Error("unknown advert network '" + networkName + "' (mediation, second)");
    if (!format || (*network == ads::HouseNetworkId::Mediation &&
                    (*format == ads::HouseFormat::BigBanner || *format == ads::HouseFormat::AppOpen)))
        return CommandResult::Error("'" + formatName + "' is not a format of the " + networkName + " network");
    ads::HouseNetwork& house = s.GetEngine().Facility<ads::HouseNetwork>();
    ads::HouseFormatSetting setting = house.Settings().Of(*network, *format);
    setting.code = 0;
    if (outcome == "fill") setting.outcome = ads::HouseOutcome::Fill;
    else if (outcome == "empty") setting.outcome = ads::HouseOutcome::Empty;
    else if (outcome == "fail") setting.outcome = ads::HouseOutcome::Fail;
    else return CommandResult::BadUsage();
    setting.fillChance = 1.0;
    std::string word;
    if (setting.outcome == ads::HouseOutcome::Fail) {
        int64_t code = 0;
        if (!a.Word(word) || !ParseInt64(word, code) || code < 0 || code > 1000) return CommandResult::BadUsage();
        setting.code = static_cast<int>(code);
    }
    while (a.Word(word)) {
        std::string value;
        double number = 0;
        if (!a.Word(value) || !ParseDouble(value, number)) return CommandResult::BadUsage();
        if (word == "latency" && number >= 0 && number <= 3600) setting.latency = number;
        else if (word == "chance" && number >= 0 && number <= 1 && setting.outcome == ads::HouseOutcome::Fill) setting.fillChance = number;
        else return CommandResult::BadUsage();
    }
    house.Settings().Of(*network, *format) = setting;
    s.RememberAdSettings(house.Settings());
    return CommandResult::Done();
}

// `ad close|click|watch`: what the player does to the advert on the screen.
CommandResult CmdAd(ScriptSession& s, CommandArgs& a) {
    std::string action;
    if (!a.Word(action)) return CommandResult::BadUsage();
    ads::HouseNetwork& house = s.GetEngine().Facility<ads::HouseNetwork>();
    std::string why;
    if (action == "show") {
        std::string networkName, formatName;
        if (!a.Word(networkName) || !a.Word(formatName) || !a.AtEnd()) return CommandResult::BadUsage();
        const std::optional<ads::HouseNetworkId> network = ads::ParseHouseNetwork(networkName);
        const std::optional<ads::HouseFormat> format = ads::ParseHouseFormat(formatName);
        if (!network || !format) return CommandResult::BadUsage();
        return house.Preview(*network, *format, why) ? CommandResult::Done() : CommandResult::Error(why);
    }
    if (!a.AtEnd()) return CommandResult::BadUsage();
    bool done = false;
    if (action == "close") done = house.Close(why);
    else if (action == "click") done = house.Click(why);
    else if (action == "watch") done = house.Watch(why);
    else return CommandResult::BadUsage();
    return done ? CommandResult::Done() : CommandResult::Error(why);
}

// `remote` lists what was delivered; `remote KEY` answers the value a read gets; `remote KEY
// VALUE` delivers VALUE (the rest of the line).
CommandResult CmdRemote(ScriptSession& s, CommandArgs& a) {
    RemoteSettings& remote = s.Remote();
    std::string key;
    if (!a.Word(key)) {
        OrderedJson all = OrderedJson::object();
        for (const auto& [k, v] : remote.Delivered()) all[k] = v;
        return CommandResult::Answer(OrderedJson{{"remote", std::move(all)}});
    }
    if (a.AtEnd()) {
        bool known = remote.IsDelivered(key);
        for (const RemoteKey& k : KnownRemoteKeys()) known = known || k.key == key;
        return CommandResult::Answer(OrderedJson{{"key", key},
                                                 {"value", known ? OrderedJson(remote.GetString(key)) : OrderedJson(nullptr)},
                                                 {"delivered", remote.IsDelivered(key)}});
    }
    remote.Deliver(key, a.Rest());
    return CommandResult::Done();
}

// `http` lists the addresses asked for; `http URL ok TYPE FILE` serves the file's bytes with
// that content type; `http URL status N` answers an HTTP error; `http URL none` forgets the
// address (it then fails as offline). Answers reach the game at the next frame.
CommandResult CmdHttp(ScriptSession& s, CommandArgs& a) {
    ScriptedHttpClient& http = s.Http();
    std::string url, kind;
    if (!a.Word(url)) {
        OrderedJson asked = OrderedJson::array();
        for (const std::string& u : http.Requested()) asked.push_back(u);
        return CommandResult::Answer(OrderedJson{{"http", std::move(asked)}});
    }
    if (!a.Word(kind)) return CommandResult::BadUsage();
    HttpResponse answer;
    if (kind == "ok") {
        std::string type;
        if (!a.Word(type)) return CommandResult::BadUsage();
        const std::string file = a.Rest();
        if (file.empty() || !ReadWholeFile(file, answer.body)) return CommandResult::Error("http: cannot read " + file);
        answer.ok = true;
        answer.status = 200;
        answer.contentType = type;
    } else if (kind == "status") {
        std::string n;
        if (!a.Word(n) || !a.AtEnd()) return CommandResult::BadUsage();
        answer.status = std::atol(n.c_str());
        if (answer.status < 100 || answer.status > 599 || (answer.status >= 200 && answer.status < 300)) return CommandResult::BadUsage();
    } else if (kind == "none") {
        if (!a.AtEnd()) return CommandResult::BadUsage();
        answer = HttpFailure("http: " + url + ": could not connect (offline)");
    } else {
        return CommandResult::BadUsage();
    }
    http.Serve(url, std::move(answer));
    return CommandResult::Done();
}

}  // namespace cs::driverdetail
