// The driver's keyboard and virtual gamepad, and the focus ring's query (docs/automation.md, "Keys
// and the gamepad"). Keys and pad buttons are held until let go, as a player's fingers hold them;
// every frame hands the engine what they hold, through the same ControlsInput as the window's.
#include "platform/driver/detail/KeyCommands.h"
#include "platform/driver/detail/Commands.h"

#include "platform/driver/detail/Values.h"

#include <cmath>
#include <string>

namespace cs::driverdetail {

namespace {

// Ties the word a script writes to one bit of HeldKeys(), so a single integer tells which of the
// named keys are down.
struct NamedKey {
    const char* name;
    uint32_t bit;
};
// Each key has a power of two of its own, so held keys add up without clashing: up and enter
// together are 17, and letting go of up leaves 16.
constexpr uint32_t kUp = 1, kDown = 2, kLeft = 4, kRight = 8, kEnter = 16, kSpace = 32, kEscape = 64;
constexpr NamedKey kKeys[] = {{"up", kUp},       {"down", kDown},     {"left", kLeft},    {"right", kRight},
                              {"enter", kEnter}, {"space", kSpace},   {"escape", kEscape}};

// Works the flags out afresh from the whole set of held bits, so they cannot drift from it. Escape
// has no flag here; it reaches the engine through PressBackKey in Stroke.
void ApplyKeys(ScriptSession& s) {
    const uint32_t held = s.HeldKeys();
    ControlsInput& k = s.Keys();
    k.up = held & kUp;
    k.down = held & kDown;
    k.left = held & kLeft;
    k.right = held & kRight;
    // Enter and space share one flag: with both down (48), letting go of enter leaves 32, so the
    // press goes on until space is up too.
    k.press = held & (kEnter | kSpace);
}

// Runs the frame of a key or button going down or up; `press` is down for one frame, up the next.
CommandResult Stroke(ScriptSession& s, const std::string& how, const std::function<void(bool)>& set, bool back) {
    // "press" passes both tests and so runs two frames, the others one. Callers must have checked
    // the word, since an unknown one would run nothing and still answer Done.
    if (how == "down" || how == "press") {
        set(true);
        // Has to come before RunFrames, because the back key is reported by the next frame to run,
        // which is the one that sees the key go down.
        if (back) s.PressBackKey();
        s.RunFrames(1);
    }
    if (how == "up" || how == "press") {
        set(false);
        s.RunFrames(1);
    }
    return CommandResult::Done();
}

CommandResult KeyStroke(ScriptSession& s, const std::string& how, CommandArgs& a) {
    std::string name;
    if (!a.Word(name) || !a.AtEnd()) return CommandResult::BadUsage();
    const NamedKey* key = nullptr;
    for (const NamedKey& k : kKeys)
        if (name == k.name) key = &k;
    if (!key) return CommandResult::Error("unknown key '" + name + "' (keys: up, down, left, right, enter, space, escape)");
    // Read before Stroke changes the bits. A second `key down escape` without an `up` between
    // finds the bit set and does not go back again.
    const bool wasDown = s.HeldKeys() & key->bit;
    // Escape is the back key: it goes back once as it goes down.
    return Stroke(s, how, [&](bool down) {
        if (down) s.HeldKeys() |= key->bit;
        else s.HeldKeys() &= ~key->bit;
        // Stroke runs its frame right after this callback, so the flags must already match the
        // changed bits.
        ApplyKeys(s);
    }, key->bit == kEscape && !wasDown);
}

struct NamedButton {
    const char* name;
    // A pointer to member lets one table serve both PadAnswer, which reads the flag, and CmdPad,
    // which writes it.
    bool PadState::*field;
};
constexpr NamedButton kButtons[] = {{"a", &PadState::a},          {"b", &PadState::b},           {"x", &PadState::x},
                                    {"y", &PadState::y},          {"start", &PadState::start},   {"dpup", &PadState::dpUp},
                                    {"dpdown", &PadState::dpDown}, {"dpleft", &PadState::dpLeft}, {"dpright", &PadState::dpRight}};

OrderedJson PadAnswer(const PadState& pad) {
    OrderedJson held = OrderedJson::array();
    // Buttons are listed in table order, not in the order they were pressed; with none held the
    // answer is an empty array.
    for (const NamedButton& b : kButtons)
        if (pad.*b.field) held.push_back(b.name);
    return OrderedJson{{"pad", pad.plugged ? "plugged" : "unplugged"},
                       {"buttons", std::move(held)},
                       {"leftx", RoundForOutput(pad.leftX)},
                       {"lefty", RoundForOutput(pad.leftY)}};
}

// The node's REF (see PathRefOf), or null.
OrderedJson RefOf(ScriptSession& s, const Node* node) {
    std::string ref = node ? PathRefOf(s, *node) : std::string();
    return ref.empty() ? OrderedJson(nullptr) : OrderedJson(std::move(ref));
}

OrderedJson FocusAnswer(ScriptSession& s) {
    const Engine& engine = s.GetEngine();
    const FocusRing& ring = engine.Focus();
    // A ring that is not shown counts as no focus: the fields about the node are then null, while
    // `carrying` is still answered.
    Node* on = ring.Shown() ? ring.Focused() : nullptr;
    OrderedJson ringRect = nullptr;
    if (on) {
        const Rect r = ring.RingRect(engine);
        // Written as two corners, not corner and size: x 10 with width 30 gives 10 and 40.
        ringRect = OrderedJson::array({RoundForOutput(r.x), RoundForOutput(r.y), RoundForOutput(r.x + r.w), RoundForOutput(r.y + r.h)});
    }
    const Vec2 at = on ? engine.ScreenPointOf(on) : Vec2{};
    return OrderedJson{{"focus", RefOf(s, on)},
                       {"name", on ? OrderedJson(on->name) : OrderedJson(nullptr)},
                       {"kind", on ? OrderedJson(FocusKindName(ring.FocusedKind())) : OrderedJson(nullptr)},
                       {"x", on ? OrderedJson(RoundForOutput(at.x)) : OrderedJson(nullptr)},
                       {"y", on ? OrderedJson(RoundForOutput(at.y)) : OrderedJson(nullptr)},
                       {"carrying", ring.Carrying()},
                       {"ring", std::move(ringRect)}};
}

// What the ring can be on now, where it starts (or is), and whether the arrows lead there from it.
OrderedJson TargetsAnswer(ScriptSession& s) {
    const Engine& engine = s.GetEngine();
    const FocusRing& ring = engine.Focus();
    const std::vector<FocusTarget> targets = FocusRing::Targets(engine);
    Node* from = ring.Shown() ? ring.Focused() : nullptr;
    bool fromIsTarget = false;
    for (const FocusTarget& t : targets) fromIsTarget = fromIsTarget || t.node == from;
    // The focused node serves as the start only while it is among the current targets; with no
    // ring shown, or focus on something else, the ring's own choice of start is used.
    if (!fromIsTarget) from = ring.StartAmong(targets);
    const std::vector<Node*> reachable = FocusRing::ReachableFrom(engine, targets, from);
    OrderedJson list = OrderedJson::array();
    for (const FocusTarget& t : targets) {
        const bool reached = std::find(reachable.begin(), reachable.end(), t.node) != reachable.end();
        list.push_back(OrderedJson{{"ref", RefOf(s, t.node)},
                                   {"name", t.node->name},
                                   {"kind", FocusKindName(t.kind)},
                                   {"x", RoundForOutput(t.at.x)},
                                   {"y", RoundForOutput(t.at.y)},
                                   {"reachable", reached}});
    }
    return OrderedJson{{"targets", std::move(list)}, {"start", RefOf(s, from)}};
}

}  // namespace

// Looks at the first word only: down, up and press go to KeyStroke, and whatever else is on the
// line, even nothing, is left to `plain`.
CommandHandler WithKeyCommands(CommandHandler plain) {
    return [plain](ScriptSession& s, CommandArgs& a) {
        // Reading a word moves `a` forward, so `plain` gets a second reader that begins at the
        // start of the text; for `key back` it still finds "back".
        CommandArgs again(a.Text());
        std::string how;
        if (a.Word(how) && (how == "down" || how == "up" || how == "press")) return KeyStroke(s, how, a);
        return plain(s, again);
    };
}

CommandHandler WithFocusQuery(CommandHandler plain) {
    RegisterInspectable("FocusRing", [] {
        // Looked up on each query rather than captured, because a restart replaces the engine and
        // a kept reference would dangle.
        const FocusRing& ring = Engine::Current().Focus();
        const Node* on = ring.Shown() ? ring.Focused() : nullptr;
        return Json{{"on", on ? Json(on->name) : Json(nullptr)},
                    {"kind", on ? Json(FocusKindName(ring.FocusedKind())) : Json(nullptr)},
                    {"carrying", ring.Carrying()},
                    {"shown", ring.Shown()}};
    });
    return [plain](ScriptSession& s, CommandArgs& a) {
        if (a.AtEnd()) return CommandResult::Answer(FocusAnswer(s));
        // An unread copy for `plain`, which needs to see the first word that the test below
        // consumes.
        CommandArgs again(a.Text());
        std::string word;
        if (a.Word(word) && word == "targets") {
            if (!a.AtEnd()) return CommandResult::BadUsage();
            return CommandResult::Answer(TargetsAnswer(s));
        }
        return plain(s, again);
    };
}

CommandResult CmdPad(ScriptSession& s, CommandArgs& a) {
    PadState& pad = s.Pad();
    std::string what;
    // Comes before the plugged check, so a bare `pad` also answers when no gamepad is there.
    if (!a.Word(what)) return CommandResult::Answer(PadAnswer(pad));
    if (what == "plug" || what == "unplug") {
        if (!a.AtEnd()) return CommandResult::BadUsage();
        pad = PadState{};  // a pad plugged in holds nothing yet; one pulled out holds nothing any more
        // Set after the reset, which would otherwise wipe it. No frame runs here, so the engine
        // gets the change with the next frame that does.
        pad.plugged = what == "plug";
        return CommandResult::Done();
    }
    // Everything below needs a pad, so without one even a misspelt subcommand gets this error
    // rather than the usage.
    if (!pad.plugged) return CommandResult::Error("no gamepad is plugged in (pad plug)");
    if (what == "button") {
        std::string how, name;
        if (!a.Word(how) || !a.Word(name) || !a.AtEnd() || (how != "down" && how != "up" && how != "press"))
            return CommandResult::BadUsage();
        const NamedButton* button = nullptr;
        for (const NamedButton& b : kButtons)
            if (name == b.name) button = &b;
        if (!button) return CommandResult::Error("unknown button '" + name + "' (buttons: a, b, x, y, start, dpup, dpdown, dpleft, dpright)");
        // The lambda may capture by reference because Stroke calls it before returning. The last
        // argument is false: no pad button raises the back key here.
        return Stroke(s, how, [&](bool down) { pad.*button->field = down; }, false);
    }
    if (what == "axis") {
        std::string name, word;
        if (!a.Word(name) || !a.Word(word) || !a.AtEnd()) return CommandResult::BadUsage();
        if (name != "leftx" && name != "lefty") return CommandResult::Error("unknown axis '" + name + "' (axes: leftx, lefty)");
        double v = 0.0;
        // Both ends are allowed, and the check comes before the assignment, so a refused value
        // such as 1.5 leaves the stick where it was.
        if (!ParseDouble(word, v) || v < -1.0 || v > 1.0)
            return CommandResult::Error("an axis goes from -1 to 1, not '" + word + "'");
        (name == "leftx" ? pad.leftX : pad.leftY) = static_cast<float>(v);
        // The stick then stays put on later frames, until another `pad axis` moves it or plugging
        // or unplugging resets the pad; `pad axis leftx 0` centres it.
        s.RunFrames(1);
        return CommandResult::Done();
    }
    return CommandResult::BadUsage();
}

}  // namespace cs::driverdetail
