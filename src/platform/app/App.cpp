// Command line and folders; see App.h.
#include "platform/app/App.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <system_error>
#include <unistd.h>

#include "platform/render/Capture.h"

namespace cs {

namespace {
// Digits only: no sign, no blanks, nothing after them.
bool ParseCount(const std::string& s, uint64_t& out) {
    // from_chars stops at the first character that is no digit, so comparing end with the end of
    // the text is what refuses "30x". A number too large for 64 bits comes back in ec.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

// Looser than ParseCount: strtoll skips leading blanks and takes a sign, so " 5" and "-5" both
// pass. Callers have to check the range themselves.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but leaves it alone on success, so an error left by an
    // earlier call would otherwise make a good number fail.
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    // Text without digits leaves end at its start, so "abc" fails here as well as "12abc".
    return errno == 0 && end && *end == '\0';
}

std::filesystem::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    // The kernel's link names the running binary itself, so the folder is right even when the game
    // was started through PATH or a symbolic link.
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc, argv0 is taken relative to the current folder. With no argv0 either, "."
    // becomes "/cwd/.", whose parent is the current folder "/cwd".
    if (ec || self.empty()) self = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
    return self.parent_path();
}
}  // namespace

std::string UsageText() {
    return "usage: cakeshop [--data-dir DIR] [--scene NAME] [--seed N]\n"
           "                [--window WxH] [--fullscreen] [--stats FILE.csv]\n"
           "                [--quit-after-frames N [--screenshot-on-quit FILE.png]] [--verbose]\n"
           "       cakeshop --headless --script FILE|- [--data-dir DIR] [--scene NAME] [--seed N]\n"
           "                [--size WxH] [--clock YYYY-MM-DDTHH:MM:SS]\n";
}

std::string HelpText() {
    // The headless clock's default is put in from its constant, but the other defaults, such as
    // 1080x1920, are written by hand and have to change together with AppOptions.
    return UsageText() +
           "       cakeshop --help | --version\n"
           "\n"
           "Plays Cake Shop, a cake-baking game for young children, in a window, or without one under\n"
           "a script of commands. Progress is kept in the data folder and the log says where.\n"
           "\n"
           "  --data-dir DIR          Keeps the player's progress in DIR; by default $XDG_DATA_HOME/cakeshop,\n"
           "                          else $HOME/.local/share/cakeshop (only an absolute path counts; with\n"
           "                          neither, give --data-dir).\n"
           "  --scene NAME            Starts on the scene NAME instead of the first of the build list.\n"
           "  --seed N                Seeds the game's random generator (a window takes a fresh seed by default).\n"
           "  --language LANG         Shows the game's words in LANG (de, es, fr, en) instead of the\n"
           "                          desktop's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); headless\n"
           "                          runs are in English unless given one.\n"
           "  --content-dir DIR       Reads the game's scenes and art from DIR instead of its own (tools and tests).\n"
           "  --system-config FILE    Reads the administrator's switches from FILE instead of\n"
           "                          $CAKESHOP_SYSTEM_CONFIG, else /etc/cakeshop/config.json (tests).\n"
           "  -h, --help              Prints this text and stops.\n"
           "  --version               Prints the game's version and stops.\n"
           "\n"
           "The window:\n"
           "  --window WxH            opens the window at that size (default 540x960, smaller on a\n"
           "                          short desktop); the game stays 9:16 inside it\n"
           "  --fullscreen            opens in full screen (F11 toggles it)\n"
           "  --stats FILE.csv        writes each frame's times and texture memory to FILE, one line a\n"
           "                          frame (F3 shows the same figures over the game)\n"
           "  --verbose               prints the developer's debug lines of the log too (the oven's hints,\n"
           "                          advert chatter); a line repeated is printed once with its count\n"
           "\n"
           "The window, for smoke tests:\n"
           "  --quit-after-frames N   Closes the window after N frames (1 or more).\n"
           "  --screenshot-on-quit FILE.png\n"
           "                          With --quit-after-frames, saves the last frame as the window showed\n"
           "                          it, bars included (.png, .jpg or .jpeg).\n"
           "\n"
           "Headless (docs/automation.md, man cakeshop):\n"
           "  --headless              Runs without a window or sound, deterministically; needs --script.\n"
           "  --script FILE|-         Plays the commands of FILE; - reads them from standard input.\n"
           "  --size WxH              Sets the screen in pixels (default 1080x1920).\n"
           "  --clock T               Starts the wall clock at T, local time (default " +
           std::string(kDefaultHeadlessClock) + ").\n";
}

