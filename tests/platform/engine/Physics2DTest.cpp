// Tests of the 2D trigger contacts: world shapes of the three colliders, the overlap and point
// tests, and the Enter / Stay / Exit reports the engine's fixed step delivers, including what
// happens when a callback deactivates, destroys or disables things during delivery.
//
// Runs on a headless Engine; one frame of 0.02 s is exactly one fixed step. Expected overlaps are
// worked out by hand from the geometry written next to each case, never from the code under test.
// Depends on GoogleTest and the engine core (Node, Component, Engine).
#include "platform/engine/Physics2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/engine/Engine.h"

namespace cs {
namespace {

constexpr float kStep = kFixedDeltaTime;  // one frame of this length runs one fixed step

// Counts the reports it receives and, when given a journal, writes them there in arrival order
// as "<own node> <phase> <other node>", so tests can check order across nodes.
class TriggerProbe : public Component {
public:
    int enters = 0;
    int stays = 0;
    int exits = 0;
    Collider2D* lastOther = nullptr;
    std::vector<std::string>* journal = nullptr;
    std::function<void(Collider2D&)> onEnter;  // runs inside the callback: the hook for re-entrancy tests
    std::function<void(Collider2D&)> onStay;

    void OnTriggerEnter(Collider2D& other) override {
        ++enters;
        Note("enter", other);
        if (onEnter) onEnter(other);
    }
    void OnTriggerStay(Collider2D& other) override {
        ++stays;
        Note("stay", other);
        if (onStay) onStay(other);
    }
    void OnTriggerExit(Collider2D& other) override {
        ++exits;
        Note("exit", other);
    }

private:
    void Note(const char* phase, Collider2D& other) {
        lastOther = &other;
        if (journal) journal->push_back(node->name + " " + phase + " " + other.node->name);
    }
};

// One collider on its own root node, described as data so that overlap cases read as a table.
struct Body {
    enum Kind { Box, Circle, Polygon };
    Kind kind = Box;
    Vec2 position{};
    float rotation = 0.0f;
    Vec2 scale{1.0f, 1.0f};
    Vec2 size{1.0f, 1.0f};     // box
    float radius = 0.5f;       // circle
    std::vector<Vec2> points;  // polygon
    Vec2 offset{};
};

Body BoxAt(Vec2 position, float rotation = 0.0f, Vec2 scale = {1.0f, 1.0f}) {
    Body b;
    b.position = position;
    b.rotation = rotation;
    b.scale = scale;
    return b;
}
Body CircleAt(Vec2 position, float radius, Vec2 scale = {1.0f, 1.0f}) {
    Body b;
    b.kind = Body::Circle;
    b.position = position;
    b.scale = scale;
    b.radius = radius;
    return b;
}
Body PolygonAt(Vec2 position, std::vector<Vec2> points) {
    Body b;
    b.kind = Body::Polygon;
    b.position = position;
    b.points = std::move(points);
    return b;
}
Body WithOffset(Body b, Vec2 offset) {
    b.offset = offset;
    return b;
}

// The right triangle (0,0) (2,0) (0,2): its long edge is the line x + y = 2.
const std::vector<Vec2> kTriangle = {{0.0f, 0.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}};
// A "C" opening to the right: a 3 x 3 square with the notch 1 < x < 3, 1 < y < 2 cut out.
const std::vector<Vec2> kNotched = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {3, 2}, {3, 3}, {0, 3}};

class Physics2DTest : public ::testing::Test {
protected:
    // Declared before the engine so it outlives it: closing the engine ends contacts, and the
    // probes write those exits here.
    std::vector<std::string> journal;
    Engine engine{EngineConfig{}};

    Physics2D& Physics() { return engine.Physics(); }

    void RunSteps(int steps = 1) {
        for (int i = 0; i < steps; ++i) engine.Frame(FrameInput{}, kStep);
    }

    Node* MakeNode(const std::string& name, Vec2 position = {}, Node* parent = nullptr) {
        Node* n = engine.CreateNode(name, parent);
        n->SetLocalPosition({position.x, position.y, 0.0f});
        return n;
    }

