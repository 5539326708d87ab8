// The scripted headless driver; see Driver.h for its role and docs/automation.md for the protocol.
//
// Layout of this file: small parsers, the session (engine, pointer, references, services), the
// answers that several commands share (node, store values, comparisons), the command handlers in
// the order of the table, the table itself, and the runner.
#include "platform/driver/Driver.h"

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

namespace {

constexpr const char* kKeepSceneName = "DontDestroyOnLoad";
// `wait` and `clock` refuse more than this many seconds: a typo should not hang a run for hours.
constexpr double kMaxSeconds = 1e7;
constexpr float kDefaultDragSeconds = 0.3f;
constexpr float kDefaultVisitSeconds = 0.2f;
// How many recent entries a failed `expect ... contains` shows as its actual value.
constexpr size_t kContainsContext = 10;

std::map<std::string, std::function<Json()>, std::less<>>& Inspectables() {
    static std::map<std::string, std::function<Json()>, std::less<>> registry;
    return registry;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool ParseInt64(std::string_view s, int64_t& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

bool ParseSeconds(std::string_view s, double& out) { return ParseDouble(s, out) && out >= 0.0 && out <= kMaxSeconds; }

// A child index in a REF: plain digits only.
bool ParseIndex(std::string_view s, size_t& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    int64_t v = 0;
    if (!ParseInt64(s, v)) return false;
    out = static_cast<size_t>(v);
    return true;
}

std::string Dump(const OrderedJson& j) { return j.dump(-1, ' ', false, OrderedJson::error_handler_t::replace); }

OrderedJson ServiceValueJson(const ServiceValue& v) {
    return std::visit(
        [](const auto& x) -> OrderedJson {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, double>) return RoundForOutput(x);
            else return x;
        },
        v);
}

OrderedJson StoreEntryJson(const std::optional<StoreValue>& v) {
    OrderedJson type = nullptr;
    OrderedJson value = nullptr;
    if (v) {
        switch (v->type) {
            case StoreType::Int: type = "int", value = v->i; break;
            case StoreType::Float: type = "float", value = RoundForOutput(v->f); break;
            case StoreType::Text: type = "text", value = v->s; break;
        }
    }
    return OrderedJson{{"type", type}, {"value", value}};
}

Vec2 SizeOf(const Node& n) {
    const Vec2 lossy = n.LossyScale();
    const Vec2 s{std::fabs(lossy.x), std::fabs(lossy.y)};
    if (const auto* sr = n.Get<SpriteRenderer>(); sr && sr->sprite) {
        const Vec2 native = sr->NativeWorldSize();
        return {native.x * s.x, native.y * s.y};
    }
    if (const auto* box = n.Get<BoxCollider2D>()) return {box->size.x * s.x, box->size.y * s.y};
    if (const auto* circle = n.Get<CircleCollider2D>()) {
        const float d = 2.0f * circle->Shape().radius;
        return {d, d};
    }
    if (const auto* poly = n.Get<PolygonCollider2D>(); poly && !poly->points.empty()) {
        Vec2 lo = poly->points.front(), hi = poly->points.front();
        for (Vec2 p : poly->points) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        return {(hi.x - lo.x) * s.x, (hi.y - lo.y) * s.y};
    }
    if (n.IsUi()) {
        const Vec2 r = n.RectSize();
        return {r.x * s.x, r.y * s.y};
    }
    return {};
}

// ---- comparisons of `expect` ----

enum class CompareOp { Eq, Ne, Lt, Le, Gt, Ge, Near };

bool ParseCompareOp(std::string_view s, CompareOp& op) {
    static const std::pair<std::string_view, CompareOp> ops[] = {
        {"==", CompareOp::Eq}, {"!=", CompareOp::Ne}, {"<", CompareOp::Lt},   {"<=", CompareOp::Le},
        {">", CompareOp::Gt},  {">=", CompareOp::Ge}, {"~=", CompareOp::Near}};
    for (const auto& [text, value] : ops)
        if (s == text) {
            op = value;
            return true;
        }
    return false;
}

// Every number as a rounded double, so that [1.5, -2] equals the answered [1.5, -2.0].
OrderedJson Canonical(const OrderedJson& v) {
    if (v.is_number()) return RoundForOutput(v.get<double>());
    if (v.is_array() || v.is_object()) {
        OrderedJson out = v;
        for (auto& e : out) e = Canonical(e);
        return out;
    }
    return v;
}

// Equality of an answered value with the VALUE text of a check. A VALUE nested too deeply to
// compare safely is a script error (in `problem`): every step below recurses once per level.
bool ValueEquals(const OrderedJson& actual, std::string_view expected, std::string& problem) {
    double number = 0.0;
    if (actual.is_number()) return ParseDouble(expected, number) && actual.get<double>() == number;
    if (actual.is_boolean()) return expected == (actual.get<bool>() ? "true" : "false");
    if (actual.is_null()) return expected == "null";
    if (actual.is_string()) return actual.get<std::string>() == expected;
    if (NestsDeeperThan(expected)) {
        problem = "the value is nested more than " + std::to_string(kMaxJsonNesting) + " levels deep";
        return false;
    }
    Json parsed;
    std::string notJson;
    return ParseJsonText(expected, parsed, notJson) && Dump(Canonical(ToOutput(parsed))) == Dump(Canonical(actual));
}

// Runs a comparison; an empty return is a completed check (passed or not), a text a script error.
std::string Compare(const OrderedJson& actual, CompareOp op, std::string_view expected, bool& passed) {
    if (op == CompareOp::Eq || op == CompareOp::Ne) {
        std::string problem;
        passed = ValueEquals(actual, expected, problem) == (op == CompareOp::Eq);
        return problem;
    }
    double e = 0.0;
    if (!ParseDouble(expected, e)) return "this comparison needs a number, not '" + std::string(expected) + "'";
    if (!actual.is_number()) {
        passed = false;
        return {};
    }
    const double a = actual.get<double>();
    switch (op) {
        case CompareOp::Lt: passed = a < e; break;
        case CompareOp::Le: passed = a <= e; break;
        case CompareOp::Gt: passed = a > e; break;
        case CompareOp::Ge: passed = a >= e; break;
        case CompareOp::Near: passed = std::fabs(a - e) <= 0.01 + 1e-9; break;
        default: passed = false; break;
    }
    return {};
}

bool ReadField(Engine& engine, std::string_view fieldRef, OrderedJson& value, std::string& error) {
    const size_t dot = fieldRef.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == fieldRef.size()) {
        error = "a field is named Type.Field, not '" + std::string(fieldRef) + "'";
        return false;
    }
    const std::string typeName(fieldRef.substr(0, dot));
    const std::string fieldName(fieldRef.substr(dot + 1));
    std::string why;
    if (const ComponentType* type = ComponentRegistry::Get().Find(typeName)) {
        if (Component* c = engine.LastActiveOfType(typeName)) {
            if (const FieldInfo* f = type->FindField(fieldName)) {
                value = ToOutput(f->inspect(type->selfConst(c)));
                return true;
            }
            why = typeName + " has no field '" + fieldName + "'";
        } else {
            why = "no active " + typeName;
        }
    }
    const auto& registry = Inspectables();
    if (auto it = registry.find(typeName); it != registry.end()) {
        const Json fields = it->second();
        if (fields.is_object() && fields.contains(fieldName)) {
            value = ToOutput(fields.at(fieldName));
            return true;
        }
        why = typeName + " has no field '" + fieldName + "'";
    }
    if (why.empty()) why = "no component class or inspectable named '" + typeName + "'";
    error = "unknown field '" + std::string(fieldRef) + "': " + why;
    return false;
}

struct ChannelCommand {
    const char* name;
    Channel channel;
};
// The recorded services a script can query and `expect ... contains` on.
constexpr ChannelCommand kChannels[] = {{"logs", Channel::Logs},   {"sounds", Channel::Sounds},
                                        {"vibrations", Channel::Vibrations}, {"toasts", Channel::Toasts},
                                        {"events", Channel::Events}, {"ads", Channel::Ads},
                                        {"opened", Channel::Opened}};

OrderedJson EntryJson(Channel channel, const ServiceEntry& e) {
    if (channel == Channel::Logs) return e.text;
    OrderedJson o{{"text", e.text}};
    for (const auto& [key, value] : e.fields) o[key] = ServiceValueJson(value);
    return o;
}

}  // namespace

