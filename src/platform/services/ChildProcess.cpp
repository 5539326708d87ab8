// Helper programs started without a shell and reaped on later frames; see ChildProcess.h.
#include "platform/services/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <map>
#include <mutex>
#include <set>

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
    std::set<pid_t> watched;         // their exit status is kept for TakeHelperResult
    std::map<pid_t, int> results;    // ... once they ended
};

Pending& Helpers() {
    static Pending pending;
    return pending;
}

// Needs the lock. A helper is done when waitpid returns it, or when there is nothing left to
// wait for (ECHILD: SIGCHLD is ignored in this process, so the kernel reaped it already).
size_t ReapLocked(Pending& pending) {
    std::erase_if(pending.ids, [&pending](pid_t id) {
        int status = 0;
        pid_t done = 0;
        do {
            done = ::waitpid(id, &status, WNOHANG);
        } while (done < 0 && errno == EINTR);
        const bool ended = done == id || done < 0;
        if (ended && pending.watched.erase(id) > 0) {
            // Reaped by the kernel (ECHILD), the status is unknown: it is not taken for success.
            pending.results[id] = done == id && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return ended;
    });
    return pending.ids.size();
}

pid_t StartLocked(Pending& pending, const std::vector<std::string>& argv);

}  // namespace

bool SpawnHelper(const std::vector<std::string>& argv) {
    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    return StartLocked(pending, argv) > 0;
}

long StartWatchedHelper(const std::vector<std::string>& argv) {
    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    const pid_t id = StartLocked(pending, argv);
    if (id <= 0) return -1;
    pending.watched.insert(id);
    return id;
}

std::optional<int> TakeHelperResult(long id) {
    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    ReapLocked(pending);
    const auto found = pending.results.find(static_cast<pid_t>(id));
    if (found == pending.results.end()) return std::nullopt;
    const int result = found->second;
    pending.results.erase(found);
    return result;
}

namespace {

// Needs the lock. The helper's id, or 0 when it could not be started.
pid_t StartLocked(Pending& pending, const std::vector<std::string>& argv) {
    if (argv.empty() || argv.front().empty()) return 0;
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

    ReapLocked(pending);
    pid_t id = 0;
    // posix_spawnp reports a program that cannot be run (and reaps that child itself).
    const int failed = ::posix_spawnp(&id, args.front(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) return 0;
    pending.ids.push_back(id);
    return id;
}

}  // namespace

size_t ReapFinishedChildren() {
    Pending& pending = Helpers();
    const std::lock_guard lock(pending.mutex);
    return ReapLocked(pending);
}

}  // namespace cs
