// Declared fields: how a component tells the engine, once and in its own class, which of its
// members the scene files set ("editor fields"), which the game sets and the inspector may read
// ("state fields"), and which of its methods buttons and animation events may call by name.
//
//     class OvenObj : public Behaviour {
//     public:
//         Node* Needle = nullptr;
//         float Speed = 50.0f;
//         bool Cook_Ok = false;
//         void FireBtn_Down();
//         static void Describe(FieldSet<OvenObj>& f) {
//             f.Bind("Needle", &OvenObj::Needle).Required();
//             f.Bind("Speed", &OvenObj::Speed);
//             f.State("Cook_Ok", &OvenObj::Cook_Ok);
//             f.Method("FireBtn_Down", &OvenObj::FireBtn_Down);
//         }
//     };
//     CS_REGISTER_COMPONENT(OvenObj)   // in OvenObj.cpp
//
// Supported field types: bool, int, float, std::string, Vec2, Vec3, Color, SpriteRef, ClipRef,
// Node*, pointers to any registered component type, enums with an EnumTable, records (plain
// structs with their own static Describe(FieldSet<R>&)), ActionList, and std::vector of any of
// these. A class that shares fields with its base writes the base's part as a template
// `template <class F> static void DescribeShared(F& f)` and calls it from each Describe.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/services/Check.h"
#include "platform/services/Language.h"

namespace cs {

using Json = nlohmann::json;

class Node;

// ---- assets named by scene files ----
struct SpriteAsset {
    std::string name;
    std::string file;
    float width = 0.0f;   // native size in reference pixels
    float height = 0.0f;
    // A picture decoded at run time (a downloaded promotion icon) instead of an SVG file: RGBA,
    // rgbaWidth x rgbaHeight. `file` then names the picture and changes with every new picture.
    std::shared_ptr<const std::vector<uint8_t>> rgba = nullptr;
    int rgbaWidth = 0;
    int rgbaHeight = 0;
};

struct SpriteRef {
    const SpriteAsset* asset = nullptr;
    explicit operator bool() const { return asset != nullptr; }
    std::string Name() const { return asset ? asset->name : std::string(); }
    friend bool operator==(const SpriteRef&, const SpriteRef&) = default;
};

struct ClipAsset {
    std::string name;
    std::string file;
};

struct ClipRef {
    const ClipAsset* asset = nullptr;
    explicit operator bool() const { return asset != nullptr; }
    std::string Name() const { return asset ? asset->name : std::string(); }
};

// Old object -> its copy, for re-pointing references when a template is copied.
using CloneMap = std::unordered_map<const void*, void*>;

// What a field loader needs from the scene loader.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // Runs `assign` with the node at `path` once every node of the file exists. `assign` returns
    // an error text, or an empty text when the node fits. A path that names no node is an error.
    virtual void ResolveLater(std::string path, std::function<std::string(Node*)> assign) = 0;
    // Runs after every reference was resolved; returns an error text or empty.
    virtual void CheckLater(std::function<std::string()> check) = 0;
    virtual const SpriteAsset* FindSprite(std::string_view name) const = 0;
    virtual const ClipAsset* FindClip(std::string_view name) const = 0;
    // Why no sprite or sound has that name, when the catalogue knows (its file was refused);
    // empty otherwise. Added to the load error, so that it points at the file really at fault.
    virtual std::string WhyNoSprite(std::string_view) const { return {}; }
    virtual std::string WhyNoClip(std::string_view) const { return {}; }
    // A shown text as its file wrote it, to be put in the player's language (FieldInfo::Shown).
    virtual void ShowText(std::string& text) { text = Tr(text); }
};

// ---- button actions ----
using ActionArg = std::variant<std::monostate, bool, int, float, std::string>;

struct Action {
    Node* target = nullptr;
    std::string typeName;  // component class on the target
    std::string method;
    ActionArg arg;
};
using ActionList = std::vector<Action>;

// Calls every action of the list (an action whose target is gone or inactive still runs, as an
// editor-bound call does). Returns the number of calls made.
int InvokeActions(const ActionList& actions);

// ---- enums ----
template <class E> struct EnumTable;  // specialise: static const std::vector<std::pair<std::string, E>>& Entries();