    Collider2D* AddBody(Node* n, const Body& b) {
        n->SetLocalPosition({b.position.x, b.position.y, 0.0f});
        n->SetLocalRotation(b.rotation);
        n->SetLocalScale({b.scale.x, b.scale.y, 1.0f});
        Collider2D* c = nullptr;
        switch (b.kind) {
            case Body::Box: c = n->Add<BoxCollider2D>(); static_cast<BoxCollider2D*>(c)->size = b.size; break;
            case Body::Circle: c = n->Add<CircleCollider2D>(); static_cast<CircleCollider2D*>(c)->radius = b.radius; break;
            case Body::Polygon: c = n->Add<PolygonCollider2D>(); static_cast<PolygonCollider2D*>(c)->points = b.points; break;
        }
        c->offset = b.offset;
        return c;
    }

    WorldShape ShapeOf(const Body& b) { return AddBody(MakeNode("shape"), b)->Shape(); }

    // A node with a unit box collider and a probe that writes to the fixture's journal.
    struct Actor {
        Node* node = nullptr;
        BoxCollider2D* box = nullptr;
        TriggerProbe* probe = nullptr;
    };
    Actor MakeActor(const std::string& name, Vec2 position, bool trigger, Node* parent = nullptr) {
        Actor a;
        a.node = MakeNode(name, position, parent);
        a.box = a.node->Add<BoxCollider2D>();
        a.box->isTrigger = trigger;
        a.probe = a.node->Add<TriggerProbe>();
        a.probe->journal = &journal;
        return a;
    }
};

void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
}

// Every expected corner appears once among the shape's corners (in any order and winding).
void ExpectCorners(const WorldShape& s, const std::vector<Vec2>& expected) {
    ASSERT_FALSE(s.isCircle);
    ASSERT_EQ(s.points.size(), expected.size());
    for (Vec2 e : expected) {
        int matches = 0;
        for (Vec2 p : s.points) matches += std::fabs(p.x - e.x) < 1e-4f && std::fabs(p.y - e.y) < 1e-4f;
        EXPECT_EQ(matches, 1) << "corner (" << e.x << ", " << e.y << ")";
    }
}

// ---- world shapes ----

TEST_F(Physics2DTest, BoxShapeFollowsOffsetSizeAndEveryTransformAbove) {
    // Parent at (10, 0) scaled (2, 1); child turned 90 degrees; box 2 x 1 centred at (1, 0).
    // Local corners (0, +-0.5), (2, +-0.5); turned: (+-0.5, 0), (+-0.5, 2); scaled: x doubles.
    Node* parent = MakeNode("parent", {10.0f, 0.0f});
    parent->SetLocalScale({2.0f, 1.0f, 1.0f});
    Node* child = MakeNode("child", {}, parent);
    child->SetLocalRotation(90.0f);
    auto* box = child->Add<BoxCollider2D>();
    box->size = {2.0f, 1.0f};
    box->offset = {1.0f, 0.0f};
    ExpectCorners(box->Shape(), {{11.0f, 0.0f}, {11.0f, 2.0f}, {9.0f, 2.0f}, {9.0f, 0.0f}});
}

TEST_F(Physics2DTest, BoxUnderNonUniformScaleOfATurnedChildIsAParallelogram) {
    // A unit box turned 45 degrees is the diamond (+-0.707, 0), (0, +-0.707); the parent's x scale
    // of 2 then stretches it into a rhombus, which no rotated rectangle matches.
    Node* parent = MakeNode("parent");
    parent->SetLocalScale({2.0f, 1.0f, 1.0f});
    Node* child = MakeNode("child", {}, parent);
    child->SetLocalRotation(45.0f);
    auto* box = child->Add<BoxCollider2D>();
    const float h = std::sqrt(0.5f);
    ExpectCorners(box->Shape(), {{2 * h, 0.0f}, {0.0f, h}, {-2 * h, 0.0f}, {0.0f, -h}});
    EXPECT_TRUE(box->ContainsPoint({1.3f, 0.0f}));   // 1.3 / 1.414 < 1
    EXPECT_FALSE(box->ContainsPoint({0.8f, 0.4f}));  // 0.8 / 1.414 + 0.4 / 0.707 = 1.13
}

