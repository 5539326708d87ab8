// The driver's shared parsers, value answers and comparisons (see Values.h).
#include "platform/driver/detail/Values.h"

#include "platform/engine/JsonText.h"

#include <charconv>
#include <cmath>

namespace cs::driverdetail {

namespace {

// Numbers all become rounded doubles at every depth, so an integer 2 and a double 2.0 both dump as
// 2.0 and compare equal as text. Object keys stay in the order they came in.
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
    // The comparison is exact and only the answer has been rounded: an answered 0.3333 equals the
    // text 0.3333 but not 0.33333.
    if (actual.is_number()) return ParseDouble(expected, number) && actual.get<double>() == number;
    if (actual.is_boolean()) return expected == (actual.get<bool>() ? "true" : "false");
    if (actual.is_null()) return expected == "null";
    // Strings match the raw text, so quotes written in the script count as characters of the
    // value.
    if (actual.is_string()) return actual.get<std::string>() == expected;
    // This has to come before the parse, which already recurses.
    if (NestsDeeperThan(expected)) {
        problem = "the value is nested more than " + std::to_string(kMaxJsonNesting) + " levels deep";
        return false;
    }
    Json parsed;
    std::string notJson;
    // ToOutput sorts the parsed keys, but Canonical does not sort those of `actual`, so an object
    // can only match if its keys are already sorted, as ToOutput leaves them. Text that is not
    // JSON is simply unequal, not a script error.
    return ParseJsonText(expected, parsed, notJson) && Dump(Canonical(ToOutput(parsed))) == Dump(Canonical(actual));
}

// Runs a comparison; an empty return is a completed check (passed or not), a text a script error.
}  // namespace

// The names `RegisterInspectable` adds, read by `field` and `expect field`.
std::map<std::string, std::function<Json()>, std::less<>>& Inspectables() {
    // Built on the first call, so a registration made during static initialisation in another
    // source file still finds a live map.
    static std::map<std::string, std::function<Json()>, std::less<>> registry;
    return registry;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The result points into the caller's text, which must outlive it; blank text gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

bool ParseDouble(std::string_view s, double& out) {
    if (s.empty()) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The end check refuses trailing text such as "12x", and isfinite is needed because from_chars
    // accepts "inf" and "nan". `out` may already have been overwritten when this returns false.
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
    // Nine digits at most, 999999999, fit a size_t of 32 bits. The digit loop then refuses "-1",
    // which ParseInt64 would accept.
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
    // Both stay null for a missing entry, so the answer has the same two keys either way; a stored
    // int 3 gives {"type":"int","value":3}.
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
    // A mirrored node has a negative scale, but its size must stay positive.
    const Vec2 s{std::fabs(lossy.x), std::fabs(lossy.y)};
    // A renderer without a sprite falls through to the colliders.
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
        // Bounding box of the points: (-1,0), (2,1) and (0,1) at scale 2 give 6 by 2.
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
std::string Compare(const OrderedJson& actual, CompareOp op, std::string_view expected, bool& passed) {
    if (op == CompareOp::Eq || op == CompareOp::Ne) {
        std::string problem;
        // `passed` means something only when the returned text is empty: with Ne, a value nested
        // too deeply also sets it to true.
        passed = ValueEquals(actual, expected, problem) == (op == CompareOp::Eq);
        return problem;
    }
    double e = 0.0;
    if (!ParseDouble(expected, e)) return "this comparison needs a number, not '" + std::string(expected) + "'";
    // A non-number fails the check instead of stopping as a script error, but only after the
    // script's own number has proved valid.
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
        // The extra 1e-9 lets a difference of exactly 0.01 pass: in doubles, 1.01 - 1 comes out
        // slightly above 0.01.
        case CompareOp::Near: passed = std::fabs(a - e) <= 0.01 + 1e-9; break;
        default: passed = false; break;
    }
    return {};
}

bool ReadField(Engine& engine, std::string_view fieldRef, OrderedJson& value, std::string& error) {
    // Splits at the first dot, so "A.b.c" asks A for the field "b.c"; an empty half is refused.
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
            // Not final: an inspectable of the same name may still supply the field, and if it
            // lacks it too, its reason replaces this one.
            why = typeName + " has no field '" + fieldName + "'";
        } else {
            why = "no active " + typeName;
        }
    }
    const auto& registry = Inspectables();
    if (auto it = registry.find(typeName); it != registry.end()) {
        // Called once and kept, so the check and the read see the same snapshot.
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

OrderedJson EntryJson(Channel channel, const ServiceEntry& e) {
    // A log line is answered as a bare string, other channels as an object with "text" first, then
    // the entry's fields in their stored order.
    if (channel == Channel::Logs) return e.text;
    OrderedJson o{{"text", e.text}};
    for (const auto& [key, value] : e.fields) o[key] = ServiceValueJson(value);
    return o;
}

}  // namespace cs::driverdetail