std::string VersionText() {
    return std::string("cakeshop ") + CAKESHOP_VERSION + "\n";
}

// Writes each option into `out` as it is met, so a repeated option keeps its last value and a
// failure leaves the earlier ones set. Rules about combinations wait until the loop has ended,
// which lets the options come in any order. The --help and --version options only set flags;
// acting on them is left to the caller.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument whatever it looks like, even one starting with "--", and moves
        // the loop's own i past it so that the value is not read again as an option.
        auto value = [&](std::string& v) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            v = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--headless") out.headless = true;
        else if (arg == "-h" || arg == "--help") out.help = true;
        else if (arg == "--version") out.version = true;
        else if (arg == "--script") {
            if (!value(out.script)) return false;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--content-dir") {
            if (!value(v)) return false;
            out.contentDir = v;
        } else if (arg == "--system-config") {
            if (!value(v)) return false;
            // An empty systemConfig stands for no file at all, so an empty name is refused here
            // instead of passing for an option that was not given.
            if (v.empty()) {
                error = "--system-config needs a file name";
                return false;
            }
            out.systemConfig = v;
        } else if (arg == "--language") {
            if (!value(out.language)) return false;
            // Only the shape is checked: "de_DE.UTF-8" passes, while "de/AT" and "de AT" do not.
            if (out.language.empty() || out.language.find_first_of("/ ") != std::string::npos) {
                error = "--language needs a language code, for example de, es, fr or en";
                return false;
            }
        } else if (arg == "--scene") {
            if (!value(out.firstScene)) return false;
        } else if (arg == "--seed") {
            long long n = 0;
            if (!value(v)) return false;
            // The seed is read as a signed number, so the largest accepted is 9223372036854775807;
            // with negatives refused, the cast below keeps the value.
            if (!ParseInt(v, n) || n < 0) {
                error = "--seed needs a whole number of 0 or more";
                return false;
            }
            out.seed = static_cast<uint64_t>(n);
        } else if (arg == "--size") {
            if (!value(v)) return false;
            // The first 'x' divides the text: "1080x1920" gives "1080" and "1920". In
            // "1080x1920x2" the second part is "1920x2", which ParseInt refuses.
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            // The npos test has to come first: without an 'x' both substr calls would return the
            // whole text, and "1080" would pass as 1080x1080. The limits also keep both numbers
            // well within an int for the casts.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 16384 || h > 16384) {
                error = "--size needs WIDTHxHEIGHT, for example 1080x1920";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (arg == "--window") {
            if (!value(v)) return false;
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            // Split as for --size, with a larger minimum of 180x320, itself 9:16. Width and height
            // are set together and are never 0 after a good parse, so windowWidth > 0 alone tells
            // the later check that --window was given.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 180 ||
                h < 320 || w > 16384 || h > 16384) {
                error = "--window needs WIDTHxHEIGHT from 180x320 to 16384x16384, for example 1080x1920, not '" + v + "'";
                return false;
            }
            out.windowWidth = static_cast<int>(w);
            out.windowHeight = static_cast<int>(h);
        } else if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else if (arg == "--stats") {
            if (!value(v)) return false;
            // An empty statsFile is how the options say that no statistics are wanted, so an empty
            // name has to be an error.
            if (v.empty()) {
                error = "--stats needs a file name";
                return false;
            }
            out.statsFile = v;
        } else if (arg == "--verbose") {
            out.verbose = true;
        } else if (arg == "--clock") {
            // Kept as text; its date format is not checked at this point.
            if (!value(out.clock)) return false;
        } else if (arg == "--quit-after-frames") {
            uint64_t n = 0;
            if (!value(v)) return false;
            // ParseCount refuses "+30" and " 30", which ParseInt would take. 0 is refused because
            // quitAfterFrames uses it for a window that stays open until the player closes it, and
            // the upper limit makes the cast to int exact.
            if (!ParseCount(v, n) || n < 1 || n > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
                error = "--quit-after-frames needs a whole number of frames from 1 to 2147483647, not '" + v + "'";
                return false;
            }
            out.quitAfterFrames = static_cast<int>(n);
        } else if (arg == "--screenshot-on-quit") {
            if (!value(v)) return false;
            // The format found is dropped; the call serves to refuse a wrong file ending now,
            // before any frame has been played.
            ImageFormat format{};
            if (!ImageFormatOf(v, format)) {
                error = "--screenshot-on-quit needs a file ending in .png, .jpg or .jpeg, not '" + v + "'";
                return false;
            }
            out.screenshotOnQuit = v;
        } else {
            // Names are compared whole, so "--seed=5" and a stray word without dashes end up here
            // too.
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    if (!out.script.empty() && !out.headless) {
        error = "--script works with --headless";
        return false;
    }
    // Also catches --script with an empty value, which the loop lets through.
    if (out.headless && out.script.empty()) {
        error = "--headless needs --script FILE (or - for standard input)";
        return false;
    }
    // The checks run in order and the first that fails gives the message, so a headless run with
    // several window options hears about one group at a time.
    if (out.headless && (out.quitAfterFrames > 0 || !out.screenshotOnQuit.empty())) {
        error = "--quit-after-frames and --screenshot-on-quit are for the window; a script ends by itself "
                "and takes pictures with its screenshot command";
        return false;
    }
    if (out.headless && (out.windowWidth > 0 || out.fullscreen || !out.statsFile.empty())) {
        error = "--window, --fullscreen and --stats are for the window; headless, --size sets the screen";
        return false;
    }
    if (out.headless && out.verbose) {
        error = "--verbose is for the window; headless, the script's logs command answers every line";
        return false;
    }
    // Headless runs with a screenshot were refused above, so this concerns the window alone. A
    // count of 0 can only mean that --quit-after-frames was not given, since the loop accepts 1 or
    // more.
    if (!out.screenshotOnQuit.empty() && out.quitAfterFrames == 0) {
        error = "--screenshot-on-quit works with --quit-after-frames N";
        return false;
    }
    return true;
}

