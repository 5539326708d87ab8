// Scene objects; see Node.h.
#include "platform/engine/Node.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/services/Check.h"

namespace cs {

namespace {
// Keeps a tree of owned nodes and works out activity and placement by walking it. World
// transforms, rectangle sizes and UI positions are derived from the parent chain on every call
// rather than cached, so a setter has nothing to invalidate. Activity is the opposite: the
// effective flag is stored in each node, so a change to a parent, scene or own flag has to be
// pushed down the branch, with the engine told at each node that flips. Moving a node joins both
// sides: ownership passes between lists, the local transform is solved again, then activity is
// refreshed.
uint64_t g_nextNodeId = 1;
}

// The result applies m first and this second, so a parent's matrix goes on the left. A parent at x
// 10 with scale 2 and a child at x 3 give tx = 2 * 3 + 10 = 16.
Affine Affine::Then(const Affine& m) const {
    Affine r;
    r.a = a * m.a + c * m.b;
    r.b = b * m.a + d * m.b;
    r.c = a * m.c + c * m.d;
    r.d = b * m.c + d * m.d;
    r.tx = a * m.tx + c * m.ty + tx;
    r.ty = b * m.tx + d * m.ty + ty;
    return r;
}

Affine Affine::Inverse() const {
    const float det = a * d - b * c;
    if (std::fabs(det) < 1e-12f) return Affine{0, 0, 0, 0, -tx, -ty};  // a collapsed scale: nothing maps back
    const float inv = 1.0f / det;
    Affine r;
    r.a = d * inv;
    r.b = -b * inv;
    r.c = -c * inv;
    r.d = a * inv;
    // The offset is undone in the inverted axes: scale 2 with tx 10 gives r.a 0.5 and r.tx -5, so
    // 16 maps back to 8 - 5 = 3.
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

float Affine::RotationDeg() const { return NormalizeAngle(std::atan2(b, a) * kRadToDeg); }

Vec2 Affine::LossyScale() const {
    const float sx = std::sqrt(a * a + b * b);
    const float det = a * d - b * c;
    // The determinant carries the sign, so a mirror in either axis is reported on y. Scale (-1, 1)
    // reads back as (1, -1) with RotationDeg 180, which composes to the same matrix.
    const float sy = sx > 0.0f ? det / sx : std::sqrt(c * c + d * d);
    return {sx, sy};
}

Affine Affine::Compose(Vec2 position, float rotationDeg, Vec2 scale) {
    const float r = rotationDeg * kDegToRad;
    const float cs = std::cos(r);
    const float sn = std::sin(r);
    return Affine{cs * scale.x, sn * scale.x, -sn * scale.y, cs * scale.y, position.x, position.y};
}

Node::Node(std::string nodeName) : name(std::move(nodeName)), id_(g_nextNodeId++) {}

Node::~Node() = default;

Node* Node::Child(size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }

void Node::SetActive(bool active) {
    if (destroyed_) return;
    activeSelf_ = active;
    // A root takes its scene's loaded state in place of a parent's; with neither parent nor scene
    // the node stays inactive, though activeSelf_ is remembered.
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->IsLoaded());
    SetHierarchyActive(activeSelf_ && parentActive, true);
}

void Node::SetHierarchyActive(bool active, bool notify) {
    // An unchanged state ends the walk here, so callbacks fire only on real flips and the branch
    // below is not visited.
    if (active == activeInHierarchy_) return;
    activeInHierarchy_ = active;
    Engine* engine = (notify && Engine::HasCurrent()) ? &Engine::Current() : nullptr;
    // A deferred object is built as it is first shown, before any of its components wakes.
    if (active && deferred_ && engine) engine->BuildDeferredContent(this);
    if (engine) {
        if (active) engine->OnHierarchyActivated(this);
        else engine->OnHierarchyDeactivated(this);
    }
    // A callback above may have changed this node again; children follow what it is now.
    for (size_t i = 0; i < children_.size(); ++i) {
        // Indexing with the size re-read each pass survives a callback that adds children, which
        // could invalidate iterators.
        Node* child = children_[i].get();
        child->SetHierarchyActive(activeInHierarchy_ && child->activeSelf_, notify);
    }
}

namespace {
// The setter is passed in because scene_ is private to Node and this free function cannot write
// it; SetParent's lambda can.
void SetSceneRecursive(Node* n, Scene* s, void (*set)(Node*, Scene*)) {
    set(n, s);
    for (const auto& c : n->Children()) SetSceneRecursive(c.get(), s, set);
}
}  // namespace

void Node::SetParent(Node* newParent, bool keepWorld) {
    if (newParent == parent_ || newParent == this || destroyed_) return;
    // Under its own descendant the branch would hang in the air, owned by itself: refused, the
    // tree stays as it was.
    if (!CS_CHECK(!newParent || !newParent->IsDescendantOf(this), "a node cannot move under its own descendant")) return;
    // Must be read before parent_ changes, since WorldMatrix follows the current chain.
    const Affine world = WorldMatrix();
    // Detach.
    std::unique_ptr<Node> self;
    auto take = [&](std::vector<std::unique_ptr<Node>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // Ownership moves out before the erase; erasing the slot while it still held the
                // pointer would delete this node in the middle of its own method.
                self = std::move(*it);
                list.erase(it);
                return;
            }
    };
    if (parent_) take(parent_->children_);
    else if (scene_) take(scene_->roots_);
    if (!self) return;  // not owned by anyone we know: refuse rather than leak or double free
    parent_ = newParent;
    // Without a new parent the node stays in its current scene and becomes a root there.
    Scene* newScene = newParent ? newParent->scene_ : scene_;
    if (newParent) newParent->children_.push_back(std::move(self));
    else if (newScene) newScene->roots_.push_back(std::move(self));
    if (newScene != scene_) SetSceneRecursive(this, newScene, [](Node* n, Scene* s) { n->scene_ = s; });
    if (keepWorld) {
        const Affine parentInv = parent_ ? parent_->WorldMatrix().Inverse() : Affine{};
        // Solves parent * local = world. Under a parent at x 10 with scale 2, a node at world x 16
        // with scale 1 gets local x 3 and scale 0.5. Only x and y are solved; the local z is kept.
        const Affine local = parentInv.Then(world);
        const Vec2 scale = local.LossyScale();
        localRotationDeg_ = local.RotationDeg();
        localScale_ = {scale.x, scale.y, localScale_.z};
        // Goes through the setter after parent_ is updated, so a UI node gets its anchored
        // position measured against the new parent's rectangle.
        SetLocalPosition({local.tx, local.ty, localPosition_.z});
    }
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : (scene_ && scene_->IsLoaded());
    // Comes last because it can run callbacks, which then see the finished links and transform.
    SetHierarchyActive(activeSelf_ && parentActive, true);
}

