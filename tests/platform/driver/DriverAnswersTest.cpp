// The scripted headless driver's answers in their exact shapes, exit statuses and modes, restarts and
// the wall clock, and determinism: the same seed and script give the same bytes, the tour as recorded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/platform/driver/DriverTestSupport.h"

namespace cs::testing {
namespace {

// ---------------------------------------------------------------- answers

TEST_F(DriverTest, NodeAnswersSizeRotationAndGraphicsOfWorldAndUiObjects) {
    // The four commands name their objects in different ways: a full path from the scene's root, a
    // shorter path ending, and the method a button calls. Each gives one answer line, in script
    // order.
    const ScriptRun run = PlayDriverScene("node /Driver/Pads/Right\nnode PointerTrail/C\nnode Canvas/Off\nnode @AppProbe.Report\n");
    ASSERT_EQ(run.status, kExitOk);
    ASSERT_EQ(run.lines.size(), 4u);
    // A collider's size times the scale; no graphic, so alpha, sprite and the rest are null.
    EXPECT_EQ(run.lines[0],
              R"({"name":"Right","active":true,"shown":true,"x":3.0,"y":0.0,"lx":3.0,"ly":0.0,"ax":null,"ay":null,)"
              R"("sx":2.0,"sy":0.5,"w":2.0,"h":0.5,"rot":90.0,"alpha":null,"fill":null,"text":null,"sprite":null,)"
              R"("interactable":null,"children":0,"order":0})");
    // The first answer was compared whole and fixes the keys and their order; the others are
    // parsed and checked only for the values that differ by kind of object.
    const OrderedJson circle = Parse(run.lines[1]);
    EXPECT_EQ(circle["w"], 1.0);
    EXPECT_EQ(circle["h"], 1.0);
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
    // The second `sounds` proves that a query takes what it returns. The `expect` lines come after
    // the queries on purpose: they must still find records that have been handed out. The last one
    // is meant to fail, because a failed check prints the actual list and so shows that the taken
    // "pop" is still seen.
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
    // The entry joins the scene's behaviours under `field`, as the GameManager answers below show,
    // although `behaviours` does not list it.
    RegisterInspectable("GameManager", [] { return Json{{"perfectBake", true}, {"streak", 2.5f}}; });
    // The destructor runs on every way out of the test, so the name does not stay registered for
    // the tests that follow.
    struct Unregister {
        ~Unregister() { UnregisterInspectable("GameManager"); }
    } unregister;
    // `set ... text` takes the rest of the line, spaces and quotes included. A missing store key
    // is answered with nulls and the script goes on, but a missing field is an error that ends it,
    // so that command has to come last.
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
    // The full `store` answer lists Hearts, Name, Speed although Speed was set before Name: the
    // order is by key, not by time of writing. Object references answer with the object's name,
    // and a list of them with an array of names.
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
    struct Case {
        const char* check;
        int status;
    };
    // The rows mark where a comparison is false and where it is an error. Text against a number,
    // as in `Words < 3`, merely fails; a right side that is no number, as in `Int < many`, is a
    // script error. Types are not mixed either: true is not 1, and a missing key is null, not 0.
    // For `~=`, 2.5 against 2.505 passes and against 2.52 fails, so the tolerance lies between
    // 0.005 and 0.02.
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
        // The same four values are set before each check, so every row can be read alone: Int is
        // 3, Real is 2.5, Words is "hello world" and Digits is the text 42.
        const ScriptRun run = PlayDriverScene(std::string("set Int int 3\nset Real float 2.5\nset Words text hello world\n") +
                                              "set Digits text 42\nexpect " + c.check + "\n");
        EXPECT_EQ(run.status, c.status) << (run.lines.empty() ? "" : run.lines.back());
        // A passed check is silent. A failed one and a script error each print exactly one line,
        // so a second line would mean that the script ran on.
        EXPECT_EQ(run.lines.size(), c.status == kExitOk ? 0u : 1u);
    }
    // A failed check names its line, quotes itself and shows the actual value.
    const ScriptRun failed = PlayDriverScene("set Int int 3\n\n# a comment line counts too\nexpect store Int != 3\n");
    EXPECT_EQ(failed.lines, std::vector<std::string>{R"({"expect":"failed","line":4,"check":"store Int != 3","actual":3})"});
}

TEST_F(DriverTest, PressablesListsWhatWouldTakeATouchWithARefThatReachesIt) {
    // The three taps use refs that the first answer lists, among them two by index. Of those three
    // objects only Twins/1 calls AppProbe.Report, so `reports == 1` proves that the index reached
    // the second "Key" and not its twin. The drag then moves the ball onto the pad for the second
    // listing.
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
    // The closing `pressables now` is meant to fail, so the script error is the expected status.
    // The four lines are the two listings, the logs and that error.
    EXPECT_EQ(run.status, kExitScriptError);
    ASSERT_EQ(run.lines.size(), 4u);
    // One object per entry, always these keys in this order.
    const std::string first =
        R"({"pressables":[{"ref":"/Pressables/World/Ball","name":"Ball","kind":"drag","by":"Dragger","x":540.0,"y":560.0,)"
        R"("reached":true,"calls":[]},)";
    // Only the start of the line is compared here: it fixes the keys and their order on one entry,
    // while the table below covers the other entries by value.
    EXPECT_EQ(run.lines[0].substr(0, first.size()), first);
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
    // An ASSERT in here leaves only the lambda, not the test, so the second listing is checked
    // even if the first has the wrong length. The lambda has to return void for ASSERT to compile.
    auto check = [&](const std::string& line, const std::vector<Entry>& entries) {
        const OrderedJson list = Parse(line)["pressables"];
        // Has to come before the loop, which indexes the answer by the positions of the expected
        // entries.
        ASSERT_EQ(list.size(), entries.size()) << line;
        for (size_t i = 0; i < entries.size(); ++i) {
            // Adds the ref to each failure message in this turn; otherwise a wrong kind or flag
            // would not tell which entry it belongs to.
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
    // Index 8 is Hold, counted in the scene order of the table. With y growing upwards, 660 is the
    // middle at 960 less 300. Inserting an entry before Hold shifts this index.
    EXPECT_EQ(Parse(run.lines[0])["pressables"][8]["y"], 660.0);
    // The ball dropped on the pad covers it: the pad is listed but a touch would not reach it.
    std::vector<Entry> after = expected;
    // Entry 1 is the pad. The rest stays as it was: the ball is still reached at its new place,
    // and a covered object is flagged, not dropped from the list.
    after[1].reached = false;
    check(run.lines[1], after);
    // "Tapped Pad" comes from the script's own tap. Dropping the ball on the pad adds no second
    // one, so the drag did not count as a touch of the pad.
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
    // The first line fails a check and the second is a script error, so the two kinds of failure
    // can be told apart by status. The third succeeds, which shows whether the session went on.
    const std::string script = "expect store Count == 1\nbogus\nstore Count\n";
    const ScriptRun batch = PlayFixture(script);
    EXPECT_EQ(batch.status, kExitExpectFailed);
    EXPECT_EQ(batch.lines.size(), 1u);

    // The last argument makes the session interactive. It also changes what is printed: the tap is
    // answered with an ok line, which a batch run leaves out.
    const ScriptRun interactive = Play(script + "tap @Counter.Increment\n", Options(), true);
    EXPECT_EQ(interactive.status, kExitExpectFailed);  // the first failure's status
    const std::vector<std::string> expected = {
        R"({"expect":"failed","line":1,"check":"store Count == 1","actual":null})",
        R"({"error":"unknown command 'bogus'","line":2})",
        R"({"key":"Count","type":null,"value":null})",
        R"({"ok":true})",
    };
    EXPECT_EQ(interactive.lines, expected);

    // The same two kinds of failure in the other order. Together with the run above this shows
    // that the status is that of the first failure, not of the last or the gravest.
    const ScriptRun errorFirst = Play("tap #Nobody\nexpect store Count == 1\n", Options(), true);
    EXPECT_EQ(errorFirst.status, kExitScriptError);
}

TEST_F(DriverTest, UsageProblemsBeforeTheFirstCommandExitWithTwo) {
    // Both problems appear before any command runs, so `scene` gets no answer. The message goes to
    // the error stream and names the option or scene at fault, which keeps the answer stream free
    // for scripts that parse it.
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
    // One tap leaves traces in two places: the store keeps Count at 1, while the counter field and
    // the score text belong to the scene and return to 0. `expect logs` looks at the record
    // without taking it, so the `logs` after it still has "Counted 1" to hand out.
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
    // The failure message shows the last answer, or the error stream if nothing was answered,
    // since a usage problem prints only there.
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    ASSERT_EQ(run.lines.size(), 2u);
    // What the closed app recorded and no query took is still handed out.
    EXPECT_EQ(run.lines[0], R"({"logs":["Counted 1"]})");
    const OrderedJson time = Parse(run.lines[1]);
    EXPECT_EQ(time["frame"], 1);  // a new app, one frame in
    EXPECT_EQ(time["clock"], "2026-01-05T10:00:00");  // the wall clock went on
}

TEST_F(DriverTest, RestartClosesTheAppAsAPlayerWould) {
    // "Focus lost" is logged by the app being closed, so a restart that merely dropped the old app
    // would leave the logs empty. The new app must have the focus again, which the last line
    // checks in silence.
    const ScriptRun run = PlayDriverScene("restart\nlogs\nexpect field AppProbe.focused == true\n");
    ASSERT_EQ(run.status, kExitOk) << (run.lines.empty() ? run.err : run.lines.back());
    EXPECT_EQ(run.lines, std::vector<std::string>{R"({"logs":["Focus lost"]})"});
}

TEST_F(DriverTest, ClockMovesTheWallClockWithoutFrames) {
    AppOptions options = Options();
    // A fixed start makes the clock answers comparable as whole texts.
    options.clock = "2026-03-01T12:00:00";
    const ScriptRun run = Play("time\nclock +3600\ntime\nclock +1d\nclock -30m\ntime\nwait 2\ntime\nclock soon\n", options);
    EXPECT_EQ(run.status, kExitScriptError);
    // The clock commands leave frame and time alone: 12:00 plus 3600 s is 13:00, and a day more
    // less 30 minutes is 12:30 on the 2nd. `wait 2` moves everything together, 120 frames of 1/60
    // s, so frame 1 becomes 121 and the time is 121/60, rounded to 2.0167.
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
    const std::string script((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that can't be opened reads as an empty text here. Without this check two empty runs
    // would compare equal and the test would pass for nothing.
    ASSERT_FALSE(script.empty());
    auto playFresh = [&] {
        // The store lives in the data folder and would carry the first run's values into the
        // second, so the folder is emptied before each run.
        fs::remove_all(data);
        fs::create_directories(data);
        AppOptions options = Options();
        options.seed = 7;
        std::istringstream in(script);
        std::ostringstream out, err;
        const int status = RunScript(in, out, options, false, &err);
        // EXPECT and not ASSERT, because the lambda returns a text and ASSERT works only where the
        // function returns void.
        EXPECT_EQ(status, kExitOk) << out.str() << err.str();
        return out.str();
    };
    const std::string first = playFresh();
    const std::string second = playFresh();
    // Guards against two runs that agree only because both stopped early. The number has to follow
    // when the tour gains or loses an answer.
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
    // The recorded answers belong to this seed; with another one they may differ without any fault
    // in the driver.
    options.seed = 7;
    std::istringstream in(script);
    std::ostringstream out, err;
    // ASSERT stops a failed run here, before the branch below could write its broken answers over
    // the golden file.
    ASSERT_EQ(RunScript(in, out, options, false, &err), kExitOk) << err.str();
    const fs::path golden = scripts / "fixture_tour.answers";
    // Only the exact value 1 rewrites the file. Unset, empty or anything else compares as usual.
    if (const char* update = std::getenv("CAKESHOP_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the skip leaves the test. Binary mode keeps the line ends as the driver wrote
        // them, and the read below uses it for the same reason.
        std::ofstream(golden, std::ios::binary) << out.str();
        // Leaves the test as skipped, not passed, so a run that compared nothing can't be taken
        // for a successful one.
        GTEST_SKIP() << "rewrote " << golden;
    }
    std::ifstream recorded(golden, std::ios::binary);
    // Without this a missing golden file would read as empty text and show up as a difference in
    // every answer instead of by its name.
    ASSERT_TRUE(recorded) << "missing " << golden;
    const std::string expected((std::istreambuf_iterator<char>(recorded)), std::istreambuf_iterator<char>());
    EXPECT_EQ(out.str(), expected);
}

}  // namespace
}  // namespace cs::testing