// ---------------------------------------------------------------- public helpers

void RegisterInspectable(std::string name, std::function<Json()> fields) {
    Inspectables()[std::move(name)] = std::move(fields);
}

void UnregisterInspectable(std::string_view name) {
    auto& registry = Inspectables();
    if (auto it = registry.find(name); it != registry.end()) registry.erase(it);
}

double RoundForOutput(double value) {
    if (!std::isfinite(value)) return value;
    const double r = std::round(value * 10000.0) / 10000.0;
    return r == 0.0 ? 0.0 : r;
}

OrderedJson ToOutput(const Json& value) {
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
    if (rot <= -180.0) rot = 180.0;  // rounding must not leave (-180, 180]
    const auto* graphic = n.Get<Graphic>();
    const auto* image = n.Get<Image>();
    const auto* text = n.Get<Text>();
    const auto* sprite = n.Get<SpriteRenderer>();
    const auto* button = n.Get<Button>();
    OrderedJson spriteName = nullptr;
    if (sprite && sprite->sprite) spriteName = sprite->sprite.Name();
    else if (image && image->sprite) spriteName = image->sprite.Name();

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
    out.clear();
    while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    bool quoted = false;
    for (; pos_ < text_.size(); ++pos_) {
        const char c = text_[pos_];
        if (c == '"') quoted = !quoted;
        else if (!quoted && IsSpace(c)) break;
        else out += c;
    }
    return true;
}

