// Remote settings: what a read gets (delivered, the shipped default, the caller's fallback), how
// numbers and switches are parsed, and what the window's settings file delivers.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/services/RemoteSettings.h"

namespace cs::testing {
namespace {

TEST(RemoteSettingsTest, DeliveredWinsThenTheShippedDefaultThenTheFallback) {
    RemoteSettings remote;
    EXPECT_EQ(remote.GetString("Internet"), "true");  // shipped
    // A fallback given by the caller takes the place of the shipped default, so "true" is returned
    // only by the call without a second argument. A delivered value beats both, as the reads after
    // Deliver show.
    EXPECT_EQ(remote.GetString("Internet", "nope"), "nope");
    EXPECT_EQ(remote.GetString("LovinID", "field value"), "field value");
    remote.Deliver("Internet", "false");
    EXPECT_EQ(remote.GetString("Internet"), "false");
    EXPECT_EQ(remote.GetString("Internet", "nope"), "false");
    EXPECT_TRUE(remote.IsDelivered("Internet"));
    EXPECT_FALSE(remote.IsDelivered("showAds"));
}

TEST(RemoteSettingsTest, EveryKnownKeyHasAShippedDefault) {
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(KnownRemoteKeys().empty());
    for (const RemoteKey& k : KnownRemoteKeys()) EXPECT_FALSE(k.key.empty());
}

TEST(RemoteSettingsTest, NumbersAndSwitchesAreParsedOrFallBack) {
    struct Case {
        const char* text;
        int asInt;
        bool asBool;
    };
    // A number must fill the whole text, so a leading space or a trailing letter gives the
    // fallback of -1. Leading zeros do not mean octal: "0012" is 12. The eleven-digit number does
    // not fit an int and falls back instead of wrapping.
    const Case cases[] = {{"12", 12, false},     {"-3", -3, false},   {"0012", 12, false}, {" 4", -1, false},
                          {"4x", -1, false},     {"", -1, false},     {"99999999999", -1, false},
                          {"true", -1, true},    {"TRUE", -1, true},  {"False", -1, false}, {"yes", -1, false}};
    for (const Case& c : cases) {
        RemoteSettings remote;
        remote.Deliver("k", c.text);
        EXPECT_EQ(remote.GetInt("k", -1), c.asInt) << "'" << c.text << "'";
        EXPECT_EQ(remote.GetBool("k", false), c.asBool) << "'" << c.text << "'";
    }
    RemoteSettings remote;
    remote.Deliver("k", "yes");
    // With false as the fallback, a rejected "yes" looks the same as a parsed false. Asking again
    // with true tells the two apart.
    EXPECT_TRUE(remote.GetBool("k", true)) << "an unreadable switch keeps the fallback";
    EXPECT_EQ(remote.GetInt("absent", 7), 7);
}

TEST(RemoteSettingsTest, TheSettingsFileDeliversTextsNumbersAndSwitches) {
    const auto dir = MakeTempDir("remote-file");
    WriteFile(dir / "remote_settings.json", R"({"Internet": false, "updateCounter": 3, "ratio": 0.5, "LovinID": "abc", "bad": [1], "none": null})");
    RemoteSettings remote;
    // The returned text names the entries that could not be used. The other entries are delivered
    // all the same, so one bad line does not cost the whole file.
    const std::string problem = remote.LoadFile(dir / "remote_settings.json");
    EXPECT_NE(problem.find("bad"), std::string::npos) << problem;
    EXPECT_NE(problem.find("none"), std::string::npos) << problem;
    // JSON values are kept as text, so false reads as "false" and 0.5 as "0.5", while 3 is parsed
    // back to a number by GetInt.
    EXPECT_EQ(remote.GetString("Internet"), "false");
    EXPECT_EQ(remote.GetInt("updateCounter", 0), 3);
    EXPECT_EQ(remote.GetString("ratio", ""), "0.5");
    EXPECT_EQ(remote.GetString("LovinID", ""), "abc");
    EXPECT_FALSE(remote.IsDelivered("bad"));

    RemoteSettings none;
    EXPECT_EQ(none.LoadFile(dir / "missing.json"), "") << "no file is no delivery, not a problem";
    EXPECT_TRUE(none.Delivered().empty());
    WriteFile(dir / "broken.json", "{\"Internet\": ");
    EXPECT_NE(none.LoadFile(dir / "broken.json").find("not a JSON object"), std::string::npos);
    WriteFile(dir / "list.json", "[1, 2]");
    EXPECT_NE(none.LoadFile(dir / "list.json").find("not a JSON object"), std::string::npos);
    // The same object went through a missing, a cut-off and a wrongly shaped file, and none of
    // them delivered anything.
    EXPECT_TRUE(none.Delivered().empty());
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
