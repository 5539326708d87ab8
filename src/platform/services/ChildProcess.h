// Starting the desktop's helper programs (xdg-open for an address, notify-send for a reminder)
// from the window run, and reaping them once they have finished.
//
// A helper is started from an argument vector with posix_spawnp, never through a shell, so no
// text of ours can become a command; its standard input is /dev/null and its signals are back to
// their defaults. The frame never waits for it: its id is kept, and ReapFinishedChildren(), which
// the window loop calls on later frames, collects every helper that has exited, so none lingers
// as a zombie. No SIGCHLD handler is installed (SDL, the audio device and the tests keep the
// process's signals as they are), and only the ids started here are ever waited for.
// Safe to call from any thread; the game calls it from the frame loop only.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cs {

// Starts the program argv[0], looked up on PATH, with argv[1...] as its arguments. False when it
// could not be started (not installed, argv empty); nothing is left to reap then.
bool SpawnHelper(const std::vector<std::string>& argv);

// Collects every helper started by SpawnHelper that has exited, without blocking. Returns how
// many are still running.
size_t ReapFinishedChildren();

// Starts a helper as SpawnHelper does and keeps its exit status, for a caller that must know
// whether it did its work. Returns its id, or -1 when it could not be started.
long StartWatchedHelper(const std::vector<std::string>& argv);

// What a watched helper said, without blocking: nothing while it runs; its exit status once it
// has ended (0: it did its work), or -1 when it died of a signal. Told once, then forgotten.
std::optional<int> TakeHelperResult(long id);

}  // namespace cs
