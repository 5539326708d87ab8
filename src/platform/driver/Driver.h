// The scripted headless driver: plays the game without a window from a script of commands, one a
// line, and answers queries about the running game as JSON, one object a line. This is how QA
// automation, replays and bug reports drive the game; the protocol is a public interface,
// documented in docs/automation.md, and only ever extended compatibly.
//
// A run owns one Engine at a time (a `restart` closes it and builds the next on the same data
// folder and wall clock). Every frame is 1/60 s; the wall clock is a ManualWallClock that the
// engine moves with the frames. Input reaches the game as the same FrameInput the window feeds,
// so whatever a script does, a finger could do.
//
// Extending: every command is a row of one table (DriverCommands() in Driver.cpp): a name, a
// usage line and a handler. A later service adds its commands as new rows, with handlers built
// on the ScriptSession helpers below; it never changes what an existing command prints.
// Depends on the engine (Engine.h) and nlohmann-json; nothing here is reached by game code except
// RegisterInspectable.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/HouseNetwork.h"
#include "platform/app/App.h"
#include "platform/engine/Engine.h"

namespace cs {

// Output objects keep their keys in the order they were written, so answers are byte-stable.
using OrderedJson = nlohmann::ordered_json;

// Exit statuses of a headless run.
constexpr int kExitOk = 0;             // the script ran through
constexpr int kExitExpectFailed = 1;   // an `expect` failed
constexpr int kExitUsage = 2;          // bad command line, unreadable script, first scene missing
constexpr int kExitScriptError = 3;    // unknown command or reference, bad arguments, hidden target

// Begins the error of a command that failed on an exception rather than on a finding about the
// script: a fault of our own, which tests and fuzzers look for.
constexpr const char* kUnexpectedDriverFault = "unexpected fault";

// Process-wide objects whose flags the `field` query reads besides behaviours ("field
// GameManager.perfectBake"). `fields` returns a JSON object of field name -> value; it is called
// on every query, so it always shows the current values. Registering a name again replaces it.
// A behaviour of the same class name, when one is active and declares the field, is read first.
void RegisterInspectable(std::string name, std::function<Json()> fields);
void UnregisterInspectable(std::string_view name);

// Plays a script read from `in`, writing answers to `out`. Interactive: every command is answered
// with one line (queries with their object, other commands with {"ok":true}), flushed at once, and
// a failed check or script error is answered and the session goes on; the status is the first
// failure's. Usage problems (a bad --clock, a first scene that does not load) go to `err`
// (standard error when null) and return kExitUsage before any command is read.
int RunScript(std::istream& in, std::ostream& out, const AppOptions& options, bool interactive,
              std::ostream* err = nullptr);

// ---------------------------------------------------------------- for command handlers

// The words of one command line after the command's name.
class CommandArgs {
public:
    explicit CommandArgs(std::string_view text) : text_(text) {}
    // The next word; a double-quoted part may hold spaces ("/Game/Main Camera", #"Oven Door").
    // False at the end of the line.
    bool Word(std::string& out);
    // Everything left on the line, leading spaces skipped and trailing whitespace trimmed
    // (a VALUE or TEXT: taken as it stands, quotes included).
    std::string Rest();
    bool AtEnd() const;
    // The whole text after the command's name, trimmed (what a failed check quotes).
    std::string_view Text() const;

private:
    std::string_view text_ = {};
    size_t pos_ = 0;
};

// What a command hands back to the runner.
struct CommandResult {
    enum class Kind { Done, Answer, ExpectFailed, Error };
    Kind kind = Kind::Done;
    OrderedJson answer;   // Answer: the object printed; ExpectFailed: the actual value
    std::string message;  // Error: what went wrong; ExpectFailed: the check as written

    static CommandResult Done() { return {}; }
    static CommandResult Answer(OrderedJson object) { return {Kind::Answer, std::move(object), {}}; }
    static CommandResult Error(std::string message) { return {Kind::Error, nullptr, std::move(message)}; }
    // A malformed line: the runner answers with the command's usage.
    static CommandResult BadUsage() { return {Kind::Error, nullptr, {}}; }
    static CommandResult Failed(std::string check, OrderedJson actual) {
        return {Kind::ExpectFailed, std::move(actual), std::move(check)};
    }
};

class ScriptSession;
using CommandHandler = std::function<CommandResult(ScriptSession&, CommandArgs&)>;

struct DriverCommand {
    std::string name;
    std::string usage;  // "tap REF": shown in the error of a malformed line
    CommandHandler run;
};

// The command table, in the order docs/automation.md lists it.
const std::vector<DriverCommand>& DriverCommands();

// One headless run: the engine, the virtual pointer and what the services recorded across restarts.
class ScriptSession {
public:
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    explicit ScriptSession(const AppOptions& options);
    ~ScriptSession();
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    // Builds the engine and loads the first scene. False with a reason (a usage error).
    bool Start(std::string& problem);
    // Runs one command line (not a comment, not blank).
    CommandResult Execute(std::string_view line);

