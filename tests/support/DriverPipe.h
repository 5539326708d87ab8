// A conversation with the real game binary in the driver's interactive mode (`--script -`): the
// binary runs as a child process, each command is written to its standard input and its one
// answer line is read back before the next command goes out, so a test can decide what to do from
// what the game just said. The child's standard error goes to a file, so a crash report (an
// assert, a sanitizer's) can be shown with the test's failure.
//
// Limits: POSIX only (fork, pipes, poll); one answer line per command, as the protocol promises;
// an answer that takes longer than the timeout counts as no answer. The child is the only process
// it ever signals, by its own id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cs::testing {

class DriverPipe {
public:
    // Starts CAKESHOP_BINARY with the arguments; its standard error is written to `errFile`.
    DriverPipe(const std::vector<std::string>& args, const std::filesystem::path& errFile) : errFile_(errFile) {
        int toChild[2] = {-1, -1};
        int fromChild[2] = {-1, -1};
        if (::pipe(toChild) != 0) return;
        if (::pipe(fromChild) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) ::dup2(err, 2);
            ::close(toChild[1]);
            ::close(fromChild[0]);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(CAKESHOP_BINARY));
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(CAKESHOP_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        write_ = toChild[1];
        read_ = fromChild[0];
        // A child that died must not kill the test with SIGPIPE when the next command goes out.
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~DriverPipe() { Finish(); }
    DriverPipe(const DriverPipe&) = delete;
    DriverPipe& operator=(const DriverPipe&) = delete;

    bool Started() const { return pid_ > 0; }

    // Sends one command and returns its answer line; nothing when the child ended or did not
    // answer within `timeoutMs`.
    std::optional<std::string> Ask(const std::string& command, int timeoutMs = 30000) {
        if (write_ < 0 || read_ < 0) return std::nullopt;
        const std::string line = command + "\n";
        if (::write(write_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return std::nullopt;
        std::string answer;
        for (;;) {
            if (const size_t nl = pending_.find('\n'); nl != std::string::npos) {
                answer = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                return answer;
            }
            pollfd p{read_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) return std::nullopt;
            char buf[65536];
            const ssize_t n = ::read(read_, buf, sizeof buf);
            if (n <= 0) return std::nullopt;
            pending_.append(buf, static_cast<size_t>(n));
        }
    }

    // Ends the conversation: closes the child's input and waits for it (killing it, by its id,
    // when it does not end within a few seconds). Returns how it ended.
    std::string Finish() {
        if (write_ >= 0) ::close(write_);
        write_ = -1;
        if (pid_ > 0) {
            int status = 0;
            pid_t done = 0;
            for (int i = 0; i < 100 && (done = ::waitpid(pid_, &status, WNOHANG)) == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (done == 0) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                ending_ = "did not end when its input closed (killed)";
            } else if (WIFEXITED(status)) {
                ending_ = "exited with status " + std::to_string(WEXITSTATUS(status));
            } else if (WIFSIGNALED(status)) {
                ending_ = "was killed by signal " + std::to_string(WTERMSIG(status));
            }
            pid_ = -1;
        }
        if (read_ >= 0) ::close(read_);
        read_ = -1;
        return ending_;
    }

    // The last lines the child wrote to its standard error.
    std::string ErrorTail(size_t maxChars = 4000) const {
        std::ifstream in(errFile_);
        const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return all.size() > maxChars ? all.substr(all.size() - maxChars) : all;
    }

private:
    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    int write_ = -1;
    int read_ = -1;
    std::string pending_;
    std::string ending_;
};

}  // namespace cs::testing
