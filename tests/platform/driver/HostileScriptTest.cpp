// Hostile driver scripts, options and content played by the real `cakeshop` binary: every one ends
// in a script error line (status 3) or a usage error (status 2) that says what was wrong, never in
// a crash, and an interactive session goes on after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/RunBinary.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

// Runs the real binary as a child process on a small content folder written afresh for each test,
// and checks how the process ended and what it printed. SetUp writes one good scene and two that
// must be refused; Play turns a ScriptCase into a command line and hands over the script as a file
// or on standard input. The expected texts are searched for as fragments, so a case names only the
// part of the answer that matters to it. Cases within one test share the content and save folders.
struct ScriptCase {
    std::string what;
    std::vector<std::string> args;  // after --headless --content-dir --data-dir
    std::string script;             // written to a file and passed as --script, unless args give one
    int status = 0;
    std::vector<std::string> out;   // each is part of standard output
    std::string err;                // part of standard error
};

// Room for the whole result is reserved first, so tens of thousands of pieces are appended without
// the string growing again and again.
std::string Repeat(const std::string& text, size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i) all += text;
    return all;
}

class HostileScriptTest : public ::testing::Test {
protected:
    fs::path dir;
    fs::path content;

    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("cakeshop-hostile-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        content = dir / "content";
        Write("scenes/Good.json", R"({"nodes": [{"name": "Dot", "components": [{"type": "SpriteRenderer", "color": [1, 0, 0, 1]}]}]})");
        Write("scenes/build.json", R"({"scenes": ["Good"]})");
        // 1e999 is valid JSON text but beyond the range of a double, which ends near 1.8e308. The
        // number starts at column 42 of this line, the column the expected error names.
        Write("scenes/Big.json", R"({"nodes": [{"name": "A", "position": [0, 1e999]}]})");
        // Each level opens an object and its children list, and the second loop closes them all,
        // so the file is well formed and only its depth of 100,000 is at fault.
        std::string tower;
        for (int i = 0; i < 100'000; ++i) tower += R"({"name": "N", "children": [)";
        for (int i = 0; i < 100'000; ++i) tower += "]}";
        Write("scenes/Deep.json", R"({"nodes": [)" + tower + "]}");
    }
    // remove_all deletes symbolic links without following them, so the looping links one test
    // makes are cleared like plain files.
    void TearDown() override { fs::remove_all(dir); }
    void Write(const std::string& path, const std::string& text) {
        fs::create_directories((content / path).parent_path());
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the binary is started.
        std::ofstream(content / path, std::ios::binary) << text;
    }
    testing::BinaryRun Play(const ScriptCase& c) {
        std::vector<std::string> args = {"--headless", "--content-dir", content.string(), "--data-dir", (dir / "save").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string input;
        // A case that brings its own --script, such as "-", gets its script text on standard
        // input; otherwise the text goes through script.txt.
        if (std::find(c.args.begin(), c.args.end(), "--script") == c.args.end()) {
            std::ofstream(dir / "script.txt", std::ios::binary) << c.script;
            args.push_back("--script");
            args.push_back((dir / "script.txt").string());
        } else {
            input = c.script;
        }
        return testing::RunCakeshop(args, dir, input);
    }
};

TEST_F(HostileScriptTest, EveryHostileScriptEndsInAnErrorThatSaysWhat) {
    const std::string longName(260, 'x');
    // The brackets balance, so the value is refused for its depth and not for a syntax error.
    const std::string deep = Repeat("[", 50'000) + Repeat("]", 50'000);
    const std::vector<ScriptCase> cases = {
        {"a scene name of 260 characters in load", {}, "load " + longName + "\n", 3,
         {R"({"error":"cannot load scene ')" + longName +
          R"(': no scene can be named so: a name longer than 200 characters","line":1})" "\n"}},
        {"a scene name of 251 characters in --scene", {"--scene", std::string(251, 's')}, "scene\n", 2, {},
         "the first scene does not load: no scene can be named so: a name longer than 200 characters"},
        {"50,000 nested brackets after expect ==", {}, "expect field SpriteRenderer.color == " + deep + "\n", 3,
         {R"({"error":"the value is nested more than 256 levels deep","line":1})" "\n"}},
        {"the same in an interactive session, which goes on", {"--script", "-"},
         "expect field SpriteRenderer.color != " + deep + "\nexpect field SpriteRenderer.color == [1, 0, 0, 1]\n", 3,
         {R"({"error":"the value is nested more than 256 levels deep","line":1})" "\n" R"({"ok":true})" "\n"}},
        {"86,000 lines of clock +9999999", {}, Repeat("clock +9999999\n", 86'000) + "time\n", 3,
         {R"x({"error":"clock +9999999 would move the clock past year 9999 (it is 9999-11-07T08:13:57)","line":25164})x" "\n"}},
        {"a clock moved back before year 1", {}, Repeat("clock -9999999\n", 7000) + "time\n", 3,
         {"would move the clock before year 1 (it is 0001-"}},
        {"clock moves that stay inside year 9999 are fine", {"--clock", "9999-12-31T23:00:00"}, "clock +59m\ntime\nclock +1h\n", 3,
         {R"("clock":"9999-12-31T23:59:00"})", R"({"error":"clock +1h would move the clock past year 9999)"}},
        {"1e999 in the first scene", {"--scene", "Big"}, "scene\n", 2, {},
         "scenes/Big.json: line 1, column 42: the number 1e999 is too large"},
        {"100,000 nested children in a loaded scene", {"--script", "-"}, "load Deep\nscene\n", 3,
         {"scenes/Deep.json: node 'N/N/N/", "': objects nest more than 64 deep\",\"line\":1}\n", R"({"scenes":["Good"]})"}},
    };
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const testing::BinaryRun run = Play(c);
        EXPECT_EQ(run.signal, 0);
        // Output is cut to 2,000 characters in failure messages, since an answer may quote a very
        // long input.
        EXPECT_EQ(run.status, c.status) << run.out.substr(0, 2000) << run.err.substr(0, 2000);
        for (const std::string& part : c.out) EXPECT_NE(run.out.find(part), std::string::npos) << run.out.substr(0, 2000);
        // A case that leaves err unset passes here whatever was printed, because an empty string
        // is found at position 0.
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err.substr(0, 2000);
        // The expected status is not enough: an error reported as an unexpected fault fails the
        // case too.
        EXPECT_EQ(run.out.find("unexpected fault"), std::string::npos) << run.out.substr(0, 2000);
    }
}

TEST_F(HostileScriptTest, ALongNameInTheBuildListAndALoopInTheArtFolderDoNotStopTheGame) {
    Write("scenes/build.json", R"({"scenes": [")" + std::string(251, 'b') + R"(", "Good"]})");
    // No --scene is given, so the refused name can only come from the build list.
    const testing::BinaryRun first = Play({"", {}, "scene\n", 2, {}, ""});
    EXPECT_EQ(first.status, 2);
    EXPECT_NE(first.err.find("no scene can be named so: a name longer than 200 characters"), std::string::npos) << first.err;
    Write("scenes/build.json", R"({"scenes": ["Good"]})");
    fs::create_directories(content / "art");
    // The first link points to itself and can never be resolved. The second leads from art back to
    // the content folder, so a walk that followed it would go through art/up/art/up without end.
    fs::create_symlink("loop.svg", content / "art" / "loop.svg");
    fs::create_symlink("..", content / "art" / "up");
    const testing::BinaryRun run = Play({"", {}, "scene\nexpect logs contains loop.svg: cannot be read\n", 0, {}, ""});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // An exact match: outside an interactive session, an expect that holds prints nothing.
    EXPECT_EQ(run.out, "{\"scenes\":[\"Good\"]}\n");
}

}  // namespace
}  // namespace cs