// ---- field descriptions ----
struct FieldInfo {
    std::string name;
    std::string typeName;
    bool editor = true;
    bool required = false;
    std::function<std::string(void*, const Json&, LoadContext&)> load;
    std::function<Json(const void*)> inspect;
    std::function<void(void*, const void*, const CloneMap&)> copy;
    std::function<bool(const void*)> isSet;
    std::function<Node*(const void*, size_t)> refNode;  // nullptr when not a reference
    std::function<std::string*(void*)> text;             // a text field's value; nullptr for other types
    bool shown = false;
    FieldInfo& Required() {
        required = true;
        return *this;
    }
    // A text the player sees: what the file wrote is looked up in the catalogue as it loads
    // (Language.h), and the catalogue's extractor lists it. Text fields only.
    FieldInfo& Shown() {
        if (!CS_CHECK(text, "Shown() is for text fields")) return *this;
        shown = true;
        load = [inner = load, value = text](void* o, const Json& v, LoadContext& ctx) {
            std::string err = inner(o, v, ctx);
            if (err.empty()) ctx.ShowText(*value(o));
            return err;
        };
        return *this;
    }
};

enum class ArgType { None, Bool, Int, Float, Text };

struct MethodInfo {
    std::string name;
    ArgType arg = ArgType::None;
    std::function<void(void*, const ActionArg&)> call;
};

std::string ComponentTypeNameOf(std::type_index type);  // "" when not registered
Node* NodeOfComponent(const Component* component);

// ---- codecs: one per supported C++ type ----
template <class T, class = void> struct FieldCodec;

template <class T> concept HasDescribe = requires { T::Describe; };

std::string LoadScalar(bool& out, const Json& v);
std::string LoadScalar(int& out, const Json& v);
std::string LoadScalar(float& out, const Json& v);
std::string LoadScalar(std::string& out, const Json& v);
std::string LoadScalar(Vec2& out, const Json& v);
std::string LoadScalar(Vec3& out, const Json& v);
std::string LoadScalar(Color& out, const Json& v);
Json InspectScalar(bool v);
Json InspectScalar(int v);
Json InspectScalar(float v);
Json InspectScalar(const std::string& v);
Json InspectScalar(Vec2 v);
Json InspectScalar(Vec3 v);
Json InspectScalar(Color v);
const char* ScalarTypeName(const bool*);
const char* ScalarTypeName(const int*);
const char* ScalarTypeName(const float*);
const char* ScalarTypeName(const std::string*);
const char* ScalarTypeName(const Vec2*);
const char* ScalarTypeName(const Vec3*);
const char* ScalarTypeName(const Color*);

template <class T> concept Scalar = std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, float> ||
                                    std::is_same_v<T, std::string> || std::is_same_v<T, Vec2> ||
                                    std::is_same_v<T, Vec3> || std::is_same_v<T, Color>;

template <Scalar T> struct FieldCodec<T> {
    static std::string TypeName() { return ScalarTypeName(static_cast<const T*>(nullptr)); }
    static std::string Load(T& out, const Json& v, LoadContext&) { return LoadScalar(out, v); }
    static Json Inspect(const T& v) { return InspectScalar(v); }
    static void Remap(T&, const CloneMap&) {}
    static Node* RefNode(const T&, size_t) { return nullptr; }
    static bool IsSet(const T&) { return true; }
    static constexpr bool kIsRef = false;
};

std::string LoadSprite(SpriteRef& out, const Json& v, LoadContext& ctx);
std::string LoadClip(ClipRef& out, const Json& v, LoadContext& ctx);

template <> struct FieldCodec<SpriteRef> {
    static std::string TypeName() { return "sprite"; }
    static std::string Load(SpriteRef& out, const Json& v, LoadContext& ctx) { return LoadSprite(out, v, ctx); }
    static Json Inspect(const SpriteRef& v) { return v ? Json(v.Name()) : Json(nullptr); }
    static void Remap(SpriteRef&, const CloneMap&) {}
    static Node* RefNode(const SpriteRef&, size_t) { return nullptr; }
    static bool IsSet(const SpriteRef& v) { return static_cast<bool>(v); }
    static constexpr bool kIsRef = false;
};

template <> struct FieldCodec<ClipRef> {
    static std::string TypeName() { return "sound"; }
    static std::string Load(ClipRef& out, const Json& v, LoadContext& ctx) { return LoadClip(out, v, ctx); }
    static Json Inspect(const ClipRef& v) { return v ? Json(v.Name()) : Json(nullptr); }
    static void Remap(ClipRef&, const CloneMap&) {}
    static Node* RefNode(const ClipRef&, size_t) { return nullptr; }
    static bool IsSet(const ClipRef& v) { return static_cast<bool>(v); }
    static constexpr bool kIsRef = false;
};

std::string LoadNodeRef(Node*& out, const Json& v, LoadContext& ctx);
Json InspectNodeRef(const Node* n);

