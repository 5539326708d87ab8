// The fuzz targets; see Targets.h.
#include "Targets.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>

#include "platform/engine/Assets.h"
#include "platform/driver/Driver.h"
#include "platform/engine/Engine.h"
#include "platform/store/ProgressStore.h"
#include "platform/engine/SceneBuilder.h"

namespace cs::fuzz {

namespace {

namespace fs = std::filesystem;

std::function<void(const std::string&)>& FailureHandler() {
    static std::function<void(const std::string&)> handler = [](const std::string& what) {
        std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
        std::abort();
    };
    return handler;
}

void Fail(const std::string& what) { FailureHandler()(what); }

std::string_view AsText(const uint8_t* data, size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

void WriteBytes(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One folder per process for everything the targets write, gone when the process ends.
const fs::path& Scratch() {
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (const char* chosen = std::getenv("CAKESHOP_FUZZ_TMP"); chosen && *chosen) base = chosen;
        else if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0) base = "/dev/shm";  // no disk writes
        fs::path d = base / ("cakeshop-fuzz-" + std::to_string(::getpid()));
        fs::remove_all(d, ec);
        fs::create_directories(d, ec);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch(), ignored);
        });
        return d;
    }();
    return dir;
}

fs::path RealContent() { return CAKESHOP_SOURCE_CONTENT; }
fs::path FixtureContent() { return fs::path(CAKESHOP_TEST_FIXTURES) / "content"; }

// The game's art and sounds, scanned once: the builder only reads the catalogue.
const Assets& GameAssets() {
    static const Assets assets = [] {
        Assets a;
        a.Scan(RealContent());
        return a;
    }();
    return assets;
}

// The builder needs the component registry and, for the odd log line, a running engine; one
// without content costs next to nothing, and a target leaves none behind.
EngineConfig BareEngine() {
    EngineConfig config;
    config.headless = true;
    config.clock = std::make_shared<ManualWallClock>();
    return config;
}

void CheckLoad(const SceneBuilder& builder, const std::string& error) {
    if (builder.FailedUnexpectedly()) Fail("a load failed on an exception: " + error);
}

// Builds the file at once and step by step, as the game's background load does; both must come
// to the same end, with the same message.
void BuildBothWays(const Assets& assets, const fs::path& contentDir, const fs::path& file, size_t budget) {
    std::string wholeError, stepError;
    std::unique_ptr<Scene> whole;
    {
        SceneBuilder builder(assets, contentDir);
        whole = builder.BuildFile(file, "Fuzz", wholeError);
        CheckLoad(builder, wholeError);
    }
    std::unique_ptr<Scene> stepped;
    {
        SceneBuilder builder(assets, contentDir);
        bool ok = builder.Begin(file, "Fuzz", stepError);
        while (ok && !builder.AllBuilt()) ok = builder.BuildSome(budget, stepError);
        if (ok) stepped = builder.Finish(stepError);
        CheckLoad(builder, stepError);
    }
    if ((whole != nullptr) != (stepped != nullptr) || wholeError != stepError)
        Fail("a file loads differently at once and step by step:\n  at once: " + (whole ? "built" : wholeError) +
             "\n  step by step: " + (stepped ? "built" : stepError));
    // A deferred object is only read when it is first shown: build each, as showing it would.
    if (!whole) return;
    std::vector<Node*> shells;
    std::function<void(Node*)> collect = [&](Node* n) {
        if (n->HasDeferredContent()) shells.push_back(n);
        for (const auto& c : n->Children()) collect(c.get());
    };
    for (const auto& root : whole->Roots()) collect(root.get());
    for (Node* shell : shells) {
        SceneBuilder builder(assets, contentDir);
        std::string error;
        builder.BuildDeferred(*whole, *shell, error);
        CheckLoad(builder, error);
    }
}

// Driver lines that would make one input cost seconds (long waits) or write files (screenshots).
bool CostsTooMuch(std::string_view line, int& restarts) {
    std::istringstream words{std::string(line)};
    std::string command;
    words >> command;
    if (command == "screenshot") return true;
    if (command == "restart") return ++restarts > 2;
    const bool seconds = command == "wait" || command == "hold" || command == "move" || command == "drag" || command == "visit";
    if (!seconds && command != "frames") return false;
    for (std::string word; words >> word;) {
        std::erase(word, '"');  // the driver drops quotes from its words too
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        if (end != word.c_str() && !(std::fabs(value) <= (seconds ? 0.5 : 30.0))) return true;
    }
    return false;
}

std::string_view TrimmedLine(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\v' || s.front() == '\f')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\v' || s.back() == '\f')) s.remove_suffix(1);
    return s;
}

constexpr size_t kMaxScriptLines = 120;

}  // namespace

void SetFailureHandler(std::function<void(const std::string&)> handler) {
    FailureHandler() = handler ? std::move(handler) : [](const std::string& what) {
        std::fprintf(stderr, "fuzz target: %s\n", what.c_str());
        std::abort();
    };
}