std::string CommandArgs::Rest() {
    const std::string rest(Trim(text_.substr(std::min(pos_, text_.size()))));
    pos_ = text_.size();
    return rest;
}

bool CommandArgs::AtEnd() const { return Trim(text_.substr(std::min(pos_, text_.size()))).empty(); }

std::string_view CommandArgs::Text() const { return Trim(text_); }

// ---------------------------------------------------------------- the session

ScriptSession::ScriptSession(const AppOptions& options) : options_(options) {}

ScriptSession::~ScriptSession() { engine_.reset(); }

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
    config.dataDir = options_.dataDir;
    config.soundsDir = options_.soundsDir;
    config.seed = options_.seed;
    config.screenWidth = options_.width;
    config.screenHeight = options_.height;
    config.headless = true;
    config.clock = clock_;
    config.network = network_;
    config.remote = remote_;
    engine_ = std::make_unique<Engine>(std::move(config));
}

bool ScriptSession::LoadFirstScene(std::string& problem) {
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

bool ScriptSession::Restart(std::string& problem) {
    engine_->SetFocus(false);  // leaving the app pauses it first, as on a phone
    for (int c = 0; c < static_cast<int>(Channel::Count); ++c) {
        const auto channel = static_cast<Channel>(c);
        for (ServiceEntry& e : engine_->GetServices().TakeNew(channel)) closedUnread_[c].push_back(std::move(e));
        const auto& all = engine_->GetServices().All(channel);
        closedAll_[c].insert(closedAll_[c].end(), all.begin(), all.end());
    }
    engine_.reset();  // closes the scenes and commits the store
    held_ = false;
    backKey_ = false;
    MakeEngine();
    return LoadFirstScene(problem);
}

void ScriptSession::RunFrames(int64_t count) {
    for (int64_t i = 0; i < count; ++i) {
        FrameInput input;
        input.pointerHeld = held_;
        input.pointer = pointer_;
        input.backKey = backKey_;
        backKey_ = false;
        input.wheel = wheel_;
        wheel_ = 0.0f;
        engine_->Frame(input, kFrameSeconds);
    }
}

int64_t ScriptSession::FramesFor(double seconds) {
    if (!(seconds > 0.0)) return 0;
    return std::llround(std::min(seconds, kMaxSeconds) * 60.0);
}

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
        if (!node && ParseIndex(rootName, index) && index < scene->Roots().size()) node = scene->Roots()[index].get();
        if (!node) return fail("scene '" + std::string(sceneName) + "' has no root object '" + std::string(rootName) + "'");
        rest = next == std::string_view::npos ? std::string_view() : inScene.substr(next + 1);
    } else {
        const size_t slash = ref.find('/');
        const std::string_view base = ref.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : ref.substr(slash + 1);
        const std::string_view key = base.substr(1);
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
                if (dot == std::string_view::npos || dot == 0 || dot + 1 == key.size())
                    return fail("a button is named by its click action, @Type.Method");
                const std::string_view typeName = key.substr(0, dot);
                const std::string_view method = key.substr(dot + 1);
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
                const ComponentType* type = ComponentRegistry::Get().Find(typeName);
                if (!type) return fail("no component class '" + typeName + "'");
                Component* c = engine_->LastActiveOfType(typeName);
                if (!c) return fail("no active " + typeName);
                if (dot == std::string_view::npos) {
                    node = c->node;
                    break;
                }
                std::string_view fieldName = base.substr(dot + 1);
                size_t index = 0;
                bool indexed = false;
                if (const size_t bracket = fieldName.find('['); bracket != std::string_view::npos) {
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
                if (indexed && f->typeName.rfind("list of", 0) != 0) return fail(field + " is not a list");
                node = f->refNode(type->selfConst(c), index);
                if (!node && indexed) return fail(field + " has no element [" + std::to_string(index) + "]");
                if (!node) return fail(field + " is empty");
                break;
            }
        }
    }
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
        if (!next && ParseIndex(step, index)) next = node->Child(index);
        if (!next) return fail("'" + node->name + "' has no child '" + std::string(step) + "'");
        node = next;
    }
    if (node->IsDestroyed()) return fail("'" + node->name + "' was destroyed");
    return node;
}

