// The game's store keys are named once (app/StoreKeys.h): no game source writes a key as a text
// where it reads or writes the store, the hearts balance has one door (app/Hearts.h), and the
// platform names none of them (the game hands it the two it acts on).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/StoreKeys.h"

namespace cs::testing {
namespace {

namespace fs = std::filesystem;

fs::path SourceRoot() { return fs::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "src"; }

struct Line {
    std::string where;  // file:line
    std::string code;   // the line without a // comment
};

std::vector<Line> CodeLines(const fs::path& folder) {
    std::vector<Line> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        std::ifstream in(p);
        std::string text;
        for (int n = 1; std::getline(in, text); ++n) {
            // A // outside a text literal starts a comment.
            bool quoted = false;
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '\\' && quoted) ++i;
                else if (text[i] == '"') quoted = !quoted;
                else if (!quoted && text.compare(i, 2, "//") == 0) {
                    text.resize(i);
                    break;
                }
            }
            lines.push_back({fs::relative(p, SourceRoot()).string() + ":" + std::to_string(n), text});
        }
    }
    return lines;
}

// Finds the calls that name a store key by a text: the store's own calls, the on/off settings and
// the unlock screen's mend.
std::vector<std::string> LiteralKeyCalls(const std::vector<Line>& lines) {
    static const std::regex call(
        R"(((Store\(\)|store)(\.|->)(GetInt|SetInt|AddInt|GetFloat|SetFloat|GetText|SetText|HasKey|Find|SaveOutsideHold)|SettingIsOff|MendStoredIndex)\(\s*")");
    std::vector<std::string> found;
    for (const Line& l : lines)
        if (std::regex_search(l.code, call)) found.push_back(l.where + ": " + l.code);
    return found;
}

TEST(StoreKeysTest, TheFinderSeesAKeyWrittenAsAText) {
    const std::vector<Line> lines = {
        {"a:1", R"(    if (Store().GetInt("CakeNum") > 3) return;)"},
        {"a:2", R"(    store.SetText(keys::StartHour, "x");)"},
        {"a:3", R"(    Game().masterVolume = SettingIsOff("SoundPref") ? 0.0f : 1.0f;)"},
        {"a:4", R"(    if (Node* p = brush->Find("Particles")) p->SetActive(false);)"},
        {"a:5", R"(    store->AddInt( "HeartsCollect", 1);)"},
        {"a:6", R"(    const int counter = remote.GetInt("updateCounter", 0);)"},
    };
    const std::vector<std::string> found = LiteralKeyCalls(lines);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].substr(0, 4), "a:1:");
    EXPECT_EQ(found[1].substr(0, 4), "a:3:");
    EXPECT_EQ(found[2].substr(0, 4), "a:5:");
}

TEST(StoreKeysTest, NoGameSourceWritesAStoreKeyAsAText) {
    std::vector<std::string> found;
    for (const char* folder : {"app", "order", "decorate", "rewards", "ads", "promo"}) {
        const std::vector<std::string> more = LiteralKeyCalls(CodeLines(SourceRoot() / folder));
        found.insert(found.end(), more.begin(), more.end());
    }
    std::ostringstream list;
    for (const std::string& f : found) list << "\n  " << f;
    EXPECT_TRUE(found.empty()) << "name these keys in app/StoreKeys.h:" << list.str();
}

TEST(StoreKeysTest, OnlyTheHeartsDoorReadsOrWritesTheBalance) {
    std::vector<std::string> found;
    for (const char* folder : {"app", "order", "decorate", "rewards", "ads", "promo"})
        for (const Line& l : CodeLines(SourceRoot() / folder))
            if (l.code.find("keys::HeartsCollect") != std::string::npos && !l.where.starts_with("app/Hearts.cpp:"))
                found.push_back(l.where + ": " + l.code);
    std::ostringstream list;
    for (const std::string& f : found) list << "\n  " << f;
    EXPECT_TRUE(found.empty()) << "read, show, add and spend hearts through app/Hearts.h:" << list.str();
}

TEST(StoreKeysTest, ThePlatformNamesNoKeyOfTheGames) {
    // Every key of StoreKeys.h, read from the header itself.
    std::ifstream header(SourceRoot() / "app" / "StoreKeys.h");
    std::stringstream text;
    text << header.rdbuf();
    const std::string source = text.str();
    static const std::regex constant(R"re(std::string_view \w+ = "([^"]+)")re");
    std::vector<std::string> keys;
    for (std::sregex_iterator it(source.begin(), source.end(), constant), end; it != end; ++it) keys.push_back((*it)[1]);
    ASSERT_GE(keys.size(), 40u);
    EXPECT_NE(std::find(keys.begin(), keys.end(), std::string(keys::CakeNum)), keys.end());
    // The publisher's remote setting of the same name is the platform's to know (RemoteSettings.h).
    const std::vector<std::string> remoteSettings = {"updateCounter"};
    std::vector<std::string> found;
    for (const Line& l : CodeLines(SourceRoot() / "platform"))
        for (const std::string& key : keys)
            if (l.code.find('"' + key + '"') != std::string::npos &&
                !(l.where.starts_with("platform/services/RemoteSettings.cpp:") &&
                  std::find(remoteSettings.begin(), remoteSettings.end(), key) != remoteSettings.end()))
                found.push_back(l.where + ": " + key);
    std::ostringstream list;
    for (const std::string& f : found) list << "\n  " << f;
    EXPECT_TRUE(found.empty()) << "the platform names the game's keys (hand them over in GameKeys):" << list.str();
}

}  // namespace
}  // namespace cs::testing
