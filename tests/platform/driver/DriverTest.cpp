// The scripted headless driver: fixture scenes played by scripts (in process, where the fixture
// behaviours are linked), every REF form and command, the answers' exact shapes, exit statuses,
// restarts, the wall clock, determinism, and the real `cakeshop` binary driven through a pipe.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/driver/Driver.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using testing::FixtureContent;

// What one in-process run left behind: the value RunScript returned, its answers split into lines,
// and the text written to its error stream. The -1 stands only until Play stores the real status.
struct ScriptRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

// getline drops the newline and gives no extra entry for a final one, so the size equals the
// number of answers. "a\nb\n" gives two lines, empty text gives an empty vector, and a blank line
// in the middle is kept as an empty string.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test its own data directory and the helpers that run a script against it. Options
// builds the launch settings, Play runs a script with them, and the two wrappers choose the
// starting scene.
class DriverTest : public ::testing::Test {
protected:
    fs::path data;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id together keep tests that run side by side in separate
        // processes from sharing a store.
        data = fs::temp_directory_path() /
               ("cakeshop-driver-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        // Process ids are reused, so a directory left by a run that died before TearDown could
        // have this same name. Emptying it first keeps old saved values out of the test.
        fs::remove_all(data);
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(data); }

    // Settings for a headless run on the fixture content. With no argument firstScene stays empty
    // and the build list decides the scene. The script name "-" is a formality here, because Play
    // hands RunScript the script as a stream.
    AppOptions Options(const std::string& scene = {}) const {
        AppOptions o;
        o.headless = true;
        o.script = "-";
        o.contentDir = FixtureContent();
        o.dataDir = data;
        o.firstScene = scene;
        return o;
    }

    // Runs the script through RunScript without a child process. In the default batch mode a
    // command with nothing to report prints nothing, so tests count only the lines of queries and
    // failures; with `interactive` such a command answers {"ok":true}. Calls within one test share
    // `data` unless the options say otherwise, so a test that needs an untouched store has to
    // empty the directory itself.
    static ScriptRun Play(const std::string& script, const AppOptions& options, bool interactive = false) {
        std::istringstream in(script);
        std::ostringstream out, err;
        ScriptRun run;
        run.status = RunScript(in, out, options, interactive, &err);
        run.lines = SplitLines(out.str());
        run.err = err.str();
        return run;
    }
    ScriptRun PlayFixture(const std::string& script) const { return Play(script, Options()); }
    ScriptRun PlayDriverScene(const std::string& script) const { return Play(script, Options("Driver")); }
};

// OrderedJson is used so an answer is read with the same type the driver's ordered answers call
// for; tests that care about key order compare the raw line instead.
OrderedJson Parse(const std::string& line) { return OrderedJson::parse(line); }

// ---------------------------------------------------------------- the fixture scene

TEST_F(DriverTest, FixtureScenePlayedByScript) {
    // The two taps reach one button by different references, and the count of 2 is then checked in
    // the store, the component field and both labels. The wait of 1.6 s covers the 0.5 s delay
    // plus the 1 s tween and leaves 0.1 s, or 6 frames at 60 a second, to spare. Shortening it
    // below 1.5 s would check the box before it arrives.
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
    // On failure the last answer is printed, since a batch run ends with the line that stopped it;
    // with no answer at all the error stream is shown instead.
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    // Taps, waits and passing checks are silent in a batch run, so the one `node` and the closing
    // `logs` make two lines. In the first, y is 1920 - 60 = 1860, and ly is that height measured
    // from the canvas middle: 1860 - 960 = 900.
    ASSERT_EQ(run.lines.size(), 2u);
    // The canvas is 1080 x 1920 at scale 1; Score hangs 60 px below the top centre.
    EXPECT_EQ(run.lines[0],
              R"({"name":"Score","active":true,"shown":true,"x":540.0,"y":1860.0,"lx":0.0,"ly":900.0,"ax":0.0,)"
              R"("ay":-60.0,"sx":1.0,"sy":1.0,"w":600.0,"h":120.0,"rot":0.0,"alpha":1.0,"fill":null,"text":"2",)"
              R"("sprite":null,"interactable":null,"children":0,"order":0})");
    // The earlier `expect logs contains Arrived` did not use up the entry: the query still hands
    // out the whole log, in the order things happened.
    EXPECT_EQ(run.lines[1], R"({"logs":["Counted 1","Counted 2","Probe touched Box","Arrived"]})");
}

TEST_F(DriverTest, DraggingTheBallMovesItWithThePointer) {
    // The ball must end where the probe stands, and `grabbed == false` shows that the release
    // reached the dragged object as well as the press. Positions are compared with ~= because they
    // come out of a movement in steps.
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
    // The options name no scene here, so the answer shows which one the build list puts first.
    EXPECT_EQ(PlayFixture("scene\n").lines, std::vector<std::string>{R"({"scenes":["Fixture"]})"});
    const ScriptRun second = Play("scene\nbehaviours\n", Options("Second"));
    EXPECT_EQ(second.lines, (std::vector<std::string>{R"({"scenes":["Second"]})", R"({"behaviours":["Spinner"]})"}));
    // Without a build list and without --scene, the game starts on the empty scene.
    const fs::path empty = data / "empty-content";
    // The directory exists but holds nothing, which tests a missing build list rather than a
    // missing content directory.
    fs::create_directories(empty);
    AppOptions bare = Options();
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
    EXPECT_NE(error["error"].get<std::string>().find("Nowhere"), std::string::npos);
}

