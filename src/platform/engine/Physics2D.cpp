// 2D trigger contacts; see Physics2D.h.
//
// A step takes a snapshot of every registered collider's world shape, finds the overlapping pairs
// with a sweep over x, and compares them with the contacts of the previous step. Reports are
// delivered only after that, and each one re-checks that both colliders are still registered,
// because any callback may deactivate, destroy or disable anything (Remove then runs inside the
// callback and sends its own exits at once). Pointers are never followed after their collider
// left the registry; the registration order, not the address, names a registration.
#include "platform/engine/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/Check.h"

namespace cs {

namespace {

float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
float LengthSquared(Vec2 v) { return Dot(v, v); }

Affine WorldMatrixOf(const Component& c) { return c.node ? c.node->WorldMatrix() : Affine{}; }

// Twice the signed area: positive for counter-clockwise corners.
float SignedArea2(const std::vector<Vec2>& pts) {
    float sum = 0.0f;
    for (size_t i = 0; i < pts.size(); ++i) sum += Cross(pts[i], pts[(i + 1) % pts.size()]);
    return sum;
}

// Below this the outline is a point or a segment and its edge normals alone cannot separate it.
constexpr float kDegenerateArea2 = 1e-9f;

bool IsDegenerate(const std::vector<Vec2>& pts) {
    return pts.size() < 3 || std::fabs(SignedArea2(pts)) <= kDegenerateArea2;
}

// Andrew's monotone chain: counter-clockwise, without duplicate or collinear corners. Collinear
// input gives its two end points, identical input one point.
std::vector<Vec2> ConvexHull(std::vector<Vec2> pts) {
    auto less = [](Vec2 a, Vec2 b) { return a.x != b.x ? a.x < b.x : a.y < b.y; };
    std::sort(pts.begin(), pts.end(), less);
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<Vec2> hull(2 * pts.size());
    size_t k = 0;
    auto turnsLeft = [&](Vec2 p) { return Cross(hull[k - 1] - hull[k - 2], p - hull[k - 2]) > 0.0f; };
    for (Vec2 p : pts) {  // lower chain
        while (k >= 2 && !turnsLeft(p)) --k;
        hull[k++] = p;
    }
    const size_t lowerEnd = k + 1;
    for (size_t i = pts.size() - 1; i-- > 0;) {  // upper chain, back to the first point
        while (k >= lowerEnd && !turnsLeft(pts[i])) --k;
        hull[k++] = pts[i];
    }
    hull.resize(k - 1);  // the last point repeats the first
    return hull;
}

float SegmentDistanceSquared(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = LengthSquared(ab);
    const float t = len2 > 0.0f ? std::clamp(Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return LengthSquared(p - (a + ab * t));
}

// Strictly or on the boundary inside a convex outline of either winding.
bool InsideConvex(const std::vector<Vec2>& pts, Vec2 p) {
    const float area = SignedArea2(pts);
    if (pts.size() < 3 || std::fabs(area) <= kDegenerateArea2) return false;
    const float sign = area > 0.0f ? 1.0f : -1.0f;
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec2 a = pts[i];
        const Vec2 b = pts[(i + 1) % pts.size()];
        if (Cross(b - a, p - a) * sign < 0.0f) return false;
    }
    return true;
}

bool CircleTouchesPolygon(Vec2 center, float radius, const std::vector<Vec2>& pts) {
    if (pts.empty()) return false;
    if (InsideConvex(pts, center)) return true;
    float best = SegmentDistanceSquared(center, pts[0], pts[0]);
    for (size_t i = 0; i < pts.size(); ++i)
        best = std::min(best, SegmentDistanceSquared(center, pts[i], pts[(i + 1) % pts.size()]));
    const float reach = radius + kTouchSlop;
    return best <= reach * reach;
}

bool SeparatedOn(Vec2 axis, const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    auto project = [axis](const std::vector<Vec2>& pts, float& lo, float& hi) {
        lo = hi = Dot(pts[0], axis);
        for (Vec2 p : pts) {
            const float d = Dot(p, axis);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
    };
    float loA = 0.0f, hiA = 0.0f, loB = 0.0f, hiB = 0.0f;
    project(a, loA, hiA);
    project(b, loB, hiB);
    return hiA < loB - kTouchSlop || hiB < loA - kTouchSlop;
}

// Tries the edge normals of `from` as separating axes. A point or a segment also tries the two
// world axes: two flat outlines (a collapsed scale) can lie on one line, where edge normals see
// no gap, but any axis not perpendicular to that line does, and x or y always is one.
bool SeparatedByAxesOf(const std::vector<Vec2>& from, const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    for (size_t i = 0; i < from.size(); ++i) {
        const Vec2 edge = from[(i + 1) % from.size()] - from[i];
        const float len = edge.Length();
        if (len <= 0.0f) continue;
        if (SeparatedOn({-edge.y / len, edge.x / len}, a, b)) return true;  // unit axes keep kTouchSlop a distance
    }
    return IsDegenerate(from) && (SeparatedOn({1.0f, 0.0f}, a, b) || SeparatedOn({0.0f, 1.0f}, a, b));
}

bool PolygonsOverlap(const std::vector<Vec2>& a, const std::vector<Vec2>& b) {
    if (a.empty() || b.empty()) return false;
    return !SeparatedByAxesOf(a, a, b) && !SeparatedByAxesOf(b, a, b);
}

struct Bounds {
    Vec2 min{};
    Vec2 max{};
};

Bounds BoundsOf(const WorldShape& s) {
    if (s.isCircle) return {{s.center.x - s.radius, s.center.y - s.radius}, {s.center.x + s.radius, s.center.y + s.radius}};
    if (s.points.empty()) return {};
    Bounds b{s.points[0], s.points[0]};
    for (Vec2 p : s.points) {
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

}  // namespace

// ---- shapes ----

bool Overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.isCircle && b.isCircle) {
        const float reach = a.radius + b.radius + kTouchSlop;
        return LengthSquared(a.center - b.center) <= reach * reach;
    }
    if (a.isCircle) return CircleTouchesPolygon(a.center, a.radius, b.points);
    if (b.isCircle) return CircleTouchesPolygon(b.center, b.radius, a.points);
    return PolygonsOverlap(a.points, b.points);
}

bool ShapeContains(const WorldShape& s, Vec2 p) {
    if (s.isCircle) {
        const float reach = s.radius + kTouchSlop;
        return LengthSquared(p - s.center) <= reach * reach;
    }
    return CircleTouchesPolygon(p, 0.0f, s.points);
}

Collider2D::~Collider2D() {
    if (registeredWith_) registeredWith_->Forget(this);
}

bool Collider2D::ContainsPoint(Vec2 world) const { return ShapeContains(Shape(), world); }

void Collider2D::OnEnable() {
    if (Engine::HasCurrent()) Engine::Current().Physics().Add(this);
}

void Collider2D::OnDisable() {
    if (registeredWith_) registeredWith_->Remove(this);
}

WorldShape BoxCollider2D::Shape() const {
    const Affine m = WorldMatrixOf(*this);
    const Vec2 h = size * 0.5f;
    WorldShape s;
    s.points = {m.Apply(offset + Vec2{-h.x, -h.y}), m.Apply(offset + Vec2{h.x, -h.y}),
                m.Apply(offset + Vec2{h.x, h.y}), m.Apply(offset + Vec2{-h.x, h.y})};
    return s;
}

WorldShape CircleCollider2D::Shape() const {
    const Affine m = WorldMatrixOf(*this);
    const Vec2 scale = m.LossyScale();
    WorldShape s;
    s.isCircle = true;
    s.center = m.Apply(offset);
    s.radius = std::max(radius, 0.0f) * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return s;
}

WorldShape PolygonCollider2D::Shape() const {
    const Affine m = WorldMatrixOf(*this);
    std::vector<Vec2> world;
    world.reserve(points.size());
    for (Vec2 p : points) world.push_back(m.Apply(offset + p));
    WorldShape s;
    s.points = ConvexHull(std::move(world));  // an affine map keeps the hull a hull
    return s;
}

// ---- the registry ----

Physics2D::~Physics2D() {
    // Every registered collider is alive: a collider leaves in its destructor at the latest.
    for (const Entry& e : colliders_) e.collider->registeredWith_ = nullptr;
}

void Physics2D::Add(Collider2D* c) {
    if (!CS_CHECK(c != nullptr, "Physics2D::Add needs a collider") || c->registeredWith_) return;
    if (!c->node || !c->node->ActiveInHierarchy()) return;
    c->physicsOrder_ = nextOrder_++;
    c->registeredWith_ = this;
    colliders_.push_back({c, c->physicsOrder_});  // orders only grow: the list stays sorted
}

Collider2D* Physics2D::Find(uint64_t order) const {
    auto it = std::lower_bound(colliders_.begin(), colliders_.end(), order,
                               [](const Entry& e, uint64_t o) { return e.order < o; });
    return it != colliders_.end() && it->order == order ? it->collider : nullptr;
}

bool Physics2D::IsLive(const Entry& e) const {
    if (Find(e.order) == e.collider) return true;
    return std::any_of(removing_.begin(), removing_.end(),
                       [&](const Entry& r) { return r.order == e.order && r.collider == e.collider; });
}

void Physics2D::Remove(Collider2D* c) {
    if (!c || c->registeredWith_ != this || Find(c->physicsOrder_) != c) return;
    const Entry self{c, c->physicsOrder_};
    colliders_.erase(std::find_if(colliders_.begin(), colliders_.end(), [&](const Entry& e) { return e.order == self.order; }));
    c->registeredWith_ = nullptr;
    ++removals_;

    // End every contact before any callback runs, so a callback sees the collider already gone.
    std::vector<Pair> ended;
    for (auto it = contacts_.begin(); it != contacts_.end();) {
        if (it->first != self.order && it->second != self.order) {
            ++it;
            continue;
        }
        const uint64_t otherOrder = it->first == self.order ? it->second : it->first;
        const Entry other{Find(otherOrder), otherOrder};
        // A contact whose other side is gone ends without a word to either.
        if (CS_CHECK(other.collider != nullptr, "a contact outlived its collider"))
            ended.push_back(self.order < otherOrder ? Pair{self, other} : Pair{other, self});
        it = contacts_.erase(it);
    }
    removing_.push_back(self);
    for (const Pair& pair : ended) {
        uint64_t verifiedAt = removals_;  // each side is registered or on the removing stack
        Report(pair, Phase::Exit, verifiedAt);
    }
    // Nested Removes pop their own entries first; the one left on top is ours (or was cleared by
    // Forget if a callback freed the collider, which keeps the stack depth right all the same).
    removing_.pop_back();
}

void Physics2D::Forget(Collider2D* c) {
    colliders_.erase(std::remove_if(colliders_.begin(), colliders_.end(), [c](const Entry& e) { return e.collider == c; }),
                     colliders_.end());
    const uint64_t order = c->physicsOrder_;
    std::erase_if(contacts_, [order](const auto& k) { return k.first == order || k.second == order; });
    for (Entry& r : removing_)
        if (r.collider == c) r = Entry{};  // order 0 is never given out: nothing matches it
    c->registeredWith_ = nullptr;
    ++removals_;
}

void Physics2D::Step() {
    // Snapshot: the shapes as they stand at the start of the step.
    struct Item {
        Entry entry;
        WorldShape shape;
        Bounds bounds;
        bool trigger = false;
    };
    std::vector<Item> items;
    items.reserve(colliders_.size());
    bool anyTrigger = false;
    for (const Entry& e : colliders_) {
        Item item{e, e.collider->Shape(), {}, e.collider->isTrigger};
        item.bounds = BoundsOf(item.shape);
        anyTrigger = anyTrigger || item.trigger;
        items.push_back(std::move(item));
    }

    // Sweep over x: after sorting by left edge, a collider can only meet the ones that start
    // before its right edge ends, so the bounds test runs on near neighbours only.
    std::vector<Pair> found;
    if (anyTrigger) {
        std::vector<size_t> byLeft(items.size());
        for (size_t i = 0; i < items.size(); ++i) byLeft[i] = i;
        std::sort(byLeft.begin(), byLeft.end(), [&](size_t l, size_t r) { return items[l].bounds.min.x < items[r].bounds.min.x; });
        for (size_t i = 0; i < byLeft.size(); ++i) {
            const Item& a = items[byLeft[i]];
            for (size_t j = i + 1; j < byLeft.size(); ++j) {
                const Item& b = items[byLeft[j]];
                if (b.bounds.min.x > a.bounds.max.x + kTouchSlop) break;
                if (!a.trigger && !b.trigger) continue;
                if (b.bounds.min.y > a.bounds.max.y + kTouchSlop || a.bounds.min.y > b.bounds.max.y + kTouchSlop) continue;
                if (!Overlaps(a.shape, b.shape)) continue;
                found.push_back(a.entry.order < b.entry.order ? Pair{a.entry, b.entry} : Pair{b.entry, a.entry});
            }
        }
        std::sort(found.begin(), found.end());
    }

    // Merge with last step's contacts (both sorted by pair) into one list of reports.
    enum class Change { Began, Lasted, Ended };
    struct Pending {
        Pair pair;
        Change change = Change::Lasted;
    };
    std::vector<Pending> pending;
    pending.reserve(found.size() + contacts_.size());
    auto oldIt = contacts_.begin();
    auto newIt = found.begin();
    auto endedPair = [this](const std::pair<uint64_t, uint64_t>& k) {
        return Pair{{Find(k.first), k.first}, {Find(k.second), k.second}};
    };
    while (oldIt != contacts_.end() || newIt != found.end()) {
        const bool takeOld = newIt == found.end() ||
                             (oldIt != contacts_.end() && *oldIt < std::pair{newIt->a.order, newIt->b.order});
        if (takeOld) {
            pending.push_back({endedPair(*oldIt), Change::Ended});
            ++oldIt;
        } else if (oldIt != contacts_.end() && *oldIt == std::pair{newIt->a.order, newIt->b.order}) {
            pending.push_back({*newIt, Change::Lasted});
            ++oldIt;
            ++newIt;
        } else {
            pending.push_back({*newIt, Change::Began});
            ++newIt;
        }
    }

    // Deliver. contacts_ changes pair by pair, just before that pair's reports, so a Remove from a
    // callback ends exactly the contacts that were announced (and none twice).
    const uint64_t removalsAtSnapshot = removals_;  // every collider of the snapshot is live here
    for (const Pending& p : pending) {
        uint64_t verifiedAt = removalsAtSnapshot;
        if (!StillLive(p.pair, verifiedAt)) continue;  // Remove already sent its exits
        const std::pair key{p.pair.a.order, p.pair.b.order};
        switch (p.change) {
            case Change::Began:
                contacts_.insert(key);
                Report(p.pair, Phase::Enter, verifiedAt);
                Report(p.pair, Phase::Stay, verifiedAt);
                break;
            case Change::Lasted:
                Report(p.pair, Phase::Stay, verifiedAt);
                break;
            case Change::Ended:
                // Still there: only Remove ends a contact early, and it unregisters a side too.
                contacts_.erase(key);
                Report(p.pair, Phase::Exit, verifiedAt);
                break;
        }
    }
}

bool Physics2D::StillLive(const Pair& pair, uint64_t& verifiedAt) const {
    if (verifiedAt == removals_) return true;
    if (!IsLive(pair.a) || !IsLive(pair.b)) return false;
    verifiedAt = removals_;
    return true;
}

void Physics2D::Report(const Pair& pair, Phase phase, uint64_t& verifiedAt) {
    ReportTo(pair, phase, true, verifiedAt);
    ReportTo(pair, phase, false, verifiedAt);
}

void Physics2D::ReportTo(const Pair& pair, Phase phase, bool toA, uint64_t& verifiedAt) {
    // Indexes, not iterators, and every pointer re-read after each callback: a callback may add
    // components to the node or take either collider out of the registry.
    for (size_t i = 0;; ++i) {
        if (!StillLive(pair, verifiedAt)) return;
        Collider2D* receiver = toA ? pair.a.collider : pair.b.collider;
        Collider2D& other = toA ? *pair.b.collider : *pair.a.collider;
        if (!receiver->node) return;
        const auto& components = receiver->node->Components();
        if (i >= components.size()) return;
        Component* c = components[i].get();
        if (!c->Enabled() || c->IsDestroyed()) continue;
        switch (phase) {
            case Phase::Enter: c->OnTriggerEnter(other); break;
            case Phase::Stay: c->OnTriggerStay(other); break;
            case Phase::Exit: c->OnTriggerExit(other); break;
        }
    }
}

std::vector<Collider2D*> Physics2D::CollidersAt(Vec2 world) const {
    std::vector<Collider2D*> out;
    for (const Entry& e : colliders_)
        if (e.collider->ContainsPoint(world)) out.push_back(e.collider);
    return out;
}

}  // namespace cs
