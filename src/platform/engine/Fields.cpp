// Field loading, inspection and the component registry; see Fields.h.
#include "platform/engine/Fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/engine/Node.h"

namespace cs {

namespace {
bool IsNumber(const Json& v) { return v.is_number(); }

// A JSON number as a float. A double beyond the float's range would become infinity and poison
// every sum it takes part in (positions, sizes, the painted share), so it is a load error.
std::string ToFloat(const Json& v, float& out) {
    // v.get<float>() narrows the stored double, so 1e39 arrives here as infinity and is refused
    // below. out is written only after that test and keeps its old value on an error.
    const float f = v.get<float>();
    if (!std::isfinite(f)) return "the number " + v.dump() + " is beyond the range of a float (about 3.4e38)";
    out = f;
    return {};
}

// Fills out from a JSON array of minCount to maxCount numbers. A shorter array leaves the
// remaining elements as the caller set them, which is how optional components get their defaults.
// An error halfway leaves the earlier elements written, so callers pass a scratch array and copy
// it on success.
std::string LoadFloats(const Json& v, float* out, size_t minCount, size_t maxCount, const char* what) {
    if (v.is_number() && minCount <= 1) {
        float f = 0.0f;
        if (std::string err = ToFloat(v, f); !err.empty()) return err;
        for (size_t i = 0; i < maxCount; ++i) out[i] = f;
        return {};
    }
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) return std::string("expected ") + what;
    for (size_t i = 0; i < v.size(); ++i) {
        if (!IsNumber(v[i])) return std::string("expected ") + what;
        if (std::string err = ToFloat(v[i], out[i]); !err.empty()) return err;
    }
    return {};
}

// A JSON number as an int, when it is a whole number an int can hold (the conversion of a larger
// one is undefined, and a wrapped count is worse than a refusal).
bool ToInt(const Json& v, int& out) {
    if (v.is_number_integer()) {
        // The library keeps large non-negative numbers as unsigned, and these must be compared as
        // uint64_t: 18446744073709551615 read as int64_t would wrap to -1 and pass the range test.
        if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max())
                                   : v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                         v.get<int64_t>() > std::numeric_limits<int>::max())
            return false;
        out = static_cast<int>(v.get<int64_t>());
        return true;
    }
    if (!v.is_number_float()) return false;
    const double d = v.get<double>();
    // Whole numbers written as floats are accepted: 3.0 equals its truncation and loads as 3,
    // while 2.5 does not and is refused. The range test is phrased as a negation so that NaN,
    // which fails every comparison, is refused too, before the cast.
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || d != std::trunc(d)) return false;
    out = static_cast<int>(d);
    return true;
}

// Returns 0 to 15, or -1 for a character that is no hex digit; LoadScalar for Color relies on the
// negative value to detect bad text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

// Only JSON true and false are taken; 0, 1 and "true" are errors.
std::string LoadScalar(bool& out, const Json& v) {
    if (!v.is_boolean()) return "expected true or false";
    out = v.get<bool>();
    return {};
}

// A number that is fractional or too large gets a message quoting the range and the value;
// anything that is not a number gets the short one.
std::string LoadScalar(int& out, const Json& v) {
    if (ToInt(v, out)) return {};
    if (v.is_number()) return "expected a whole number from " + std::to_string(std::numeric_limits<int>::min()) + " to " +
                              std::to_string(std::numeric_limits<int>::max()) + ", not " + v.dump();
    return "expected a whole number";
}

std::string LoadScalar(float& out, const Json& v) {
    if (!v.is_number()) return "expected a number";
    return ToFloat(v, out);
}

std::string LoadScalar(std::string& out, const Json& v) {
    if (!v.is_string()) return "expected a text";
    out = v.get<std::string>();
    return {};
}

std::string LoadScalar(Vec2& out, const Json& v) {
    float f[2] = {out.x, out.y};
    if (!v.is_array() || v.size() != 2) return "expected [x, y]";
    if (auto err = LoadFloats(v, f, 2, 2, "[x, y]"); !err.empty()) return err;
    out = {f[0], f[1]};
    return {};
}

