// The language of the game's words: English headless whatever the desktop says, the language asked
// for with --language, the desktop's own in a window (LANGUAGE, LC_ALL, LC_MESSAGES, LANG), the
// catalogues found in the build tree, and numbers written and read as in the C locale in every
// language.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <langinfo.h>
#include <locale.h>
#include <nlohmann/json.hpp>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/services/Language.h"
#include "tests/platform/EngineTestSupport.h"
#include "tests/support/RunBinary.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

fs::path LocaleDir() { return fs::path(CAKESHOP_BUILD_DIR) / "locale"; }

// The desktop's variables for one case; all four are set or cleared, and put back after.
class DesktopLanguage {
public:
    DesktopLanguage(const char* language, const char* lcAll, const char* lcMessages, const char* lang) {
        const char* values[] = {language, lcAll, lcMessages, lang};
        for (int i = 0; i < 4; ++i) {
            const char* old = std::getenv(kNames[i]);
            saved_[i] = old ? std::optional<std::string>(old) : std::nullopt;
            if (values[i] && *values[i]) setenv(kNames[i], values[i], 1);
            else unsetenv(kNames[i]);
        }
    }
    ~DesktopLanguage() {
        for (int i = 0; i < 4; ++i) {
            if (saved_[i]) setenv(kNames[i], saved_[i]->c_str(), 1);
            else unsetenv(kNames[i]);
        }
        SetUpLanguage("", true, LocaleDir());
    }

private:
    static constexpr const char* kNames[4] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::optional<std::string> saved_[4];
};

TEST(LanguageTest, HeadlessRunsAreInEnglishWhateverTheDesktopSays) {
    DesktopLanguage desktop("de", "de_DE.UTF-8", "", "fr_FR.UTF-8");
    EXPECT_EQ(SetUpLanguage("", true, LocaleDir()), "en");
    EXPECT_EQ(Tr("Bake!"), "Bake!");
    EXPECT_EQ(TrN("{} cake baked!", "{} cakes baked!", 2), "2 cakes baked!");
}

TEST(LanguageTest, TheLanguageAskedForIsSpoken) {
    struct Case {
        const char* asked;
        const char* answers;
        const char* bake;
        const char* one;    // TrN at 1
        const char* none;   // TrN at 0: French counts it as one
        const char* reward;
    } cases[] = {
        {"de", "de", "Backen!", "1 Kuchen gebacken!", "0 Kuchen gebacken!", "Belohnung in 15 s"},
        {"es", "es", "¡Al horno!", "¡1 tarta horneada!", "¡0 tartas horneadas!", "Premio en 15 s"},
        {"fr", "fr", "Au four\u00a0!", "1 gâteau cuit\u00a0!", "0 gâteau cuit\u00a0!", "Récompense dans 15 s"},
        {"fr_CA", "fr", "Au four\u00a0!", "1 gâteau cuit\u00a0!", "0 gâteau cuit\u00a0!", "Récompense dans 15 s"},
        {"en", "en", "Bake!", "1 cake baked!", "0 cakes baked!", "Reward in 15 s"},
        {"it", "en", "Bake!", "1 cake baked!", "0 cakes baked!", "Reward in 15 s"},  // no catalogue: the English
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        DesktopLanguage desktop("", "", "", "");
        EXPECT_EQ(SetUpLanguage(c.asked, true, LocaleDir()), c.answers);
        EXPECT_EQ(CurrentLanguage(), c.answers);
        EXPECT_EQ(Tr("Bake!"), c.bake);
        EXPECT_EQ(TrN("{} cake baked!", "{} cakes baked!", 1), c.one);
        EXPECT_EQ(TrN("{} cake baked!", "{} cakes baked!", 0), c.none);
        EXPECT_EQ(TrArg("Reward in {} s", "15"), c.reward);
        EXPECT_EQ(Tr("x0"), "x0") << "a text with no word is never looked up";
        EXPECT_EQ(Tr(""), "") << "nor the empty text (the catalogue's header)";
    }
}

// This system has generated no German, Spanish or French locale: the desktop's language is
// followed all the same.
TEST(LanguageTest, AWindowFollowsTheDesktopsLanguage) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* answers;
    } cases[] = {
        {"", "", "", "fr_FR.UTF-8", "fr"},
        {"", "", "es_ES.UTF-8", "fr_FR.UTF-8", "es"},
        {"", "de_DE.UTF-8", "es_ES.UTF-8", "fr_FR.UTF-8", "de"},
        {"es:fr", "", "", "de_DE.UTF-8", "es"},
        {"it:fr", "", "", "de_DE.UTF-8", "fr"},
        {"", "C", "", "de_DE.UTF-8", "en"},
        {"", "", "", "C.UTF-8", "en"},
        {"", "", "", "", "en"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + "|" + c.lcAll + "|" + c.lcMessages + "|" + c.lang);
        DesktopLanguage desktop(c.language, c.lcAll, c.lcMessages, c.lang);
        EXPECT_EQ(SetUpLanguage("", false, LocaleDir()), c.answers);
    }
    DesktopLanguage desktop("", "", "", "fr_FR.UTF-8");
    EXPECT_EQ(SetUpLanguage("de", false, LocaleDir()), "de") << "--language wins over the desktop";
    EXPECT_EQ(SetUpLanguage("en", false, LocaleDir()), "en");
}