TEST_F(Physics2DTest, CircleShapeScalesByTheLargerAxisAndMovesItsOffset) {
    struct Case { Body body; Vec2 center; float radius; };
    const Case cases[] = {
        {CircleAt({1.0f, 2.0f}, 0.5f), {1.0f, 2.0f}, 0.5f},
        {CircleAt({}, 0.5f, {1.0f, 3.0f}), {}, 1.5f},
        {CircleAt({}, 0.5f, {1.0f, -3.0f}), {}, 1.5f},  // a mirrored axis still counts by its size
        {CircleAt({}, 0.5f, {-4.0f, 2.0f}), {}, 2.0f},
        {WithOffset(CircleAt({5.0f, 0.0f}, 1.0f, {2.0f, 2.0f}), {1.0f, 0.0f}), {7.0f, 0.0f}, 2.0f},
    };
    for (const Case& c : cases) {
        const WorldShape s = ShapeOf(c.body);
        ASSERT_TRUE(s.isCircle);
        ExpectNear(s.center, c.center, "centre");
        EXPECT_NEAR(s.radius, c.radius, 1e-5f);
    }
    Body turned = WithOffset(CircleAt({}, 0.5f), {1.0f, 0.0f});
    turned.rotation = 90.0f;  // the offset turns with the node
    ExpectNear(ShapeOf(turned).center, {0.0f, 1.0f}, "turned offset");
}

TEST_F(Physics2DTest, PolygonShapeIsTheConvexHullOfItsTransformedPoints) {
    // The notch's inner corners (1, 1) and (1, 2) fall inside the hull; the outline is the square.
    Body notched = WithOffset(PolygonAt({10.0f, 0.0f}, kNotched), {-1.5f, -1.5f});
    ExpectCorners(ShapeOf(notched), {{8.5f, -1.5f}, {11.5f, -1.5f}, {11.5f, 1.5f}, {8.5f, 1.5f}});
    // Repeated and collinear points add no corners.
    ExpectCorners(ShapeOf(PolygonAt({}, {{0, 0}, {1, 0}, {2, 0}, {2, 0}, {0, 2}, {0, 0}})), {{0, 0}, {2, 0}, {0, 2}});
}

// ---- overlap tests ----