// f starts with the current value, so the two-element form changes x and y and keeps z: [5, 6]
// loaded over (1, 2, 3) gives (5, 6, 3).
std::string LoadScalar(Vec3& out, const Json& v) {
    float f[3] = {out.x, out.y, out.z};
    if (!v.is_array() || v.size() < 2 || v.size() > 3) return "expected [x, y] or [x, y, z]";
    if (auto err = LoadFloats(v, f, 2, 3, "[x, y, z]"); !err.empty()) return err;
    out = {f[0], f[1], f[2]};
    return {};
}

// Takes hex text or an array of three or four numbers. Hex bytes are divided by 255, but array
// elements are stored as given, with no scaling or clamping. Alpha is 1 when left out.
std::string LoadScalar(Color& out, const Json& v) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            int bytes[4] = {0, 0, 0, 255};
            // Each pass reads the two digits after position i, skipping the '#'. "#ff8000" runs
            // with i = 0, 2 and 4, giving bytes 255, 128 and 0, so red 1.0, green about 0.502 and
            // blue 0; byte 3 keeps its 255.
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]);
                const int lo = i + 2 < s.size() ? HexDigit(s[i + 2]) : -1;
                if (hi < 0 || lo < 0) return "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
                bytes[i / 2] = hi * 16 + lo;
            }
            out = {bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
            return {};
        }
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float f[4] = {1, 1, 1, 1};
        if (auto err = LoadFloats(v, f, 3, 4, "a colour [r, g, b, a]"); !err.empty()) return err;
        out = {f[0], f[1], f[2], f[3]};
        return {};
    }
    return "expected a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]";
}

Json InspectScalar(bool v) { return v; }
Json InspectScalar(int v) { return v; }
// Json stores floating-point numbers as double, so 0.1f is shown as about 0.100000001490116.
Json InspectScalar(float v) { return v; }
Json InspectScalar(const std::string& v) { return v; }
Json InspectScalar(Vec2 v) { return Json::array({v.x, v.y}); }
Json InspectScalar(Vec3 v) { return Json::array({v.x, v.y, v.z}); }
Json InspectScalar(Color v) { return Json::array({v.r, v.g, v.b, v.a}); }
// The pointer argument only selects the overload. FieldCodec passes a null pointer, so these
// functions must not read through it.
const char* ScalarTypeName(const bool*) { return "bool"; }
const char* ScalarTypeName(const int*) { return "int"; }
const char* ScalarTypeName(const float*) { return "number"; }
const char* ScalarTypeName(const std::string*) { return "text"; }
const char* ScalarTypeName(const Vec2*) { return "vector2"; }
const char* ScalarTypeName(const Vec3*) { return "vector3"; }
const char* ScalarTypeName(const Color*) { return "colour"; }

// null is a valid value that clears the reference. An unknown name is an error and also leaves the
// reference empty. The reference only borrows the asset that the context returned.
std::string LoadSprite(SpriteRef& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return {};
    }
    if (!v.is_string()) return "expected a sprite name";
    out.asset = ctx.FindSprite(v.get<std::string>());
    if (!out.asset) {
        const std::string why = ctx.WhyNoSprite(v.get<std::string>());
        return "no sprite named '" + v.get<std::string>() + "'" + (why.empty() ? "" : " (" + why + ")");
    }
    return {};
}

// Follows the same rules as LoadSprite, with the sound lookups of the context.
std::string LoadClip(ClipRef& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = {};
        return {};
    }
    if (!v.is_string()) return "expected a sound name";
    out.asset = ctx.FindClip(v.get<std::string>());
    if (!out.asset) {
        const std::string why = ctx.WhyNoClip(v.get<std::string>());
        return "no sound named '" + v.get<std::string>() + "'" + (why.empty() ? "" : " (" + why + ")");
    }
    return {};
}

// The named node may not exist yet while its file is being read, so only the path is handed over
// here and the pointer is written later, through ResolveLater.
std::string LoadNodeRef(Node*& out, const Json& v, LoadContext& ctx) {
    if (v.is_null()) {
        out = nullptr;
        return {};
    }
    if (!v.is_string()) return "expected a path to an object";
    // The callback keeps the address of the field, so the field must not move or be freed before
    // the references are resolved. A list of nodes is sized once for that reason.
    Node** slot = &out;
    ctx.ResolveLater(v.get<std::string>(), [slot](Node* n) {
        *slot = n;
        return std::string();
    });
    return {};
}

