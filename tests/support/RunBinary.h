// Runs the real `cakeshop` binary with arguments and a standard input, and collects its exit
// status and output: for tests of what the shipped program does with hostile scripts, options and
// content (a crash shows as a status of -1 with the signal in `signal`).
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cs::testing {

struct BinaryRun {
    int status = -1;  // the exit status, or -1 when the program did not exit (a signal)
    int signal = 0;
    std::string out;
    std::string err;
};

// `dir` holds the files for standard input and output while the program runs.
inline BinaryRun RunCakeshop(const std::vector<std::string>& args, const std::filesystem::path& dir,
                             const std::string& input = {}) {
    const std::filesystem::path in = dir / "stdin.txt", out = dir / "stdout.txt", err = dir / "stderr.txt";
    std::ofstream(in, std::ios::binary) << input;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fdIn = ::open(in.c_str(), O_RDONLY);
        const int fdOut = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int fdErr = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fdIn, 0);
        ::dup2(fdOut, 1);
        ::dup2(fdErr, 2);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(CAKESHOP_BINARY));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(CAKESHOP_BINARY, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    auto readAll = [](const std::filesystem::path& file) {
        std::ifstream f(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    BinaryRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    run.out = readAll(out);
    run.err = readAll(err);
    return run;
}

}  // namespace cs::testing
