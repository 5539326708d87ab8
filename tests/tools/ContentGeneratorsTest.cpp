// The content written by the generators of tools/content/ (the cake menu's pictures and template,
// the decoration screens, the series in the game scene and docs/cakes.md's table, the reward
// screens) is what they write today, byte for byte: they are run on a copy of the repository's
// content and their output is compared with the committed files. A hand edit of generated content
// that the generator does not know would be lost at the next run; this test finds it first.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kRepo = fs::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path();

// The generators that write content, in the order they are run after a change.
const char* const kGenerators[] = {"cake_menu.py", "decor_screens.py", "cake_series.py", "reward_screens.py"};

// Every file under `a` or `b` (relative paths) whose bytes differ, or that only one of them has;
// rendered sounds are built, not written by a generator.
std::vector<std::string> Differences(const fs::path& a, const fs::path& b) {
    std::set<std::string> names;
    for (const fs::path& root : {a, b})
        if (fs::is_directory(root))
            for (const auto& e : fs::recursive_directory_iterator(root)) {
                const std::string name = fs::relative(e.path(), root).generic_string();
                if (e.is_regular_file() && !name.starts_with("sounds/rendered/")) names.insert(name);
            }
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const bool inA = fs::exists(a / name), inB = fs::exists(b / name);
        if (!inA || !inB) out.push_back(name + (inA ? " (only committed)" : " (only generated)"));
        else if (ReadText(a / name) != ReadText(b / name)) out.push_back(name);
    }
    return out;
}

class ContentGeneratorsTest : public ::testing::Test {
protected:
    fs::path copy = MakeTempDir("generators");
    void TearDown() override { fs::remove_all(copy); }
};

TEST_F(ContentGeneratorsTest, RegeneratingReproducesTheCommittedContent) {
    if (!OnPath("python3")) GTEST_SKIP() << "python3 is not installed";
    fs::create_directories(copy / "tools");
    fs::create_directories(copy / "docs");
    fs::copy(kRepo / "content", copy / "content", fs::copy_options::recursive);
    fs::copy(kRepo / "tools" / "content", copy / "tools" / "content", fs::copy_options::recursive);
    fs::copy_file(kRepo / "docs" / "cakes.md", copy / "docs" / "cakes.md");
    for (const char* generator : kGenerators) {
        const std::string command = "cd '" + copy.string() + "' && python3 tools/content/" + generator + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << generator << " failed";
    }
    std::vector<std::string> differ = Differences(kRepo / "content", copy / "content");
    if (ReadText(kRepo / "docs" / "cakes.md") != ReadText(copy / "docs" / "cakes.md")) differ.push_back("docs/cakes.md");
    EXPECT_EQ(differ, std::vector<std::string>{}) << "run the generators of tools/content/ and commit what they write";

    // The comparison itself sees a changed byte and a missing file.
    std::string text = ReadText(copy / "content" / "templates" / "cake_menu.json");
    ASSERT_FALSE(text.empty());
    text[text.size() / 2] ^= 1;
    WriteFile(copy / "content" / "templates" / "cake_menu.json", text);
    fs::remove(copy / "content" / "templates" / "gift_pop.json");
    EXPECT_EQ(Differences(kRepo / "content", copy / "content"),
              (std::vector<std::string>{"templates/cake_menu.json", "templates/gift_pop.json (only committed)"}));
}

}  // namespace
}  // namespace cs::testing
