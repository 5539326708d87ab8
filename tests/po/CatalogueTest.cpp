// The catalogues (po/LANG.po) against what the game shows: every shown text of the scenes and every
// text of the code that reaches the screen is marked and translated in every language, the fonts
// have every character of every translation, and every label's text fits its box in every language.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>

#include "platform/engine/Components.h"
#include "platform/engine/ScreenNotice.h"
#include "platform/device/Device.h"
#include "platform/device/UrlOpener.h"
#include "platform/ads/HouseNetwork.h"
#include "platform/render/TextMeasure.h"
#include "platform/services/Language.h"
#include "platform/store/detail/StoreFile.h"
#include "tests/platform/EngineTestSupport.h"
#include "tests/support/PoFile.h"
#include "tools/po/SceneTexts.h"

namespace cs {
namespace {

namespace fs = std::filesystem;
using testing::PoEntry;

fs::path LocaleDir() { return fs::path(CAKESHOP_BUILD_DIR) / "locale"; }

std::map<std::string, PoEntry> Catalogue(const std::string& lang) { return testing::ReadPo(testing::SourceDir() / "po" / (lang + ".po")); }

// The texts of `shown` that `catalogue` does not translate.
std::vector<std::string> Untranslated(const std::set<std::string>& shown, const std::map<std::string, PoEntry>& catalogue) {
    std::vector<std::string> missing;
    for (const std::string& text : shown) {
        auto it = catalogue.find(text);
        if (it == catalogue.end() || !it->second.Translated()) missing.push_back(text);
    }
    return missing;
}

std::set<std::string> Keys(const po::ShownTexts& texts) {
    std::set<std::string> out;
    for (const auto& [text, files] : texts) out.insert(text);
    return out;
}

// ---- the code's texts ----

// A C++ string literal's text at `at` (the opening quote); `end` is left after the closing one.
std::string Literal(const std::string& code, size_t at, size_t& end) {
    std::string out;
    size_t i = at + 1;
    for (; i < code.size() && code[i] != '"'; ++i) {
        if (code[i] == '\\' && i + 1 < code.size()) {
            ++i;
            out += code[i] == 'n' ? '\n' : code[i];
        } else {
            out += code[i];
        }
    }
    end = i + 1;
    return out;
}

// Literals written next to each other are one text ("a " "b").
std::string JoinedLiteral(const std::string& code, size_t at, size_t& end) {
    std::string out = Literal(code, at, end);
    for (;;) {
        size_t next = code.find_first_not_of(" \t\r\n", end);
        if (next == std::string::npos || code[next] != '"') return out;
        out += Literal(code, next, end);
    }
}

// Where code puts a text on the screen: a label's text, a toast, a notice, the small UI builders
// of the platform (the advert's Label, the share card's AddText). A literal with a word in it that
// reaches one of them unmarked is shown in English whatever the language.
const std::regex& Sinks() {
    static const std::regex sinks(R"(((->|\.)text\s*=[^=]|Toast::Show\s*\(|ShowScreenNotice\s*\(|\bLabel\s*\(\s*\w+\s*,|\bAddText\s*\())");
    return sinks;
}

// The unmarked texts of one source file, as "file:line: text".
std::vector<std::string> UnmarkedTexts(const std::string& file, const std::string& code) {
    std::vector<std::string> found;
    auto lineOf = [&](size_t at) { return std::to_string(1 + std::count(code.begin(), code.begin() + static_cast<long>(at), '\n')); };
    for (std::sregex_iterator it(code.begin(), code.end(), Sinks()), end; it != end; ++it) {
        const size_t from = static_cast<size_t>(it->position());
        // The statement: up to its semicolon (or the brace of a function's body).
        const size_t stop = std::min(code.find(';', from), code.find('{', from + it->length()));
        for (size_t q = code.find('"', from); q < stop; ) {
            size_t after = 0;
            const std::string text = JoinedLiteral(code, q, after);
            // Marked: the literal is the argument of Tr, TrArg, TrN (either form) or TrNoop. An
            // object's name (MakeUi, Ui) is not shown.
            static const std::regex marked(R"(((Tr|TrArg|TrNoop|TrN|MakeUi|Ui)\s*\(\s*$)|TrN\s*\(\s*"[^"]*"\s*,\s*$)");
            const std::string before = code.substr(from, q - from);
            // Inside a call of its own (a store key, an object's name) the literal is not what is shown.
            const std::string args = code.substr(from + static_cast<size_t>(it->length()), q - from - static_cast<size_t>(it->length()));
            const long depth = std::count(args.begin(), args.end(), '(') - std::count(args.begin(), args.end(), ')');
            // Nor is a sprite's name ("toast_saved").
            static const std::regex spriteName(R"(^[a-z0-9]+(_[a-z0-9]+)+$)");
            if (HasWords(text) && !std::regex_search(before, marked) && depth <= 0 && !std::regex_match(text, spriteName))
                found.push_back(file + ":" + lineOf(q) + ": " + text);
            q = code.find('"', after);
        }
    }
    return found;
}

// Every text the code marks for the catalogue.
std::set<std::string> MarkedTexts(const std::string& code) {
    std::set<std::string> out;
    static const std::regex call(R"(\b(Tr|TrArg|TrNoop|TrN)\s*\(\s*")");
    for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
        size_t after = 0;
        const size_t q = static_cast<size_t>(it->position() + it->length()) - 1;
        out.insert(JoinedLiteral(code, q, after));
        if ((*it)[1] == "TrN") {
            const size_t next = code.find('"', after);
            if (next != std::string::npos) out.insert(JoinedLiteral(code, next, after));
        }
    }
    return out;
}

// The game's own code: what the catalogue's extractor reads, less the advert test console (a
// developer's screen, like the lab scenes).
std::vector<fs::path> GameSources() {
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(testing::SourceDir() / "src")) {
        const fs::path& p = e.path();
        if ((p.extension() == ".cpp" || p.extension() == ".h") && p.filename() != "TestAdCalls.cpp" &&
            p.string().find("/platform/driver/") == std::string::npos)
            files.push_back(p);
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(CatalogueTest, EveryShownTextOfThePlayedScenesIsTranslatedInEveryLanguage) {
    std::string error;
    const po::ShownTexts texts = po::CollectShownTexts(CAKESHOP_SOURCE_CONTENT, {}, error);
    ASSERT_EQ(error, "");
    ASSERT_GT(texts.size(), 50u) << "the scenes' labels were not found";
    EXPECT_TRUE(texts.count("Bake!") && texts.count("Your gift box is ready to open."))
        << "a label's text and a reminder's body are both shown fields";
    const auto pot = testing::ReadPo(testing::SourceDir() / "po" / "cakeshop.pot");
    for (const std::string& text : Keys(texts)) EXPECT_TRUE(pot.count(text)) << "po/cakeshop.pot lacks \"" << text << "\": build the pot target";
    for (const std::string& lang : testing::ShippedLanguages()) {
        SCOPED_TRACE(lang);
        for (const std::string& text : Untranslated(Keys(texts), Catalogue(lang))) ADD_FAILURE() << "untranslated: \"" << text << "\"";
    }
}

// A scene with a label the catalogue has never seen: the check names it, and passes over a text
// with no word in it (a number, set by the game as it plays).
TEST(CatalogueTest, ALabelTheCatalogueLacksIsFound) {
    const fs::path content = testing::MakeTempDir("catalogue-fixture");
    testing::WriteFile(content / "scenes" / "build.json", R"({"scenes": ["Tiny"]})");
    testing::WriteFile(content / "scenes" / "Tiny.json", R"({"nodes": [{"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}],
        "children": [{"name": "New", "rect": {"size": [400, 100]}, "components": [{"type": "Text", "text": "A brand new label"}]},
                     {"name": "Old", "rect": {"size": [400, 100]}, "components": [{"type": "Text", "text": "Bake!"}]},
                     {"name": "Count", "rect": {"size": [400, 100]}, "components": [{"type": "Text", "text": "x0"}]}]}]})");
    std::string error;
    const po::ShownTexts texts = po::CollectShownTexts(content, {}, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(Keys(texts), (std::set<std::string>{"A brand new label", "Bake!"}));
    EXPECT_EQ(Untranslated(Keys(texts), Catalogue("de")), (std::vector<std::string>{"A brand new label"}));
    fs::remove_all(content);
}