Node* ScriptSession::ResolveShown(std::string_view ref, std::string& error) {
    Node* node = Resolve(ref, error);
    if (node && !node->ActiveInHierarchy()) {
        error = "cannot aim at '" + std::string(ref) + "': '" + node->name + "' is not shown";
        return nullptr;
    }
    return node;
}

Vec2 ScriptSession::ScreenPointOf(const Node* node) const { return engine_->ScreenPointOf(node); }

std::vector<ServiceEntry> ScriptSession::TakeNew(Channel channel) {
    const int c = static_cast<int>(channel);
    std::vector<ServiceEntry> out = std::move(closedUnread_[c]);
    closedUnread_[c].clear();
    for (ServiceEntry& e : engine_->GetServices().TakeNew(channel)) out.push_back(std::move(e));
    return out;
}

std::vector<ServiceEntry> ScriptSession::AllSince(Channel channel) const {
    std::vector<ServiceEntry> out = closedAll_[static_cast<int>(channel)];
    const auto& current = engine_->GetServices().All(channel);
    out.insert(out.end(), current.begin(), current.end());
    return out;
}

bool ScriptSession::AnyContains(Channel channel, std::string_view text) const {
    for (const ServiceEntry& e : closedAll_[static_cast<int>(channel)])
        if (e.text.find(text) != std::string::npos) return true;
    return engine_->GetServices().AnyContains(channel, text);
}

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
            if (result.kind == CommandResult::Kind::Error && result.message.empty())
                result.message = "usage: " + command.usage;
            return result;
        }
    return CommandResult::Error("unknown command '" + name + "'");
}

