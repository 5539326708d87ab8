// Shared set-up for the driver's tests: a fresh data folder for each test, and scripts played in
// process on the fixture content (where the fixture behaviours are linked), their answers split in lines.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"
#include "platform/driver/Driver.h"

namespace cs::testing {

namespace fs = std::filesystem;

// Plays driver scripts in process: RunScript reads the script from a string stream, and its
// status, its output split into lines and its error text come back together. SetUp makes the
// folder that Options hands over as dataDir, so every script a test plays through those options
// works on the same data until TearDown removes it.
struct ScriptRun {
    int status = -1;
    std::vector<std::string> lines;
    std::string err;
};

// The line ends are dropped, and a final one adds no empty line: "a\n\nb\n" gives "a", "" and "b".
inline std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class DriverTest : public ::testing::Test {
protected:
    fs::path data;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        data = fs::temp_directory_path() /
               ("cakeshop-driver-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
    }
    void TearDown() override { fs::remove_all(data); }

    AppOptions Options(const std::string& scene = {}) const {
        AppOptions o;
        o.headless = true;
        o.script = "-";
        o.contentDir = FixtureContent();
        o.dataDir = data;
        o.firstScene = scene;
        return o;
    }

    // Static, with the options passed in, so a test can change what Options returns before it
    // plays.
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

inline OrderedJson Parse(const std::string& line) { return OrderedJson::parse(line); }

}  // namespace cs::testing