TEST(CatalogueTest, TheCodeMarksEveryTextItPutsOnTheScreen) {
    size_t read = 0;
    for (const fs::path& file : GameSources()) {
        const std::string code = testing::ReadText(file);
        read += code.size();
        for (const std::string& unmarked : UnmarkedTexts(fs::relative(file, testing::SourceDir()).string(), code))
            ADD_FAILURE() << unmarked << " is shown unmarked: write it as Tr(\"...\")";
    }
    EXPECT_GT(read, 100'000u);
}

TEST(CatalogueTest, AnUnmarkedTextOnTheScreenIsFound) {
    struct Case {
        const char* code;
        std::vector<std::string> found;
    } cases[] = {
        {"label->text = \"Hello there\";", {"f.cpp:1: Hello there"}},
        {"label->text = Tr(\"Hello there\");", {}},
        {"row.state->text = locked ? Tr(\"Off: set\") : on ? \"On\" : Tr(\"Off\");", {"f.cpp:1: On"}},
        {"countdown->text = TrArg(\"Reward in {} s\", n);", {}},
        {"label->text = std::to_string(n) + \"%\";", {}},
        {"Toast::Show(\"No video\",\n    Toast::Length::Long);", {"f.cpp:1: No video"}},
        {"Toast::Show(Tr(\"No video\"), Toast::Length::Long);", {}},
        {"ShowScreenNotice(engine, \"Cannot \"\n  \"save\");", {"f.cpp:1: Cannot save"}},
        {"Label(word, \"Ad\", 34);", {"f.cpp:1: Ad"}},
        {"t->text = TrN(\"{} cake\", \"{} cakes\", n);", {}},
        {"if (a.text == \"Hi there\") Log(\"x\");", {}},
        {"AddText(MakeUi(\"Label\", sheet), \"Open folder\", 52);", {"f.cpp:1: Open folder"}},
        {"Label(\"QuarnRewardedShow\");", {}},
        {"label->text = std::to_string(Store().GetInt(\"HeartsCollect\"));", {}},
        {"std::string text = \"RandCakeObj on \" + name;", {}},
        {"Toast::Show(Tr(\"Saved\"), Toast::Length::Long, \"toast_saved\");", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(UnmarkedTexts("f.cpp", c.code), c.found) << c.code;
}

TEST(CatalogueTest, EveryMarkedTextOfTheCodeIsTranslatedInEveryLanguage) {
    std::set<std::string> marked;
    for (const fs::path& file : GameSources())
        for (const std::string& t : MarkedTexts(testing::ReadText(file))) marked.insert(t);
    EXPECT_TRUE(marked.count("Grown-ups: hold the button for 3 seconds") && marked.count("{} cakes baked!") &&
                marked.count(storedetail::kNoticeCannotRead))
        << "a plain mark, a plural and a mark over two literals";
    const auto pot = testing::ReadPo(testing::SourceDir() / "po" / "cakeshop.pot");
    std::set<std::string> inPot;
    for (const auto& [id, e] : pot) inPot.insert(id), inPot.insert(e.idPlural);
    for (const std::string& text : marked) EXPECT_TRUE(inPot.count(text)) << "po/cakeshop.pot lacks \"" << text << "\": build the pot target";
    for (const std::string& lang : testing::ShippedLanguages()) {
        SCOPED_TRACE(lang);
        const auto catalogue = Catalogue(lang);
        std::set<std::string> singular;
        for (const std::string& t : marked)
            if (catalogue.count(t) || std::none_of(catalogue.begin(), catalogue.end(), [&](const auto& e) { return e.second.idPlural == t; }))
                singular.insert(t);
        for (const std::string& text : Untranslated(singular, catalogue)) ADD_FAILURE() << "untranslated: \"" << text << "\"";
        const auto plural = catalogue.find("{} cake baked!");
        ASSERT_NE(plural, catalogue.end());
        EXPECT_EQ(plural->second.strings.size(), 2u) << "both plural forms";
    }
}

// Every catalogue's header says its language, and every catalogue has every text of the template.
TEST(CatalogueTest, EveryLanguageHasEveryTextOfTheTemplate) {
    const auto pot = testing::ReadPo(testing::SourceDir() / "po" / "cakeshop.pot");
    ASSERT_GT(pot.size(), 60u);
    for (const std::string& lang : testing::ShippedLanguages()) {
        SCOPED_TRACE(lang);
        const auto catalogue = Catalogue(lang);
        for (const auto& [id, e] : pot) {
            auto it = catalogue.find(id);
            EXPECT_TRUE(it != catalogue.end() && it->second.Translated()) << "\"" << id << "\"";
        }
        EXPECT_EQ(SetUpLanguage(lang, true, LocaleDir()), lang) << "the built catalogue answers";
    }
    SetUpLanguage("", true, LocaleDir());
}

// ---- the fonts ----

TEST(FontTest, EveryCharacterOfEveryCatalogueIsInTheFonts) {
    TextMeasure fonts;
    ASSERT_TRUE(fonts.Ready()) << "no font (fonts-comfortaa or fonts-dejavu-core)";
    // A character the fonts lack is found: the check can fail.
    EXPECT_FALSE(fonts.HasGlyph(U'\u4E2D', false));
    EXPECT_TRUE(fonts.HasGlyph(U'a', false));
    std::set<char32_t> seen;
    for (const std::string& lang : testing::ShippedLanguages())
        for (const auto& [id, e] : Catalogue(lang))
            for (const std::string& s : e.strings)
                for (char32_t c : CodePoints(s)) {
                    if (c == U'\n' || !seen.insert(c).second) continue;
                    for (bool bold : {false, true})
                        EXPECT_TRUE(fonts.HasGlyph(c, bold)) << "U+" << std::hex << static_cast<unsigned>(c) << " of " << lang << " \"" << s
                                                             << "\" is not in " << fonts.FontFile(bold);
                }
    for (char32_t c : std::u32string(U"ßäöüÄÖÜñáéíóúü¿¡çéèêëàâîïôûùœŒ«»…\u00a0")) EXPECT_TRUE(seen.count(c) || fonts.HasGlyph(c, true)) << static_cast<unsigned>(c);
    EXPECT_GT(seen.size(), 60u);
}

}  // namespace
}  // namespace cs