    Engine& GetEngine() { return *engine_; }
    ManualWallClock& Clock() { return *clock_; }
    // The device's network and the publisher's remote settings: kept across restarts.
    ManualReachability& Network() { return *network_; }
    RemoteSettings& Remote() { return *remote_; }
    // The device's memory and ping, and the advert networks' answers: the world outside the app,
    // kept across restarts like the network.
    ManualMemoryInfo& Memory() { return *memory_; }
    ManualPing& Ping() { return *ping_; }
    // The house advert network's settings as the driver changed them (applied again at a restart).
    void RememberAdSettings(const ads::HouseSettings& settings) { adSettings_ = settings; }
    // The servers the game may download from: answers set by `http`, kept across restarts.
    ScriptedHttpClient& Http() { return *http_; }
    const AppOptions& Options() const { return options_; }

    // --- time ---
    void RunFrames(int64_t count);
    // Called after every frame the session runs (benchmarks draw each frame with it); empty: none.
    void AfterEachFrame(std::function<void(Engine&)> hook) { afterFrame_ = std::move(hook); }
    // Frames that S seconds take: round(S * 60).
    static int64_t FramesFor(double seconds);

    // --- the virtual pointer (one finger), fed to the engine on every frame ---
    Vec2 PointerPosition() const { return pointer_; }
    bool PointerHeld() const { return held_; }
    void SetPointer(Vec2 screen, bool held) {
        pointer_ = screen;
        held_ = held;
    }
    // The next frame reports the back key.
    void PressBackKey() { backKey_ = true; }
    // The next frame reports the mouse wheel turned by `notches` (positive away from the player).
    void TurnWheel(float notches) { wheel_ = notches; }
    // The virtual keyboard and gamepad (`key down|up`, `pad`), fed to the engine on every frame;
    // like the network, they are the world's and outlast a restart.
    ControlsInput& Keys() { return keys_; }
    uint32_t& HeldKeys() { return heldKeys_; }  // which named keys are down, as bits
    PadState& Pad() { return pad_; }

    // --- references (REF) to scene objects; see docs/automation.md ---
    Node* Resolve(std::string_view ref, std::string& error);
    // The same, for input: an object that is not shown is an error too.
    Node* ResolveShown(std::string_view ref, std::string& error);
    // Where a touch aimed at the node lands, in screen pixels.
    Vec2 ScreenPointOf(const Node* node) const;

    // --- recorded services, kept across restarts (one Services for every engine of the session;
    // each channel keeps its last Services::kKeptEntries entries, see Services.h) ---
    // Entries since the previous call for the channel; `missed` counts those dropped unread.
    std::vector<ServiceEntry> TakeNew(Channel channel, uint64_t* missed = nullptr);
    // The last `count` entries recorded on the channel (fewer when fewer were kept).
    std::vector<ServiceEntry> Recent(Channel channel, size_t count) const;
    // Whether any entry recorded since the session began contains the text.
    bool AnyContains(Channel channel, std::string_view text) const;
    Services& RecordedServices() { return *services_; }

    // Closes the app as a player would (focus lost, then the engine goes and commits the store)
    // and starts it again on the same data folder and clock. False with a reason when the first
    // scene no longer loads.
    bool Restart(std::string& problem);

private:
    void MakeEngine();
    bool LoadFirstScene(std::string& problem);

    AppOptions options_;
    std::shared_ptr<ManualWallClock> clock_;
    std::shared_ptr<ManualReachability> network_ = std::make_shared<ManualReachability>();
    std::shared_ptr<RemoteSettings> remote_ = std::make_shared<RemoteSettings>();
    std::shared_ptr<ManualMemoryInfo> memory_ = std::make_shared<ManualMemoryInfo>();
    std::shared_ptr<ManualPing> ping_ = std::make_shared<ManualPing>();
    std::optional<ads::HouseSettings> adSettings_;
    std::shared_ptr<ScriptedHttpClient> http_ = std::make_shared<ScriptedHttpClient>();
    std::unique_ptr<Engine> engine_;
    Vec2 pointer_{};
    bool held_ = false;
    bool backKey_ = false;
    float wheel_ = 0.0f;
    ControlsInput keys_;
    uint32_t heldKeys_ = 0;
    PadState pad_;
    std::function<void(Engine&)> afterFrame_;
    // What every engine of the session recorded.
    std::shared_ptr<Services> services_ = std::make_shared<Services>();
};

// ---------------------------------------------------------------- shared helpers

// Rounds to 4 decimals (and -0 to 0), so answers do not depend on the last bits of float maths.
double RoundForOutput(double value);
// A JSON value with every float rounded as above and object keys in a fixed (sorted) order.
OrderedJson ToOutput(const Json& value);
// The `node` object of a scene object: name, active, shown, x, y, lx, ly, ax, ay, sx, sy, w, h,
// rot, alpha, fill, text, sprite, interactable, children, order.
OrderedJson DescribeNode(const Engine& engine, const Node& node);

}  // namespace cs
