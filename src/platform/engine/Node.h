// Scene objects ("nodes"): name, tag, active flag, transform, optional UI rectangle, children and
// components. A node is owned by its parent (or by its scene when it is a root); destroyed nodes are
// parked in their scene until the scene unloads, so a stale pointer held by game code still points
// at a valid, inert object (check IsDestroyed()) rather than at freed memory.
//
// Transforms are 2D affine (position, rotation about z in degrees, scale); the z of positions is
// kept but only orders nothing. A node with a UI rectangle lays itself out from its parent's
// rectangle (anchors, pivot, anchored position, size), like a UI canvas does.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Math.h"

namespace cs {

class Component;
class Scene;
class Engine;
struct DeferredContent;

// 2D affine transform: p' = (a c; b d) p + (tx, ty).
struct Affine {
    float a = 1.0f, b = 0.0f, c = 0.0f, d = 1.0f, tx = 0.0f, ty = 0.0f;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine Then(const Affine& inner) const;  // this * inner
    Affine Inverse() const;
    float RotationDeg() const;
    Vec2 LossyScale() const;
    static Affine Compose(Vec2 position, float rotationDeg, Vec2 scale);
};

// The rectangle of a UI node, relative to its parent's rectangle.
struct UiRect {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.0f, 100.0f};
};

class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    std::string name;
    std::string tag;

    // --- activity ---
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);
    bool IsDestroyed() const { return destroyed_; }

    // --- hierarchy ---
    Node* Parent() const { return parent_; }
    Scene* GetScene() const { return scene_; }
    size_t ChildCount() const { return children_.size(); }
    Node* Child(size_t index) const;  // nullptr when out of range
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    // Moves the node under a new parent (nullptr: a root of its scene). keepWorld keeps its world
    // position, rotation and scale; otherwise the local values stay.
    void SetParent(Node* parent, bool keepWorld = true);
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    // Child by path "A/B/C" below this node; nullptr when any step is missing.
    Node* Find(std::string_view path) const;
    // First node of this subtree (this one included) with the name, depth first.
    Node* FindInChildren(std::string_view nodeName);
    std::string Path() const;  // "Root/A/B"
    bool IsDescendantOf(const Node* ancestor) const;

    // --- transform (local) ---
    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s) { localScale_ = s; }
    // Rotation about z in degrees, as set (not wrapped): tweens that wind past 180 keep their angle.
    float LocalRotation() const { return localRotationDeg_; }
    void SetLocalRotation(float deg) { localRotationDeg_ = deg; }
    // z component of the local rotation quaternion: sin(angle / 2).
    float LocalRotationQuatZ() const;

    // --- transform (world) ---
    Affine WorldMatrix() const;
    Vec3 Position() const;
    void SetPosition(Vec3 p);
    float Rotation() const;  // world rotation about z, degrees in (-180, 180]
    Vec2 LossyScale() const;

    // --- UI rectangle ---
    bool IsUi() const { return rect_.has_value(); }
    UiRect* Rect() { return rect_ ? &*rect_ : nullptr; }
    const UiRect* Rect() const { return rect_ ? &*rect_ : nullptr; }
    void MakeUi(const UiRect& rect = {});
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 p);
    // The rectangle's size and its lower-left corner in the node's own local space.
    Vec2 RectSize() const;
    Vec2 RectMin() const;

    // --- components ---
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
    template <class T> T* Get() const;
    template <class T> T* GetInChildren(bool includeInactive = false) const;
    template <class T> T* GetInParent() const;
    template <class T> std::vector<T*> GetAll() const;
    template <class T, class... Args> T* Add(Args&&... args);
    Component* AddComponent(std::unique_ptr<Component> component);
    // Calls the method of that name on every behaviour of the node that declares it.
    // Returns false when no behaviour took it.
    bool SendMessage(std::string_view method);

    uint64_t Id() const { return id_; }
    // A deferred object of a scene file is a named, empty shell until it is first shown: then its
    // components and children are built (see SceneBuilder.h, "deferred").
    bool HasDeferredContent() const { return deferred_ != nullptr; }

private:
    friend class Engine;
    friend class Scene;
    friend class SceneBuilder;
    void SetHierarchyActive(bool active, bool notify);
    Vec2 ParentRectSize() const;
    Vec2 ParentRectMin() const;

    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool destroyQueued_ = false;
    Vec3 localPosition_{};
    Vec3 localScale_{1.0f, 1.0f, 1.0f};
    float localRotationDeg_ = 0.0f;
    std::optional<UiRect> rect_;
    uint64_t id_ = 0;
    std::shared_ptr<const DeferredContent> deferred_;
};

}  // namespace cs

#include "platform/engine/Component.h"

namespace cs {

template <class T> T* Node::Get() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) return t;
    return nullptr;
}

template <class T> T* Node::GetInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = Get<T>()) return t;
    for (const auto& child : children_)
        if (T* t = child->GetInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T> T* Node::GetInParent() const {
    for (const Node* n = this; n; n = n->parent_)
        if (T* t = n->Get<T>()) return t;
    return nullptr;
}

template <class T> std::vector<T*> Node::GetAll() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyed()) out.push_back(t);
    return out;
}

template <class T, class... Args> T* Node::Add(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
}

}  // namespace cs