int Node::SiblingIndex() const {
    // A node with no parent and no scene searches its own children, never finds itself and so
    // returns 0.
    const auto& list = parent_ ? parent_->children_ : (scene_ ? scene_->roots_ : children_);
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return static_cast<int>(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    auto* list = parent_ ? &parent_->children_ : (scene_ ? &scene_->roots_ : nullptr);
    if (!list) return;
    const int from = SiblingIndex();
    const int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    if (from == to) return;
    std::unique_ptr<Node> self = std::move((*list)[static_cast<size_t>(from)]);
    list->erase(list->begin() + from);
    // The index counts positions after the removal: moving A to 2 in [A, B, C] leaves [B, C], and
    // inserting at 2 gives [B, C, A].
    list->insert(list->begin() + to, std::move(self));
}

// The oversized index relies on the clamp in SetSiblingIndex to become the last position.
void Node::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        // Empty steps are skipped, so "/A//B/" finds the same node as "A/B", and an empty path
        // returns this node.
        if (part.empty()) continue;
        const Node* next = nullptr;
        for (const auto& c : cur->children_)
            if (c->name == part && !c->destroyed_) {
                // The first live match wins and there is no backtracking: if only a second sibling
                // "A" has a "B", "A/B" gives nullptr.
                next = c.get();
                break;
            }
        cur = next;
    }
    return const_cast<Node*>(cur);
}

Node* Node::FindInChildren(std::string_view nodeName) {
    // A destroyed node cannot match, but its children are still searched.
    if (name == nodeName && !destroyed_) return this;
    for (const auto& c : children_)
        if (Node* n = c->FindInChildren(nodeName)) return n;
    return nullptr;
}

std::string Node::Path() const { return parent_ ? parent_->Path() + "/" + name : name; }

// A node counts as its own descendant; a null ancestor gives false.
bool Node::IsDescendantOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

Vec2 Node::ParentRectSize() const { return parent_ && parent_->rect_ ? parent_->RectSize() : Vec2{}; }
Vec2 Node::ParentRectMin() const { return parent_ && parent_->rect_ ? parent_->RectMin() : Vec2{}; }

