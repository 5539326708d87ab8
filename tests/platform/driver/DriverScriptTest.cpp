// The scripted headless driver on the fixture scenes: scripts that play them, every REF form, and the
// input commands with the frames a touch takes.
#include <gtest/gtest.h>

#include "tests/platform/driver/DriverTestSupport.h"

namespace cs::testing {
namespace {

// ---------------------------------------------------------------- the fixture scene

TEST_F(DriverTest, FixtureScenePlayedByScript) {
    // The two taps reach the same counter, so Count ends at 2 only if both forms of REF work. The
    // mover needs 0.5 + 1 = 1.5 s, and waiting 1.6 s leaves a margin for its report. Positions
    // after the tween are compared with ~= because they are computed in steps.
    const ScriptRun run = PlayFixture(R"(# the counter's button, by its click action and by path
tap @Counter.Increment
tap Canvas/AddButton
expect store Count == 2
expect field Counter.count == 2
expect node Canvas/Score text == 2
expect node Counter.Label text == 2
node Canvas/Score
# the mover waits 0.5 s, tweens over 1 s, then reports and shows the marker
expect node /Fixture/World/Marker shown == false
expect field TriggerProbe.enters == 0
wait 1.6
expect logs contains Arrived
expect field Mover.arrived == true
expect node #Box x ~= 3
expect node #Box y ~= 2
expect node #Marker shown == true
expect field TriggerProbe.enters > 0
logs
)");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    // Only the node and logs queries print; taps, waits and expectations that hold are silent. In
    // the node answer y is 1920 - 60 = 1860, while ly is measured from the canvas centre at 960,
    // giving 1860 - 960 = 900.
    ASSERT_EQ(run.lines.size(), 2u);
    // The canvas is 1080 x 1920 at scale 1; Score hangs 60 px below the top centre.
    EXPECT_EQ(run.lines[0],
              R"({"name":"Score","active":true,"shown":true,"x":540.0,"y":1860.0,"lx":0.0,"ly":900.0,"ax":0.0,)"
              R"("ay":-60.0,"sx":1.0,"sy":1.0,"w":600.0,"h":120.0,"rot":0.0,"alpha":1.0,"fill":null,"text":"2",)"
              R"("sprite":null,"interactable":null,"children":0,"order":0})");
    // The log order follows the script: both taps first, then the touch during the tween, then the
    // arrival.
    EXPECT_EQ(run.lines[1], R"({"logs":["Counted 1","Counted 2","Probe touched Box","Arrived"]})");
}

// The ball has to end where the probe stands, at about (3, 2), and be let go there. The frame
// count is read after the logs query and still comes out at 33, so queries do not advance the
// game.
TEST_F(DriverTest, DraggingTheBallMovesItWithThePointer) {
    const ScriptRun run = PlayFixture(R"(drag #Ball #Probe 0.5
expect node #Ball x ~= 3
expect node #Ball y ~= 2
expect field Dragger.grabbed == false
logs
time
)");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], R"({"logs":["Grab Ball","Drop Ball"]})");
    // The start frame, the press, 30 frames of moving, the release.
    EXPECT_EQ(Parse(run.lines[1])["frame"], 33);
}

TEST_F(DriverTest, TheFirstSceneIsBuildIndexZeroUnlessNamed) {
    EXPECT_EQ(PlayFixture("scene\n").lines, std::vector<std::string>{R"({"scenes":["Fixture"]})"});
    // Asking for the behaviours as well shows that the content of the named scene was loaded, not
    // just its name.
    const ScriptRun second = Play("scene\nbehaviours\n", Options("Second"));
    EXPECT_EQ(second.lines, (std::vector<std::string>{R"({"scenes":["Second"]})", R"({"behaviours":["Spinner"]})"}));
    // Without a build list and without --scene, the game starts on the empty scene.
    const fs::path empty = data / "empty-content";
    fs::create_directories(empty);
    AppOptions bare = Options();
    // Points the run at an existing but empty directory, so there is no scene to choose from.
    bare.contentDir = empty;
    EXPECT_EQ(Play("scene\n", bare).lines, std::vector<std::string>{R"({"scenes":["Untitled"]})"});
}

TEST_F(DriverTest, LoadReplacesTheSceneAndAnUnknownSceneIsAScriptError) {
    const ScriptRun run = PlayFixture("load Second\nscene\nexpect scene == Second\nload Nowhere\nscene\n");
    EXPECT_EQ(run.status, kExitScriptError);
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0], R"({"scenes":["Second"]})");
    const OrderedJson error = Parse(run.lines[1]);
    EXPECT_EQ(error["line"], 4);
    // Only the scene's name is required in the message, which leaves the rest of the wording free
    // to change.
    EXPECT_NE(error["error"].get<std::string>().find("Nowhere"), std::string::npos);
}

// ---------------------------------------------------------------- references

