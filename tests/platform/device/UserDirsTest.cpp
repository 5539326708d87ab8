// The desktop's named folders: user-dirs.dirs lines as the desktop writes them (quoted "$HOME/...",
// absolute paths, comments) and as it ignores them (relative values, unquoted ones), and the
// pictures folder the share sheet copies into, from the variable, the file or the fallback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/app/App.h"
#include "platform/device/UserDirs.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

// Sets (or, with nullopt, unsets) a variable for one test and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into old_ before setenv or unsetenv runs, because the pointer from
    // getenv may no longer be valid once the environment changes. An empty old_ means the variable
    // was not set, which differs from set but empty.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly in the middle of another test's
    // setting.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object. The tests pass string
    // literals, which do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(UserDirsTest, ReadsThePicturesLineAsTheDesktopWritesIt) {
    struct Case {
        const char* what;
        const char* text;
        const char* expected;  // "" : no usable line
    };
    // Each text is a whole user-dirs.dirs file. Two rows fix how repeated keys combine: a later
    // usable line replaces an earlier one (Bilder, then Fotos, gives Fotos), while a later
    // unusable line leaves the earlier result standing.
    const Case cases[] = {
        {"quoted $HOME", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/anna/Bilder"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/family/Fotos\"\n", "/srv/family/Fotos"},
        {"among the others, with the header comment",
         "# This file is written by xdg-user-dirs-update\n# If you want to change or add directories, just edit the line\n"
         "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n",
         "/home/anna/Bilder"},
        {"commented out", "#XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", ""},
        {"relative: ignored", "XDG_PICTURES_DIR=\"Bilder\"\n", ""},
        {"relative after a good line: the good one stays", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"Fotos\"\n",
         "/home/anna/Bilder"},
        {"the last good line wins", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_PICTURES_DIR=\"$HOME/Fotos\"\n", "/home/anna/Fotos"},
        {"unquoted: ignored", "XDG_PICTURES_DIR=$HOME/Bilder\n", ""},
        {"unclosed quote: ignored", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", ""},
        {"escaped quote and space", "XDG_PICTURES_DIR=\"$HOME/Meine \\\"Bilder\\\" 2\"\n", "/home/anna/Meine \"Bilder\" 2"},
        {"$HOME alone: the home itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/anna"},
        {"$HOMEWORK is not $HOME", "XDG_PICTURES_DIR=\"$HOMEWORK/Bilder\"\n", ""},
        {"another key that starts the same", "XDG_PICTURES_DIR_OLD=\"$HOME/Alt\"\n", ""},
        {"blanks around, Windows line end", "  XDG_PICTURES_DIR = \"$HOME/Bilder\"  \r\n", "/home/anna/Bilder"},
        {"no line for pictures", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", ""},
        {"empty file", "", ""},
        {"no newline at the end", "XDG_PICTURES_DIR=\"$HOME/Bilder\"", "/home/anna/Bilder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserDirFromText(c.text, "XDG_PICTURES_DIR", "/home/anna"), std::filesystem::path(c.expected)) << c.what;
    // The same line that gives /home/anna/Bilder above gives an empty path here, rather than
    // /Bilder at the root of the disk.
    EXPECT_EQ(UserDirFromText("XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "XDG_PICTURES_DIR", ""), std::filesystem::path())
        << "$HOME without a home";
}

TEST(UserDirsTest, ThePicturesFolderComesFromTheVariableTheFileOrTheFallback) {
    const std::filesystem::path home = MakeTempDir("user-dirs-home");
    // These three guards shield the test from the environment of whoever runs it. They are undone
    // in reverse order when the test ends, after the inner guards have put back what they changed.
    const ScopedEnv homeVar("HOME", home.string());
    const ScopedEnv configVar("XDG_CONFIG_HOME", std::nullopt);
    const ScopedEnv picturesVar("XDG_PICTURES_DIR", std::nullopt);

    EXPECT_EQ(UserDirsFile(), home / ".config" / "user-dirs.dirs");
    EXPECT_EQ(UserPicturesDir(), home / "Pictures") << "missing file";

    // The file is rewritten between calls and each answer follows it, so UserPicturesDir must read
    // it afresh instead of keeping its first result.
    WriteFile(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    EXPECT_EQ(UserPicturesDir(), home / "Bilder");

    WriteFile(home / ".config" / "user-dirs.dirs", "XDG_PICTURES_DIR=\"Bilder\"\n");
    EXPECT_EQ(UserPicturesDir(), home / "Pictures") << "a relative value is ignored";

    {
        // Placed under the temporary home so that the final remove_all clears it too.
        const std::filesystem::path config = home / "elsewhere";
        WriteFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/srv/Fotos\"\n");
        const ScopedEnv otherConfig("XDG_CONFIG_HOME", config.string());
        EXPECT_EQ(UserPicturesDir(), "/srv/Fotos") << "XDG_CONFIG_HOME's file";
        // Stacks on otherConfig: this guard saved the absolute path and puts it back first, then
        // otherConfig unsets the variable again. Declaring both in one block relies on that order.
        const ScopedEnv relativeConfig("XDG_CONFIG_HOME", "elsewhere");
        EXPECT_EQ(UserDirsFile(), home / ".config" / "user-dirs.dirs") << "a relative XDG_CONFIG_HOME is ignored";
    }
    {
        // The file under .config still holds the relative "Bilder" here. That is why the ignored
        // relative variable below ends at home / "Pictures": the variable is refused, then the
        // file's value, and the fallback is left.
        const ScopedEnv variable("XDG_PICTURES_DIR", "/media/pictures");
        EXPECT_EQ(UserPicturesDir(), "/media/pictures") << "the variable wins";
        const ScopedEnv relative("XDG_PICTURES_DIR", "pictures");
        EXPECT_EQ(UserPicturesDir(), home / "Pictures") << "a relative variable is ignored";
    }
    // By now the inner blocks have unset both XDG variables again, so nothing but HOME could
    // supply a folder, and it is gone as well.
    const ScopedEnv noHome("HOME", std::nullopt);
    EXPECT_EQ(UserPicturesDir(), std::filesystem::path()) << "no home, no folder";
    // Reached even when a check above failed, since EXPECT does not stop the test. The local path
    // is used, so the unset HOME does not matter.
    std::filesystem::remove_all(home);
}

TEST(CacheFolderTest, TheCacheGoesToXdgCacheHomeElseDotCache) {
    struct Case {
        const char* what;
        // nullopt unsets the variable, while "" sets it to an empty value; the rows cover both,
        // and both must lead to the HOME folder.
        std::optional<std::string> cacheHome, home;
        const char* expected;
    };
    const Case cases[] = {
        {"XDG_CACHE_HOME", "/var/tmp/anna-cache", "/home/anna", "/var/tmp/anna-cache/cakeshop"},
        {"HOME alone", std::nullopt, "/home/anna", "/home/anna/.cache/cakeshop"},
        {"relative XDG_CACHE_HOME is ignored", "cache", "/home/anna", "/home/anna/.cache/cakeshop"},
        {"empty XDG_CACHE_HOME is ignored", "", "/home/anna", "/home/anna/.cache/cakeshop"},
        {"neither: the cache stays with the data", std::nullopt, std::nullopt, ""},
        {"relative HOME", std::nullopt, "home", ""},
    };
    for (const Case& c : cases) {
        // Both variables are set or unset in every row, so neither the row before nor the
        // machine's own environment can decide the result. The guards end with each turn of the
        // loop.
        const ScopedEnv cacheHome("XDG_CACHE_HOME", c.cacheHome);
        const ScopedEnv home("HOME", c.home);
        // An expected "" compares as an empty path, which stands for no folder of its own.
        EXPECT_EQ(DefaultCacheDir(), std::filesystem::path(c.expected)) << c.what;
    }
}

}  // namespace
}  // namespace cs::testing