namespace {
// The point anchoredPosition is measured from: the pivot's fraction of the way between the
// anchors. With parentMin (-100, -50), parentSize (200, 100) and both anchors at (1, 1), it is the
// corner (100, 50).
Vec2 AnchorReference(const UiRect& r, Vec2 parentMin, Vec2 parentSize) {
    return {parentMin.x + parentSize.x * (r.anchorMin.x + (r.anchorMax.x - r.anchorMin.x) * r.pivot.x),
            parentMin.y + parentSize.y * (r.anchorMin.y + (r.anchorMax.y - r.anchorMin.y) * r.pivot.y)};
}
}  // namespace

Vec3 Node::LocalPosition() const {
    // Between two UI nodes x and y come from the anchors, so they follow a resized parent; only z
    // is read from localPosition_.
    if (rect_ && parent_ && parent_->rect_) {
        const Vec2 ref = AnchorReference(*rect_, ParentRectMin(), ParentRectSize());
        return {ref.x + rect_->anchoredPosition.x, ref.y + rect_->anchoredPosition.y, localPosition_.z};
    }
    return localPosition_;
}

void Node::SetLocalPosition(Vec3 p) {
    if (rect_ && parent_ && parent_->rect_) {
        const Vec2 ref = AnchorReference(*rect_, ParentRectMin(), ParentRectSize());
        rect_->anchoredPosition = {p.x - ref.x, p.y - ref.y};
        localPosition_.z = p.z;
        return;
    }
    localPosition_ = p;
}

float Node::LocalRotationQuatZ() const { return std::sin(localRotationDeg_ * kDegToRad * 0.5f); }

Affine Node::WorldMatrix() const {
    const Vec3 lp = LocalPosition();
    const Affine local = Affine::Compose({lp.x, lp.y}, localRotationDeg_, {localScale_.x, localScale_.y});
    return parent_ ? parent_->WorldMatrix().Then(local) : local;
}

Vec3 Node::Position() const {
    const Affine m = WorldMatrix();
    float z = 0.0f;
    // Depth is a plain sum along the chain, untouched by scale or rotation; SetPosition subtracts
    // the parents' share to match.
    for (const Node* n = this; n; n = n->parent_) z += n->localPosition_.z;
    return {m.tx, m.ty, z};
}

void Node::SetPosition(Vec3 p) {
    float parentZ = 0.0f;
    for (const Node* n = parent_; n; n = n->parent_) parentZ += n->localPosition_.z;
    const Vec2 local = parent_ ? parent_->WorldMatrix().Inverse().Apply({p.x, p.y}) : Vec2{p.x, p.y};
    SetLocalPosition({local.x, local.y, p.z - parentZ});
}

float Node::Rotation() const { return WorldMatrix().RotationDeg(); }
Vec2 Node::LossyScale() const { return WorldMatrix().LossyScale(); }

void Node::MakeUi(const UiRect& rect) { rect_ = rect; }

Vec2 Node::AnchoredPosition() const { return rect_ ? rect_->anchoredPosition : Vec2{localPosition_.x, localPosition_.y}; }

void Node::SetAnchoredPosition(Vec2 p) {
    if (rect_) rect_->anchoredPosition = p;
    else localPosition_ = {p.x, p.y, localPosition_.z};
}

Vec2 Node::RectSize() const {
    if (!rect_) return {};
    if (parent_ && parent_->rect_) {
        const Vec2 ps = parent_->RectSize();
        // Anchors set apart stretch with the parent: width 200, anchors 0 to 1 and sizeDelta -20
        // give 180. Equal anchors leave just sizeDelta.
        return {ps.x * (rect_->anchorMax.x - rect_->anchorMin.x) + rect_->sizeDelta.x,
                ps.y * (rect_->anchorMax.y - rect_->anchorMin.y) + rect_->sizeDelta.y};
    }
    return rect_->sizeDelta;
}

Vec2 Node::RectMin() const {
    if (!rect_) return {};
    const Vec2 size = RectSize();
    return {-rect_->pivot.x * size.x, -rect_->pivot.y * size.y};
}

Component* Node::AddComponent(std::unique_ptr<Component> component) {
    Component* c = component.get();
    // The node link, type and ownership are all in place before the engine hears of the component.
    c->node = this;
    if (!c->type_) c->type_ = ComponentRegistry::Get().Find(std::type_index(typeid(*c)));
    components_.push_back(std::move(component));
    if (Engine::HasCurrent()) Engine::Current().OnComponentAdded(c);
    return c;
}

bool Node::SendMessage(std::string_view method) {
    bool taken = false;
    for (size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        // Enabled and active states are not checked, so a disabled component still receives the
        // message.
        if (c->IsDestroyed() || !c->Type()) continue;
        if (const MethodInfo* m = c->Type()->FindMethod(method)) {
            m->call(c->Type()->self(c), ActionArg{});
            taken = true;
        }
    }
    return taken;
}

}  // namespace cs