template <> struct FieldCodec<Node*> {
    static std::string TypeName() { return "object"; }
    static std::string Load(Node*& out, const Json& v, LoadContext& ctx) { return LoadNodeRef(out, v, ctx); }
    static Json Inspect(Node* const& v) { return InspectNodeRef(v); }
    static void Remap(Node*& v, const CloneMap& map) {
        if (auto it = map.find(v); it != map.end()) v = static_cast<Node*>(it->second);
    }
    static Node* RefNode(Node* const& v, size_t) { return v; }
    static bool IsSet(Node* const& v) { return v != nullptr; }
    static constexpr bool kIsRef = true;
};

// Resolves a path to the component of the given type on that node (or reports what is missing).
std::string AssignComponentRef(Node* n, std::type_index type, const std::function<bool(Component*)>& tryAssign);

template <class C> struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string TypeName() { return ComponentTypeNameOf(typeid(C)); }
    static std::string Load(C*& out, const Json& v, LoadContext& ctx) {
        if (v.is_null()) {
            out = nullptr;
            return {};
        }
        if (!v.is_string()) return "expected a path to an object with a " + TypeName();
        C** slot = &out;
        ctx.ResolveLater(v.get<std::string>(), [slot](Node* n) {
            return AssignComponentRef(n, typeid(C), [slot](Component* c) {
                *slot = dynamic_cast<C*>(c);
                return *slot != nullptr;
            });
        });
        return {};
    }
    static Json Inspect(C* const& v) { return InspectNodeRef(v ? NodeOfComponent(v) : nullptr); }
    static void Remap(C*& v, const CloneMap& map) {
        if (auto it = map.find(static_cast<const Component*>(v)); it != map.end())
            v = dynamic_cast<C*>(static_cast<Component*>(it->second));
    }
    static Node* RefNode(C* const& v, size_t) { return v ? NodeOfComponent(v) : nullptr; }
    static bool IsSet(C* const& v) { return v != nullptr; }
    static constexpr bool kIsRef = true;
};

template <class E> struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string TypeName() {
        std::string names;
        for (const auto& [name, value] : EnumTable<E>::Entries()) names += (names.empty() ? "" : "|") + name;
        return "one of " + names;
    }
    static std::string Load(E& out, const Json& v, LoadContext&) {
        if (v.is_string())
            for (const auto& [name, value] : EnumTable<E>::Entries())
                if (name == v.get<std::string>()) {
                    out = value;
                    return {};
                }
        return "expected " + TypeName();
    }
    static Json Inspect(const E& v) {
        for (const auto& [name, value] : EnumTable<E>::Entries())
            if (value == v) return name;
        return static_cast<int>(v);
    }
    static void Remap(E&, const CloneMap&) {}
    static Node* RefNode(const E&, size_t) { return nullptr; }
    static bool IsSet(const E&) { return true; }
    static constexpr bool kIsRef = false;
};

std::string LoadAction(Action& out, const Json& v, LoadContext& ctx);
Json InspectAction(const Action& a);

template <> struct FieldCodec<Action> {
    static std::string TypeName() { return "action"; }
    static std::string Load(Action& out, const Json& v, LoadContext& ctx) { return LoadAction(out, v, ctx); }
    static Json Inspect(const Action& v) { return InspectAction(v); }
    static void Remap(Action& v, const CloneMap& map) { FieldCodec<Node*>::Remap(v.target, map); }
    static Node* RefNode(const Action& v, size_t) { return v.target; }
    static bool IsSet(const Action& v) { return v.target != nullptr; }
    static constexpr bool kIsRef = true;
};

template <class T> struct FieldCodec<std::vector<T>> {
    using Inner = FieldCodec<T>;
    static std::string TypeName() { return "list of " + Inner::TypeName(); }
    static std::string Load(std::vector<T>& out, const Json& v, LoadContext& ctx) {
        if (!v.is_array()) return "expected a list of " + Inner::TypeName();
        out.clear();
        out.resize(v.size());  // sized once: deferred references keep pointing at these elements
        for (size_t i = 0; i < v.size(); ++i)
            if (std::string err = Inner::Load(out[i], v[i], ctx); !err.empty())
                return "[" + std::to_string(i) + "]: " + err;
        return {};
    }
    static Json Inspect(const std::vector<T>& v) {
        Json arr = Json::array();
        for (const T& e : v) arr.push_back(Inner::Inspect(e));
        return arr;
    }
    static void Remap(std::vector<T>& v, const CloneMap& map) {
        for (T& e : v) Inner::Remap(e, map);
    }
    static Node* RefNode(const std::vector<T>& v, size_t index) {
        return index < v.size() ? Inner::RefNode(v[index], 0) : nullptr;
    }
    static bool IsSet(const std::vector<T>& v) { return !v.empty(); }
    static constexpr bool kIsRef = Inner::kIsRef;
};

