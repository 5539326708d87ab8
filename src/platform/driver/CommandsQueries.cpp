// The driver's queries (store, node, drawn, scene, behaviours, field, time, notifications, the
// channels), pressables, screenshot and expect.
#include "platform/driver/Driver.h"
#include "platform/driver/detail/Commands.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/driver/detail/Values.h"
#include "platform/engine/FocusRing.h"

#include "platform/render/Capture.h"
#include "platform/render/Renderer.h"
#include "platform/engine/JsonText.h"
#include "platform/services/RewardedVideoSeam.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>


namespace cs::driverdetail {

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
        // The explicit Container:: names the vector beneath nlohmann's ordered map, so each pair
        // is appended without a search. Nothing here would notice a repeated key, so this depends
        // on All() giving unique ones.
        for (const auto& [k, v] : values) all.Container::emplace_back(k, StoreEntryJson(v));
        return CommandResult::Answer(OrderedJson(std::move(all)));
    }
    if (!a.AtEnd()) return CommandResult::BadUsage();
    OrderedJson answer{{"key", key}};
    const OrderedJson entry = StoreEntryJson(store.Find(key));
    // Type and value are copied out one by one so that they stand beside the key in one flat
    // object, in the order key, type, value.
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
    // Walks up from the drawn item through its parents. The walk starts at the item itself, so the
    // node's own graphics count as well as those of its descendants at any depth.
    const auto within = [&n](const Node* item) {
        for (const Node* p = item; p; p = p->Parent())
            if (p == &n) return true;
        return false;
    };
    // The whole draw list is built anew for each call, so the indexes below hold for this moment
    // and may differ after the next frame.
    const std::vector<DrawItem> list = BuildDrawList(engine);
    // Both stay null when nothing of the node is drawn, because 0 is a real place in the list.
    OrderedJson first = nullptr, last = nullptr;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!within(list[i].node)) continue;
        if (!any) first = i;
        last = i;
        const Rect b = DrawnBounds(engine, list[i]);
        // The first item sets the box outright; merging it with the zeros above would stretch the
        // box to the screen's origin. Later items widen it: x 10, y 20, 30 wide, 40 high gives
        // 10,20 to 40,60, and a second item at x 5, y 50, 10 wide, 20 high makes that 5,20 to
        // 40,70.
        if (!any) x0 = b.x, y0 = b.y, x1 = b.x + b.w, y1 = b.y + b.h;
        else x0 = std::min(x0, b.x), y0 = std::min(y0, b.y), x1 = std::max(x1, b.x + b.w), y1 = std::max(y1, b.y + b.h);
        any = true;
    }
    // This is the engine's screen point for the node, not the middle of the box above, and it is
    // answered even when nothing is drawn.
    const Vec2 centre = engine.ScreenPointOf(&n);
    // These keys are also the property names `expect drawn REF PROP` accepts, so renaming one
    // breaks the scripts that check it.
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
        // The keep scene is listed only while it holds a root object; empty, it would show up as a
        // scene with nothing in it.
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
    // One entry per component, not per type: two components of the same type give the name twice.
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

// Makes the handler for one channel's query. The channel is captured by value, so the handler
// outlives the loop that fills the command table. Asking uses entries up: ChannelAnswer takes what
// is new since the last query, so a second query straight after the first lists only what came in
// between.
CommandHandler ChannelQuery(Channel channel) {
    return [channel](ScriptSession& s, CommandArgs& a) {
        if (!a.AtEnd()) return CommandResult::BadUsage();
        return ChannelAnswer(s, channel);
    };
}

CommandResult CmdTime(ScriptSession& s, CommandArgs& a) {
    if (!a.AtEnd()) return CommandResult::BadUsage();
    const GameTime& t = s.GetEngine().Time();
    // The frame count and both times come from the engine, while the clock is the session's own,
    // the same one that dates the notifications.
    return CommandResult::Answer(OrderedJson{{"frame", t.frameCount},
                                             {"time", RoundForOutput(t.time)},
                                             {"realtime", RoundForOutput(t.unscaledTime)},
                                             {"clock", FormatIsoLocal(s.Clock().Now())}});
}