// The C library keeps a few bytes of every locale it loaded from a LOCPATH folder for good, which
// the leak checker of a sanitized build reports: they are not the game's.
struct LibraryLocaleAllocations {
#if defined(__SANITIZE_ADDRESS__) && __has_include(<sanitizer/lsan_interface.h>)
    LibraryLocaleAllocations() { __lsan_disable(); }
    ~LibraryLocaleAllocations() { __lsan_enable(); }
#endif
};

// A German locale made for the test (localedef into a folder of its own, LOCPATH): the messages
// follow it, the numbers do not.
TEST(LanguageTest, NumbersStayInTheCLocaleInEveryLanguage) {
    LibraryLocaleAllocations libraryOwn;
    const fs::path dir = testing::MakeTempDir("locale");
    const std::string made = "localedef -c -i de_DE -f ISO-8859-1 '" + (dir / "de_DE.ISO-8859-1").string() + "' >/dev/null 2>&1";
    std::system(made.c_str());
    if (!fs::exists(dir / "de_DE.ISO-8859-1")) GTEST_SKIP() << "localedef or the locales' sources (Debian's locales) are missing";
    setenv("LOCPATH", dir.c_str(), 1);
    locale_t german = newlocale(LC_ALL_MASK, "de_DE.ISO-8859-1", nullptr);
    ASSERT_NE(german, nullptr);
    ASSERT_STREQ(nl_langinfo_l(RADIXCHAR, german), ",") << "the fixture writes numbers with a comma";
    freelocale(german);

    DesktopLanguage desktop("", "de_DE.ISO-8859-1", "", "");
    EXPECT_EQ(SetUpLanguage("", false, LocaleDir()), "de");
    EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "de_DE.ISO-8859-1") << "the desktop's own locale";
    EXPECT_EQ(Tr("Open folder"), "Ordner \xc3\xb6" "ffnen") << "UTF-8 whatever the locale's character set";
    for (int category : {LC_NUMERIC, LC_CTYPE, LC_TIME, LC_COLLATE}) EXPECT_STREQ(std::setlocale(category, nullptr), "C") << category;
    EXPECT_STREQ(localeconv()->decimal_point, ".");
    EXPECT_EQ(std::to_string(1.5), "1.500000");
    EXPECT_FLOAT_EQ(std::stof("1.5"), 1.5f);
    EXPECT_DOUBLE_EQ(std::strtod("2.25", nullptr), 2.25);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", 0.125);
    EXPECT_STREQ(buffer, "0.125");
    EXPECT_EQ(nlohmann::json(0.125).dump(), "0.125");
    EXPECT_EQ(nlohmann::json::parse("[0.5]")[0].get<double>(), 0.5);
    std::ostringstream out;
    out << 1.5;
    EXPECT_EQ(out.str(), "1.5");
    // The log quotes the C library's messages: English, though the system has them in German.
    EXPECT_STREQ(std::strerror(ENOENT), "No such file or directory");
    EXPECT_EQ(std::error_code(ENOENT, std::system_category()).message(), "No such file or directory");
    unsetenv("LOCPATH");
    fs::remove_all(dir);
}

// The game itself: --language, and a desktop in another language that a headless run ignores.
TEST(LanguageTest, TheGameSpeaksTheLanguageAskedForAndAnswersInTheSameNumbers) {
    const fs::path dir = testing::MakeTempDir("language-run");
    const std::string script = "node Canvas/PrivacyPanel/Notice/Sheet/ReadPolicy/Label\n";
    DesktopLanguage desktop("fr", "", "", "fr_FR.UTF-8");
    struct Case {
        std::vector<std::string> language;
        const char* text;
    } cases[] = {
        {{"--language", "de"}, "\"text\":\"Datenschutz\""},
        {{"--language", "es"}, "\"text\":\"Privacidad\""},
        {{}, "\"text\":\"Privacy policy\""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--headless", "--script", "-", "--data-dir", (dir / "data").string(), "--scene", "SampleScene"};
        args.insert(args.end(), c.language.begin(), c.language.end());
        const testing::BinaryRun run = testing::RunCakeshop(args, dir, script);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find(c.text), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("\"x\":540.0,\"y\":770.0"), std::string::npos) << run.out;
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace cs