TEST_F(Physics2DTest, OverlapTable) {
    const float kHalfRoot2 = std::sqrt(0.5f);
    struct Case { const char* name; Body a; Body b; bool overlap; };
    const Case cases[] = {
        // Unit boxes: edges meet at x = 0.5 when 1 apart.
        {"boxes overlapping", BoxAt({}), BoxAt({0.9f, 0.3f}), true},
        {"boxes touching edges", BoxAt({}), BoxAt({1.0f, 0.0f}), true},
        {"boxes touching corners", BoxAt({}), BoxAt({1.0f, 1.0f}), true},
        {"boxes separated", BoxAt({}), BoxAt({1.01f, 0.0f}), false},
        // A unit box turned 45 degrees reaches x = 0.7071; the other box's left edge is at x - 0.5.
        {"turned box reaching", BoxAt({}, 45.0f), BoxAt({1.2f, 0.0f}), true},
        {"turned box short", BoxAt({}, 45.0f), BoxAt({1.22f, 0.0f}), false},
        // Bounds overlap but the diamond |x| + |y| <= 0.707 misses the corner (0.5, 0.5).
        {"turned box, bounds only", BoxAt({}, 45.0f), BoxAt({1.0f, 1.0f}), false},
        // Two such diamonds reach 0.5 each along their shared edge normal (1, 1) / sqrt 2.
        {"both turned, edge to edge", BoxAt({}, 45.0f), BoxAt({kHalfRoot2, kHalfRoot2}, 45.0f), true},
        {"both turned, apart", BoxAt({}, 45.0f), BoxAt({0.72f, 0.72f}, 45.0f), false},  // 1.018 apart
        // Scaled (4, 0.5): spans |x| <= 2, |y| <= 0.25.
        {"scaled box long side", BoxAt({}, 0.0f, {4.0f, 0.5f}), BoxAt({2.4f, 0.0f}), true},
        {"scaled box thin side", BoxAt({}, 0.0f, {4.0f, 0.5f}), BoxAt({0.0f, 0.8f}), false},
        {"box offset", WithOffset(BoxAt({}), {2.0f, 0.0f}), BoxAt({2.9f, 0.0f}), true},
        // Circle r 0.5 against the unit box.
        {"circle touching box edge", CircleAt({1.0f, 0.0f}, 0.5f), BoxAt({}), true},
        {"circle off box edge", CircleAt({1.01f, 0.0f}, 0.5f), BoxAt({}), false},
        {"circle near box corner", CircleAt({0.8f, 0.8f}, 0.5f), BoxAt({}), true},      // 0.42 from the corner
        {"circle beside box corner", CircleAt({0.9f, 0.9f}, 0.5f), BoxAt({}), false},   // 0.57 from the corner
        {"small circle inside big box", CircleAt({}, 0.1f), BoxAt({}, 0.0f, {4.0f, 4.0f}), true},
        {"circle against turned box", CircleAt({1.1f, 0.0f}, 0.4f), BoxAt({}, 45.0f), true},  // tip at 0.707
        // Circles: radii 0.5 + 0.5.
        {"circles touching", CircleAt({}, 0.5f), CircleAt({1.0f, 0.0f}, 0.5f), true},
        {"circles diagonal", CircleAt({}, 0.5f), CircleAt({0.7f, 0.7f}, 0.5f), true},    // 0.99 apart
        {"circles separated", CircleAt({}, 0.5f), CircleAt({0.71f, 0.71f}, 0.5f), false},  // 1.004 apart
        {"scaled circle reaching", CircleAt({}, 0.5f, {1.0f, -3.0f}), CircleAt({0.0f, 1.9f}, 0.5f), true},
        // Triangle against a unit box whose lower-left corner sits at (x - 0.5, y - 0.5).
        {"triangle touching box corner", PolygonAt({}, kTriangle), BoxAt({1.5f, 1.5f}), true},  // corner on x + y = 2
        {"triangle, bounds only", PolygonAt({}, kTriangle), BoxAt({1.6f, 1.6f}), false},
        {"triangle and circle", PolygonAt({}, kTriangle), CircleAt({1.5f, 1.5f}, 0.71f), true},  // 0.707 from the edge
        {"triangle beside circle", PolygonAt({}, kTriangle), CircleAt({1.5f, 1.5f}, 0.69f), false},
        {"triangles point to point", PolygonAt({}, kTriangle), PolygonAt({2.0f, 0.0f}, kTriangle), true},
        // A concave outline counts by its hull, so the notch is inside.
        {"circle in the notch", PolygonAt({}, kNotched), CircleAt({2.0f, 1.5f}, 0.2f), true},
        // A box collapsed to the segment x = 0, |y| <= 0.5.
        {"segment on box edge", BoxAt({}, 0.0f, {0.0f, 1.0f}), BoxAt({0.5f, 0.0f}), true},
        {"segment off box edge", BoxAt({}, 0.0f, {0.0f, 1.0f}), BoxAt({0.6f, 0.0f}), false},
        {"segments in line, apart", BoxAt({}, 0.0f, {0.0f, 1.0f}), BoxAt({0.0f, 1.6f}, 0.0f, {0.0f, 1.0f}), false},
        {"segments crossing", BoxAt({}, 0.0f, {0.0f, 1.0f}), BoxAt({}, 0.0f, {1.0f, 0.0f}), true},
    };
    for (const Case& c : cases) {
        const WorldShape a = ShapeOf(c.a);
        const WorldShape b = ShapeOf(c.b);
        EXPECT_EQ(Overlaps(a, b), c.overlap) << c.name;
        EXPECT_EQ(Overlaps(b, a), c.overlap) << c.name << " (swapped)";
    }
}

