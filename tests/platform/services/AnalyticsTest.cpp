// The local analytics sinks: each event is recorded on `events` and written as one JSON line with
// its parameters in the order sent; the file rotates at its limit and keeps two files; no line
// carries any identifier.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/platform/EngineTestSupport.h"
#include "platform/services/Analytics.h"
#include "platform/services/Services.h"

namespace cs::testing {
namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(AnalyticsTest, EveryEventIsRecordedAndWrittenWithItsParametersInOrder) {
    const auto dir = MakeTempDir("analytics-lines");
    LocalAnalytics analytics(dir, [] { return std::string("2026-01-05T09:00:00"); });
    const AnalyticsSinks sinks = analytics.Sinks();
    GameServices().Clear();
    sinks.product->ReportEvent("Ads", {{"MaxAdsThroughRemote", TextDict{{"Interstitial", "MaxShow"}}}});
    sinks.game->AdEvent(AdAction::Show, AdType::Interstitial, "quarn", "GA");
    sinks.event->LogEvent("ad_impression", {{"ad_platform", std::string("quarn")}, {"ad_source", std::string("quarn")},
                                            {"ad_unit_name", std::string("")},     {"ad_format", std::string("banner")},
                                            {"value", 0.0015},                     {"currency", std::string("USD")}});
    sinks.engine->CustomEvent("Self Retention", {{"AssignAdIds", "2.5"}});
    const std::vector<std::string> lines = Lines(dir / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2],
              R"({"time":"2026-01-05T09:00:00","sink":"event","event":"ad_impression","params":{"ad_platform":"quarn",)"
              R"("ad_source":"quarn","ad_unit_name":"","ad_format":"banner","value":0.0015,"currency":"USD"}})");
    for (const std::string& line : lines) {
        const nlohmann::json j = nlohmann::json::parse(line);
        for (const char* key : {"id", "user", "device", "session", "advertising_id", "install"}) EXPECT_FALSE(j.contains(key)) << line;
    }
    const auto& events = GameServices().All(Channel::Events);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].text, "MaxAdsThroughRemote Interstitial MaxShow");
    EXPECT_EQ(events[1].text, "ad event Show Interstitial quarn GA");
    EXPECT_EQ(events[2].text,
              "ad_impression ad_platform=quarn ad_source=quarn ad_unit_name= ad_format=banner value=0.0015 currency=USD");
    EXPECT_EQ(events[3].text, "Self Retention AssignAdIds 2.5");
}

TEST(AnalyticsTest, TheFileRotatesAtItsLimitAndTwoFilesAreKept) {
    const auto dir = MakeTempDir("analytics-rotate");
    RotatingJsonLog log(dir / "analytics.jsonl", 100);
    const std::string line(39, 'x');  // 40 bytes with its newline
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(log.Append(line));
    // 7 lines of 40 bytes, at most 2 a file: the current file has the 7th, the previous the 5th and 6th.
    EXPECT_EQ(Lines(dir / "analytics.jsonl").size(), 1u);
    EXPECT_EQ(Lines(dir / "analytics.1.jsonl").size(), 2u);
    EXPECT_LE(std::filesystem::file_size(dir / "analytics.1.jsonl"), 100u);
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2);
    // A new writer on the same file counts what is already there.
    RotatingJsonLog again(dir / "analytics.jsonl", 100);
    ASSERT_TRUE(again.Append(line));
    ASSERT_TRUE(again.Append(line));
    EXPECT_EQ(Lines(dir / "analytics.jsonl").size(), 1u) << "the third line of 40 bytes would pass 100";
}

TEST(AnalyticsTest, AFileThatCannotBeWrittenLogsOnceAndEventsAreStillRecorded) {
    const auto dir = MakeTempDir("analytics-unwritable");
    std::filesystem::create_directories(dir / "analytics.jsonl");  // a folder where the file should be
    GameServices().Clear();
    LocalAnalytics analytics(dir, {});
    analytics.Sinks().engine->Initialize();
    analytics.Sinks().engine->Initialize();
    int lines = 0;
    for (const ServiceEntry& e : GameServices().All(Channel::Logs)) lines += e.text.find("analytics: cannot write") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(GameServices().All(Channel::Events).size(), 2u);
}

}  // namespace
}  // namespace cs::testing
