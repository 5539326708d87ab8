// The driver's commands: one handler per word, in the order of the table at the end, which is
// what `help`, the docs and the protocol's extension rules read. See docs/automation.md.
#include "platform/driver/Driver.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/driver/detail/KeyCommands.h"
#include "platform/driver/detail/Values.h"

#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"
#include "platform/engine/JsonText.h"
#include "platform/services/RewardedVideoSeam.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

namespace cs {

using namespace driverdetail;

namespace {

// Reads "REF" (a required word) and resolves it for input.
Node* AimedNode(ScriptSession& s, CommandArgs& a, std::string& error) {
    std::string ref;
    if (!a.Word(ref)) return nullptr;
    return s.ResolveShown(ref, error);
}

// Optional seconds at the end of a line; false when present but not a number of seconds.
bool OptionalSeconds(CommandArgs& a, double fallback, double& out) {
    std::string word;
    out = fallback;
    if (!a.Word(word)) return true;
    return ParseSeconds(word, out) && a.AtEnd();
}

// Moves the pointer in a straight line to `to`, arriving on the last of `seconds` worth of frames
// (at least one), keeping its held state.
void MovePointer(ScriptSession& s, Vec2 to, double seconds) {
    const int64_t n = std::max<int64_t>(1, ScriptSession::FramesFor(seconds));
    const Vec2 from = s.PointerPosition();
    for (int64_t i = 1; i <= n; ++i) {
        s.SetPointer(Lerp(from, to, static_cast<float>(i) / static_cast<float>(n)), s.PointerHeld());
        s.RunFrames(1);
    }
}

CommandResult PointerIsDown() { return CommandResult::Error("the pointer is already down; release it first"); }

// ---- time ----

CommandResult CmdWait(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    double seconds = 0.0;
    if (!ParseSeconds(word, seconds)) return CommandResult::Error("wait needs seconds (0 or more), not '" + word + "'");
    s.RunFrames(ScriptSession::FramesFor(seconds));
    return CommandResult::Done();
}

CommandResult CmdFrames(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    int64_t n = 0;
    if (!ParseInt64(word, n) || n < 0 || n > static_cast<int64_t>(kMaxSeconds * 60.0))
        return CommandResult::Error("frames needs a whole number of frames, not '" + word + "'");
    s.RunFrames(n);
    return CommandResult::Done();
}

CommandResult CmdClock(ScriptSession& s, CommandArgs& a) {
    std::string word;
    if (!a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    if (word.size() < 2 || (word[0] != '+' && word[0] != '-'))
        return CommandResult::Error("clock needs +SECONDS or -SECONDS (s, m, h or d may follow), not '" + word + "'");
    std::string_view number = std::string_view(word).substr(1);
    double unit = 1.0;
    switch (number.back()) {
        case 's': unit = 1.0; break;
        case 'm': unit = 60.0; break;
        case 'h': unit = 3600.0; break;
        case 'd': unit = 86400.0; break;
        default: unit = 0.0; break;
    }
    if (unit != 0.0) number.remove_suffix(1);
    else unit = 1.0;
    double seconds = 0.0;
    if (!ParseSeconds(number, seconds) || seconds * unit > kMaxSeconds)
        return CommandResult::Error("clock needs +SECONDS or -SECONDS (s, m, h or d may follow), not '" + word + "'");
    if (!s.Clock().TryAdvance(word[0] == '-' ? -seconds * unit : seconds * unit))
        return CommandResult::Error("clock " + word + " would move the clock " + (word[0] == '-' ? "before year 1" : "past year 9999") +
                                    " (it is " + FormatIsoLocal(s.Clock().Now()) + ")");
    return CommandResult::Done();
}

// ---- input ----

CommandResult CmdTap(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    if (!a.AtEnd()) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    const Vec2 p = s.ScreenPointOf(node);
    s.SetPointer(p, true);
    s.RunFrames(1);
    s.SetPointer(p, false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdPress(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    if (!a.AtEnd()) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    s.SetPointer(s.ScreenPointOf(node), true);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdRelease(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    s.SetPointer(s.PointerPosition(), false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdMove(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, 0.0, seconds)) return CommandResult::BadUsage();
    MovePointer(s, s.ScreenPointOf(node), seconds);
    return CommandResult::Done();
}

CommandResult CmdHold(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* node = AimedNode(s, a, error);
    if (!node) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    std::string word;
    double seconds = 0.0;
    if (!a.Word(word) || !ParseSeconds(word, seconds) || !a.AtEnd()) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    const Vec2 p = s.ScreenPointOf(node);
    s.SetPointer(p, true);
    s.RunFrames(std::max<int64_t>(1, ScriptSession::FramesFor(seconds)));
    s.SetPointer(p, false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdDrag(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* from = AimedNode(s, a, error);
    if (!from) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    Node* to = AimedNode(s, a, error);
    if (!to) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, kDefaultDragSeconds, seconds)) return CommandResult::BadUsage();
    if (s.PointerHeld()) return PointerIsDown();
    s.SetPointer(s.ScreenPointOf(from), true);
    s.RunFrames(1);
    MovePointer(s, s.ScreenPointOf(to), seconds);
    s.SetPointer(s.PointerPosition(), false);
    s.RunFrames(1);
    return CommandResult::Done();
}

CommandResult CmdVisit(ScriptSession& s, CommandArgs& a) {
    std::string error;
    Node* parent = AimedNode(s, a, error);
    if (!parent) return error.empty() ? CommandResult::BadUsage() : CommandResult::Error(error);
    double seconds = 0.0;
    if (!OptionalSeconds(a, kDefaultVisitSeconds, seconds)) return CommandResult::BadUsage();
    std::vector<Node*> children;
    for (const auto& c : parent->Children())
        if (c->ActiveInHierarchy()) children.push_back(c.get());
    if (children.empty()) return CommandResult::Error("'" + parent->name + "' has no shown children to visit");
    const bool wasHeld = s.PointerHeld();
    const int64_t framesEach = std::max<int64_t>(1, ScriptSession::FramesFor(seconds));
    for (size_t i = 0; i < children.size(); ++i) {
        // A child may have moved or gone while the previous ones were visited.
        if (children[i]->IsDestroyed() || !children[i]->ActiveInHierarchy()) continue;
        const Vec2 target = s.ScreenPointOf(children[i]);
        if (!s.PointerHeld()) {  // not down yet: the finger goes down on the first child
            s.SetPointer(target, true);
            s.RunFrames(framesEach);
        } else {
            MovePointer(s, target, seconds);
        }
    }
    if (!wasHeld && s.PointerHeld()) {
        s.SetPointer(s.PointerPosition(), false);
        s.RunFrames(1);
    }
    return CommandResult::Done();
}

CommandResult CmdKey(ScriptSession& s, CommandArgs& a) {
    std::string key;
    if (!a.Word(key) || !a.AtEnd()) return CommandResult::BadUsage();
    if (key != "back") return CommandResult::Error("unknown key '" + key + "' (keys: back)");
    s.PressBackKey();
    s.RunFrames(1);
    return CommandResult::Done();
}

// The pointer goes over REF and the wheel turns N notches there, in one frame.
CommandResult CmdWheel(ScriptSession& s, CommandArgs& a) {
    std::string ref, word;
    if (!a.Word(ref) || !a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
    double notches = 0.0;
    if (!ParseDouble(word, notches) || std::fabs(notches) > 1000.0)
        return CommandResult::Error("wheel needs notches (a number, negative towards the player), not '" + word + "'");
    std::string error;
    Node* node = s.ResolveShown(ref, error);
    if (!node) return CommandResult::Error(error);
    s.SetPointer(s.ScreenPointOf(node), s.PointerHeld());
    s.TurnWheel(static_cast<float>(notches));
    s.RunFrames(1);
    return CommandResult::Done();
}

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
        std::ifstream in(file, std::ios::binary);
        if (file.empty() || !in) return CommandResult::Error("http: cannot read " + file);
        answer.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

// ---- queries ----

CommandResult CmdStore(ScriptSession& s, CommandArgs& a) {
    const ProgressStore& store = s.GetEngine().Store();
    std::string key;
    if (!a.Word(key)) {
        // The store's keys come sorted and unique, so they are appended as they are: an ordered
        // object's own insert looks for the key first, which made this query quadratic.
        const auto values = store.All();
        OrderedJson::object_t all;
        all.reserve(values.size());
        for (const auto& [k, v] : values) all.Container::emplace_back(k, StoreEntryJson(v));
        return CommandResult::Answer(OrderedJson(std::move(all)));
    }
    if (!a.AtEnd()) return CommandResult::BadUsage();
    OrderedJson answer{{"key", key}};
    const OrderedJson entry = StoreEntryJson(store.Find(key));
    answer["type"] = entry["type"];
    answer["value"] = entry["value"];
    return CommandResult::Answer(std::move(answer));
}

CommandResult CmdNode(ScriptSession& s, CommandArgs& a) {
    std::string ref;
    if (!a.Word(ref) || !a.AtEnd()) return CommandResult::BadUsage();
    std::string error;
    Node* node = s.Resolve(ref, error);
    if (!node) return CommandResult::Error(error);
    return CommandResult::Answer(DescribeNode(s.GetEngine(), *node));
}

// Where a node is drawn: its place in the draw list and its bounds on the screen, over its own
// graphics and everything shown below it (so a popup's card counts with its buttons and labels).
OrderedJson DescribeDrawn(const Engine& engine, const Node& n) {
    auto r = [](float v) { return RoundForOutput(v); };
    const auto within = [&n](const Node* item) {
        for (const Node* p = item; p; p = p->Parent())
            if (p == &n) return true;
        return false;
    };
    const std::vector<DrawItem> list = BuildDrawList(engine);
    OrderedJson first = nullptr, last = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!within(list[i].node)) continue;
        if (!any) first = i;
        last = i;
        const Rect b = DrawnBounds(engine, list[i]);
        if (!any) x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.h;
        else x0 = std::min(x0, b.x), y0 = std::min(y0, b.y), x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
        any = true;
    }
    const Vec2 centre = engine.ScreenPointOf(&n);
    OrderedJson j = OrderedJson::object();
    j["name"] = n.name;
    j["drawn"] = any;
    j["first"] = first;
    j["last"] = last;
    j["x0"] = any ? OrderedJson(r(x0)) : OrderedJson(nullptr);
    j["y0"] = any ? OrderedJson(r(y0)) : OrderedJson(nullptr);
    j["x1"] = any ? OrderedJson(r(x1)) : OrderedJson(nullptr);
    j["y1"] = any ? OrderedJson(r(y1)) : OrderedJson(nullptr);
    j["cx"] = r(centre.x);
    j["cy"] = r(centre.y);
    j["press"] = r(engine.PressScale(n));
    return j;
}

CommandResult CmdDrawn(ScriptSession& s, CommandArgs& a) {
    std::string ref;
    if (!a.Word(ref) || !a.AtEnd()) return CommandResult::BadUsage();
    std::string error;
    Node* node = s.Resolve(ref, error);
    if (!node) return CommandResult::Error(error);
    return CommandResult::Answer(DescribeDrawn(s.GetEngine(), *node));
}

OrderedJson SceneNames(Engine& engine) {
    OrderedJson names = OrderedJson::array();
    for (Scene* scene : engine.LoadedScenes()) {
        if (scene->name == kKeepSceneName && scene->Roots().empty()) continue;
        names.push_back(scene->name);
    }
    return names;
}

CommandResult CmdScene(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    return CommandResult::Answer(OrderedJson{{"scenes", SceneNames(s.GetEngine())}});
}

CommandResult CmdBehaviours(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    OrderedJson names = OrderedJson::array();
    for (Component* c : s.GetEngine().ActiveComponents(true)) names.push_back(c->TypeName());
    return CommandResult::Answer(OrderedJson{{"behaviours", std::move(names)}});
}

CommandResult CmdField(ScriptSession& s, CommandArgs& a) {
    std::string fieldRef;
    if (!a.Word(fieldRef) || !a.AtEnd()) return CommandResult::BadUsage();
    OrderedJson value;
    std::string error;
    if (!ReadField(s.GetEngine(), fieldRef, value, error)) return CommandResult::Error(error);
    return CommandResult::Answer(OrderedJson{{"field", fieldRef}, {"value", std::move(value)}});
}

CommandHandler ChannelQuery(Channel channel) {
    return [channel](ScriptSession& s, CommandArgs& a) {
        if (!a.AtEnd()) return CommandResult::BadUsage();
        return ChannelAnswer(s, channel);
    };
}

CommandResult CmdTime(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    const GameTime& t = s.GetEngine().Time();
    return CommandResult::Answer(OrderedJson{{"frame", t.frameCount},
                                             {"time", RoundForOutput(t.time)},
                                             {"realtime", RoundForOutput(t.unscaledTime)},
                                             {"clock", FormatIsoLocal(s.Clock().Now())}});
}

// Reminders scheduled on the local-notification facility, with their due time as local time.
OrderedJson NotificationsJson(ScriptSession& s) {
    OrderedJson list = OrderedJson::array();
    const int32_t offset = s.Clock().Now().offsetSeconds;
    for (const ScheduledNotification& n : s.GetEngine().GetNotifications().All())
        list.push_back(OrderedJson{{"title", n.title},
                                   {"body", n.body},
                                   {"due", FormatIsoLocal(WallInstant{n.dueUtcTicks, offset})},
                                   {"smallIcon", n.smallIcon},
                                   {"largeIcon", n.largeIcon},
                                   {"data", n.data},
                                   {"delivered", n.delivered}});
    return list;
}

CommandResult CmdNotifications(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    return CommandResult::Answer(OrderedJson{{"notifications", NotificationsJson(s)}});
}

// ---- pressables ----

// A step of a path REF: the name when it finds this node and stays one word, else the index.
std::string PathStep(const Node& node, size_t index, bool nameFindsIt) {
    const bool plainWord = !node.name.empty() && node.name.find_first_of("/\" \t\r\n") == std::string::npos;
    return plainWord && nameFindsIt ? node.name : std::to_string(index);
}

// The `/Scene/Root/Child/...` REF of a shown node, written so that it is one word; empty when no
// such REF finds the node again (a sibling named like another's index).
std::string PathRefOf(ScriptSession& s, Node& node) {
    std::vector<std::string> steps;
    const Node* n = &node;
    for (; n->Parent(); n = n->Parent()) {
        const Node* parent = n->Parent();
        size_t index = 0;
        bool first = true;  // the first live child of that name is this one
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            const Node* c = parent->Child(i);
            if (c == n) {
                index = i;
                break;
            }
            if (c->name == n->name && !c->IsDestroyed()) first = false;
        }
        steps.push_back(PathStep(*n, index, first));
    }
    const Scene* scene = n->GetScene();
    if (!scene) return {};
    size_t rootIndex = 0;
    for (size_t i = 0; i < scene->Roots().size(); ++i)
        if (scene->Roots()[i].get() == n) rootIndex = i;
    steps.push_back(PathStep(*n, rootIndex, scene->FindRoot(n->name) == n));
    if (scene->name.find_first_of("/\" \t\r\n") != std::string::npos) return {};
    std::string ref = "/" + scene->name;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) ref += "/" + *it;
    std::string ignored;
    return s.Resolve(ref, ignored) == &node ? ref : std::string();
}

OrderedJson ActionNames(std::initializer_list<const ActionList*> lists) {
    OrderedJson names = OrderedJson::array();
    for (const ActionList* list : lists)
        for (const Action& a : *list) names.push_back(a.typeName + "." + a.method);
    return names;
}

// The nearest enabled component on the node or above it that reads the pointer itself.
const Component* PollerAbove(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent())
        for (const auto& c : n->Components())
            if (c->Type() && c->Type()->pollsPointer && c->IsActiveAndEnabled()) return c.get();
    return nullptr;
}

bool HasShownCollider(const Node& node) {
    if (!node.ActiveInHierarchy()) return false;
    if (const auto* col = node.Get<Collider2D>(); col && col->IsActiveAndEnabled()) return true;
    for (const auto& child : node.Children())
        if (HasShownCollider(*child)) return true;
    return false;
}

// What kind of touch the shown node takes, and through which component; false when none.
bool PressableKind(const Node& node, std::string& kind, const Component*& by, OrderedJson& calls) {
    if (const auto* button = node.Get<Button>(); button && button->IsActiveAndEnabled() && button->interactable) {
        kind = "button", by = button, calls = ActionNames({&button->onClick});
        return true;
    }
    if (const auto* trigger = node.Get<PointerTrigger>(); trigger && trigger->IsActiveAndEnabled()) {
        kind = "trigger", by = trigger, calls = ActionNames({&trigger->onDown, &trigger->onUp, &trigger->onDrag});
        return true;
    }
    calls = OrderedJson::array();
    // A behaviour's own pointer callbacks get the touch when the touch lands on its node: on its
    // collider in the world, on its graphic in the UI.
    const auto* col = node.Get<Collider2D>();
    const bool touchable = node.IsUi() ? node.Get<Graphic>() != nullptr : (col && col->IsActiveAndEnabled());
    if (touchable)
        for (const auto& c : node.Components()) {
            if (!c->Type() || !c->IsActiveAndEnabled() || c->Type()->pointerHandlers == 0) continue;
            // A switched-off button still swallows the touch, but nothing comes of it.
            if (dynamic_cast<const Button*>(c.get()) || dynamic_cast<const PointerTrigger*>(c.get())) continue;
            kind = (c->Type()->pointerHandlers & kHandlesPointerDrag) ? "drag" : "touch";
            by = c.get();
            return true;
        }
    // A behaviour that reads the pointer itself is pressed through its colliders (or through its
    // own node when it has none).
    if (const Component* poller = PollerAbove(node)) {
        const bool ownNode = poller->node == &node;
        if ((col && col->IsActiveAndEnabled()) || (ownNode && !HasShownCollider(node))) {
            kind = "polled", by = poller;
            return true;
        }
    }
    return false;
}

void CollectPressables(ScriptSession& s, Node& node, OrderedJson& list) {
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return;
    std::string kind;
    const Component* by = nullptr;
    OrderedJson calls;
    if (PressableKind(node, kind, by, calls)) {
        if (std::string ref = PathRefOf(s, node); !ref.empty()) {
            Engine& engine = s.GetEngine();
            const Vec2 p = s.ScreenPointOf(&node);
            const Vec2 scale = node.LossyScale();
            const bool onScreen = p.x >= 0.0f && p.y >= 0.0f && p.x <= static_cast<float>(engine.ScreenWidth()) &&
                                  p.y <= static_cast<float>(engine.ScreenHeight());
            bool reached = onScreen && scale.x != 0.0f && scale.y != 0.0f;
            if (reached && kind != "polled") reached = engine.HitTest(p) == &node;
            else if (reached) reached = !engine.ShownCover();  // a screen cover takes every press
            list.push_back(OrderedJson{{"ref", std::move(ref)},
                                       {"name", node.name},
                                       {"kind", kind},
                                       {"by", by->TypeName()},
                                       {"x", RoundForOutput(p.x)},
                                       {"y", RoundForOutput(p.y)},
                                       {"reached", reached},
                                       {"calls", std::move(calls)}});
        }
    }
    for (size_t i = 0; i < node.ChildCount(); ++i) CollectPressables(s, *node.Child(i), list);
}

// Every shown object that takes a touch, in scene order (the active scene first, depth first).
CommandResult CmdPressables(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    OrderedJson list = OrderedJson::array();
    for (Scene* scene : s.GetEngine().LoadedScenes())
        for (size_t i = 0; i < scene->Roots().size(); ++i) CollectPressables(s, *scene->Roots()[i], list);
    return CommandResult::Answer(OrderedJson{{"pressables", std::move(list)}});
}

// Draws the current frame with the software renderer and writes it (.png, .jpg or .jpeg).
CommandResult CmdScreenshot(ScriptSession& s, CommandArgs& a) {
    std::string file;
    if (!a.Word(file) || !a.AtEnd()) return CommandResult::BadUsage();
    std::string error;
    if (!CaptureScreenshot(s.GetEngine(), file, error)) return CommandResult::Error(error);
    return CommandResult::Answer(OrderedJson{{"screenshot", file},
                                             {"width", s.GetEngine().ScreenWidth()},
                                             {"height", s.GetEngine().ScreenHeight()}});
}

// ---- checks ----

bool IsQuerySubject(const std::string& subject) {
    return subject == "store" || subject == "node" || subject == "drawn" || subject == "field";
}

// Reads "store KEY", "node REF PROP", "drawn REF PROP" or "field Type.Field" into value; a result when it cannot.
std::optional<CommandResult> ReadQuery(ScriptSession& s, const std::string& subject, CommandArgs& a, OrderedJson& value) {
    std::string error;
    if (subject == "store") {
        std::string key;
        if (!a.Word(key)) return CommandResult::BadUsage();
        value = StoreEntryJson(s.GetEngine().Store().Find(key))["value"];
    } else if (subject == "node") {
        std::string ref, prop;
        if (!a.Word(ref) || !a.Word(prop)) return CommandResult::BadUsage();
        Node* node = s.Resolve(ref, error);
        if (!node) return CommandResult::Error(error);
        const OrderedJson described = DescribeNode(s.GetEngine(), *node);
        if (!described.contains(prop)) return CommandResult::Error("a node has no property '" + prop + "'");
        value = described[prop];
    } else if (subject == "drawn") {
        std::string ref, prop;
        if (!a.Word(ref) || !a.Word(prop)) return CommandResult::BadUsage();
        Node* node = s.Resolve(ref, error);
        if (!node) return CommandResult::Error(error);
        const OrderedJson described = DescribeDrawn(s.GetEngine(), *node);
        if (!described.contains(prop)) return CommandResult::Error("a drawn answer has no property '" + prop + "'");
        value = described[prop];
    } else if (subject == "field") {
        std::string fieldRef;
        if (!a.Word(fieldRef)) return CommandResult::BadUsage();
        if (!ReadField(s.GetEngine(), fieldRef, value, error)) return CommandResult::Error(error);
    } else {
        return CommandResult::Error("expect what? '" + subject + "' (store, node, drawn, field, scene, or a service: logs contains)");
    }
    return std::nullopt;
}

CommandResult CmdExpect(ScriptSession& s, CommandArgs& a) {
    const std::string check(a.Text());
    std::string subject;
    if (!a.Word(subject)) return CommandResult::BadUsage();

    for (const ChannelCommand& c : kChannels) {
        if (subject != c.name) continue;
        std::string word;
        if (!a.Word(word) || word != "contains") return CommandResult::BadUsage();
        const std::string text = a.Rest();
        if (text.empty()) return CommandResult::BadUsage();
        if (s.AnyContains(c.channel, text)) return CommandResult::Done();
        OrderedJson recent = OrderedJson::array();
        for (const ServiceEntry& e : s.Recent(c.channel, kContainsContext)) recent.push_back(e.text);
        return CommandResult::Failed(check, std::move(recent));
    }

    OrderedJson actual;
    std::string error;
    if (subject == "notifications") {
        std::string word;
        if (!a.Word(word) || word != "count") return CommandResult::BadUsage();
        actual = NotificationsJson(s).size();
    } else if (subject == "scene") {
        const Scene* scene = s.GetEngine().ActiveScene();
        actual = scene ? OrderedJson(scene->name) : OrderedJson(nullptr);
    } else if (std::optional<CommandResult> failed = ReadQuery(s, subject, a, actual)) {
        return *failed;
    }

    std::string opText;
    CompareOp op = CompareOp::Eq;
    if (!a.Word(opText) || !ParseCompareOp(opText, op)) return CommandResult::BadUsage();
    if (subject == "scene" && op != CompareOp::Eq && op != CompareOp::Ne) return CommandResult::BadUsage();
    std::string expected = a.Rest();
    // The other side may be read from the game as well: "expect node A sprite != node B sprite".
    {
        CommandArgs other(expected);
        std::string otherSubject;
        if (other.Word(otherSubject) && IsQuerySubject(otherSubject)) {
            OrderedJson value;
            if (std::optional<CommandResult> failed = ReadQuery(s, otherSubject, other, value)) return *failed;
            expected = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    bool passed = false;
    if (std::string problem = Compare(actual, op, expected, passed); !problem.empty()) return CommandResult::Error(problem);
    return passed ? CommandResult::Done() : CommandResult::Failed(check, std::move(actual));
}

}  // namespace

const std::vector<DriverCommand>& DriverCommands() {
    static const std::vector<DriverCommand> table = [] {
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
        for (const ChannelCommand& c : kChannels)
            if (c.channel != Channel::Ads) t.push_back({c.name, c.name, ChannelQuery(c.channel)});
        // checks
        t.push_back({"expect", "expect store KEY OP VALUE | node REF PROP OP VALUE | field Type.Field OP VALUE | "
                               "(VALUE may be store KEY, node REF PROP or field Type.Field) | "
                               "scene == NAME | logs contains TEXT | notifications count OP N",
                     CmdExpect});
        // The engine's own settings, for `field Engine.masterVolume`.
        RegisterInspectable("Engine", [] {
            const Engine& e = Engine::Current();
            return Json{{"masterVolume", e.masterVolume}, {"timeScale", const_cast<Engine&>(e).Time().timeScale}};
        });
        return t;
    }();
    return table;
}


}  // namespace cs
