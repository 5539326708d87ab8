// Start-up of the program: command-line options, where the content and the player's data live,
// and the two ways to run the same game loop: in a window, or headless under a script.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/engine/GameKeys.h"

namespace cs {

class ProgressStore;

struct AppOptions {
    bool headless = false;
    std::string script;  // file, or "-" for standard input (headless only)
    std::filesystem::path dataDir;
    std::filesystem::path cacheDir;  // empty: the data folder (DefaultCacheDir() with the default data folder)
    std::filesystem::path contentDir;
    std::filesystem::path soundsDir;  // rendered sound clips
    std::filesystem::path systemConfig;  // the administrator's file (SystemSwitches.h); empty: none
    std::string firstScene;           // empty: build index 0
    uint64_t seed = 0;
    std::string language;             // --language: empty is the desktop's (a window) or English (headless)
    int width = 1080;
    int height = 1920;
    std::string clock;  // headless wall clock start, ISO-8601 local time
    // Window runs only, for smoke tests: close after this many frames (0: when the player does),
    // and save the last of them, as the window showed it, to this PNG or JPEG file.
    int quitAfterFrames = 0;
    std::filesystem::path screenshotOnQuit;
    // The window's size in desktop units (0: 540 x 960, smaller on a short desktop), whether it
    // opens in full screen, and a CSV file that gets one line of frame times a frame.
    int windowWidth = 0;
    int windowHeight = 0;
    bool fullscreen = false;
    std::filesystem::path statsFile;
    // The window prints the developer's debug lines of the log too (LogDebug), not only what a
    // grown-up needs.
    bool verbose = false;
    GameKeys gameKeys;  // set by the game's main, handed to every engine of the run
    bool help = false;
    bool version = false;
};

constexpr const char* kDefaultHeadlessClock = "2026-01-05T09:00:00";

// Parses argv. Returns false with a message for a usage error (exit status 2).
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error);
// The usage lines (after a usage error), and the whole of --help.
std::string UsageText();
std::string HelpText();
// "cakeshop VERSION" and a newline: what --version prints.
std::string VersionText();

// The content folder: next to the executable's build tree, or under the install prefix.
std::filesystem::path FindContentDir(const char* argv0);
std::filesystem::path FindSoundsDir(const std::filesystem::path& contentDir, const char* argv0);
// $XDG_DATA_HOME/cakeshop, else $HOME/.local/share/cakeshop; a variable counts only when it is
// an absolute path. Empty when neither does: the caller refuses to guess (a folder relative to
// wherever the game was started would scatter the player's progress).
std::filesystem::path DefaultDataDir();
// $XDG_CACHE_HOME/cakeshop, else $HOME/.cache/cakeshop, on the same terms: what the game may
// fetch again (the promotion's descriptors and pictures). Empty when neither is absolute; the
// cache then stays in the data folder.
std::filesystem::path DefaultCacheDir();
// What to tell the player when DefaultDataDir() is empty.
std::string NoDataDirMessage();

// Whether F11 last left the game in full screen, kept in the store like the other settings
// ("FullscreenPref": 1 full screen, 0 a window; anything else reads as a window). The window opens
// that way unless --fullscreen asks for full screen anyway.
constexpr const char* kFullscreenKey = "FullscreenPref";
bool FullscreenRemembered(const ProgressStore& store);
void RememberFullscreen(ProgressStore& store, bool full);

int RunHeadless(const AppOptions& options);
int RunWindow(const AppOptions& options);

}  // namespace cs
