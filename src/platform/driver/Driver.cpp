// The scripted headless driver; see Driver.h for its role and docs/automation.md for the protocol.
//
// Layout: the inspectables, the answers that several commands share (node, output values), the
// session (engine, pointer, references, services) and the runner. The command handlers and their
// table are in Commands.cpp; small parsers and comparisons in detail/Values.cpp.
#include "platform/driver/Driver.h"
#include "platform/driver/detail/Values.h"

#include "platform/render/Capture.h"
#include "platform/engine/JsonText.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <optional>

namespace cs {

using namespace driverdetail;


// ---------------------------------------------------------------- public helpers

void RegisterInspectable(std::string name, std::function<Json()> fields) {
    // Registering a name again replaces the earlier callback.
    Inspectables()[std::move(name)] = std::move(fields);
}

void UnregisterInspectable(std::string_view name) {
    auto& registry = Inspectables();
    // An unknown name is ignored, so unregistering twice does no harm.
    if (auto it = registry.find(name); it != registry.end()) registry.erase(it);
}

double RoundForOutput(double value) {
    // NaN and infinities pass through unrounded.
    if (!std::isfinite(value)) return value;
    // Keeps four decimals: 1.23456 becomes 12345.6, rounds to 12346 and comes out as 1.2346.
    const double r = std::round(value * 10000.0) / 10000.0;
    // Negative zero compares equal to 0.0 and is replaced by it, so -0.00001 is written as 0.0 and
    // not as -0.0.
    return r == 0.0 ? 0.0 : r;
}

OrderedJson ToOutput(const Json& value) {
    // Copies the value recursively and rounds only the floating-point numbers. Integers keep their
    // signed or unsigned 64-bit type, because going through double would lose digits above 2^53.
    // Null and any kind not listed become null.
    switch (value.type()) {
        case Json::value_t::object: {
            OrderedJson o = OrderedJson::object();
            for (auto it = value.begin(); it != value.end(); ++it) o[it.key()] = ToOutput(it.value());
            return o;
        }
        case Json::value_t::array: {
            OrderedJson a = OrderedJson::array();
            for (const Json& e : value) a.push_back(ToOutput(e));
            return a;
        }
        case Json::value_t::number_float: return RoundForOutput(value.get<double>());
        case Json::value_t::number_integer: return value.get<int64_t>();
        case Json::value_t::number_unsigned: return value.get<uint64_t>();
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::string: return value.get<std::string>();
        default: return nullptr;
    }
}

OrderedJson DescribeNode(const Engine& engine, const Node& n) {
    auto r = [](float v) { return RoundForOutput(v); };
    const Vec3 world = n.Position();
    const Vec3 local = n.LocalPosition();
    const Vec3 scale = n.LocalScale();
    const Vec2 size = SizeOf(n);
    double rot = r(n.Rotation());
    // For example, -179.99998 rounds to -180.0 and is reported as 180.
    if (rot <= -180.0) rot = 180.0;  // rounding must not leave (-180, 180]
    const auto* graphic = n.Get<Graphic>();
    const auto* image = n.Get<Image>();
    const auto* text = n.Get<Text>();
    const auto* sprite = n.Get<SpriteRenderer>();
    const auto* button = n.Get<Button>();
    OrderedJson spriteName = nullptr;
    // A SpriteRenderer's sprite wins over an Image's. If neither has one, the name stays null.
    if (sprite && sprite->sprite) spriteName = sprite->sprite.Name();
    else if (image && image->sprite) spriteName = image->sprite.Name();

    // Each key is written for every node, with null where the node lacks the component or is not a
    // UI node, so readers can rely on a fixed set of keys. OrderedJson writes them in the order
    // they are added here.
    OrderedJson j = OrderedJson::object();
    j["name"] = n.name;
    j["active"] = n.ActiveSelf();
    j["shown"] = n.ActiveInHierarchy();
    j["x"] = r(world.x);
    j["y"] = r(world.y);
    j["lx"] = r(local.x);
    j["ly"] = r(local.y);
    j["ax"] = n.IsUi() ? OrderedJson(r(n.AnchoredPosition().x)) : OrderedJson(nullptr);
    j["ay"] = n.IsUi() ? OrderedJson(r(n.AnchoredPosition().y)) : OrderedJson(nullptr);
    j["sx"] = r(scale.x);
    j["sy"] = r(scale.y);
    j["w"] = r(size.x);
    j["h"] = r(size.y);
    j["rot"] = rot;
    j["alpha"] = graphic ? OrderedJson(r(graphic->color.a)) : OrderedJson(nullptr);
    j["fill"] = image ? OrderedJson(r(image->fillAmount)) : OrderedJson(nullptr);
    j["text"] = text ? OrderedJson(text->text) : OrderedJson(nullptr);
    j["sprite"] = spriteName;
    j["interactable"] = button ? OrderedJson(button->interactable) : OrderedJson(nullptr);
    j["children"] = n.ChildCount();
    j["order"] = engine.DrawOrderOf(&n);
    return j;
}

// ---------------------------------------------------------------- command words

bool CommandArgs::Word(std::string& out) {
    // `out` is cleared first, so it is empty whenever this returns false.
    out.clear();
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    // False means no word is left. A quoted empty word "" returns true with `out` empty, so
    // callers can tell the two apart.
    if (pos_ >= text_.size()) return false;
    bool quoted = false;
    for (; pos_ < text_.size(); ++pos_) {
        const char c = text_[pos_];
        // A quote switches quoting on or off anywhere in a word and is itself dropped: both "a b"
        // in quotes and a" "b give the single word a b. An unclosed quote runs to the end of the
        // line, and there is no way to escape one.
        if (c == '"') quoted = !quoted;
        else if (!quoted && IsSpace(c)) break;
        else out += c;
    }
    return true;
}

std::string CommandArgs::Rest() {
    // Takes the remaining text as written, quotes included, and uses it up, so AtEnd is true
    // afterwards. The std::min keeps substr from throwing on a position past the end.
    const std::string rest(Trim(text_.substr(std::min(pos_, text_.size()))));
    pos_ = text_.size();
    return rest;
}

// Trailing spaces do not count as more input, and the position does not move.
bool CommandArgs::AtEnd() const { return Trim(text_.substr(std::min(pos_, text_.size()))).empty(); }

// Gives the whole argument text, whatever Word has already read.
std::string_view CommandArgs::Text() const { return Trim(text_); }

// ---------------------------------------------------------------- the session

ScriptSession::ScriptSession(const AppOptions& options) : options_(options) {}

// Ends the engine explicitly while the session's other members still exist, so its shutdown can
// still use the clock and services it was given.
ScriptSession::~ScriptSession() { engine_.reset(); }

// The clock text and the single-engine rule are checked before anything is built, so those
// failures leave nothing to undo. If the first scene fails, the engine is dropped again, after its
// load error was copied into `problem`.
bool ScriptSession::Start(std::string& problem) {
    const std::string clockText = options_.clock.empty() ? kDefaultHeadlessClock : options_.clock;
    const std::optional<WallInstant> start = ParseIsoLocal(clockText);
    if (!start) {
        problem = "--clock needs a local time as YYYY-MM-DDTHH:MM:SS, not '" + clockText + "'";
        return false;
    }
    if (Engine::HasCurrent()) {
        problem = "another engine is already running in this process";
        return false;
    }
    clock_ = std::make_shared<ManualWallClock>(*start);
    MakeEngine();
    if (!LoadFirstScene(problem)) {
        engine_.reset();
        return false;
    }
    return true;
}

void ScriptSession::MakeEngine() {
    EngineConfig config;
    config.contentDir = options_.contentDir;
    config.systemConfig = options_.systemConfig;
    config.dataDir = options_.dataDir;
    config.soundsDir = options_.soundsDir;
    config.seed = options_.seed;
    config.screenWidth = options_.width;
    config.screenHeight = options_.height;
    config.headless = true;
    // The session keeps this clock and hands the same object to each engine it builds, so a
    // Restart does not set the time back to the start.
    config.clock = clock_;
    config.network = network_;
    config.remote = remote_;
    config.memory = memory_;
    config.ping = ping_;
    config.http = http_;
    config.services = services_;
    config.gameKeys = options_.gameKeys;
    engine_ = std::make_unique<Engine>(std::move(config));
    // Stored ad settings are applied to each new engine before its first scene loads, so they also
    // hold after a Restart.
    if (adSettings_) engine_->Facility<ads::HouseNetwork>().Settings() = *adSettings_;
}

bool ScriptSession::LoadFirstScene(std::string& problem) {
    // A named first scene wins over entry 0 of the build list. With neither, `ok` stays true and
    // the session starts without a scene.
    bool ok = true;
    if (!options_.firstScene.empty()) ok = engine_->LoadScene(options_.firstScene);
    else if (!engine_->BuildList().empty()) ok = engine_->LoadScene(0);
    if (!ok) {
        problem = "the first scene does not load: " + engine_->lastLoadError;
        return false;
    }
    RunFrames(1);  // a load lands at the end of a frame
    return true;
}

// Replaces the engine but keeps the session. The old engine must be gone before MakeEngine runs,
// which is why the order of these steps matters. If the scene fails to load, the new engine stays
// in place, unlike in Start.
bool ScriptSession::Restart(std::string& problem) {
    engine_->SetFocus(false);  // leaving the app pauses it first, as on a phone
    engine_.reset();  // closes the scenes and commits the store
    // A press or back key from before the restart must not reach the new engine. The pointer keeps
    // its position.
    held_ = false;
    backKey_ = false;
    MakeEngine();
    return LoadFirstScene(problem);
}

// Each frame gets a fresh FrameInput from the session's state. Position and held state repeat in
// each frame until changed, while the back key and wheel go to the first frame only: a wheel turn
// of 2 followed by three frames is seen as 2, 0, 0. A count of 0 leaves them pending.
void ScriptSession::RunFrames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        FrameInput input;
        input.pointerHeld = held_;
        input.pointer = pointer_;
        input.backKey = backKey_;
        // Cleared before the engine runs, so a value set during the frame is kept for the next
        // one.
        backKey_ = false;
        input.wheel = wheel_;
        wheel_ = 0.0f;
        input.controls = CombineControls(keys_, pad_);
        engine_->Frame(input, kFrameSeconds);
        if (afterFrame_) afterFrame_(*engine_);
    }
}

