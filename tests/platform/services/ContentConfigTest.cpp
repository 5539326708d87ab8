// The packager's configuration file: texts read, sections of other facilities passed over, a
// broken file reported and ignored whole (the shipped file has both texts and a section).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/services/ContentConfig.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs {
namespace {

namespace fs = std::filesystem;

TEST(ContentConfigTest, TextsAreReadAndSectionsPassedOver) {
    const fs::path dir = testing::MakeTempDir("content-config");
    struct Case {
        const char* text;
        bool problem;
        const char* url;  // "remoteSettingsUrl" after the load
    };
    const Case cases[] = {
        {R"({"remoteSettingsUrl": "https://a.example/r.json", "ping": {"host": "", "port": 443}})", false, "https://a.example/r.json"},
        {R"({"ping": {"host": "h"}})", false, ""},
        {R"({"remoteSettingsUrl": 3})", true, "kept"},
        {R"(["remoteSettingsUrl"])", true, "kept"},
        {R"({"remoteSettingsUrl": )", true, "kept"},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "config.json") << c.text;
        ContentConfig config;
        config.Set("remoteSettingsUrl", "kept");
        const std::string problem = config.Load(dir / "config.json");
        EXPECT_EQ(!problem.empty(), c.problem) << c.text << ": " << problem;
        EXPECT_EQ(config.Text("remoteSettingsUrl"), c.url) << c.text;
        // The file's text stays for the facilities that read their own section (the ping).
        EXPECT_EQ(config.FileText(), c.text);
    }
    fs::remove_all(dir);
}

TEST(ContentConfigTest, TheShippedFileLoads) {
    ContentConfig config;
    EXPECT_EQ(config.Load(fs::path(CAKESHOP_TEST_FIXTURES).parent_path().parent_path() / "content" / "config.json"), "");
    EXPECT_EQ(config.Text("remoteSettingsUrl"), "");
    // The packager's switches ship on.
    for (const char* key : {"adverts", "promotion", "reminders"}) EXPECT_EQ(config.Text(key), "on") << key;
}

}  // namespace
}  // namespace cs