// ---------------------------------------------------------------- references

TEST_F(DriverTest, EveryReferenceFormFindsItsObject) {
    // The x position tells apart objects that share a name: the two Twins stand at 1 and 2, so a
    // wrong pick shows even though the name matches.
    struct Case {
        const char* ref;
        const char* name;
        double x;
    };
    // The forms are # for a name, % for a tag, a leading slash for a path from a scene, a bare
    // class for a behaviour's object, Class.field for a reference it holds, and @Class.Method for
    // the button that calls it. Child steps may follow, by name or by index from 0. An index
    // counts hidden children too: PointerTrail/1 is B, which is not shown. A name with a space
    // needs quotes around the reference.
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
        // A new run for each case, so no reference is resolved in a scene that an earlier one has
        // touched.
        const ScriptRun run = PlayDriverScene(std::string("node ") + c.ref + "\n");
        ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
        ASSERT_EQ(run.lines.size(), 1u);
        const OrderedJson node = Parse(run.lines[0]);
        EXPECT_EQ(node["name"], c.name);
        EXPECT_DOUBLE_EQ(node["x"].get<double>(), c.x);
    }
}

TEST_F(DriverTest, AReferenceThatFindsNothingIsAScriptErrorThatSaysWhy) {
    // `why` is a part of the expected message, not the whole of it, so the wording around it may
    // change.
    struct Case {
        const char* ref;
        const char* why;
    };
    // The cases separate kinds of failure that would look alike to a script writer: a missing
    // object against a hidden one, a missing class against a class with no active instance, and a
    // missing field against one that holds no reference.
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
        // The message has to quote the reference as it was written, so the reader of a long script
        // can tell which one failed.
        EXPECT_NE(message.find(c.ref), std::string::npos) << message;
    }
}

// Marker starts inactive. Dot is refused as well although the command names the child, and the
// drag is refused for its destination while its starting object is fine. Both ends of a drag
// therefore have to be shown.
TEST_F(DriverTest, InputAimedAtAnObjectThatIsNotShownIsAScriptError) {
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
    // Asserted before the lines are read, as a failed query would not carry the two properties.
    ASSERT_EQ(query.status, kExitOk);
    EXPECT_EQ(Parse(query.lines[0])["shown"], false);
    EXPECT_EQ(Parse(query.lines[0])["active"], false);
}

// ---------------------------------------------------------------- input

TEST_F(DriverTest, InputCommandsFeedTheFramesATouchTakes) {
    // `frames` is what the command adds to the frame counter, and `logs` is what the scene's
    // behaviours recorded in that time.
    struct Case {
        const char* script;
        int frames;  // after the start frame
        std::vector<std::string> logs;
    };
    // Frame counts follow from 60 frames a second. A tap is a press frame and a release frame. A
    // hold of 0.5 s is 30 frames down plus the release, 31. A drag with no duration takes 20:
    // press, 18 frames of moving (0.3 s) and release. `visit` for 0.2 s spends 12 frames on each
    // of the two shown children, then releases: 25. With the pointer already held, 0.1 s gives 1 +
    // 12 + 1 = 14. A wait of 0.01 s is less than one frame but still runs one, while `wait 0` and
    // the focus commands run none.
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
        const ScriptRun run = PlayDriverScene(std::string(c.script) + "\ntime\nlogs\n");
        ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
        ASSERT_EQ(run.lines.size(), 2u);
        // The 1 is the frame run before the first command. `time` itself adds none, so the
        // difference belongs to the case alone.
        EXPECT_EQ(Parse(run.lines[0])["frame"], 1 + c.frames);
        EXPECT_EQ(Parse(run.lines[1])["logs"].get<std::vector<std::string>>(), c.logs);
    }
}

TEST_F(DriverTest, MoveRunsOneDragFramePerSixtiethWhileHeld) {
    // Left's PointerLog is the last one created, so `PointerLog.drags` is Left's count.
    const ScriptRun run = PlayDriverScene(R"(press #Left
move #Right 0.5
expect field PointerLog.drags == 30
release
move #Left 0.5
expect field PointerLog.drags == 30
)");
    EXPECT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
}

// Wrong argument counts answer with the usage line, wrong values with what was needed, and a
// command that is well formed but impossible at that moment with the reason.
TEST_F(DriverTest, MalformedInputIsAScriptErrorWithTheUsage) {
    struct Case {
        const char* line;
        const char* message;
    };
    // The last case is two lines: the first press succeeds silently and the second is refused,
    // since there is a single pointer and it is already down. `frames 1.5` fails where `wait 1.5`
    // would not, because frames are counted in whole numbers.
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
        EXPECT_NE(Parse(run.lines[0])["error"].get<std::string>().find(c.message), std::string::npos) << run.lines[0];
    }
}

// ---------------------------------------------------------------- answers