int64_t ScriptSession::FramesFor(double seconds) {
    // Written as a negated test so that NaN also gives 0 frames.
    if (!(seconds > 0.0)) return 0;
    // The cap comes before the conversion, so a huge value cannot overflow the integer. Rounding
    // is to the nearest frame: 0.01 seconds is 0.6 and gives 1, 0.008 is 0.48 and gives 0. Callers
    // that need at least one frame apply their own minimum.
    return std::llround(std::min(seconds, kMaxSeconds) * 60.0);
}

// Finds a starting node from the first part of the reference, then walks the remaining '/' steps
// down through its children. The result may be hidden; ResolveShown adds that check. `error` is
// written only on failure.
Node* ScriptSession::Resolve(std::string_view ref, std::string& error) {
    auto fail = [&](const std::string& why) -> Node* {
        error = "unknown reference '" + std::string(ref) + "': " + why;
        return nullptr;
    };
    if (ref.empty()) return fail("empty");
    if (ref.back() == '/') return fail("a '/' must be followed by a child's name or index");
    Node* node = nullptr;
    std::string_view rest;
    if (ref.front() == '/') {
        // "/Main/Canvas/Panel/0" splits into scene "Main", root "Canvas" and rest "Panel/0".
        const std::string_view path = ref.substr(1);
        const size_t slash = path.find('/');
        if (slash == std::string_view::npos) return fail("a path names a scene and an object: /Scene/Object");
        const std::string_view sceneName = path.substr(0, slash);
        Scene* scene = nullptr;
        for (Scene* s : engine_->LoadedScenes())
            if (s->name == sceneName) {
                scene = s;
                break;
            }
        if (!scene) return fail("no loaded scene '" + std::string(sceneName) + "'");
        const std::string_view inScene = path.substr(slash + 1);
        const size_t next = inScene.find('/');
        const std::string_view rootName = inScene.substr(0, next);
        node = scene->FindRoot(rootName);
        size_t index = 0;
        // The name is tried first, so a root called "2" wins over the root at index 2.
        if (!node && ParseIndex(rootName, index) && index < scene->Roots().size()) node = scene->Roots()[index].get();
        if (!node) return fail("scene '" + std::string(sceneName) + "' has no root object '" + std::string(rootName) + "'");
        rest = next == std::string_view::npos ? std::string_view() : inScene.substr(next + 1);
    } else {
        const size_t slash = ref.find('/');
        const std::string_view base = ref.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : ref.substr(slash + 1);
        const std::string_view key = base.substr(1);
        // `base` has at least one character here, because an empty reference and a leading '/'
        // were handled above.
        switch (base.front()) {
            case '#':
                node = engine_->FindByName(key);
                if (!node) return fail("no shown object named '" + std::string(key) + "'");
                break;
            case '%':
                node = engine_->FindByTag(key);
                if (!node) return fail("no shown object tagged '" + std::string(key) + "'");
                break;
            case '@': {
                const size_t dot = key.find('.');
                // Both sides of the dot must be non-empty, so "@Shop", "@.Buy" and "@Shop." are
                // refused.
                if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size())
                    return fail("a button is named by its click action, @Type.Method");
                const std::string_view typeName = key.substr(0, dot);
                const std::string_view method = key.substr(dot + 1);
                // If several active buttons carry the same action, the first one in the engine's
                // order is taken.
                for (Component* c : engine_->ActiveComponents(false)) {
                    const auto* button = dynamic_cast<const Button*>(c);
                    if (!button) continue;
                    for (const Action& a : button->onClick)
                        if (a.typeName == typeName && a.method == method) node = c->node;
                    if (node) break;
                }
                if (!node) return fail("no active button calls " + std::string(key));
                break;
            }
            default: {
                const size_t dot = base.find('.');
                const std::string typeName(base.substr(0, dot));
                // The class is looked up separately, so a misspelt name gets a different message
                // from a known class with no active instance.
                const ComponentType* type = ComponentRegistry::Get().Find(typeName);
                if (!type) return fail("no component class '" + typeName + "'");
                Component* c = engine_->LastActiveOfType(typeName);
                if (!c) return fail("no active " + typeName);
                // A bare class name means the node that carries the component; with a dot, the
                // reference goes on to the node its field points at.
                if (dot == std::string_view::npos) {
                    node = c->node;
                    break;
                }
                std::string_view fieldName = base.substr(dot + 1);
                size_t index = 0;
                bool indexed = false;
                if (const size_t bracket = fieldName.find('['); bracket != std::string_view::npos) {
                    // For "Items[12]" the bracket is at 5 and the size is 9, so the index text is
                    // 2 characters from position 6. Testing for ']' first keeps the length from
                    // wrapping below zero on "Items[".
                    if (fieldName.back() != ']' ||
                        !ParseIndex(fieldName.substr(bracket + 1, fieldName.size() - bracket - 2), index))
                        return fail("a list element is written Type.Field[N]");
                    fieldName = fieldName.substr(0, bracket);
                    indexed = true;
                }
                const std::string field = typeName + "." + std::string(fieldName);
                const FieldInfo* f = type->FindField(fieldName);
                if (!f) return fail(typeName + " has no field '" + std::string(fieldName) + "'");
                if (!f->refNode) return fail(field + " is not a reference to an object");
                // Calling rfind with position 0 tests only the start of the type name. Without
                // brackets the index passed on stays 0.
                if (indexed && f->typeName.rfind("list of", 0) != 0) return fail(field + " is not a list");
                node = f->refNode(type->selfConst(c), index);
                if (!node && indexed) return fail(field + " has no element [" + std::to_string(index) + "]");
                if (!node) return fail(field + " is empty");
                break;
            }
        }
    }
    // Each pass takes one step off the front. For "#Panel/Row/2" the steps are "Row" and then "2".
    // An empty step, as in "a//b", is an error.
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view step = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (step.empty()) return fail("empty step in the path");
        Node* next = nullptr;
        for (const auto& child : node->Children())
            if (child->name == step && !child->IsDestroyed()) {
                next = child.get();
                break;
            }
        size_t index = 0;
        // A child's name wins over an index here too, so "2" means the child at index 2 only if no
        // living child is called "2".
        if (!next && ParseIndex(step, index)) next = node->Child(index);
        if (!next) return fail("'" + node->name + "' has no child '" + std::string(step) + "'");
        node = next;
    }
    // Name steps skip destroyed children, but a node reached by index or through a field has not
    // been tested yet.
    if (node->IsDestroyed()) return fail("'" + node->name + "' was destroyed");
    return node;
}