// ---------------------------------------------------------------- command handlers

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
        OrderedJson entries = OrderedJson::array();
        for (const ServiceEntry& e : s.TakeNew(channel)) entries.push_back(EntryJson(channel, e));
        return CommandResult::Answer(OrderedJson{{ChannelName(channel), std::move(entries)}});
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

bool IsQuerySubject(const std::string& subject) { return subject == "store" || subject == "node" || subject == "field"; }

// Reads "store KEY", "node REF PROP" or "field Type.Field" into value; a result when it cannot.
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
    } else if (subject == "field") {
        std::string fieldRef;
        if (!a.Word(fieldRef)) return CommandResult::BadUsage();
        if (!ReadField(s.GetEngine(), fieldRef, value, error)) return CommandResult::Error(error);
    } else {
        return CommandResult::Error("expect what? '" + subject + "' (store, node, field, scene, or a service: logs contains)");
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
        const std::vector<ServiceEntry> all = s.AllSince(c.channel);
        OrderedJson recent = OrderedJson::array();
        for (size_t i = all.size() > kContainsContext ? all.size() - kContainsContext : 0; i < all.size(); ++i)
            recent.push_back(all[i].text);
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
            {"key", "key back", CmdKey},
            {"wheel", "wheel REF NOTCHES", CmdWheel},
            // app
            {"load", "load SCENE", CmdLoad},
            {"focus", "focus lost|gained", CmdFocus},
            {"restart", "restart", CmdRestart},
            // state
            {"set", "set KEY int|float|text VALUE", CmdSet},
            // the device and the publisher
            {"network", "network [online|offline]", CmdNetwork},
            {"remote", "remote [KEY [VALUE]]", CmdRemote},
            // queries
            {"store", "store [KEY]", CmdStore},
            {"node", "node REF", CmdNode},
            {"scene", "scene", CmdScene},
            {"behaviours", "behaviours", CmdBehaviours},
            {"field", "field Type.Field", CmdField},
            {"time", "time", CmdTime},
            {"notifications", "notifications", CmdNotifications},
            {"pressables", "pressables", CmdPressables},
            {"screenshot", "screenshot FILE.png", CmdScreenshot},
        };
        for (const ChannelCommand& c : kChannels) t.push_back({c.name, c.name, ChannelQuery(c.channel)});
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
        if (interactive) out.flush();
    };
    int status = kExitOk;
    int64_t lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        ++lineNumber;
        const std::string_view text = Trim(line);
        if (text.empty() || text.front() == '#') continue;
        CommandResult result = session.Execute(text);
        switch (result.kind) {
            case CommandResult::Kind::Done:
                if (interactive) print(OrderedJson{{"ok", true}});
                break;
            case CommandResult::Kind::Answer: print(result.answer); break;
            case CommandResult::Kind::ExpectFailed:
                print(OrderedJson{{"expect", "failed"}, {"line", lineNumber}, {"check", result.message}, {"actual", result.answer}});
                if (status == kExitOk) status = kExitExpectFailed;
                break;
            case CommandResult::Kind::Error:
                print(OrderedJson{{"error", result.message}, {"line", lineNumber}});
                if (status == kExitOk) status = kExitScriptError;
                break;
        }
        if (!interactive && status != kExitOk) break;
    }
    out.flush();
    return status;
}

int RunHeadless(const AppOptions& options) {
    if (options.script == "-") return RunScript(std::cin, std::cout, options, true);
    std::error_code ec;
    std::ifstream file;
    if (!std::filesystem::is_directory(options.script, ec)) file.open(options.script);
    if (!file.is_open() || !file) {
        std::cerr << "cakeshop: cannot read the script '" << options.script << "'\n";
        return kExitUsage;
    }
    return RunScript(file, std::cout, options, false);
}

}  // namespace cs
