// Plays every script under tests/scripts/app/ with the real game binary on a fresh data folder.
// A script's first lines may say `# args: ...` (extra command-line options, e.g. the first
// scene) and `# expect-exit: N`. The script's own `expect` lines are the checks; a failing one
// makes the binary exit 1 with the failed check, which the test prints.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

fs::path ScriptDir() { return fs::path(CAKESHOP_TEST_FIXTURES).parent_path() / "scripts" / "app"; }

std::vector<std::string> Scripts() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(ScriptDir()))
        if (e.path().extension() == ".txt") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string HeaderValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line) && line.rfind('#', 0) == 0)
        if (line.rfind("# " + key + ":", 0) == 0) return line.substr(key.size() + 3);
    return {};
}

class AppScript : public ::testing::TestWithParam<std::string> {};

TEST_P(AppScript, PlaysThrough) {
    const fs::path script = ScriptDir() / (GetParam() + ".txt");
    const fs::path data = fs::temp_directory_path() / ("cakeshop-app-" + GetParam() + "-" + std::to_string(::getpid()));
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
    fs::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Scripts, AppScript, ::testing::ValuesIn(Scripts()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