std::filesystem::path FindContentDir(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path exeDir = ExecutableDir(argv0);
    // Works from wherever the install was put: /usr/bin/cakeshop leads to
    // /usr/share/cakeshop/content.
    const std::filesystem::path installed = exeDir.parent_path() / "share" / "cakeshop" / "content";
    // With the error_code overload a folder that is missing or can't be read counts as false, and
    // the search goes on instead of throwing.
    if (std::filesystem::is_directory(installed, ec)) return installed;
    // The configured install folder counts only for an executable in the bin folder of the same
    // prefix; three parents up from /usr/share/cakeshop/content is /usr. A program run from a
    // build tree thus doesn't pick up the content of an installed copy.
    if (std::filesystem::is_directory(CAKESHOP_INSTALLED_CONTENT, ec) &&
        exeDir == std::filesystem::path(CAKESHOP_INSTALLED_CONTENT).parent_path().parent_path().parent_path() / "bin")
        return CAKESHOP_INSTALLED_CONTENT;
    // The last resort is returned without a look at the disk, so the result may name a folder that
    // does not exist.
    return CAKESHOP_SOURCE_CONTENT;
}

std::filesystem::path FindSoundsDir(const std::filesystem::path& contentDir, const char* argv0) {
    std::error_code ec;
    const std::filesystem::path rendered = contentDir / "sounds" / "rendered";
    // Clips inside the content folder come first, so a content folder that brings its own rendered
    // sounds is heard with them; next come those beside the executable. The build folder at the
    // end is returned unchecked.
    if (std::filesystem::is_directory(rendered, ec)) return rendered;
    const std::filesystem::path built = ExecutableDir(argv0) / "content" / "sounds";
    if (std::filesystem::is_directory(built, ec)) return built;
    return std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds";
}

std::filesystem::path DefaultDataDir() {
    // Testing the first character covers an empty variable and a relative path at once; either one
    // falls through to HOME.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "cakeshop";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::filesystem::path(home) / ".local" / "share" / "cakeshop";
    return {};
}

std::filesystem::path DefaultCacheDir() {
    // Decided apart from the data folder: setting XDG_DATA_HOME alone leaves the cache under HOME.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "cakeshop";
    if (const char* home = std::getenv("HOME"); home && *home == '/') return std::filesystem::path(home) / ".cache" / "cakeshop";
    return {};
}

std::string NoDataDirMessage() {
    return "no folder for the player's data: neither XDG_DATA_HOME nor HOME is set to an absolute path; "
           "give one with --data-dir DIR";
}

}  // namespace cs
