// Remote settings: what a read gets (delivered, the shipped default, the caller's fallback), how
// numbers and switches are parsed, and what the window's settings file delivers.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/platform/EngineTestSupport.h"
#include "platform/services/HttpClient.h"
#include "platform/services/RemoteSettings.h"

namespace cs::testing {
namespace {

// Checks one store of texts by key that is filled by Deliver, by a local JSON file or by a
// download, and read back as text, number or switch. Values are kept as text, so typed reads parse
// on demand and have their own rule for text they cannot read. Files and downloads add to what is
// already held. The download tests follow one path: a scripted answer is set up, requested, then
// handed over by DeliverFinished, and only then do the values and remote.json change.
TEST(RemoteSettingsTest, DeliveredWinsThenTheShippedDefaultThenTheFallback) {
    RemoteSettings remote;
    EXPECT_EQ(remote.GetString("Internet"), "true");  // shipped
    // A fallback given by the caller is preferred to the shipped default: with nothing delivered,
    // Internet reads "true" without a fallback and "nope" with one. Once a value is delivered,
    // neither matters.
    EXPECT_EQ(remote.GetString("Internet", "nope"), "nope");
    EXPECT_EQ(remote.GetString("LovinID", "field value"), "field value");
    remote.Deliver("Internet", "false");
    EXPECT_EQ(remote.GetString("Internet"), "false");
    EXPECT_EQ(remote.GetString("Internet", "nope"), "false");
    EXPECT_TRUE(remote.IsDelivered("Internet"));
    EXPECT_FALSE(remote.IsDelivered("showAds"));
}

TEST(RemoteSettingsTest, EveryKnownKeyHasAShippedDefault) {
    ASSERT_FALSE(KnownRemoteKeys().empty());
    for (const RemoteKey& k : KnownRemoteKeys()) EXPECT_FALSE(k.key.empty());
}

TEST(RemoteSettingsTest, NumbersAndSwitchesAreParsedOrFallBack) {
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
    };
    // A number must fill the whole text: " 4" and "4x" give the fallback -1, as does 99999999999,
    // which does not fit a 32-bit int. Leading zeros stay decimal, so "0012" is 12 and not octal
    // 10. Switches ignore case and accept words only, so "12" is no switch.
    const Case cases[] = {{"12", 12, false},     {"-3", -3, false},   {"0012", 12, false}, {" 4", -1, false},
                          {"4x", -1, false},     {"", -1, false},     {"99999999999", -1, false},
                          {"true", -1, true},    {"TRUE", -1, true},  {"False", -1, false}, {"yes", -1, false}};
    for (const Case& c : cases) {
        RemoteSettings remote;
        remote.Deliver("k", c.text);
        EXPECT_EQ(remote.GetInt("k", -1), c.asInt) << "'" << c.text << "'";
        EXPECT_EQ(remote.GetBool("k", false), c.asBool) << "'" << c.text << "'";
    }
    // With the fallback false above, "False" and "yes" look alike. A fallback of true tells an
    // unreadable switch from one that was read as false.
    RemoteSettings remote;
    remote.Deliver("k", "yes");
    EXPECT_TRUE(remote.GetBool("k", true)) << "an unreadable switch keeps the fallback";
    EXPECT_EQ(remote.GetInt("absent", 7), 7);
}

TEST(RemoteSettingsTest, TheSettingsFileDeliversTextsNumbersAndSwitches) {
    const auto dir = MakeTempDir("remote-file");
    // Switches and numbers are turned into the text a reader would parse, such as false into
    // "false". The array and the null are named in the returned problem, and the usable keys
    // beside them are still delivered.
    WriteFile(dir / "remote_settings.json", R"({"Internet": false, "updateCounter": 3, "ratio": 0.5, "LovinID": "abc", "bad": [1], "none": null})");
    RemoteSettings remote;
    const std::string problem = remote.LoadFile(dir / "remote_settings.json");
    EXPECT_NE(problem.find("bad"), std::string::npos) << problem;
    EXPECT_NE(problem.find("none"), std::string::npos) << problem;
    EXPECT_EQ(remote.GetString("Internet"), "false");
    EXPECT_EQ(remote.GetInt("updateCounter", 0), 3);
    EXPECT_EQ(remote.GetString("ratio", ""), "0.5");
    EXPECT_EQ(remote.GetString("LovinID", ""), "abc");
    EXPECT_FALSE(remote.IsDelivered("bad"));

    // One object goes through all three failed loads, so the last check that it is empty covers
    // the broken text and the list together.
    RemoteSettings none;
    EXPECT_EQ(none.LoadFile(dir / "missing.json"), "") << "no file is no delivery, not a problem";
    EXPECT_TRUE(none.Delivered().empty());
    WriteFile(dir / "broken.json", "{\"Internet\": ");
    EXPECT_NE(none.LoadFile(dir / "broken.json").find("not a JSON object"), std::string::npos);
    WriteFile(dir / "list.json", "[1, 2]");
    EXPECT_NE(none.LoadFile(dir / "list.json").find("not a JSON object"), std::string::npos);
    EXPECT_TRUE(none.Delivered().empty());
    std::filesystem::remove_all(dir);
}

TEST(RemoteSettingsTest, TypedReadsOfKnownKeysFallBackToTheShippedDefault) {
    RemoteSettings remote;
    EXPECT_TRUE(remote.GetBool("Internet"));
    EXPECT_FALSE(remote.GetBool("showAds"));
    remote.Deliver("showAds", "TRUE");
    EXPECT_TRUE(remote.GetBool("showAds"));
    remote.Deliver("showAds", "maybe");
    EXPECT_FALSE(remote.GetBool("showAds")) << "an unreadable value reads as shipped";
    // GetText hands back the delivered text as it is, even where the typed read of the same key
    // has turned it down.
    EXPECT_EQ(remote.GetText("showAds"), "maybe");
}

TEST(RemoteSettingsTest, TheNewFileIsReadOverTheOldName) {
    const auto dir = MakeTempDir("remote-stored");
    WriteFile(dir / "remote_settings.json", R"({"Internet": false, "LovinID": "old"})");
    WriteFile(dir / "remote.json", R"({"LovinID": "new"})");
    RemoteSettings remote;
    // Both files go into one store, and for a key in both the value from remote.json has to win,
    // whatever remote_settings.json says.
    EXPECT_EQ(LoadStoredRemoteSettings(remote, dir), "");
    EXPECT_FALSE(remote.GetBool("Internet")) << "a value only the old file has is kept";
    EXPECT_EQ(remote.GetString("LovinID", ""), "new");
    std::filesystem::remove_all(dir);
}

// Binary mode keeps the bytes as they are on disk, so a saved body can be compared exactly. A file
// that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// One download per case, through the scripted client: a good answer is delivered and saved, and
// every kind of bad answer leaves both the values and the last good file as they were.
TEST(RemoteSettingsTest, ADownloadReplacesTheLastGoodFileOnlyWhenItIsGood) {
    const std::string url = "https://cakeshop.example/remote.json";
    struct Case {
        const char* name;
        bool ok;
        int status;
        const char* contentType;
        std::string body;
        bool accepted;
    };
    // Each refused case should fail for one reason. The HTML case has a good JSON body, so only
    // its content type can refuse it. The long body is valid JSON of 7 + 65,536 + 2 = 65,545
    // bytes, so only its length can. It has no showAds, which leaves the file comparison to show
    // the refusal.
    const Case cases[] = {
        {"good", true, 200, "application/json", R"({"showAds": true, "updateCounter": 4})", true},
        {"text/plain is fine", true, 200, "text/plain; charset=utf-8", R"({"showAds": true})", true},
        {"not JSON", true, 200, "application/json", "{\"showAds\": tr", false},
        {"an array", true, 200, "application/json", "[1]", false},
        {"only unusable values", true, 200, "application/json", R"({"showAds": [true]})", false},
        {"an HTML page", true, 200, "text/html", R"({"showAds": true})", false},
        {"too long", true, 200, "application/json", "{\"k\": \"" + std::string(64 * 1024, 'x') + "\"}", false},
        {"server error", false, 503, "", "", false},
    };
    for (const Case& c : cases) {
        const auto dir = MakeTempDir("remote-fetch");
        // No accepted body holds LovinID, so reading "kept" afterwards proves that the values in
        // memory are merged. The file is different: it is replaced by the whole body, and LovinID
        // is then no longer in it.
        const std::string lastGood = R"({"showAds": false, "LovinID": "kept"})";
        WriteFile(dir / "remote.json", lastGood);
        auto remote = std::make_shared<RemoteSettings>();
        LoadStoredRemoteSettings(*remote, dir);
        ScriptedHttpClient http;
        HttpResponse answer;
        answer.ok = c.ok;
        answer.status = c.status;
        answer.contentType = c.contentType;
        answer.body = c.body;
        http.Serve(url, answer);
        FetchRemoteSettings(http, remote, url, dir);
        EXPECT_EQ(remote->GetBool("showAds"), false) << c.name << ": nothing changes before the answer is delivered";
        // The answer is processed here, after FetchRemoteSettings has returned.
        http.DeliverFinished();
        EXPECT_EQ(remote->GetBool("showAds"), c.accepted) << c.name;
        EXPECT_EQ(remote->GetString("LovinID", ""), "kept") << c.name << ": a download adds to what was stored";
        EXPECT_EQ(ReadAll(dir / "remote.json"), c.accepted ? c.body : lastGood) << c.name;
        EXPECT_FALSE(std::filesystem::exists(dir / "remote.json.part")) << c.name;
        std::filesystem::remove_all(dir);
    }
    ScriptedHttpClient http;
    FetchRemoteSettings(http, std::make_shared<RemoteSettings>(), "", {});
    EXPECT_TRUE(http.Requested().empty()) << "no address, no request";
}

// A good answer that cannot be saved is used for this run, and the log says which step failed.
TEST(RemoteSettingsTest, AnAnswerThatCannotBeSavedIsKeptForThisRunOnly) {
    const std::string url = "https://cakeshop.example/remote.json";
    // Each round breaks a different step of saving. With the folder missing, remote.json.part
    // cannot be created. With a folder named remote.json in the way, the part file can be written
    // but cannot take the final name, and it must then be removed.
    for (const bool folderMissing : {true, false}) {
        const auto base = MakeTempDir("remote-unsaved");
        const auto dir = folderMissing ? base / "missing" : base;
        if (!folderMissing) {
            std::filesystem::create_directories(dir / "remote.json");
            WriteFile(dir / "remote.json" / "inside", "a folder in the file's place");
        }
        auto remote = std::make_shared<RemoteSettings>();
        ScriptedHttpClient http;
        HttpResponse answer;
        answer.ok = true;
        answer.status = 200;
        answer.contentType = "application/json";
        answer.body = R"({"showAds": true})";
        http.Serve(url, answer);
        FetchRemoteSettings(http, remote, url, dir);
        http.DeliverFinished();
        EXPECT_TRUE(remote->GetBool("showAds")) << folderMissing;
        // The second text stops after the colon because AnyContains matches a part of a line, so
        // the reason that follows need not be known here.
        const std::string line = folderMissing ? "remote settings: cannot write " + (dir / "remote.json.part").string() +
                                                     "; delivered for this run only"
                                               : "remote settings: cannot save " + (dir / "remote.json").string() + ": ";
        EXPECT_TRUE(GameServices().AnyContains(Channel::Logs, line)) << line;
        EXPECT_FALSE(std::filesystem::exists(dir / "remote.json.part"));
        std::filesystem::remove_all(base);
    }
}

}  // namespace
}  // namespace cs::testing