TEST_F(DriverTest, NodeAnswersSizeRotationAndGraphicsOfWorldAndUiObjects) {
    // Four kinds of object in one run: a world object with a collider, one with a round collider,
    // a switched-off button and a working one found by the method it calls.
    const ScriptRun run = PlayDriverScene("node /Driver/Pads/Right\nnode PointerTrail/C\nnode Canvas/Off\nnode @AppProbe.Report\n");
    ASSERT_EQ(run.status, kExitOk);
    // The first line is compared as text, which also pins the order of the keys and the nulls. Its
    // w and h are 2.0 and 0.5 although the object is turned by 90 degrees: size is given along the
    // object's own axes and rotation is reported apart.
    ASSERT_EQ(run.lines.size(), 4u);
    // A collider's size times the scale; no graphic, so alpha, sprite and the rest are null.
    EXPECT_EQ(run.lines[0],
              R"({"name":"Right","active":true,"shown":true,"x":3.0,"y":0.0,"lx":3.0,"ly":0.0,"ax":null,"ay":null,)"
              R"("sx":2.0,"sy":0.5,"w":2.0,"h":0.5,"rot":90.0,"alpha":null,"fill":null,"text":null,"sprite":null,)"
              R"("interactable":null,"children":0,"order":0})");
    const OrderedJson circle = Parse(run.lines[1]);
    EXPECT_EQ(circle["w"], 1.0);
    EXPECT_EQ(circle["h"], 1.0);
    // Off is drawn half transparent and not interactable, yet `node` still answers for it; a query
    // asks for no more than that the object exists.
    const OrderedJson off = Parse(run.lines[2]);
    EXPECT_EQ(off["alpha"], 0.5);
    EXPECT_EQ(off["fill"], 1.0);
    EXPECT_EQ(off["sprite"], "button");
    EXPECT_EQ(off["interactable"], false);
    EXPECT_EQ(off["ay"], -300.0);
    const OrderedJson report = Parse(run.lines[3]);
    EXPECT_EQ(report["fill"], 0.25);
    EXPECT_EQ(report["interactable"], true);
    EXPECT_EQ(report["w"], 300.0);
    EXPECT_EQ(report["y"], 1260.0);
}

TEST_F(DriverTest, ServiceQueriesHandOutWhatIsNewAndExpectSeesEverything) {
    // Off calls the same method as the first button but is not interactable, so tapping it is
    // accepted and does nothing: `AppProbe.reports == 1` and the store's 1 confirm that. The
    // second `sounds` is empty because the first took the entry. The `expect` lines still find
    // toasts, events and ads that were already handed out, since a check looks at the full record
    // and removes nothing. `contains report_` matches a part of the entry's text.
    const ScriptRun run = PlayDriverScene(R"(tap @AppProbe.Report
tap Canvas/Off
sounds
sounds
vibrations
toasts
events
ads
opened
expect toasts contains Saved
expect events contains report_
expect ads contains interstitial
expect field AppProbe.reports == 1
expect store Reports == 1
expect sounds contains boom
)");
    // The final check is meant to fail, to show the answer it gives: "actual" lists the sound's
    // text, "pop", even though a query had already taken that entry.
    EXPECT_EQ(run.status, kExitExpectFailed);
    const std::vector<std::string> expected = {
        R"({"sounds":[{"text":"pop","clip":"pop","volume":0.5}]})",
        R"({"sounds":[]})",
        R"({"vibrations":[{"text":"vibrate","ms":40}]})",
        R"({"toasts":[{"text":"Saved!"}]})",
        R"({"events":[{"text":"report_pressed","count":1}]})",
        R"({"ads":[{"text":"interstitial shown","placement":"report","filled":true}]})",
        R"({"opened":[{"text":"https://example.org/help"}]})",
        R"({"expect":"failed","line":15,"check":"sounds contains boom","actual":["pop"]})",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST_F(DriverTest, StoreSceneBehavioursAndFieldAnswers) {
    // Makes a value that belongs to no scene component readable as GameManager.field. The callback
    // builds the object when asked, with one bool and one float.
    RegisterInspectable("GameManager", [] { return Json{{"perfectBake", true}, {"streak", 2.5f}}; });
    // The registration outlives the run, so a destructor takes it back however the test ends. Left
    // in place, GameManager would still answer in later tests of this process.
    struct Unregister {
        ~Unregister() { UnregisterInspectable("GameManager"); }
    } unregister;
    // A text value is the rest of its line, quotes included. The last command fails on purpose and
    // is number 16. Three `set` lines and the passing `expect` print nothing, which leaves 12
    // answers from 16 commands.
    const ScriptRun run = PlayDriverScene(R"(set Hearts int 5
set Speed float 0.125
set Name text Bea "the baker"
store
store Speed
store Nobody
scene
behaviours
field RefHolder.Ratio
field RefHolder.Offset
field RefHolder.One
field RefHolder.Many
field GameManager.perfectBake
field GameManager.streak
expect field GameManager.perfectBake == true
field GameManager.nope
)");
    EXPECT_EQ(run.status, kExitScriptError);
    // The whole store is listed by key, not in the order of the `set` lines: Name comes before
    // Speed although it was set later. A missing key is no error and answers null for type and
    // value. Fractions are rounded to four places, as with Ratio, and a reference answers with the
    // name of its object.
    const std::vector<std::string> expected = {
        R"({"Hearts":{"type":"int","value":5},"Name":{"type":"text","value":"Bea \"the baker\""},)"
        R"("Speed":{"type":"float","value":0.125}})",
        R"({"key":"Speed","type":"float","value":0.125})",
        R"({"key":"Nobody","type":null,"value":null})",
        R"({"scenes":["Driver"]})",
        R"({"behaviours":["PointerLog","PointerLog","PointerTrail","RefHolder","AppProbe"]})",
        R"({"field":"RefHolder.Ratio","value":0.1235})",
        R"({"field":"RefHolder.Offset","value":[1.5,-2.0]})",
        R"({"field":"RefHolder.One","value":"Right"})",
        R"({"field":"RefHolder.Many","value":["A","C"]})",
        R"({"field":"GameManager.perfectBake","value":true})",
        R"({"field":"GameManager.streak","value":2.5})",
        R"({"error":"unknown field 'GameManager.nope': GameManager has no field 'nope'","line":16})",
    };
    EXPECT_EQ(run.lines, expected);
}