Node* ScriptSession::ResolveShown(std::string_view ref, std::string& error) {
    Node* node = Resolve(ref, error);
    // On failure of Resolve the null falls through with its message intact; a hidden node is
    // turned into an error of its own.
    if (node && !node->ActiveInHierarchy()) {
        error = "cannot aim at '" + std::string(ref) + "': '" + node->name + "' is not shown";
        return nullptr;
    }
    return node;
}

Vec2 ScriptSession::ScreenPointOf(const Node* node) const { return engine_->ScreenPointOf(node); }

std::vector<ServiceEntry> ScriptSession::TakeNew(Channel channel, uint64_t* missed) { return services_->TakeNew(channel, missed); }

std::vector<ServiceEntry> ScriptSession::Recent(Channel channel, size_t count) const {
    const auto& kept = services_->All(channel);
    // Copies the last `count` entries in their stored order. The std::min keeps the start inside
    // the list: asking for 10 of 3 returns all 3.
    return {kept.end() - static_cast<std::ptrdiff_t>(std::min(count, kept.size())), kept.end()};
}

bool ScriptSession::AnyContains(Channel channel, std::string_view text) const { return services_->AnyContains(channel, text); }

CommandResult ScriptSession::Execute(std::string_view line) {
    // Command names are plain words: the name ends at the first space.
    const size_t end = std::min(line.find_first_of(" \t"), line.size());
    const std::string name(line.substr(0, end));
    CommandArgs args(line.substr(end));
    for (const DriverCommand& command : DriverCommands())
        if (command.name == name) {
            CommandResult result;
            // A command must answer, whatever the game does under it: an exception becomes this
            // line's script error (marked, so tests and fuzzers can tell it from a finding).
            try {
                result = command.run(*this, args);
            } catch (const std::exception& e) {
                return CommandResult::Error(std::string(kUnexpectedDriverFault) + " in '" + name + "' (" + e.what() + ")");
            }
            // An error without a message is completed here from the command table, so handlers
            // need not know their own usage text.
            if (result.kind == CommandResult::Kind::Error && result.message.empty())
                result.message = "usage: " + command.usage;
            return result;
        }
    return CommandResult::Error("unknown command '" + name + "'");
}