// Shows the node's bare name, not the path that LoadNodeRef expects.
Json InspectNodeRef(const Node* n) { return n ? Json(n->name) : Json(nullptr); }

Node* NodeOfComponent(const Component* component) { return component ? component->node : nullptr; }

// Falls back to "component" for an unregistered type. This can happen while classes are still
// registering, since a field's type name is asked for when its owner is described, possibly before
// the class it points to is known.
std::string ComponentTypeNameOf(std::type_index type) {
    const ComponentType* t = ComponentRegistry::Get().Find(type);
    return t ? t->name : std::string("component");
}

// Offers the node's components in order and stops at the first that tryAssign accepts. Pointer
// fields test with dynamic_cast, so a component of a derived class fits as well.
std::string AssignComponentRef(Node* n, std::type_index type, const std::function<bool(Component*)>& tryAssign) {
    for (const auto& c : n->Components())
        if (tryAssign(c.get())) return {};
    return "object '" + n->Path() + "' has no " + ComponentTypeNameOf(type);
}

// Checks the shape, the class and the method at once, so a misspelt call fails at load and not at
// the first press. Only the target waits for ResolveLater, because its node may not exist yet.
std::string LoadAction(Action& out, const Json& v, LoadContext& ctx) {
    if (!v.is_object() || !v.contains("target") || !v.contains("call") || !v["target"].is_string() || !v["call"].is_string())
        return "expected an action {\"target\": path, \"call\": \"Type.Method\", \"arg\": value}";
    for (const auto& [key, value] : v.items())
        if (key != "target" && key != "call" && key != "arg") return "unknown action key '" + key + "'";
    const std::string call = v["call"].get<std::string>();
    const size_t dot = call.find('.');
    // The split is at the first dot, with text needed on both sides: "OvenObj.FireBtn_Down"
    // passes, ".FireBtn_Down" and "OvenObj." do not.
    if (dot == std::string::npos || dot == 0 || dot + 1 == call.size()) return "action call '" + call + "' is not Type.Method";
    out.typeName = call.substr(0, dot);
    out.method = call.substr(dot + 1);
    out.arg = {};
    if (v.contains("arg")) {
        const Json& a = v["arg"];
        int whole = 0;
        float number = 0.0f;
        // The order of these tests matters. A whole number that fits stays an int; 3000000000 does
        // not fit and falls through to float; 1e39 fits neither and reaches the out-of-range
        // message. Text is tested before that message, and lists, objects and null end in the last
        // branch.
        if (a.is_boolean()) out.arg = a.get<bool>();
        else if (a.is_number_integer() && ToInt(a, whole)) out.arg = whole;
        else if (a.is_number() && ToFloat(a, number).empty()) out.arg = number;
        else if (a.is_string()) out.arg = a.get<std::string>();
        else if (a.is_number()) return "action argument " + a.dump() + " is out of range";
        else return "action argument must be a bool, number or text";
    }
    const ComponentType* type = ComponentRegistry::Get().Find(out.typeName);
    if (!type) return "action calls unknown class '" + out.typeName + "'";
    const MethodInfo* method = type->FindMethod(out.method);
    if (!method) return "class '" + out.typeName + "' has no method '" + out.method + "' for buttons";
    Action* slot = &out;
    // The type name is copied into the callback, so the check there does not depend on the
    // action's own text.
    const std::string typeName = out.typeName;
    ctx.ResolveLater(v["target"].get<std::string>(), [slot, typeName](Node* n) -> std::string {
        slot->target = n;
        // The class name must match exactly here; unlike a component pointer field, a derived
        // class registered under its own name does not fit.
        for (const auto& c : n->Components())
            if (c->Type() && c->Type()->name == typeName) return {};
        return "action target '" + n->Path() + "' has no " + typeName;
    });
    return {};
}

// The argument is not part of the output.
Json InspectAction(const Action& a) {
    return Json{{"target", InspectNodeRef(a.target)}, {"call", a.typeName + "." + a.method}};
}