TEST_F(DriverTest, EveryReferenceFormFindsItsObject) {
    struct Case {
        const char* ref;
        const char* name;
        // Tells apart objects that share a name: both Twins answer to the same name, but one
        // stands at 1 and the other at 2.
        double x;
    };
    // Paths and child indices reach objects that are not shown, while a lookup by name skips them.
    // PointerTrail/1 therefore finds the hidden B, and the path to Twin finds the hidden one at 1
    // where #Twin finds the one at 2. Quotes keep a path containing a space together as one REF.
    const Case cases[] = {
        {"#Twin", "Twin", 2},                     // the first *shown* one
        {"/Driver/Twins/Twin", "Twin", 1},        // by path: the first one, shown or not
        {"/Driver/Twins/1", "Twin", 2},           // a child index
        {"%Start", "Left", -3},
        {"\"/Driver/Main Camera\"", "Main Camera", 0},
        {"/Driver/0", "Main Camera", 0},          // a root index
        {"#Pads/Right", "Right", 3},
        {"RefHolder", "Holder", 0},               // a behaviour's own object
        {"PointerLog", "Left", -3},               // of two, the last created
        {"RefHolder.One", "Right", 3},
        {"RefHolder.Many", "A", -2},              // a list without index: its first element
        {"RefHolder.Many[1]", "C", 2},
        {"Canvas/Report", "Report", 540},
        {"@AppProbe.Report", "Report", 540},      // "Off" calls it too, but comes later
        {"PointerTrail/1", "B", 0},
        {"PointerTrail/C", "C", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const ScriptRun run = PlayDriverScene(std::string("node ") + c.ref + "\n");
        // A fatal check leaves the whole test, not just this row, since the output could not be
        // parsed below. The trace names the REF that failed.
        ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
        ASSERT_EQ(run.lines.size(), 1u);
        const OrderedJson node = Parse(run.lines[0]);
        EXPECT_EQ(node["name"], c.name);
        EXPECT_DOUBLE_EQ(node["x"].get<double>(), c.x);
    }
}

// Each row pairs a REF with the part of the message that explains the failure, so a mistyped
// field, a missing element and an object that is merely hidden stay distinguishable to whoever
// writes the script.
TEST_F(DriverTest, AReferenceThatFindsNothingIsAScriptErrorThatSaysWhy) {
    struct Case {
        const char* ref;
        const char* why;
    };
    const Case cases[] = {
        {"#Nope", "no shown object named 'Nope'"},
        {"#B", "no shown object named 'B'"},  // B exists but is not shown
        {"%Nope", "no shown object tagged 'Nope'"},
        {"/Nowhere/Row", "no loaded scene 'Nowhere'"},
        {"/Driver", "a path names a scene and an object"},
        {"/Driver/Row/Z", "'Row' has no child 'Z'"},
        {"PointerTrail/7", "'Row' has no child '7'"},
        {"#Left/", "must be followed by a child"},
        {"Nope.Field", "no component class 'Nope'"},
        {"Counter", "no active Counter"},
        {"RefHolder.Nope", "RefHolder has no field 'Nope'"},
        {"RefHolder.Count", "RefHolder.Count is not a reference"},
        {"RefHolder.Many[5]", "RefHolder.Many has no element [5]"},
        {"RefHolder.One[1]", "RefHolder.One is not a list"},
        {"@AppProbe.Nope", "no active button calls AppProbe.Nope"},
        {"@AppProbe", "@Type.Method"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ref);
        const ScriptRun run = PlayDriverScene(std::string("\nnode ") + c.ref + "\nscene\n");
        EXPECT_EQ(run.status, kExitScriptError);
        ASSERT_EQ(run.lines.size(), 1u);  // the run stopped at the error
        const OrderedJson error = Parse(run.lines[0]);
        EXPECT_EQ(error["line"], 2);
        const std::string message = error["error"];
        EXPECT_NE(message.find(c.why), std::string::npos) << message;
        // The message must also repeat the REF as it was typed, so the script's author can find
        // it.
        EXPECT_NE(message.find(c.ref), std::string::npos) << message;
    }
}

TEST_F(DriverTest, InputAimedAtAnObjectThatIsNotShownIsAScriptError) {
    // Covers a hidden object as the target, a child beneath a hidden parent, and a hidden
    // destination of a drag. Each line gets its own run, because the mover shows Marker after
    // about 1.5 s of play.
    for (const char* line : {"tap /Fixture/World/Marker", "press /Fixture/World/Marker/Dot",
                             "drag #Ball /Fixture/World/Marker", "hold /Fixture/World/Marker 1"}) {
        SCOPED_TRACE(line);
        const ScriptRun run = PlayFixture(std::string(line) + "\n");
        EXPECT_EQ(run.status, kExitScriptError);
        ASSERT_EQ(run.lines.size(), 1u);
        EXPECT_NE(run.lines[0].find("is not shown"), std::string::npos) << run.lines[0];
    }
    // A query may look at it all the same.
    const ScriptRun query = PlayFixture("node /Fixture/World/Marker\n");
    ASSERT_EQ(query.status, kExitOk);
    EXPECT_EQ(Parse(query.lines[0])["shown"], false);
    EXPECT_EQ(Parse(query.lines[0])["active"], false);
}

// ---------------------------------------------------------------- input

TEST_F(DriverTest, InputCommandsFeedTheFramesATouchTakes) {
    struct Case {
        const char* script;
        // Counted at 60 frames a second, so 0.5 s is 30 frames.
        int frames;  // after the start frame
        std::vector<std::string> logs;
    };
    // A press and a release take one frame each, so press, move 0.5 and release make 1 + 30 + 1 =
    // 32. A drag without a duration takes 20, which leaves 18 frames, or 0.3 s, for the movement.
    // Visit spends its time on each shown child: 0.2 s is 12 frames, times two children is 24,
    // plus one for the release. With the pointer already down it adds no release: 1 + 2 * 6 + 1 =
    // 14.
    const Case cases[] = {
        {"tap #Left", 2, {"Down Left", "Up Left", "Click Left"}},
        {"press #Left\nrelease", 2, {"Down Left", "Up Left", "Click Left"}},
        {"hold %Start 0.5", 31, {"Down Left", "Up Left", "Click Left"}},
        // Released over another object: no click.
        {"press #Left\nmove #Right 0.5\nrelease", 32, {"Down Left", "Up Left"}},
        {"drag #Left #Right", 20, {"Down Left", "Up Left"}},
        // Visiting a row: down on A, over to C (B is not shown, so it is passed over), up.
        {"visit PointerTrail 0.2", 25, {"Over A", "Over C"}},
        // With the pointer already down, visit leaves it down.
        {"press #Left\nvisit PointerTrail 0.1\nrelease", 14, {"Down Left", "Over A", "Over C", "Up Left"}},
        {"key back", 1, {"Back"}},
        {"focus lost\nfocus gained", 0, {"Focus lost", "Focus gained"}},
        {"wait 0.5", 30, {}},
        {"wait 0.01", 1, {}},
        {"wait 0", 0, {}},
        {"frames 7", 7, {}},
        {"move #Right", 1, {}},  // no duration: one frame, pointer up, nothing touched
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // Neither time nor logs advances a frame, so appending them does not disturb the count
        // being checked.
        const ScriptRun run = PlayDriverScene(std::string(c.script) + "\ntime\nlogs\n");
        ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
        ASSERT_EQ(run.lines.size(), 2u);
        // The extra 1 is the start frame, which runs before the first command.
        EXPECT_EQ(Parse(run.lines[0])["frame"], 1 + c.frames);
        EXPECT_EQ(Parse(run.lines[1])["logs"].get<std::vector<std::string>>(), c.logs);
    }
}

// The count must be exactly 30 after half a second, so the press frame is not a drag. It must
// still be 30 at the end, so neither the release nor a move with the pointer up adds one.
TEST_F(DriverTest, MoveRunsOneDragFramePerSixtiethWhileHeld) {
    // Left's PointerLog is the last one created, so `PointerLog.drags` is Left's count.
    const ScriptRun run = PlayDriverScene(R"(press #Left
move #Right 0.5
expect field PointerLog.drags == 30
release
move #Left 0.5
expect field PointerLog.drags == 30
)");
    // The status alone is enough here, since a failed expectation inside the script would change
    // it.
    EXPECT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
}

TEST_F(DriverTest, MalformedInputIsAScriptErrorWithTheUsage) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Covers missing and surplus arguments, values that are not numbers or out of range, unknown
    // names, and commands that do not fit the current state. In the last row the first press must
    // succeed silently, so the single output line belongs to the second.
    const Case cases[] = {
        {"tap", "usage: tap REF"},
        {"tap #Left #Right", "usage: tap REF"},
        {"hold #Left", "usage: hold REF SECONDS"},
        {"drag #Left", "usage: drag REF TO [SECONDS]"},
        {"wait soon", "wait needs seconds"},
        {"wait -1", "wait needs seconds"},
        {"frames 1.5", "frames needs a whole number"},
        {"key home", "unknown key 'home'"},
        {"focus away", "usage: focus lost|gained"},
        {"visit #Left", "has no shown children"},
        {"jump #Left", "unknown command 'jump'"},
        {"press #Left\npress #Right", "the pointer is already down"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptRun run = PlayDriverScene(std::string(c.line) + "\n");
        EXPECT_EQ(run.status, kExitScriptError);
        ASSERT_EQ(run.lines.size(), 1u);
        // The text is compared after JSON decoding, so escaping in the raw line does not matter,
        // and only the given part has to match.
        EXPECT_NE(Parse(run.lines[0])["error"].get<std::string>().find(c.message), std::string::npos) << run.lines[0];
    }
}

}  // namespace
}  // namespace cs::testing