TEST_F(DriverTest, ExpectComparesNumbersTextsAndNulls) {
    // `check` is the text after the word `expect`; `status` tells a check that came out false from
    // one that could not be carried out.
    struct Case {
        const char* check;
        int status;
    };
    // Real is 2.5, so ~= accepts a difference of 0.005 and refuses 0.02. A stored text of digits
    // equals the number written in the script, but `true` does not equal 1 and a missing key
    // equals null, not 0. A text from the game compared with `<` is a failed check, while a word
    // in the script where a number must stand is a script error: the first is about the game, the
    // second about the script. Lists compare by value, so -2 matches -2.0.
    const Case cases[] = {
        {"store Int == 3", kExitOk},          {"store Int != 3", kExitExpectFailed},
        {"store Int < 4", kExitOk},           {"store Int <= 3", kExitOk},
        {"store Int > 3", kExitExpectFailed}, {"store Int >= 3.5", kExitExpectFailed},
        {"store Real ~= 2.505", kExitOk},     {"store Real ~= 2.52", kExitExpectFailed},
        {"store Real == 2.5", kExitOk},       {"store Words == hello world", kExitOk},
        {"store Words != hello", kExitOk},    {"store Words < 3", kExitExpectFailed},
        {"store Digits == 42", kExitOk},      {"store Missing == null", kExitOk},
        {"store Missing == 0", kExitExpectFailed},
        {"node #Left shown == true", kExitOk}, {"node #Left shown == 1", kExitExpectFailed},
        {"node #Left alpha == null", kExitOk}, {"node #Left x == -3", kExitOk},
        {"scene == Driver", kExitOk},         {"scene != Driver", kExitExpectFailed},
        {"field RefHolder.Offset == [1.5, -2]", kExitOk},
        {"field RefHolder.Count >= 3", kExitOk},
        {"logs contains Nope", kExitExpectFailed},
        // The other side read from the game.
        {"store Real < store Int", kExitOk},        {"store Int == store Digits", kExitExpectFailed},
        {"store Real ~= store Real", kExitOk},      {"field RefHolder.Count >= store Int", kExitOk},
        {"node #Left shown == node #Left shown", kExitOk},
        {"store Words != store Words", kExitExpectFailed},
        {"store Int == node #Nobody x", kExitScriptError},
        // Script errors: a number is needed, an unknown property or operator, a bad subject.
        {"store Int < many", kExitScriptError}, {"node #Left colour == 1", kExitScriptError},
        {"store Int =~ 3", kExitScriptError},   {"scene > Driver", kExitScriptError},
        {"banana == 1", kExitScriptError},      {"logs has Nope", kExitScriptError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        // Each case sets its own values first, so it does not depend on what an earlier case may
        // have left in the shared data directory.
        const ScriptRun run = PlayDriverScene(std::string("set Int int 3\nset Real float 2.5\nset Words text hello world\n") +
                                              "set Digits text 42\nexpect " + c.check + "\n");
        EXPECT_EQ(run.status, c.status) << (run.lines.empty() ? "" : run.lines.back());
        // A failed check and a script error both print one line; success prints none.
        EXPECT_EQ(run.lines.size(), c.status == kExitOk ? 0u : 1u);
    }
    // A failed check names its line, quotes itself and shows the actual value.
    const ScriptRun failed = PlayDriverScene("set Int int 3\n\n# a comment line counts too\nexpect store Int != 3\n");
    EXPECT_EQ(failed.lines, std::vector<std::string>{R"({"expect":"failed","line":4,"check":"store Int != 3","actual":3})"});
}

TEST_F(DriverTest, PressablesListsWhatWouldTakeATouchWithARefThatReachesIt) {
    // Every tap and drag here uses a reference in the form the listing prints, so the script also
    // proves that those references work. Of the two buttons tapped, one calls AppProbe.Report and
    // the other calls nothing, hence `reports == 1`. The drag leaves the ball on the pad for the
    // second listing, and the last line has an argument too many.
    const ScriptRun run = Play(R"(pressables
tap /Pressables/Canvas/Twins/1
tap /Pressables/Canvas/2
tap /Pressables/World/Pad
expect field AppProbe.reports == 1
drag /Pressables/World/Ball /Pressables/World/Pad 0.2
pressables
logs
pressables now
)",
                               Options("Pressables"));
    EXPECT_EQ(run.status, kExitScriptError);
    ASSERT_EQ(run.lines.size(), 4u);
    // One object per entry, always these keys in this order.
    const std::string first =
        R"({"pressables":[{"ref":"/Pressables/World/Ball","name":"Ball","kind":"drag","by":"Dragger","x":540.0,"y":560.0,)"
        R"("reached":true,"calls":[]},)";
    // Comparing the start of the raw text pins the key order of an entry, which the lookups by key
    // further down cannot see.
    EXPECT_EQ(run.lines[0].substr(0, first.size()), first);
    // The fields of an entry that are checked one by one. Positions are left out and tested for a
    // single entry below.
    struct Entry {
        const char* ref;
        const char* kind;
        const char* by;
        bool reached;
        std::vector<std::string> calls;
    };
    // Scene order. Not listed: a hidden object, a handler without a collider, a switched-off button.
    const std::vector<Entry> expected = {
        {"/Pressables/World/Ball", "drag", "Dragger", true, {}},
        {"/Pressables/World/Pad", "touch", "ClickLog", true, {}},
        {"/Pressables/World/Brush/Tip", "polled", "PointerTrail", true, {}},  // a poller's collider
        {"/Pressables/World/Pen", "polled", "PointerTrail", true, {}},        // a poller without one
        {"/Pressables/Canvas/Start", "button", "Button", true, {"AppProbe.Report"}},
        {"/Pressables/Canvas/Twins/Key", "button", "Button", true, {}},
        {"/Pressables/Canvas/Twins/1", "button", "Button", true, {"AppProbe.Report"}},  // the second "Key"
        {"/Pressables/Canvas/2", "button", "Button", true, {}},  // "Big Key": one word, by index
        {"/Pressables/Canvas/Hold", "trigger", "PointerTrigger", true, {"AppProbe.Report"}},
        {"/Pressables/Canvas/Away", "button", "Button", false, {}},    // off the screen
        {"/Pressables/Canvas/Shrunk", "button", "Button", false, {}},  // scaled to nothing
        {"/Pressables/Canvas/Under", "button", "Button", false, {}},   // covered by an image
    };
    // The lambda returns nothing because ASSERT_EQ leaves the function with a bare return. That
    // stops the lambda alone, before the loop could index past the end of a shorter list; the test
    // itself goes on.
    auto check = [&](const std::string& line, const std::vector<Entry>& entries) {
        const OrderedJson list = Parse(line)["pressables"];
        ASSERT_EQ(list.size(), entries.size()) << line;
        for (size_t i = 0; i < entries.size(); ++i) {
            SCOPED_TRACE(entries[i].ref);
            EXPECT_EQ(list[i]["ref"], entries[i].ref);
            EXPECT_EQ(list[i]["kind"], entries[i].kind);
            EXPECT_EQ(list[i]["by"], entries[i].by);
            EXPECT_EQ(list[i]["reached"], entries[i].reached);
            EXPECT_EQ(list[i]["calls"].get<std::vector<std::string>>(), entries[i].calls);
        }
    };
    check(run.lines[0], expected);
    // Where a touch aimed at it lands, as `tap` aims: Hold's rectangle centre, 300 px below the middle.
    EXPECT_EQ(Parse(run.lines[0])["pressables"][8]["x"], 540.0);
    // Index 8 is Hold, the ninth entry of `expected`. Inserting an entry before it means changing
    // the index here and the 1 used for Pad below.
    EXPECT_EQ(Parse(run.lines[0])["pressables"][8]["y"], 660.0);
    // The ball dropped on the pad covers it: the pad is listed but a touch would not reach it.
    std::vector<Entry> after = expected;
    after[1].reached = false;
    check(run.lines[1], after);
    // Pad's tap and the two ends of the drag are logged. The button taps leave no line, so they
    // are proved by the counter in the script instead.
    EXPECT_EQ(run.lines[2], R"({"logs":["Tapped Pad","Grab Ball","Drop Ball"]})");
    EXPECT_EQ(Parse(run.lines[3])["error"], "usage: pressables");
    // The example of docs/automation.md, byte for byte.
    EXPECT_EQ(PlayDriverScene("pressables\n").lines,
              std::vector<std::string>{
                  R"({"pressables":[{"ref":"/Driver/Pads/Right","name":"Right","kind":"drag","by":"PointerLog","x":840.0,)"
                  R"("y":960.0,"reached":true,"calls":[]},{"ref":"/Driver/Pads/Left","name":"Left","kind":"drag",)"
                  R"("by":"PointerLog","x":240.0,"y":960.0,"reached":true,"calls":[]},{"ref":"/Driver/Row/A","name":"A",)"
                  R"("kind":"polled","by":"PointerTrail","x":340.0,"y":460.0,"reached":true,"calls":[]},)"
                  R"({"ref":"/Driver/Row/C","name":"C","kind":"polled","by":"PointerTrail","x":740.0,"y":460.0,)"
                  R"("reached":true,"calls":[]},{"ref":"/Driver/Canvas/Report","name":"Report","kind":"button",)"
                  R"("by":"Button","x":540.0,"y":1260.0,"reached":true,"calls":["AppProbe.Report"]}]})"});
}