// For each action, calls the method on the first live component of the named class on its target.
// Actions without a target, or with a destroyed one, are skipped and not counted.
int InvokeActions(const ActionList& actions) {
    int calls = 0;
    // Copy: an action may reload the scene or change the list it came from.
    const ActionList copy = actions;
    for (const Action& a : copy) {
        // Tested for each action just before its call, since an earlier action in the same list
        // may have destroyed this target.
        if (!a.target || a.target->IsDestroyed()) continue;
        for (size_t i = 0; i < a.target->Components().size(); ++i) {
            Component* c = a.target->Components()[i].get();
            if (c->IsDestroyed() || !c->Type() || c->Type()->name != a.typeName) continue;
            if (const MethodInfo* m = c->Type()->FindMethod(a.method)) {
                // self turns the Component pointer into a pointer to the concrete class before it
                // becomes void*. The stored call casts that void* straight back to the class, so
                // passing c itself could give a wrong address when Component is not at the start
                // of the object.
                m->call(c->Type()->self(c), a.arg);
                ++calls;
            }
            break;
        }
    }
    return calls;
}

// owner must point to the very class whose FieldSet built these fields, since each loader casts it
// back from void*. Fields missing from the JSON keep their values, and Required is not checked
// here. Loading stops at the first error, with the fields before it already set.
std::string LoadFieldObject(void* owner, const std::vector<FieldInfo>& fields, const Json& v, LoadContext& ctx,
                            const std::vector<std::string>& ignoredKeys) {
    if (!v.is_object()) return "expected an object of fields";
    for (const auto& [key, value] : v.items()) {
        // Ignored keys are skipped before the lookup, so a caller can keep its own keys in the
        // same object without an unknown-field error.
        if (std::find(ignoredKeys.begin(), ignoredKeys.end(), key) != ignoredKeys.end()) continue;
        const FieldInfo* field = nullptr;
        for (const FieldInfo& f : fields)
            if (f.name == key) field = &f;
        if (!field) return "field '" + key + "': unknown field";
        if (!field->editor) return "field '" + key + "': set by the game, not by scene files";
        // Each level puts its own place in front of the error, so a bad entry in a list of records
        // reads like "field 'Items': [2]: field 'Speed': expected a number".
        if (std::string err = field->load(owner, value, ctx); !err.empty()) return "field '" + key + "': " + err;
    }
    return {};
}

// Includes state fields too, although LoadFieldObject refuses to set them.
Json InspectFieldObject(const void* owner, const std::vector<FieldInfo>& fields) {
    Json out = Json::object();
    for (const FieldInfo& f : fields) out[f.name] = f.inspect(owner);
    return out;
}

const FieldInfo* ComponentType::FindField(std::string_view fieldName) const {
    for (const FieldInfo& f : fields)
        if (f.name == fieldName) return &f;
    return nullptr;
}

const MethodInfo* ComponentType::FindMethod(std::string_view methodName) const {
    for (const MethodInfo& m : methods)
        if (m.name == methodName) return &m;
    return nullptr;
}

// A local static is built on first use. CS_REGISTER_COMPONENT runs during static initialisation in
// several source files, whose order is not fixed, so a plain global might be used before it was
// constructed.
ComponentRegistry& ComponentRegistry::Get() {
    static ComponentRegistry registry;
    return registry;
}

// The first registration of a name wins; the refused type is freed on return.
bool ComponentRegistry::Add(std::unique_ptr<ComponentType> type) {
    if (byName_.count(type->name)) {
        std::fprintf(stderr, "component class '%s' registered twice; the first stays\n", type->name.c_str());
        return false;
    }
    // Both maps hold plain pointers to the type that types_ owns. They stay valid when the vector
    // grows, because only the unique_ptrs move. The maps must be filled before the move below,
    // which leaves type empty.
    byName_[type->name] = type.get();
    byType_[type->type] = type.get();
    types_.push_back(std::move(type));
    return true;
}

const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto it = byName_.find(std::string(name));
    return it == byName_.end() ? nullptr : it->second;
}

const ComponentType* ComponentRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

// Sets the component's link to its type, by which InvokeActions and LoadAction recognise its
// class. The component keeps the address of type, so pass an entry that outlives it, such as one
// returned by Find.
std::unique_ptr<Component> ComponentRegistry::Create(const ComponentType& type) const {
    std::unique_ptr<Component> c = type.create();
    c->type_ = &type;
    return c;
}

}  // namespace cs