// ---------------------------------------------------------------- the runner

int RunScript(std::istream& in, std::ostream& out, const AppOptions& options, bool interactive, std::ostream* err) {
    std::ostream& errors = err ? *err : std::cerr;
    ScriptSession session(options);
    std::string problem;
    if (!session.Start(problem)) {
        errors << "cakeshop: " << problem << "\n";
        return kExitUsage;
    }
    auto print = [&](const OrderedJson& line) {
        out << Dump(line) << '\n';
        // An interactive caller waits for each answer before sending the next line, so the output
        // cannot stay in the buffer. A script file is flushed once at the end.
        if (interactive) out.flush();
    };
    int status = kExitOk;
    int64_t lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        // Blank and comment lines count too, so reported numbers match the script as written.
        ++lineNumber;
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        CommandResult result = session.Execute(text);
        switch (result.kind) {
            case CommandResult::Kind::Done:
                // Interactive callers get a reply for each command; in a script file a command
                // that merely succeeds prints nothing.
                if (interactive) print(OrderedJson{{"ok", true}});
                break;
            case CommandResult::Kind::Answer: print(result.answer); break;
            case CommandResult::Kind::ExpectFailed:
                print(OrderedJson{{"expect", "failed"}, {"line", lineNumber}, {"check", result.message}, {"actual", result.answer}});
                // The first failure decides the exit status. If an interactive session fails an
                // expectation and later hits an error, both are printed but kExitExpectFailed is
                // returned.
                if (status == kExitOk) status = kExitExpectFailed;
                break;
            case CommandResult::Kind::Error:
                print(OrderedJson{{"error", result.message}, {"line", lineNumber}});
                if (status == kExitOk) status = kExitScriptError;
                break;
        }
        // A script file stops at its first failure, while an interactive session goes on to the
        // next line.
        if (!interactive && status != kExitOk) break;
    }
    out.flush();
    return status;
}

int RunHeadless(const AppOptions& options) {
    if (options.script == "-") return RunScript(std::cin, std::cout, options, true);
    std::error_code ec;
    std::ifstream file;
    // Opening a directory as a file stream can succeed on some platforms, so directories are ruled
    // out first. The error_code overload keeps a bad path from throwing; it then fails at the open
    // below.
    if (!std::filesystem::is_directory(options.script, ec)) file.open(options.script);
    if (!file.is_open() || !file) {
        std::cerr << "cakeshop: cannot read the script '" << options.script << "'\n";
        return kExitUsage;
    }
    return RunScript(file, std::cout, options, false);
}

}  // namespace cs