// ---------------------------------------------------------------- exit statuses and modes

TEST_F(DriverTest, AScriptStopsAtTheFirstFailureButAnInteractiveSessionGoesOn) {
    // The same three lines run in both modes: a check that is false, an unknown command, then a
    // query that works.
    const std::string script = "expect store Count == 1\nbogus\nstore Count\n";
    const ScriptRun batch = PlayFixture(script);
    EXPECT_EQ(batch.status, kExitExpectFailed);
    EXPECT_EQ(batch.lines.size(), 1u);

    // The session goes on past both failures and answers each line, including {"ok":true} for the
    // tap, so whoever is on the other end knows when a command is done.
    const ScriptRun interactive = Play(script + "tap @Counter.Increment\n", Options(), true);
    EXPECT_EQ(interactive.status, kExitExpectFailed);  // the first failure's status
    const std::vector<std::string> expected = {
        R"({"expect":"failed","line":1,"check":"store Count == 1","actual":null})",
        R"({"error":"unknown command 'bogus'","line":2})",
        R"({"key":"Count","type":null,"value":null})",
        R"({"ok":true})",
    };
    EXPECT_EQ(interactive.lines, expected);

    // The two kinds of failure in the opposite order. The status is still that of the first one,
    // so it is not simply the highest or the latest.
    const ScriptRun errorFirst = Play("tap #Nobody\nexpect store Count == 1\n", Options(), true);
    EXPECT_EQ(errorFirst.status, kExitScriptError);
}