template <class Owner> class FieldSet;

// Loads a JSON object into the fields of a record or component. Errors name the field.
std::string LoadFieldObject(void* owner, const std::vector<FieldInfo>& fields, const Json& v, LoadContext& ctx,
                            const std::vector<std::string>& ignoredKeys = {});
Json InspectFieldObject(const void* owner, const std::vector<FieldInfo>& fields);

template <class R> struct FieldCodec<R, std::enable_if_t<HasDescribe<R> && !std::is_base_of_v<Component, R>>> {
    static const std::vector<FieldInfo>& Fields();
    static std::string TypeName() { return "record"; }
    static std::string Load(R& out, const Json& v, LoadContext& ctx) { return LoadFieldObject(&out, Fields(), v, ctx); }
    static Json Inspect(const R& v) { return InspectFieldObject(&v, Fields()); }
    static void Remap(R& v, const CloneMap& map) {
        for (const FieldInfo& f : Fields()) f.copy(&v, &v, map);
    }
    static Node* RefNode(const R&, size_t) { return nullptr; }
    static bool IsSet(const R&) { return true; }
    static constexpr bool kIsRef = false;
};

template <class Owner> class FieldSet {
public:
    template <class C, class M> FieldInfo& Bind(std::string name, M C::*member) { return Add(std::move(name), member, true); }
    template <class C, class M> FieldInfo& State(std::string name, M C::*member) { return Add(std::move(name), member, false); }

    template <class C> void Method(std::string name, void (C::*fn)()) {
        methods_.push_back({std::move(name), ArgType::None, [fn](void* o, const ActionArg&) { (static_cast<Owner*>(o)->*fn)(); }});
    }
    template <class C> void Method(std::string name, void (C::*fn)(int)) {
        methods_.push_back({std::move(name), ArgType::Int, [fn](void* o, const ActionArg& a) {
                                (static_cast<Owner*>(o)->*fn)(std::holds_alternative<int>(a) ? std::get<int>(a) : 0);
                            }});
    }
    template <class C> void Method(std::string name, void (C::*fn)(float)) {
        methods_.push_back({std::move(name), ArgType::Float, [fn](void* o, const ActionArg& a) {
                                float v = std::holds_alternative<float>(a) ? std::get<float>(a)
                                          : std::holds_alternative<int>(a) ? static_cast<float>(std::get<int>(a))
                                                                           : 0.0f;
                                (static_cast<Owner*>(o)->*fn)(v);
                            }});
    }
    template <class C> void Method(std::string name, void (C::*fn)(bool)) {
        methods_.push_back({std::move(name), ArgType::Bool, [fn](void* o, const ActionArg& a) {
                                (static_cast<Owner*>(o)->*fn)(std::holds_alternative<bool>(a) && std::get<bool>(a));
                            }});
    }
    template <class C> void Method(std::string name, void (C::*fn)(const std::string&)) {
        methods_.push_back({std::move(name), ArgType::Text, [fn](void* o, const ActionArg& a) {
                                static const std::string empty;
                                (static_cast<Owner*>(o)->*fn)(std::holds_alternative<std::string>(a) ? std::get<std::string>(a) : empty);
                            }});
    }
    // UI objects: pointer events bubble up from the touched graphic to the first node that takes them.
    void TakesPointer() { takesPointer_ = true; }
    // The behaviour reads the pointer itself every frame (a brush that a press anywhere grabs)
    // instead of taking touches on its node; the driver's `pressables` lists its colliders.
    void PollsPointer() { pollsPointer_ = true; }

    std::vector<FieldInfo>& Fields() { return fields_; }
    std::vector<MethodInfo>& Methods() { return methods_; }
    bool TakesPointerEvents() const { return takesPointer_; }
    bool PollsPointerItself() const { return pollsPointer_; }

private:
    template <class C, class M> FieldInfo& Add(std::string name, M C::*member, bool editor) {
        static_assert(std::is_base_of_v<C, Owner> || std::is_same_v<C, Owner>);
        using Codec = FieldCodec<M>;
        FieldInfo f;
        f.name = std::move(name);
        f.typeName = Codec::TypeName();
        f.editor = editor;
        f.load = [member](void* o, const Json& v, LoadContext& ctx) {
            return Codec::Load(static_cast<Owner*>(o)->*member, v, ctx);
        };
        f.inspect = [member](const void* o) { return Codec::Inspect(static_cast<const Owner*>(o)->*member); };
        f.copy = [member](void* dst, const void* src, const CloneMap& map) {
            M& d = static_cast<Owner*>(dst)->*member;
            if (dst != src) d = static_cast<const Owner*>(src)->*member;
            Codec::Remap(d, map);
        };
        f.isSet = [member](const void* o) { return Codec::IsSet(static_cast<const Owner*>(o)->*member); };
        if constexpr (std::is_same_v<M, std::string>)
            f.text = [member](void* o) { return &(static_cast<Owner*>(o)->*member); };
        if constexpr (Codec::kIsRef)
            f.refNode = [member](const void* o, size_t i) { return Codec::RefNode(static_cast<const Owner*>(o)->*member, i); };
        fields_.push_back(std::move(f));
        return fields_.back();
    }

    std::vector<FieldInfo> fields_;
    std::vector<MethodInfo> methods_;
    bool takesPointer_ = false;
    bool pollsPointer_ = false;
};

