// Plays every script under tests/scripts/serve/ with the real game binary on a fresh data folder.
// The serving screens are played in their lab scene, so each script names it: `# args: --scene
// OrderLab`. A script's first comment lines may also say `# expect-exit: N` and, any number of
// times, `# output-lacks: TEXT`: what the script prints (its queries) must not contain TEXT, the
// way to check that something was never asked for (no advert, no log line). The script's own
// `expect` lines are the other checks; a failing one makes the binary exit 1 with the failed
// check, which the test prints.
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

namespace {

namespace fs = std::filesystem;

fs::path ScriptDir() { return fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "serve"; }

std::vector<std::string> Scripts() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ScriptDir()))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> HeaderValues(const fs::path& file, const std::string& key) {
    std::vector<std::string> values;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind('#', 0) == 0)
        if (line.rfind("# " + key + ":", 0) == 0) values.push_back(line.substr(key.size() + 4));
    return values;
}

std::string HeaderValue(const fs::path& file, const std::string& key) {
    const std::vector<std::string> values = HeaderValues(file, key);
    return values.empty() ? std::string() : values.front();
}

class ServeScript : public ::testing::TestWithParam<std::string> {};

TEST_P(ServeScript, PlaysThrough) {
    const fs::path script = ScriptDir() / (GetParam() + ".txt");
    const fs::path data = fs::temp_directory_path() / ("cakeshop-serve-" + GetParam() + "-" + std::to_string(::getpid()));
    fs::remove_all(data);
    const std::string command = std::string(CAKESHOP_BINARY) + " --headless --script '" + script.string() + "' --data-dir '" +
                                data.string() + "' " + HeaderValue(script, "args") + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), pipe)) output.append(buf.data(), n);
    const int status = pclose(pipe);
    const std::string wanted = HeaderValue(script, "expect-exit");
    const int expected = wanted.empty() ? 0 : std::stoi(wanted);
    EXPECT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(WEXITSTATUS(status), expected) << "script " << script << "\n" << output;
    for (const std::string& lacking : HeaderValues(script, "output-lacks"))
        EXPECT_EQ(output.find(lacking), std::string::npos) << "script " << script << " printed '" << lacking << "'\n" << output;
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Scripts, ServeScript, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