TEST_F(DriverTest, UsageProblemsBeforeTheFirstCommandExitWithTwo) {
    // A clock that cannot be read and a scene that does not exist are both noticed before the
    // script starts. The message therefore goes to the error stream, and no answer line appears
    // that could be taken for a reply to `scene`.
    AppOptions badClock = Options();
    badClock.clock = "next tuesday";
    const ScriptRun clock = Play("scene\n", badClock);
    EXPECT_EQ(clock.status, kExitUsage);
    EXPECT_TRUE(clock.lines.empty());
    EXPECT_NE(clock.err.find("--clock"), std::string::npos);

    const ScriptRun scene = Play("scene\n", Options("Nowhere"));
    EXPECT_EQ(scene.status, kExitUsage);
    EXPECT_NE(scene.err.find("Nowhere"), std::string::npos);
}

// ---------------------------------------------------------------- restart and the wall clock

TEST_F(DriverTest, RestartKeepsTheStoreAndTheClockButStartsTheSceneAfresh) {
    // The tap raises both the stored Count and the component's own counter. After the restart the
    // store still says 1 while the field and the label are back at 0, which separates saved state
    // from scene state. The `expect` on the log reads an entry from before the restart and leaves
    // it for the `logs` query.
    const ScriptRun run = PlayFixture(R"(tap Canvas/AddButton
set Name text Ada
clock +1h
restart
expect store Count == 1
expect store Name == Ada
expect field Counter.count == 0
expect node Canvas/Score text == 0
expect logs contains Counted 1
logs
time
)");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    // What the closed app recorded and no query took is still handed out.
    EXPECT_EQ(run.lines[0], R"({"logs":["Counted 1"]})");
    const OrderedJson time = Parse(run.lines[1]);
    EXPECT_EQ(time["frame"], 1);  // a new app, one frame in
    EXPECT_EQ(time["clock"], "2026-01-05T10:00:00");  // the wall clock went on
}

TEST_F(DriverTest, RestartClosesTheAppAsAPlayerWould) {
    // The closing app is told that it lost the focus, and that entry is still there to query
    // afterwards. The new app starts out focused without a "Focus gained" entry.
    const ScriptRun run = PlayDriverScene("restart\nlogs\nexpect field AppProbe.focused == true\n");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    EXPECT_EQ(run.lines, std::vector<std::string>{R"({"logs":["Focus lost"]})"});
}

TEST_F(DriverTest, ClockMovesTheWallClockWithoutFrames) {
    AppOptions options = Options();
    options.clock = "2026-03-01T12:00:00";
    // The times can be followed by hand: 12:00 + 3600 s is 13:00; a day more less 30 minutes is
    // 12:30 the next day. Frame and game time stay at 1 and 1/60 = 0.0167 meanwhile. `wait 2` then
    // runs 120 frames, giving frame 121, time 121/60 = 2.0167, and a wall clock 2 s further on.
    const ScriptRun run = Play("time\nclock +3600\ntime\nclock +1d\nclock -30m\ntime\nwait 2\ntime\nclock soon\n", options);
    EXPECT_EQ(run.status, kExitScriptError);
    const std::vector<std::string> expected = {
        R"({"frame":1,"time":0.0167,"realtime":0.0167,"clock":"2026-03-01T12:00:00"})",
        R"({"frame":1,"time":0.0167,"realtime":0.0167,"clock":"2026-03-01T13:00:00"})",
        R"({"frame":1,"time":0.0167,"realtime":0.0167,"clock":"2026-03-02T12:30:00"})",
        R"({"frame":121,"time":2.0167,"realtime":2.0167,"clock":"2026-03-02T12:30:02"})",
        R"({"error":"clock needs +SECONDS or -SECONDS (s, m, h or d may follow), not 'soon'","line":9})",
    };
    EXPECT_EQ(run.lines, expected);
}

// ---------------------------------------------------------------- determinism