template <class R>
const std::vector<FieldInfo>& FieldCodec<R, std::enable_if_t<HasDescribe<R> && !std::is_base_of_v<Component, R>>>::Fields() {
    static const std::vector<FieldInfo> fields = [] {
        FieldSet<R> set;
        R::Describe(set);
        return set.Fields();
    }();
    return fields;
}

// ---- the registry of component classes ----

// The pointer callbacks a component class overrides, as bits (ComponentType::pointerHandlers).
enum PointerHandlerBits : unsigned {
    kHandlesPointerDown = 1u << 0,
    kHandlesPointerDrag = 1u << 1,
    kHandlesPointerUp = 1u << 2,
    kHandlesPointerClick = 1u << 3,
};

// Which of Component's pointer callbacks T overrides: a member pointer taken through T has the
// class that last declared the member as its class, so Component's own means "not overridden".
template <class T> constexpr unsigned PointerHandlersOf() {
    using Handler = void (Component::*)(const PointerEvent&);
    unsigned bits = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerDown), Handler>) bits |= kHandlesPointerDown;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerDrag), Handler>) bits |= kHandlesPointerDrag;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerUp), Handler>) bits |= kHandlesPointerUp;
    if constexpr (!std::is_same_v<decltype(&T::OnPointerClick), Handler>) bits |= kHandlesPointerClick;
    return bits;
}

class ComponentType {
public:
    std::string name;
    std::type_index type = typeid(void);
    bool isBehaviour = false;
    bool takesPointer = false;
    bool pollsPointer = false;       // reads the pointer itself (FieldSet::PollsPointer)
    unsigned pointerHandlers = 0;    // PointerHandlerBits of the callbacks it overrides
    std::function<std::unique_ptr<Component>()> create;
    std::function<void*(Component*)> self;
    std::function<const void*(const Component*)> selfConst;
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;

    const FieldInfo* FindField(std::string_view fieldName) const;
    const MethodInfo* FindMethod(std::string_view methodName) const;
};

class ComponentRegistry {
public:
    static ComponentRegistry& Get();

    template <class T> bool Register(std::string name) {
        auto type = std::make_unique<ComponentType>();
        type->name = std::move(name);
        type->type = typeid(T);
        type->isBehaviour = std::is_base_of_v<Behaviour, T>;
        type->create = [] { return std::unique_ptr<Component>(new T()); };
        type->self = [](Component* c) -> void* { return static_cast<T*>(c); };
        type->selfConst = [](const Component* c) -> const void* { return static_cast<const T*>(c); };
        FieldSet<T> set;
        if constexpr (requires { T::Describe(set); }) T::Describe(set);
        type->fields = std::move(set.Fields());
        type->methods = std::move(set.Methods());
        type->takesPointer = set.TakesPointerEvents();
        type->pollsPointer = set.PollsPointerItself();
        type->pointerHandlers = PointerHandlersOf<T>();
        return Add(std::move(type));
    }

    const ComponentType* Find(std::string_view name) const;
    const ComponentType* Find(std::type_index type) const;
    std::unique_ptr<Component> Create(const ComponentType& type) const;

private:
    bool Add(std::unique_ptr<ComponentType> type);
    std::vector<std::unique_ptr<ComponentType>> types_;
    std::unordered_map<std::string, const ComponentType*> byName_;
    std::unordered_map<std::type_index, const ComponentType*> byType_;
};

#define CS_CONCAT_INNER(a, b) a##b
#define CS_CONCAT(a, b) CS_CONCAT_INNER(a, b)
#define CS_REGISTER_COMPONENT(Type) \
    static const bool CS_CONCAT(csRegistered_, Type) = ::cs::ComponentRegistry::Get().Register<Type>(#Type);

}  // namespace cs
