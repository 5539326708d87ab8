// The real `cakeshop` binary driven through a pipe: every exit status, and an interactive session
// answered line by line.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/platform/driver/DriverTestSupport.h"
#include "tests/support/RunBinary.h"

namespace cs::testing {
namespace {

// ---------------------------------------------------------------- the real binary

TEST_F(DriverTest, TheBinaryReportsEveryExitStatus) {
    const fs::path content = data / "content";  // no scenes: the empty scene
    fs::create_directories(content);
    // In this script run a successful set, expect or wait prints nothing, so the matching row
    // demands empty output and status 0.
    std::ofstream(data / "good.txt") << "set Hearts int 3\nexpect store Hearts == 3\nwait 0.5\n";
    std::ofstream(data / "failing.txt") << "set Hearts int 3\nexpect store Hearts > 3\nstore\n";
    std::ofstream(data / "broken.txt") << "# nothing here\nfly\n";
    const std::vector<std::string> base = {"--headless", "--content-dir", content.string(), "--data-dir",
                                           (data / "save").string()};
    // Builds on a fresh copy of the base arguments, so options added for one row do not leak into
    // the next.
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    struct Case {
        std::vector<std::string> args;
        // 0 is a clean run, 1 a failed expectation, 2 a bad command line or unreadable script, 3 a
        // script line the driver cannot carry out.
        int status;
        std::string out;   // exact standard output
        // An empty string is found at position 0 of any text, so rows that leave this empty put no
        // condition on standard error.
        std::string err;   // contained in standard error
    };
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
        // The last argument names the row in a failure message, for example the script path or the
        // bad clock value. The row without extra arguments shows the save directory instead.
        SCOPED_TRACE(c.args.back());
        const BinaryRun run = RunCakeshop(c.args, data);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_EQ(run.out, c.out);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
}

// A conversation with `cakeshop --headless --script -`: each answer is read before the next
// command is written, so the driver must answer and flush line by line without reading ahead.
class Conversation {
public:
    // Wires one pipe to the child's standard input and another to its standard output; standard
    // error stays shared with the test. If a pipe cannot be made, the members keep their -1 values
    // and the first Ask returns an empty answer.
    explicit Conversation(const std::vector<std::string>& args) {
        int toChild[2], fromChild[2];
        if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
        pid_ = ::fork();
        // The child must drop its copy of the write end of its own input. While it held that copy,
        // closing the parent's end would not produce end of input, and Wait would block.
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            // The pointers borrow the strings in args, which live until execv replaces the
            // process. The list must end in a null pointer. _exit is reached only when execv
            // fails, and it skips the exit handlers and buffered output inherited from the test
            // process.
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(CAKESHOP_BINARY));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(CAKESHOP_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        // With the parent's copy of the child's output end closed, a child that exits shows up as
        // end of output instead of a poll that runs into its timeout.
        write_ = toChild[1];
        read_ = fromChild[0];
    }
    // Input is closed first so that a driver still waiting for commands can finish; otherwise
    // waitpid would block. After Wait the pid is -1 and the child is not reaped twice.
    ~Conversation() {
        Close();
        if (read_ >= 0) ::close(read_);
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
    }

    bool Send(const std::string& text) {
        const std::string line = text + "\n";
        return ::write(write_, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    }
    // Sends one command and returns its answer line ("" on a timeout or end of output).
    std::string Ask(const std::string& command) {
        if (!Send(command)) return {};
        std::string answer;
        for (;;) {
            pollfd p{read_, POLLIN, 0};
            // The 20 second limit applies to the wait for one byte, not to the whole answer. A
            // partial answer is dropped on timeout.
            if (::poll(&p, 1, 20000) <= 0) return {};
            char c = 0;
            // Reading single bytes stops exactly at the newline, so nothing of a later answer is
            // swallowed.
            if (::read(read_, &c, 1) != 1) return {};
            if (c == '\n') return answer;
            answer += c;
        }
    }
    void Close() {
        if (write_ >= 0) ::close(write_);
        // Resetting to -1 makes a second call harmless: Wait and the destructor both come through
        // here, and the old number might by then belong to another file.
        write_ = -1;
    }
    // Ends the session by closing the driver's input, then returns its exit status, or -1 if it
    // did not exit normally.
    int Wait() {
        Close();
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int write_ = -1;
    int read_ = -1;
};

TEST_F(DriverTest, TheBinaryAnswersAnInteractiveSessionLineByLine) {
    const fs::path content = data / "content";
    fs::create_directories(content);
    Conversation bot({"--headless", "--script", "-", "--content-dir", content.string(), "--data-dir",
                      (data / "save").string()});
    EXPECT_EQ(bot.Ask("set Hearts int 4"), R"({"ok":true})");
    const OrderedJson hearts = Parse(bot.Ask("store Hearts"));
    // Stops the test here on a mismatch, because the next command is computed from this value.
    ASSERT_EQ(hearts["value"], 4);
    // Decide the next command from the last answer.
    EXPECT_EQ(bot.Ask("set Hearts int " + std::to_string(hearts["value"].get<int>() + 1)), R"({"ok":true})");
    EXPECT_EQ(bot.Ask("expect store Hearts == 5"), R"({"ok":true})");
    // Uses Send, since Ask would wait for an answer that does not come. If the driver did answer,
    // the following Ask would read that line in place of the one for wait.
    bot.Send("# a comment is no command and gets no answer");
    EXPECT_EQ(bot.Ask("wait 0.5"), R"({"ok":true})");
    EXPECT_EQ(bot.Ask("expect store Hearts == 9"),
              R"({"expect":"failed","line":7,"check":"store Hearts == 9","actual":5})");
    EXPECT_EQ(bot.Ask("fly away"), R"({"error":"unknown command 'fly'","line":8})");
    // The session still answers after a failed expectation and an unknown command, unlike a script
    // file, which stops at the first of either.
    EXPECT_EQ(bot.Ask("scene"), R"({"scenes":["Untitled"]})");
    EXPECT_EQ(bot.Wait(), kExitExpectFailed);
}

}  // namespace
}  // namespace cs::testing