// Reminders scheduled on the local-notification facility, with their due time as local time.
OrderedJson NotificationsJson(ScriptSession& s) {
    OrderedJson list = OrderedJson::array();
    // The offset in force now is read once and used for every due time in the list.
    const int32_t offset = s.Clock().Now().offsetSeconds;
    // Entries already delivered are not filtered out, only marked, so `expect notifications count`
    // counts them too.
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
    // A slash would split the step in two, and a blank or quote would upset the reading of the REF
    // as one word. Such a name, or an empty one, is replaced by the index.
    const bool plainWord = !node.name.empty() && node.name.find_first_of("/\" \t\r\n") == std::string::npos;
    return plainWord && nameFindsIt ? node.name : std::to_string(index);
}

// Builds a path REF that leads back to this node, or gives an empty string when there is none. It
// climbs from the node to its root, choosing a name or an index at each level, then writes the
// steps out from the root down.
std::string PathRefOf(ScriptSession& s, const Node& node) {
    if (!node.GetScene()) return {};
    std::vector<std::string> steps;
    const Node* n = &node;
    for (; n->Parent(); n = n->Parent()) {
        const Node* parent = n->Parent();
        size_t index = 0;
        bool first = true;  // the first live child of that name is this one
        // The loop stops at the node itself, so only earlier siblings can take the name from it.
        // With children A, B, A the first is written as "A" and the last as "2".
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            const Node* c = parent->Child(i);
            if (c == n) {
                index = i;
                break;
            }
            // A destroyed sibling does not take the name, yet it still counts in the index, which
            // is the position in the full child list.
            if (c->name == n->name && !c->IsDestroyed()) first = false;
        }
        steps.push_back(PathStep(*n, index, first));
    }
    // The climb has ended, so n is now the root object and its scene is the one the path starts
    // with.
    const Scene* scene = n->GetScene();
    if (!scene) return {};
    size_t rootIndex = 0;
    for (size_t i = 0; i < scene->Roots().size(); ++i)
        if (scene->Roots()[i].get() == n) rootIndex = i;
    // For a root the scene's own lookup decides: the name is used only if FindRoot gives back this
    // very node.
    steps.push_back(PathStep(*n, rootIndex, scene->FindRoot(n->name) == n));
    // A scene has no index to fall back on, so one whose name cannot stand in a path gives no REF
    // at all.
    if (scene->name.find_first_of("/\" \t\r\n") != std::string::npos) return {};
    std::string ref = "/" + scene->name;
    // The steps were gathered from the node upwards, so they are read backwards: "2", then
    // "Canvas", in scene Main becomes "/Main/Canvas/2".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) ref += "/" + *it;
    std::string ignored;
    // The finished path goes through the same Resolve that commands use. If it finds nothing or
    // another node, the REF is dropped, so a script is not handed a path that presses something
    // else.
    return s.Resolve(ref, ignored) == &node ? ref : std::string();
}

// Writes each action as Type.method, list after list in the order given. The lists are passed as
// pointers to avoid copying them and are not kept after the call.
OrderedJson ActionNames(std::initializer_list<const ActionList*> lists) {
    OrderedJson names = OrderedJson::array();
    for (const ActionList* list : lists)
        for (const Action& a : *list) names.push_back(a.typeName + "." + a.method);
    return names;
}

// What a press on the node calls: a button's and a trigger's actions (a behaviour's callbacks are its own).
OrderedJson PressCalls(const PressWay& way) {
    // The kind tells what `by` points to, so it must be tested before the cast; a static_cast
    // checks nothing at run time.
    if (way.kind == FocusKind::Button) return ActionNames({&static_cast<const Button*>(way.by)->onClick});
    if (way.kind == FocusKind::Trigger) {
        const auto* trigger = static_cast<const PointerTrigger*>(way.by);
        // The three lists run together as down, up, drag, and the answer does not say which event
        // an action belongs to.
        return ActionNames({&trigger->onDown, &trigger->onUp, &trigger->onDrag});
    }
    return OrderedJson::array();
}