TEST(Physics2DShapeTest, ShapeContainsTable) {
    WorldShape clockwiseSquare;  // the unit square from (0, 0), wound clockwise
    clockwiseSquare.points = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    WorldShape circle;
    circle.isCircle = true;
    circle.center = {2.0f, 2.0f};
    circle.radius = 1.0f;
    WorldShape segment;
    segment.points = {{0, 0}, {2, 2}};
    const WorldShape empty;

    struct Case { const char* name; const WorldShape& shape; Vec2 point; bool inside; };
    const Case cases[] = {
        {"square centre", clockwiseSquare, {0.5f, 0.5f}, true},
        {"square edge", clockwiseSquare, {1.0f, 0.5f}, true},
        {"square corner", clockwiseSquare, {0.0f, 1.0f}, true},
        {"square outside", clockwiseSquare, {1.01f, 0.5f}, false},
        {"square beside a corner", clockwiseSquare, {-0.1f, 1.1f}, false},
        {"circle centre", circle, {2.0f, 2.0f}, true},
        {"circle rim", circle, {3.0f, 2.0f}, true},
        {"circle outside", circle, {2.75f, 2.75f}, false},  // 1.06 from the centre
        {"on the segment", segment, {1.0f, 1.0f}, true},
        {"beside the segment", segment, {1.0f, 1.1f}, false},
        {"empty shape", empty, {0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(ShapeContains(c.shape, c.point), c.inside) << c.name;
    EXPECT_FALSE(Overlaps(empty, clockwiseSquare));
}

// ---- reports ----

TEST_F(Physics2DTest, MoverPassingThroughTriggerGetsEnterStaysThenExit) {
    Actor zone = MakeActor("zone", {}, true);
    Actor mover = MakeActor("mover", {-3.0f, 0.0f}, false);
    // Moving 0.5 a step from x = -3: unit boxes overlap while |x| <= 1 (touching at both ends).
    std::vector<std::string> perStep;
    for (int i = 0; i < 10; ++i) {
        mover.node->SetLocalPosition({-3.0f + 0.5f * static_cast<float>(i), 0.0f, 0.0f});
        journal.clear();
        RunSteps();
        std::string line;
        for (const std::string& e : journal) line += (line.empty() ? "" : ", ") + e;
        perStep.push_back(line);
    }
    const std::string enter = "zone enter mover, mover enter zone, zone stay mover, mover stay zone";
    const std::string stay = "zone stay mover, mover stay zone";
    const std::vector<std::string> expected = {
        "", "", "", "",                                 // x = -3 .. -1.5
        enter, stay, stay, stay, stay,                  // x = -1 .. 1
        "zone exit mover, mover exit zone",             // x = 1.5
    };
    EXPECT_EQ(perStep, expected);
    EXPECT_EQ(zone.probe->lastOther, mover.box);
    EXPECT_EQ(mover.probe->lastOther, zone.box);
    EXPECT_EQ(Physics().ContactCount(), 0u);
    RunSteps(2);
    EXPECT_EQ(zone.probe->exits, 1);  // an ended contact reports its exit once
}

TEST_F(Physics2DTest, ReportsNeedATriggerOnEitherSide) {
    struct Case { bool aTrigger; bool bTrigger; bool reported; };
    const Case cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
    std::vector<Actor> pairs;
    for (size_t i = 0; i < std::size(cases); ++i) {  // each case 10 apart, so cases never meet
        const float x = 10.0f * static_cast<float>(i);
        pairs.push_back(MakeActor("a", {x, 0.0f}, cases[i].aTrigger));
        pairs.push_back(MakeActor("b", {x + 0.5f, 0.0f}, cases[i].bTrigger));
    }
    RunSteps();
    size_t contacts = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const int expected = cases[i].reported ? 1 : 0;
        EXPECT_EQ(pairs[2 * i].probe->enters, expected) << cases[i].aTrigger << cases[i].bTrigger;
        EXPECT_EQ(pairs[2 * i + 1].probe->enters, expected) << cases[i].aTrigger << cases[i].bTrigger;
        contacts += cases[i].reported;
    }
    EXPECT_EQ(Physics().ContactCount(), contacts);
}

TEST_F(Physics2DTest, ClearingIsTriggerEndsTheContactAtTheNextStep) {
    Actor zone = MakeActor("zone", {}, true);
    Actor mover = MakeActor("mover", {0.5f, 0.0f}, false);
    RunSteps();
    zone.box->isTrigger = false;
    RunSteps(2);
    EXPECT_EQ(zone.probe->enters, 1);
    EXPECT_EQ(zone.probe->stays, 1);
    EXPECT_EQ(zone.probe->exits, 1);
    EXPECT_EQ(mover.probe->exits, 1);
}

TEST_F(Physics2DTest, ReportsGoOutInEnableOrderToEveryEnabledComponent) {
    // Enabled in the order zone, right, left; left sits first along x, so a broad phase that
    // reports in spatial order would put it first.
    Actor zone = MakeActor("zone", {}, true);
    MakeActor("right", {0.6f, 0.0f}, false);
    MakeActor("left", {-0.6f, 0.0f}, false);
    auto* second = zone.node->Add<TriggerProbe>();
    second->journal = &journal;
    auto* disabled = zone.node->Add<TriggerProbe>();
    disabled->SetEnabled(false);
    RunSteps();
    const std::vector<std::string> expected = {
        "zone enter right", "zone enter right", "right enter zone",
        "zone stay right",  "zone stay right",  "right stay zone",
        "zone enter left",  "zone enter left",  "left enter zone",
        "zone stay left",   "zone stay left",   "left stay zone",
    };
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(disabled->enters + disabled->stays, 0);
    // Right and left do not reach each other (1.2 apart), and neither is a trigger anyway.
    EXPECT_EQ(Physics().ContactCount(), 2u);
}

// How a test takes a collider out: each must end its contacts with an exit to both sides.
enum class Removal { DeactivateNode, DeactivateParent, DisableCollider, DestroyNode };

// (how, whether the trigger side is the one taken out)
class Physics2DRemovalTest : public Physics2DTest, public ::testing::WithParamInterface<std::tuple<Removal, bool>> {};

TEST_P(Physics2DRemovalTest, EndsContactsWithExitOnBothSides) {
    const auto [how, removeTrigger] = GetParam();
    Node* holder = MakeNode("holder");
    Actor zone = MakeActor("zone", {}, true, removeTrigger ? holder : nullptr);
    Actor mover = MakeActor("mover", {0.5f, 0.0f}, false, removeTrigger ? nullptr : holder);
    Actor& gone = removeTrigger ? zone : mover;
    Actor& kept = removeTrigger ? mover : zone;
    RunSteps();
    ASSERT_EQ(kept.probe->enters, 1);
    ASSERT_EQ(Physics().ColliderCount(), 2u);

    switch (how) {
        case Removal::DeactivateNode: gone.node->SetActive(false); break;
        case Removal::DeactivateParent: holder->SetActive(false); break;
        case Removal::DisableCollider: gone.box->SetEnabled(false); break;
        case Removal::DestroyNode:
            engine.Destroy(gone.node);
            RunSteps();  // destroys happen at the end of the frame (after this frame's stay)
            break;
    }
    EXPECT_EQ(kept.probe->exits, 1);
    EXPECT_EQ(kept.probe->lastOther, gone.box);
    EXPECT_EQ(Physics().ContactCount(), 0u);
    EXPECT_EQ(Physics().ColliderCount(), 1u);
    if (how != Removal::DestroyNode) {
        EXPECT_EQ(gone.probe->exits, 1);  // the node's own components hear it too
        EXPECT_EQ(gone.probe->lastOther, kept.box);
    }

    const int staysBefore = kept.probe->stays;
    RunSteps(2);
    EXPECT_EQ(kept.probe->stays, staysBefore);
    EXPECT_EQ(kept.probe->exits, 1);
}

INSTANTIATE_TEST_SUITE_P(Removals, Physics2DRemovalTest,
                         ::testing::Combine(::testing::Values(Removal::DeactivateNode, Removal::DeactivateParent,
                                                              Removal::DisableCollider, Removal::DestroyNode),
                                            ::testing::Bool()));

TEST_F(Physics2DTest, ReactivatedColliderEntersAgain) {
    Actor zone = MakeActor("zone", {}, true);
    Actor mover = MakeActor("mover", {0.5f, 0.0f}, false);
    RunSteps();
    mover.node->SetActive(false);
    RunSteps();
    mover.node->SetActive(true);
    RunSteps();
    EXPECT_EQ(zone.probe->enters, 2);
    EXPECT_EQ(zone.probe->exits, 1);
    EXPECT_EQ(Physics().ContactCount(), 1u);
}

TEST_F(Physics2DTest, CollidersOfInactiveNodesAreNeverRegistered) {
    Node* asleep = MakeNode("asleep");
    asleep->SetActive(false);
    auto* box = asleep->Add<BoxCollider2D>();
    box->isTrigger = true;
    Actor mover = MakeActor("mover", {}, false);
    RunSteps();
    EXPECT_EQ(Physics().ColliderCount(), 1u);  // the mover only
    EXPECT_EQ(mover.probe->enters, 0);
    Physics().Add(box);  // asked directly, the registry refuses it too
    EXPECT_EQ(Physics().ColliderCount(), 1u);
    asleep->SetActive(true);
    RunSteps();
    EXPECT_EQ(Physics().ColliderCount(), 2u);
    EXPECT_EQ(mover.probe->enters, 1);
    const uint64_t order = box->PhysicsOrder();
    Physics().Add(box);  // already in: nothing changes
    EXPECT_EQ(Physics().ColliderCount(), 2u);
    EXPECT_EQ(box->PhysicsOrder(), order);
}

TEST_F(Physics2DTest, ColliderFreedWhileRegisteredLeavesTheRegistry) {
    // The engine always disables a collider before freeing it; one freed without that (owned
    // outside any node) must not leave a dangling pointer for the next step.
    Actor mover = MakeActor("mover", {}, false);
    auto loose = std::make_unique<BoxCollider2D>();
    loose->node = MakeNode("loose");
    loose->isTrigger = true;
    Physics().Add(loose.get());
    RunSteps();
    ASSERT_EQ(Physics().ContactCount(), 1u);
    loose.reset();
    EXPECT_EQ(Physics().ColliderCount(), 1u);
    EXPECT_EQ(Physics().ContactCount(), 0u);
    RunSteps();
    EXPECT_EQ(mover.probe->stays, 1);
    EXPECT_TRUE(Physics().CollidersAt({}).size() == 1 && Physics().CollidersAt({})[0] == mover.box);
}

// ---- changes made from inside a callback ----

TEST_F(Physics2DTest, DeactivatingTheOtherNodeInsideEnterIsSafe) {
    Actor zone = MakeActor("zone", {}, true);
    Actor first = MakeActor("first", {0.5f, 0.0f}, false);
    Actor second = MakeActor("second", {-0.5f, 0.0f}, false);
    // On meeting the first, the zone puts away both movers: the first in mid-report, the second
    // before its own report (queued in the same step) went out.
    zone.probe->onEnter = [&](Collider2D& other) {
        if (other.node != first.node) return;
        first.node->SetActive(false);
        second.node->SetActive(false);
    };
    RunSteps();
    const std::vector<std::string> expected = {
        "zone enter first",
        "zone exit first", "first exit zone",  // Remove ends the announced contact at once
    };
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(second.probe->enters + second.probe->exits, 0);  // never announced, so never ended
    EXPECT_EQ(Physics().ContactCount(), 0u);
    RunSteps(2);
    EXPECT_EQ(journal.size(), expected.size());
}

enum class StayChange { DeactivateOwnNode, DisableOwnCollider, DestroyOtherNode, DisableOtherCollider };

class Physics2DStayChangeTest : public Physics2DTest, public ::testing::WithParamInterface<StayChange> {};

TEST_P(Physics2DStayChangeTest, ChangeInsideStayIsSafe) {
    Actor zone = MakeActor("zone", {}, true);
    Actor mover = MakeActor("mover", {0.5f, 0.0f}, false);
    const StayChange change = GetParam();
    zone.probe->onStay = [&](Collider2D&) {
        switch (change) {
            case StayChange::DeactivateOwnNode: zone.node->SetActive(false); break;
            case StayChange::DisableOwnCollider: zone.box->SetEnabled(false); break;
            case StayChange::DestroyOtherNode: engine.Destroy(mover.node); break;
            case StayChange::DisableOtherCollider: mover.box->SetEnabled(false); break;
        }
    };
    RunSteps(3);
    EXPECT_EQ(zone.probe->enters, 1);
    EXPECT_EQ(zone.probe->stays, 1);
    EXPECT_EQ(zone.probe->exits, 1);
    EXPECT_EQ(Physics().ContactCount(), 0u);
    if (change == StayChange::DestroyOtherNode) return;  // the destroyed node's probe is gone
    EXPECT_EQ(mover.probe->enters, 1);
    // The contact is taken away before the mover's turn for the stay.
    EXPECT_EQ(mover.probe->stays, 0);
    EXPECT_EQ(mover.probe->exits, 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, Physics2DStayChangeTest,
                         ::testing::Values(StayChange::DeactivateOwnNode, StayChange::DisableOwnCollider,
                                           StayChange::DestroyOtherNode, StayChange::DisableOtherCollider));

// ---- point queries ----

TEST_F(Physics2DTest, CollidersAtListsRegisteredCollidersUnderThePointInEnableOrder) {
    Collider2D* wide = AddBody(MakeNode("wide"), BoxAt({}, 0.0f, {4.0f, 1.0f}));
    Collider2D* circle = AddBody(MakeNode("circle"), CircleAt({1.5f, 0.0f}, 0.5f));
    Collider2D* far = AddBody(MakeNode("far"), BoxAt({10.0f, 0.0f}));
    Collider2D* tall = AddBody(MakeNode("tall"), BoxAt({1.0f, 0.0f}, 0.0f, {1.0f, 4.0f}));

    EXPECT_EQ(Physics().CollidersAt({1.2f, 0.0f}), (std::vector<Collider2D*>{wide, circle, tall}));
    EXPECT_EQ(Physics().CollidersAt({2.0f, 0.0f}), (std::vector<Collider2D*>{wide, circle}));  // both edges
    EXPECT_EQ(Physics().CollidersAt({1.0f, 1.5f}), (std::vector<Collider2D*>{tall}));
    EXPECT_TRUE(Physics().CollidersAt({5.0f, 5.0f}).empty());
    EXPECT_EQ(Physics().CollidersAt({10.0f, 0.0f}), (std::vector<Collider2D*>{far}));

    // Leaving and coming back puts a collider last; an inactive one is not there at all.
    wide->SetEnabled(false);
    far->node->SetActive(false);
    EXPECT_EQ(Physics().CollidersAt({1.2f, 0.0f}), (std::vector<Collider2D*>{circle, tall}));
    EXPECT_TRUE(Physics().CollidersAt({10.0f, 0.0f}).empty());
    wide->SetEnabled(true);
    EXPECT_EQ(Physics().CollidersAt({1.2f, 0.0f}), (std::vector<Collider2D*>{circle, tall, wide}));
    EXPECT_GT(wide->PhysicsOrder(), tall->PhysicsOrder());
}

// ---- many colliders ----

TEST_F(Physics2DTest, ContactsAmongManyCollidersMatchEveryPairChecked) {
    // A scatter of small boxes and circles plus a few long bars that span many neighbours along x,
    // which a sweep that stops too early would miss. Every third collider is a trigger.
    std::vector<Collider2D*> all;
    uint32_t seed = 12345u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;  // a fixed sequence: the same layout every run
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        const Vec2 at{next() * 20.0f, next() * 20.0f};
        Body body = i % 2 ? CircleAt(at, 0.2f + next() * 0.5f) : BoxAt(at, next() * 360.0f);
        if (i % 50 == 0) body = BoxAt(at, next() * 10.0f, {15.0f, 0.3f});
        Collider2D* c = AddBody(MakeNode("n" + std::to_string(i)), body);
        c->isTrigger = i % 3 == 0;
        all.push_back(c);
    }
    size_t expected = 0;
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            expected += (all[i]->isTrigger || all[j]->isTrigger) && Overlaps(all[i]->Shape(), all[j]->Shape());
    RunSteps();
    ASSERT_GT(expected, 50u);  // the layout is dense enough to mean something
    EXPECT_EQ(Physics().ContactCount(), expected);
}

}  // namespace
}  // namespace cs