TEST_F(DriverTest, TheSameSeedAndScriptGiveTheSameBytes) {
    std::ifstream file(fs::path(CAKESHOP_TEST_FIXTURES) / "scripts" / "fixture_tour.txt");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened reads as an empty string. Without this line two empty runs
    // would match and prove nothing.
    ASSERT_FALSE(script.empty());
    // Empties the data directory before each run, because values saved by the first would be a
    // different starting point for the second. It calls RunScript directly to get the raw bytes;
    // Play would split them into lines. EXPECT is used as ASSERT cannot return from a function
    // that has a result.
    auto playFresh = [&] {
        fs::remove_all(data);
        fs::create_directories(data);
        AppOptions options = Options();
        options.seed = 7;
        std::istringstream in(script);
        std::ostringstream out, err;
        const int status = RunScript(in, out, options, false, &err);
        EXPECT_EQ(status, kExitOk) << out.str() << err.str();
        return out.str();
    };
    const std::string first = playFresh();
    const std::string second = playFresh();
    // Guards against two runs that are equal but cut short. The number has to change when a query
    // is added to the tour or removed from it.
    EXPECT_EQ(SplitLines(first).size(), 13u);
    EXPECT_EQ(first, second);
}

// The tour's answers are kept byte for byte: a change of wording, rounding or order in any answer
// shows here first (scripts and bug reports compare them). Set CAKESHOP_UPDATE_GOLDEN=1 to
// rewrite the file after a deliberate change.
TEST_F(DriverTest, TheTourAnswersAsRecorded) {
    const fs::path scripts = fs::path(CAKESHOP_TEST_FIXTURES) / "scripts";
    std::ifstream file(scripts / "fixture_tour.txt");
    const std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(script.empty());
    AppOptions options = Options();
    // The recorded answers belong to this seed and to the fresh data directory from SetUp;
    // changing either may change the bytes.
    options.seed = 7;
    std::istringstream in(script);
    std::ostringstream out, err;
    // Checked before the golden file is touched, so the answers of a tour that failed are not
    // recorded.
    ASSERT_EQ(RunScript(in, out, options, false, &err), kExitOk) << err.str();
    const fs::path golden = scripts / "fixture_tour.answers";
    // Only the exact value 1 rewrites the file; an empty value or 0 leaves the comparison in
    // force.
    if (const char* update = std::getenv("CAKESHOP_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the test leaves. Binary mode on writing and reading keeps line endings as they
        // are.
        std::ofstream(golden, std::ios::binary) << out.str();
        // Reported as skipped, not passed, so a run with the variable set cannot be mistaken for
        // one that compared the answers.
        GTEST_SKIP() << "rewrote " << golden;
    }
    std::ifstream recorded(golden, std::ios::binary);
    ASSERT_TRUE(recorded) << "missing " << golden;
    const std::string expected((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    EXPECT_EQ(out.str(), expected);
}

// ---------------------------------------------------------------- the real binary

struct ProcessRun {
    // The exit status of the child, or -1 if it did not exit by itself, for example when a signal
    // ended it.
    int status = -1;
    std::string out;
    std::string err;
};

// Gives an empty string for a file that cannot be opened, so a child that failed before creating
// its output looks the same as one that wrote nothing.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs cakeshop with the arguments, standard input from `input`, and waits for it.
ProcessRun RunBinary(const std::vector<std::string>& args, const fs::path& dir, const std::string& input = {}) {
    // The streams are plain files, not pipes. The parent can then simply wait for the child and
    // read afterwards, with no risk that the child blocks on a full pipe nobody is emptying.
    const fs::path in = dir / "stdin.txt", out = dir / "stdout.txt", err = dir / "stderr.txt";
    // The temporary stream is flushed and closed here, before the fork, so the child finds the
    // whole input.
    std::ofstream(in) << input;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        // execv wants an array of char pointers that ends in a null pointer. The pointers refer to
        // the strings in `args`, which stay alive until the call. execv comes back only if it
        // failed; _exit then ends the child at once, without running the test program's exit
        // handlers or flushing its copied buffers a second time. The 127 is outside the statuses
        // tested here.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CAKESHOP_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(CAKESHOP_BINARY, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The output files are read after waitpid has returned, when the child can write no more.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(out), ReadAll(err)};
}

TEST_F(DriverTest, TheBinaryReportsEveryExitStatus) {
    const fs::path content = data / "content";  // no scenes: the empty scene
    fs::create_directories(content);
    std::ofstream(data / "good.txt") << "set Hearts int 3\nexpect store Hearts == 3\nwait 0.5\n";
    std::ofstream(data / "failing.txt") << "set Hearts int 3\nexpect store Hearts > 3\nstore\n";
    std::ofstream(data / "broken.txt") << "# nothing here\nfly\n";
    const std::vector<std::string> base = {"--headless", "--content-dir", content.string(), "--data-dir",
                                           (data / "save").string()};
    // Adds a case's own arguments after the common ones and returns a new list, leaving `base` as
    // it was for the next case.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Standard output must match exactly, while `err` need only occur in the error stream. An
    // empty `err` is found in any text, so those cases do not check the error stream.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;   // exact standard output
        std::string err;   // contained in standard error
    };
    // Status 0 is a passed script, 1 a failed check, 3 a script error and 2 a launch that never
    // reached the first command. The usage cases also expect empty standard output. Passing the
    // data directory as the script tests a path that exists but cannot be read as a file.
    const std::vector<Case> cases = {
        {with({"--script", (data / "good.txt").string()}), 0, "", ""},
        {with({"--script", (data / "failing.txt").string()}), 1,
         "{\"expect\":\"failed\",\"line\":2,\"check\":\"store Hearts > 3\",\"actual\":3}\n", ""},
        {with({"--script", (data / "broken.txt").string()}), 3, "{\"error\":\"unknown command 'fly'\",\"line\":2}\n", ""},
        {with({"--script", (data / "missing.txt").string()}), 2, "", "cannot read the script"},
        {with({"--script", data.string()}), 2, "", "cannot read the script"},
        {with({"--script", (data / "good.txt").string(), "--clock", "2026-13-01T00:00:00"}), 2, "", "--clock"},
        {with({"--script", (data / "good.txt").string(), "--scene", "Kitchen"}), 2, "", "Kitchen"},
        {with({"--script", (data / "good.txt").string(), "--size", "big"}), 2, "", "--size"},
        {with({}), 2, "", "--script"},
        {with({"--script", (data / "good.txt").string(), "--wings"}), 2, "", "unknown option"},
    };
    for (const Case& c : cases) {
        // The last argument names the case in a failure message, as it is mostly the one that
        // differs.
        SCOPED_TRACE(c.args.back());
        const ProcessRun run = RunBinary(c.args, data);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// A conversation with `cakeshop --headless --script -`: each answer is read before the next
// command is written, so the driver must answer and flush line by line without reading ahead.
class Conversation {
public:
    // Creates one pipe for each direction, then forks. The child puts its ends on standard input
    // and output and closes the parent's ends; if it kept the writing end of its own input, it
    // would wait for more input forever after the parent closed. The parent drops the child's ends
    // for the same reason, so that a read ends once the child is gone. If a pipe cannot be made,
    // the members stay at -1 and Ask answers with an empty string.
    explicit Conversation(const std::vector<std::string>& args) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(CAKESHOP_BINARY));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(CAKESHOP_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        write_ = toChild[1];
        read_ = fromChild[0];
    }
    // The order matters: closing the child's input is what tells it to finish, and waiting before
    // that would block both sides. After Wait the pid is -1, so the child is not waited for twice.
    ~Conversation() {
        Close();
        if (read_ >= 0) ::close(read_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    // Adds the newline that ends a command and reports whether the whole line went out. It reads
    // nothing back, so it suits lines that get no answer, such as comments.
    bool Send(const std::string& text) {
        const std::string line = text + "\n";
        return ::write(write_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // Sends one command and returns its answer line ("" on a timeout or end of output).
    std::string Ask(const std::string& command) {
        if (!Send(command)) return {};
        std::string answer;
        for (;;) {
            // Reads one byte at a time up to the newline, so nothing of a later answer is taken by
            // mistake. The limit of 20 s applies to each byte, not to the whole answer. On a
            // timeout, an error or the end of the output, the part read so far is dropped and the
            // caller gets an empty string.
            pollfd p{read_, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) return {};
            char c = 0;
            if (::read(read_, &c, 1) != 1) return {};
            if (c == '\n') return answer;
            answer += c;
        }
    }
    // Ends the child's input. Setting the descriptor to -1 makes a second call harmless, which is
    // needed because both Wait and the destructor call it.
    void Close() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
    }
    // Ends the session and returns the child's exit status, or -1 if it did not exit normally.
    // Closing first is required, since the child keeps reading until its input ends.
    int Wait() {
        Close();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Tells the destructor that this child has been collected.
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // In all three members -1 means there is nothing to wait for or to close.
    pid_t pid_ = -1;
    int write_ = -1;
    int read_ = -1;
};

TEST_F(DriverTest, TheBinaryAnswersAnInteractiveSessionLineByLine) {
    const fs::path content = data / "content";
    fs::create_directories(content);
    // The session gets no --scene and a content directory without scenes, so it plays on the empty
    // scene; that is where "Untitled" comes from further down.
    Conversation bot({"--headless", "--script", "-", "--content-dir", content.string(), "--data-dir",
                      (data / "save").string()});
    EXPECT_EQ(bot.Ask("set Hearts int 4"), R"({"ok":true})");
    const OrderedJson hearts = Parse(bot.Ask("store Hearts"));
    // Asserted, because the next command is computed from this number.
    ASSERT_EQ(hearts["value"], 4);
    // Decide the next command from the last answer.
    EXPECT_EQ(bot.Ask("set Hearts int " + std::to_string(hearts["value"].get<int>() + 1)), R"({"ok":true})");
    EXPECT_EQ(bot.Ask("expect store Hearts == 5"), R"({"ok":true})");
    bot.Send("# a comment is no command and gets no answer");
    EXPECT_EQ(bot.Ask("wait 0.5"), R"({"ok":true})");
    EXPECT_EQ(bot.Ask("expect store Hearts == 9"),
              R"({"expect":"failed","line":7,"check":"store Hearts == 9","actual":5})");
    EXPECT_EQ(bot.Ask("fly away"), R"({"error":"unknown command 'fly'","line":8})");
    EXPECT_EQ(bot.Ask("scene"), R"({"scenes":["Untitled"]})");
    EXPECT_EQ(bot.Wait(), kExitExpectFailed);
}

}  // namespace
}  // namespace cs
