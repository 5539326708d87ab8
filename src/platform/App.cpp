// Command line and folders; see App.h.
#include "platform/App.h"

#include <cstdlib>
#include <system_error>
#include <unistd.h>

namespace cs {

namespace {
// Turns the command line into an `AppOptions` and works out the folders for content, sounds and
// data. The parser walks the arguments once, stores each value as it meets it, and checks how
// options combine only after the last one. The content and sound finders try candidates in a fixed
// order, some relative to the executable, and end in a path they return unchecked.
bool ParseInt(const std::string& s, long long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(s.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0';
}

// On Linux the `/proc/self/exe` link names the real binary even when it was started through PATH
// or a symlink; `argv0` is only the fallback. `/usr/bin/cakeshop` gives `/usr/bin`.
std::filesystem::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) self = std::filesystem::absolute(argv0 ? argv0 : ".", ec);
    return self.parent_path();
}
}  // namespace

std::string UsageText() {
    return "usage: cakeshop [--headless --script FILE|-] [--data-dir DIR] [--scene NAME] [--seed N]\n"
           "                [--size WxH] [--clock YYYY-MM-DDTHH:MM:SS]\n";
}

// On false, `error` holds the message and `out` may already carry the options read before the bad
// one. A repeated option overwrites its earlier value.
bool ParseAppOptions(int argc, char** argv, AppOptions& out, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Moves the loop's own `i` past the value, so the loop does not read it as an option.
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
        else if (arg == "--script") {
            if (!value(out.script)) return false;
        } else if (arg == "--data-dir") {
            if (!value(v)) return false;
            out.dataDir = v;
        } else if (arg == "--content-dir") {
            if (!value(v)) return false;
            out.contentDir = v;
        } else if (arg == "--scene") {
            if (!value(out.firstScene)) return false;
        } else if (arg == "--seed") {
            long long n = 0;
            if (!value(v)) return false;
            if (!ParseInt(v, n) || n < 0) {
                error = "--seed needs a whole number of 0 or more";
                return false;
            }
            out.seed = static_cast<uint64_t>(n);
        } else if (arg == "--size") {
            if (!value(v)) return false;
            const size_t x = v.find('x');
            long long w = 0, h = 0;
            // `1080x1920` splits at index 4; `1080x1920x2` fails because `1920x2` does not parse
            // to its end. The range check comes before the casts to int, so they cannot overflow.
            if (x == std::string::npos || !ParseInt(v.substr(0, x), w) || !ParseInt(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 16384 || h > 16384) {
                error = "--size needs WIDTHxHEIGHT, for example 1080x1920";
                return false;
            }
            out.width = static_cast<int>(w);
            out.height = static_cast<int>(h);
        } else if (arg == "--clock") {
            if (!value(out.clock)) return false;
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // Checked after the loop so that the two options may come in either order.
    if (!out.script.empty() && !out.headless) {
        error = "--script works with --headless";
        return false;
    }
    if (out.headless && out.script.empty()) {
        error = "--headless needs --script FILE (or - for standard input)";
        return false;
    }
    return true;
}

std::filesystem::path FindContentDir(const char* argv0) {
    std::error_code ec;
    const std::filesystem::path exeDir = ExecutableDir(argv0);
    const std::filesystem::path installed = exeDir.parent_path() / "share" / "cakeshop" / "content";
    if (std::filesystem::is_directory(installed, ec)) return installed;
    // The compiled-in folder counts only when the executable sits in `bin` under the same prefix:
    // three parents up from `/usr/share/cakeshop/content` is `/usr`.
    if (std::filesystem::is_directory(CAKESHOP_INSTALLED_CONTENT, ec) &&
        exeDir == std::filesystem::path(CAKESHOP_INSTALLED_CONTENT).parent_path().parent_path().parent_path() / "bin")
        return CAKESHOP_INSTALLED_CONTENT;
    return CAKESHOP_SOURCE_CONTENT;
}

std::filesystem::path FindSoundsDir(const std::filesystem::path& contentDir, const char* argv0) {
    std::error_code ec;
    const std::filesystem::path rendered = contentDir / "sounds" / "rendered";
    if (std::filesystem::is_directory(rendered, ec)) return rendered;
    const std::filesystem::path built = ExecutableDir(argv0) / "content" / "sounds";
    if (std::filesystem::is_directory(built, ec)) return built;
    return std::filesystem::path(CAKESHOP_BUILD_DIR) / "content" / "sounds";
}

std::filesystem::path DefaultDataDir() {
    // A relative `XDG_DATA_HOME` is ignored, as the XDG specification asks, and `HOME` is tried
    // next.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return std::filesystem::path(xdg) / "cakeshop";
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share" / "cakeshop";
    return std::filesystem::current_path() / "cakeshop-data";
}

}  // namespace cs