void SceneFile(const uint8_t* data, size_t size) {
    const Assets& assets = GameAssets();
    const fs::path file = Scratch() / "Fuzz.json";
    WriteBytes(file, AsText(data, size));
    Engine engine(BareEngine());
    BuildBothWays(assets, RealContent(), file, 1 + size % 37);
}

void TemplateFile(const uint8_t* data, size_t size) {
    const Assets& assets = GameAssets();
    // A content folder of the game's templates and this one, "fuzz", which the scene places twice
    // (once with its fields changed), below an object, and names as an asset.
    static const fs::path content = [] {
        const fs::path dir = Scratch() / "content";
        std::error_code ec;
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "scenes");
        for (const auto& entry : fs::directory_iterator(RealContent() / "templates", ec))
            fs::create_symlink(entry.path(), dir / "templates" / entry.path().filename(), ec);
        WriteBytes(dir / "scenes" / "Holder.json", R"({"nodes": [
            {"template": "fuzz", "name": "A", "position": [1, 2], "set": {".": {"SpriteRenderer.order": 3}}},
            {"name": "B", "children": [{"template": "fuzz"}, {"template": "fuzz", "active": false}]},
            {"name": "C", "components": [{"type": "ActiveSwitch", "target": "template:fuzz"}]}]})");
        return dir;
    }();
    WriteBytes(content / "templates" / "fuzz.json", AsText(data, size));
    Engine engine(BareEngine());
    BuildBothWays(assets, content, content / "scenes" / "Holder.json", 1 + size % 37);
}

void DriverSession(const uint8_t* data, size_t size) {
    AppOptions options;
    options.headless = true;
    options.script = "-";
    options.contentDir = FixtureContent();
    std::string script;
    size_t commands = 0, lines = 0;
    int restarts = 0;
    std::istringstream in{std::string(AsText(data, size))};
    for (std::string line; lines < kMaxScriptLines && std::getline(in, line); ++lines) {
        const std::string_view text = TrimmedLine(line);
        if (lines == 0 && text.rfind("# scene: ", 0) == 0) {
            options.firstScene = std::string(text.substr(9, 300));
            continue;
        }
        if (CostsTooMuch(text, restarts)) continue;
        if (!text.empty() && text.front() != '#') ++commands;
        script += line;
        script += '\n';
    }
    std::istringstream session(script);
    std::ostringstream out, err;
    const int status = RunScript(session, out, options, true, &err);
    std::istringstream answers(out.str());
    size_t answered = 0;
    for (std::string line; std::getline(answers, line); ++answered)
        if (line.rfind(std::string(R"({"error":")") + kUnexpectedDriverFault, 0) == 0) Fail("a command failed on an exception: " + line);
    // An interactive session answers every command with exactly one line (none when it never starts).
    if (status != kExitUsage && answered != commands)
        Fail(std::to_string(commands) + " commands got " + std::to_string(answered) + " answer lines");
}

void StoreFile(const uint8_t* data, size_t size) {
    const fs::path dir = Scratch() / "store";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directories(dir, ec);
    const fs::path file = dir / "progress.db";
    WriteBytes(file, AsText(data, size));
    const auto quiet = [](const std::string&) {};
    std::vector<std::pair<std::string, StoreValue>> read;
    {
        ProgressStore store;
        store.SetLogger(quiet);
        const ProgressStore::OpenReport report = store.Open(file);
        // Our own folder, writable: a damaged file is set aside and a fresh one started, always.
        if (!report.ok) Fail("no usable store in a writable folder: " + report.message);
        read = store.All();
        store.SetInt("fuzz.check", 7);
        store.SetText("fuzz.text", "kept");
        if (!store.Commit()) Fail("a commit to a freshly opened store failed");
        store.Close();
    }
    ProgressStore again;
    again.SetLogger(quiet);
    const ProgressStore::OpenReport report = again.Open(file);
    if (!report.ok || report.recovered) Fail("a store this process wrote does not open cleanly: " + report.message);
    if (again.GetInt("fuzz.check") != 7 || again.GetText("fuzz.text") != "kept") Fail("a committed value was lost");
    // What the first open read (from the file or salvaged from it) is never lost afterwards.
    for (const auto& [key, value] : read) {
        if (key == "fuzz.check" || key == "fuzz.text") continue;
        const std::optional<StoreValue> now = again.Find(key);
        const bool same = now && now->type == value.type &&
                          (value.type == StoreType::Float ? std::memcmp(&now->f, &value.f, sizeof value.f) == 0 : *now == value);
        if (!same) Fail("the value of '" + key + "' did not survive a commit and a reopen");
    }
}

const std::vector<Target>& Targets() {
    static const std::vector<Target> targets = {
        {"scene", SceneFile},
        {"template", TemplateFile},
        {"driver", DriverSession},
        {"store", StoreFile},
    };
    return targets;
}

const Target* FindTarget(std::string_view name) {
    for (const Target& t : Targets())
        if (name == t.name) return &t;
    return nullptr;
}

}  // namespace cs::fuzz