// What can be pressed is the ring's rule (FocusRing::PressOf); unlike the ring's targets, this
// lists a screen cover's own surface (a pointer can press it) and what cannot be reached now,
// with `reached` false, and leaves out what no REF finds.
void CollectPressables(ScriptSession& s, Node& node, OrderedJson& list) {
    // An inactive or destroyed node ends the walk here, so its children are not visited either.
    if (!node.ActiveInHierarchy() || node.IsDestroyed()) return;
    // A node that takes no press, or has no REF, is merely left out; the walk still goes on to its
    // children.
    if (const PressWay way = FocusRing::PressOf(node); way.kind != FocusKind::None) {
        if (std::string ref = PathRefOf(s, node); !ref.empty()) {
            // The same point is tested for reach and answered as x and y, so `reached` speaks of
            // exactly the spot reported.
            const Vec2 p = s.ScreenPointOf(&node);
            const bool reached = FocusRing::Reaches(s.GetEngine(), node, way.kind, p, PressReach::Screen);
            list.push_back(OrderedJson{{"ref", std::move(ref)},
                                       {"name", node.name},
                                       {"kind", FocusKindName(way.kind)},
                                       {"by", way.by->TypeName()},
                                       {"x", RoundForOutput(p.x)},
                                       {"y", RoundForOutput(p.y)},
                                       {"reached", reached},
                                       {"calls", PressCalls(way)}});
        }
    }
    // The node was added before its children, which gives parents first and siblings in child
    // order.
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
    // These must stay the subjects ReadQuery can read. CmdExpect uses the test on the right-hand
    // side: when the first word there is one of them, the rest is read as a query, not as plain
    // text.
    return subject == "store" || subject == "node" || subject == "drawn" || subject == "field";
}

// Reads "store KEY", "node REF PROP", "drawn REF PROP" or "field Type.Field" into value; a result when it cannot.
std::optional<CommandResult> ReadQuery(ScriptSession& s, const std::string& subject, CommandArgs& a, OrderedJson& value) {
    // Takes only the subject's own words from the arguments, leaving the operator and the expected
    // value to the caller. An empty optional means success; a filled one is the result to return
    // at once.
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
        // The test must come before the lookup: nlohmann's operator[] on a const object may not be
        // asked for a missing key. It also makes a mistyped property an error, where a `!=` check
        // might otherwise pass.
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
    // Copied before any word is taken, so a failed check can quote its text.
    const std::string check(a.Text());
    std::string subject;
    if (!a.Word(subject)) return CommandResult::BadUsage();

    // Channels come first and know only `contains`. Each path for a matching name returns inside
    // the loop, so the operator handling further down is for the other subjects alone.
    for (const ChannelCommand& c : kChannels) {
        if (subject != c.name) continue;
        std::string word;
        if (!a.Word(word) || word != "contains") return CommandResult::BadUsage();
        const std::string text = a.Rest();
        // Any text contains the empty one, so such a check would prove nothing about what was
        // recorded.
        if (text.empty()) return CommandResult::BadUsage();
        if (s.AnyContains(c.channel, text)) return CommandResult::Done();
        // On failure the channel's latest entries go into the result, up to kContainsContext of
        // them, to show what was there instead.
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
        // Without an active scene the actual value is null, and the comparison below still takes
        // place.
        actual = scene ? OrderedJson(scene->name) : OrderedJson(nullptr);
    } else if (std::optional<CommandResult> failed = ReadQuery(s, subject, a, actual)) {
        // Subjects unknown to every branch end here too, as ReadQuery answers them with an error.
        return *failed;
    }

    std::string opText;
    CompareOp op = CompareOp::Eq;
    if (!a.Word(opText) || !ParseCompareOp(opText, op)) return CommandResult::BadUsage();
    // A scene name can only be equal or different; ordering operators are refused as bad usage.
    if (subject == "scene" && op != CompareOp::Eq && op != CompareOp::Ne) return CommandResult::BadUsage();
    std::string expected = a.Rest();
    // The other side may be read from the game as well: "expect node A sprite != node B sprite".
    {
        // The expected text is parsed a second time as a query. No frame runs between the two
        // reads, so both sides come from the same state of the game.
        CommandArgs other(expected);
        std::string otherSubject;
        if (other.Word(otherSubject) && IsQuerySubject(otherSubject)) {
            OrderedJson value;
            if (std::optional<CommandResult> failed = ReadQuery(s, otherSubject, other, value)) return *failed;
            // A string is used bare, because dump() would wrap it in quotes: star would become
            // "star" and no longer match. Other values use their JSON text, so the number 3
            // becomes 3 and a missing value null.
            expected = value.is_string() ? value.get<std::string>() : value.dump();
        }
    }
    bool passed = false;
    // A comparison that cannot be made is an error, kept apart from one that was made and came out
    // false. The latter is a failed check and carries the actual value.
    if (std::string problem = Compare(actual, op, expected, passed); !problem.empty()) return CommandResult::Error(problem);
    return passed ? CommandResult::Done() : CommandResult::Failed(check, std::move(actual));
}

}  // namespace cs::driverdetail
