// Helper programs started without a shell and reaped on later frames; see ChildProcess.h.
#include "platform/services/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <mutex>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace cs {

namespace {

struct Pending {
    std::mutex mutex;
    std::vector<pid_t> ids;
};

Pending& Helpers() {
    static Pending pending;
    return pending;
}

// Needs the lock. A helper is done when waitpid returns it, or when there is nothing left to
// wait for (ECHILD: SIGCHLD is ignored in this process, so the kernel reaped it already).
size_t ReapLocked(std::vector<pid_t>& ids) {
    std::erase_if(ids, [](pid_t id) {
        int status = 0;
        pid_t done = 0;
        do {
            done = ::waitpid(id, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        return done == id || done < 0;
    });
    return ids.size();
}

}  // namespace

bool SpawnHelper(const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return false;
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The helper must not read the game's terminal, and must not inherit a signal the game
    // ignores or blocks (an ignored SIGPIPE stays ignored across exec).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    ReapLocked(pending.ids);
    pid_t id = 0;
    // posix_spawnp reports a program that cannot be run (and reaps that child itself).
    const int failed = ::posix_spawnp(&id, args.front(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return false;
    pending.ids.push_back(id);
    return true;
}

size_t ReapFinishedChildren() {
    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    return ReapLocked(pending.ids);
}

}  // namespace cs
