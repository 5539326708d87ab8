// The desktop's named folders; see UserDirs.h.
#include "platform/device/UserDirs.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/services/Files.h"

namespace cs {

namespace fs = std::filesystem;

namespace {

// Finds the pictures folder by asking the environment first, then the session's own text file,
// then falling back to a fixed name under the home. An empty path means "no answer" at each step,
// so a caller tests with empty() and moves on to the next source. The parser gets its text and the
// home as arguments and reads neither disk nor environment itself. Nothing is cached, and nothing
// here checks that the returned folder exists.
fs::path AbsoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return {};
    fs::path p(v);
    return p.is_absolute() ? p : fs::path();
}

// The result is a view into the caller's text. '\r' is dropped at the end, so lines ending in
// "\r\n" parse too.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One line's value for `key`, or empty when the line is not a usable one for it.
fs::path ValueOf(std::string_view line, std::string_view key, const fs::path& home) {
    line = Trim(line);
    if (line.empty() || line.front() == '#') return {};
    if (line.substr(0, key.size()) != key) return {};
    line = Trim(line.substr(key.size()));
    // A matching prefix is not enough: for XDG_PICTURES_DIR, the line XDG_PICTURES_DIR2="/x"
    // leaves 2="/x" here and is refused.
    if (line.empty() || line.front() != '=') return {};
    line = Trim(line.substr(1));
    if (line.size() < 2 || line.front() != '"') return {};
    std::string value;
    bool closed = false;
    for (size_t i = 1; i < line.size(); ++i) {
        const char c = line[i];
        // The escaped character is taken as it is, so \" does not end the value.
        if (c == '\\' && i + 1 < line.size()) {
            value += line[++i];
        } else if (c == '"') {
            // Only blanks may follow the closing quote; "/a" x is refused.
            closed = Trim(line.substr(i + 1)).empty();
            break;
        } else {
            value += c;
        }
    }
    if (!closed) return {};
    constexpr std::string_view kHome = "$HOME";
    // "$HOMER/x" is not the home: the next character must be '/' or nothing.
    if (value.compare(0, kHome.size(), kHome) == 0 && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
        if (home.empty()) return {};
        const std::string rest = value.substr(kHome.size());
        // "$HOME/" alone names the home itself, which the desktop uses for a folder it has no name for.
        return rest.find_first_not_of('/') == std::string::npos ? home : home / fs::path(rest).relative_path();
    }
    if (!value.empty() && value.front() == '/') return fs::path(value);
    return {};  // a relative value is ignored
}

}  // namespace

fs::path UserDirFromText(std::string_view text, std::string_view key, const fs::path& home) {
    fs::path found;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // An unusable later line leaves an earlier usable one standing.
        if (fs::path v = ValueOf(line, key, home); !v.empty()) found = std::move(v);
    }
    return found;
}

fs::path UserDirsFile() {
    if (fs::path config = AbsoluteEnv("XDG_CONFIG_HOME"); !config.empty()) return config / "user-dirs.dirs";
    if (fs::path home = AbsoluteEnv("HOME"); !home.empty()) return home / ".config" / "user-dirs.dirs";
    return {};
}

fs::path UserPicturesDir() {
    if (fs::path pictures = AbsoluteEnv("XDG_PICTURES_DIR"); !pictures.empty()) return pictures;
    const fs::path home = AbsoluteEnv("HOME");
    if (const fs::path file = UserDirsFile(); !file.empty()) {
        if (std::string text; ReadWholeFile(file, text)) {
            if (fs::path pictures = UserDirFromText(text, "XDG_PICTURES_DIR", home); !pictures.empty()) return pictures;
        }
    }
    return home.empty() ? fs::path() : home / "Pictures";
}

}  // namespace cs
