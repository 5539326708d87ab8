// Checks hold in every build: a broken promise is refused where it is made, the tests hear of it
// through the check hook, and a player's game writes one log line and goes on its safe way.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/Physics2D.h"
#include "platform/services/Check.h"
#include "platform/services/RemoteSettings.h"

namespace cs::testing {
namespace {

// The checks that fail while it lives, instead of failing the test.
struct CaughtChecks {
    // Declared before `previous`, so the list already exists when the constructor installs the
    // hook that appends to it.
    std::vector<CheckFailure> caught;
    CheckHook previous;
    // SetCheckHook hands back the hook it replaces, which is kept for the destructor. The lambda
    // holds `this`, so the object must stay where it was built: a copy or move would leave the
    // hook filling the old one.
    CaughtChecks() : previous(SetCheckHook([this](const CheckFailure& f) { caught.push_back(f); })) {}
    // Putting the old hook back by destructor also covers a test that a failed ASSERT leaves
    // early. Nested instances must end in reverse order.
    ~CaughtChecks() { SetCheckHook(std::move(previous)); }
    // Leaves the line number out, so expected texts survive edits that shift lines in the checked
    // source.
    std::vector<std::string> What() const {
        std::vector<std::string> out;
        for (const CheckFailure& f : caught) out.push_back(f.what + " @" + f.file);
        return out;
    }
};

class CheckTest : public EngineTest {};

TEST_F(CheckTest, ANodeMovedUnderItsOwnDescendantIsRefusedAndTheTreeStays) {
    Node* top = engine->CreateNode("Top");
    Node* middle = engine->CreateNode("Middle", top);
    Node* bottom = engine->CreateNode("Bottom", middle);
    middle->SetLocalPosition({3, 4, 0});
    CaughtChecks checks;
    // Two passes with two refused moves each make the 4 failures expected below: Top under Middle,
    // then Top under Bottom, with Middle under Bottom in both. Both values of the second argument
    // are tried.
    for (Node* under : {middle, bottom}) {
        top->SetParent(under, true);
        middle->SetParent(bottom, false);
    }
    EXPECT_EQ(checks.What(), (std::vector<std::string>(4, "a node cannot move under its own descendant @Node.cpp")));
    EXPECT_EQ(top->Parent(), nullptr);
    EXPECT_EQ(middle->Parent(), top);
    EXPECT_EQ(bottom->Parent(), middle);
    ASSERT_EQ(top->Children().size(), 1u);
    EXPECT_EQ(top->Children()[0].get(), middle);
    ASSERT_EQ(middle->Children().size(), 1u);
    EXPECT_EQ(middle->Children()[0].get(), bottom);
    EXPECT_EQ(engine->ActiveScene()->FindRoot("Top"), top);
    EXPECT_EQ(middle->LocalPosition().x, 3.0f) << "nothing of the refused move is kept";
    // A legal move still works.
    bottom->SetParent(top, false);
    EXPECT_EQ(bottom->Parent(), top);
    // Still 4, so the legal move reported nothing.
    EXPECT_EQ(checks.caught.size(), 4u);
}

TEST_F(CheckTest, EachCheckGoesItsSafeWay) {
    CaughtChecks checks;
    ManualWallClock clock(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    const WallInstant before = clock.Now();
    // NaN would spoil any tick sum it entered, so the refusal has to come before the time changes.
    clock.Advance(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(clock.Now().utcTicks, before.utcTicks) << "the clock stays where it was";

    RemoteSettings remote;
    // Each lookup of an unknown key reports on its own, so this and the next line account for the
    // two equal entries in the list below.
    EXPECT_EQ(remote.GetString("NoSuchRemoteKey"), "");
    EXPECT_FALSE(remote.GetBool("NoSuchRemoteKey"));

    const size_t colliders = engine->Physics().ColliderCount();
    engine->Physics().Add(nullptr);
    EXPECT_EQ(engine->Physics().ColliderCount(), colliders);

    // Failures are compared in call order: one from the clock, two from the settings, one from the
    // physics.
    EXPECT_EQ(checks.What(), (std::vector<std::string>{
                                 "ManualWallClock::Advance needs a finite number of seconds @WallClock.cpp",
                                 "a remote key without a shipped default: add it to KnownRemoteKeys @RemoteSettings.cpp",
                                 "a remote key without a shipped default: add it to KnownRemoteKeys @RemoteSettings.cpp",
                                 "Physics2D::Add needs a collider @Physics2D.cpp",
                             }));
    for (const CheckFailure& f : checks.caught) EXPECT_GT(f.line, 0) << f.what;
}

TEST_F(CheckTest, WithoutAHookAFailedCheckIsOneLogLineAndPlayGoesOn) {
    Node* top = engine->CreateNode("Top");
    Node* child = engine->CreateNode("Child", top);
    // An empty hook selects the path without a listener; the one in place is kept to be put back.
    const CheckHook tests = SetCheckHook({});
    const size_t logsBefore = engine->GetServices().All(Channel::Logs).size();
    top->SetParent(child, false);
    // Restored before the first ASSERT, which could return early and leave later tests without
    // their hook.
    SetCheckHook(tests);
    const auto& logs = engine->GetServices().All(Channel::Logs);
    ASSERT_EQ(logs.size(), logsBefore + 1);
    // The line number is left open between this prefix and the closing bracket checked below.
    EXPECT_TRUE(logs.back().text.starts_with("check failed: a node cannot move under its own descendant (Node.cpp:"))
        << logs.back().text;
    EXPECT_TRUE(logs.back().text.ends_with(")"));
    EXPECT_EQ(child->Parent(), top);
    Frames(2);
    EXPECT_FALSE(top->IsDestroyed());
}

TEST(CheckLine, NamesWhatWhereAndTheLine) {
    EXPECT_EQ(CheckLogLine({"x must be 1", "Thing.cpp", 12}), "check failed: x must be 1 (Thing.cpp:12)");
    CaughtChecks checks;
    // CS_CHECK yields the condition's result, so a caller can branch on it; only the false one
    // reaches the hook.
    EXPECT_TRUE(CS_CHECK(1 + 1 == 2, "arithmetic"));
    EXPECT_FALSE(CS_CHECK(1 + 1 == 3, "arithmetic"));
    ASSERT_EQ(checks.caught.size(), 1u);
    EXPECT_EQ(checks.caught[0].file, "CheckTest.cpp") << "the file's name without its folders";
}

// A child made under a node that belongs to no scene is still parked when destroyed (and freed
// with the engine), never leaked.
TEST_F(CheckTest, ADestroyedNodeOfNoSceneIsParkedNotLeaked) {
    // The test owns this node, not the engine, so it outlives the reset at the end.
    auto loose = std::make_unique<Node>("Loose");
    Node* child = engine->CreateNode("Child", loose.get());
    ASSERT_EQ(child->GetScene(), nullptr);
    engine->Destroy(child);
    Frames(1);
    EXPECT_TRUE(child->IsDestroyed());
    EXPECT_TRUE(loose->Children().empty());
    EXPECT_EQ(child->name, "Child") << "still readable until the engine goes";
    // Ends the engine while `loose` is still alive; `child` must not be read after this.
    engine.reset();
}

}  // namespace
}  // namespace cs::testing
