// Plays driver scripts with the real game binary, one test per script file of a folder. A
// script's first lines may say `# args: ...` (extra command-line options, e.g. the first scene)
// and `# expect-exit: N`, and any number of times `# output-lacks: TEXT`: what the script prints
// (its queries) must not contain TEXT, which is how a script checks that something never
// happened (no advert asked for, no log line). `# seeds: A-B` plays the script once for every
// seed from A to B (`--seed N` added to its arguments), each run from a fresh data folder. Its
// own `expect` lines are the other checks: a failing one makes the binary exit 1 with the failed
// check, which the test prints. Each run gets a fresh data folder and runs in it, so a script's
// `screenshot NAME.png` lands there and goes with it (play the script by hand to look at them).
//
//     CAKESHOP_SCRIPT_SUITE(AppScript, "app")   // every tests/scripts/app/*.txt
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cs::testing {

inline std::filesystem::path GameScriptDir(const std::string& suite) {
    return std::filesystem::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / suite;
}

inline std::vector<std::string> GameScriptNames(const std::string& suite) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(GameScriptDir(suite), ec))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string GameScriptHeader(const std::filesystem::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind('#', 0) == 0)
        if (line.rfind("# " + key + ":", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

// Every value of a header that may repeat, without the blank after the colon.
inline std::vector<std::string> GameScriptHeaders(const std::filesystem::path& file, const std::string& key) {
    std::vector<std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind('#', 0) == 0)
        if (line.rfind("# " + key + ": ", 0) == 0) values.push_back(line.substr(key.size() + 4));
    return values;
}

inline void PlayGameScriptOnce(const std::filesystem::path& script, const std::string& suite, const std::string& name,
                               const std::string& extraArgs) {
    namespace fs = std::filesystem;
    const fs::path data = fs::temp_directory_path() / ("cakeshop-" + suite + "-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    const std::string command = "cd '" + data.string() + "' && " + std::string(CAKESHOP_BINARY) + " --headless --script '" +
                                script.string() + "' --data-dir '" + data.string() + "' " + GameScriptHeader(script, "args") +
                                extraArgs + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    const int status = pclose(pipe);
    const std::string wanted = GameScriptHeader(script, "expect-exit");
    const int expected = wanted.empty() ? 0 : std::stoi(wanted);
    EXPECT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), expected) << "script " << script << extraArgs << "\n" << output;
    for (const std::string& lacking : GameScriptHeaders(script, "output-lacks"))
        EXPECT_EQ(output.find(lacking), std::string::npos) << "script " << script << " printed '" << lacking << "'\n" << output;
    fs::remove_all(data);
}

inline void PlayGameScript(const std::string& suite, const std::string& name) {
    const std::filesystem::path script = GameScriptDir(suite) / (name + ".txt");
    const std::string seeds = GameScriptHeader(script, "seeds");
    if (seeds.empty()) return PlayGameScriptOnce(script, suite, name, "");
    const size_t dash = seeds.find('-');
    ASSERT_NE(dash, std::string::npos) << "script " << script << ": '# seeds: A-B' expected";
    const int first = std::stoi(seeds.substr(0, dash));
    const int last = std::stoi(seeds.substr(dash + 1));
    ASSERT_LE(first, last) << "script " << script;
    for (int seed = first; seed <= last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        PlayGameScriptOnce(script, suite, name, " --seed " + std::to_string(seed));
    }
}

}  // namespace cs::testing

#define CAKESHOP_SCRIPT_SUITE(Suite, folder)                                                                       \
    class Suite : public ::testing::TestWithParam<std::string> {};                                                 \
    TEST_P(Suite, PlaysThrough) { ::cs::testing::PlayGameScript(folder, GetParam()); }                            \
    INSTANTIATE_TEST_SUITE_P(Scripts, Suite, ::testing::ValuesIn(::cs::testing::GameScriptNames(folder)),        \
                             [](const ::testing::TestParamInfo<std::string>& info) { return info.param; })
