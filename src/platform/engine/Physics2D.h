// 2D trigger contacts. Colliders (box, circle, polygon) on world nodes; every fixed step, every
// pair of overlapping enabled colliders of which at least one is a trigger reports a contact to
// the components of both nodes: OnTriggerEnter on the first step, OnTriggerStay on every step
// it lasts (the first included), OnTriggerExit when it ends. Removing or disabling a collider, or
// deactivating its node, ends its contacts (with OnTriggerExit). Reports go out after the whole
// step was detected, in a fixed order (the order the colliders were enabled), so results do not
// depend on memory layout. Also answers "which collider is under this world point".
//
// Limits: trigger contacts only (no bodies, no collision response); every pair of colliders is a
// candidate, even two on the same node. Shapes are rebuilt from the node transforms every step
// (a sweep over x keeps 1,000 colliders cheap). Touching counts as overlapping, within
// kTouchSlop. Depends on Node (world transforms) and Engine (the registry a collider joins).
#pragma once

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"

namespace cs {

// Shapes closer than this (world units; 1/1000 of a pixel at 100 px per unit) still overlap, so
// edges that touch exactly keep touching after rotation and scale add rounding.
constexpr float kTouchSlop = 1e-5f;

// A collider's shape in world space: a convex polygon, or a circle.
struct WorldShape {
    bool isCircle = false;
    Vec2 center{};
    float radius = 0.0f;
    // Polygon corners of a convex outline, counter-clockwise or clockwise. One or two points (a
    // collapsed scale) are a point or a segment; no points is a shape that touches nothing.
    std::vector<Vec2> points;
};

class Physics2D;

class Collider2D : public Component {
public:
    ~Collider2D() override;

    Vec2 offset{};  // centre of the shape in the node's local space
    bool isTrigger = false;

    virtual WorldShape Shape() const = 0;
    bool ContainsPoint(Vec2 world) const;
    uint64_t PhysicsOrder() const { return physicsOrder_; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    template <class F> static void DescribeCollider(F& f) {
        f.Bind("offset", &Collider2D::offset);
        f.Bind("isTrigger", &Collider2D::isTrigger);
    }

private:
    friend class Physics2D;
    uint64_t physicsOrder_ = 0;
    // The registry this collider is in, or nullptr. Kept so that OnDisable and the destructor
    // leave the registry they joined, even when another engine is current by then.
    Physics2D* registeredWith_ = nullptr;
};

class BoxCollider2D : public Collider2D {
public:
    Vec2 size{1.0f, 1.0f};
    WorldShape Shape() const override;
    static void Describe(FieldSet<BoxCollider2D>& f) {
        DescribeCollider(f);
        f.Bind("size", &BoxCollider2D::size);
    }
};

class CircleCollider2D : public Collider2D {
public:
    float radius = 0.5f;
    WorldShape Shape() const override;
    static void Describe(FieldSet<CircleCollider2D>& f) {
        DescribeCollider(f);
        f.Bind("radius", &CircleCollider2D::radius);
    }
};

// A convex polygon (a concave outline is tested by its convex hull).
class PolygonCollider2D : public Collider2D {
public:
    std::vector<Vec2> points;
    WorldShape Shape() const override;
    static void Describe(FieldSet<PolygonCollider2D>& f) {
        DescribeCollider(f);
        f.Bind("points", &PolygonCollider2D::points);
    }
};

bool Overlaps(const WorldShape& a, const WorldShape& b);
bool ShapeContains(const WorldShape& s, Vec2 p);

class Physics2D {
public:
    Physics2D() = default;
    ~Physics2D();
    Physics2D(const Physics2D&) = delete;  // colliders point back at their registry
    Physics2D& operator=(const Physics2D&) = delete;

    // Registers an enabled collider of an active node (others are refused) and gives it the next
    // PhysicsOrder. Adding a registered collider again does nothing.
    void Add(Collider2D* c);
    // Unregisters it and ends its contacts at once: OnTriggerExit to the enabled components of
    // both nodes. Safe inside a trigger callback; does nothing for an unregistered collider.
    void Remove(Collider2D* c);
    // Detects contacts and reports them (Enter/Stay/Exit). Called once per fixed step.
    void Step();
    // Enabled colliders containing the world point, in the order they were enabled.
    std::vector<Collider2D*> CollidersAt(Vec2 world) const;
    size_t ContactCount() const { return contacts_.size(); }
    size_t ColliderCount() const { return colliders_.size(); }

private:
    friend class Collider2D;
    enum class Phase { Enter, Stay, Exit };
    // One registration: the order names it, so a collider removed and added again is a new one.
    struct Entry {
        Collider2D* collider = nullptr;
        uint64_t order = 0;
    };
    struct Pair {
        Entry a;  // the smaller order
        Entry b;
        friend bool operator<(const Pair& l, const Pair& r) {
            return l.a.order != r.a.order ? l.a.order < r.a.order : l.b.order < r.b.order;
        }
    };

    // Unregisters without reports: a collider freed without OnDisable must not leave a dangling
    // pointer behind (its contacts are dropped silently).
    void Forget(Collider2D* c);
    // The registered collider of that order, or nullptr.
    Collider2D* Find(uint64_t order) const;
    // Still registered as that order, or being removed right now (its exits are going out).
    bool IsLive(const Entry& e) const;
    // Both sides live. `verifiedAt` is the removal count when that was last known true: only a
    // removal can end it, so the lookups run again only after one.
    bool StillLive(const Pair& pair, uint64_t& verifiedAt) const;
    // Calls the phase on every enabled component of a's node with b, then of b's node with a,
    // stopping as soon as either side is no longer live (a callback may remove either).
    void Report(const Pair& pair, Phase phase, uint64_t& verifiedAt);
    void ReportTo(const Pair& pair, Phase phase, bool toA, uint64_t& verifiedAt);

    std::vector<Entry> colliders_;                      // ascending order
    std::set<std::pair<uint64_t, uint64_t>> contacts_;  // physics orders, smaller first
    std::vector<Entry> removing_;                       // Removes in progress, innermost last
    uint64_t nextOrder_ = 1;
    uint64_t removals_ = 0;  // Removes and Forgets so far
};

}  // namespace cs
