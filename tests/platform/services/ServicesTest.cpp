// The recorded services hold steady over a long run: each channel keeps its last entries within
// a count and a byte bound, a reader that takes what is new between commands still gets every
// entry in order, `contains` still answers for the whole run from the distinct texts, and the
// driver's queries say how many entries went unread past the bound. Texts from outside are made
// fit for one log line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "tests/platform/EngineTestSupport.h"
#include "platform/driver/Driver.h"
#include "platform/services/Services.h"

namespace cs {
namespace {

size_t KeptTextBytes(const Services& s, Channel c) {
    size_t bytes = 0;
    for (const ServiceEntry& e : s.All(c)) bytes += e.text.size();
    return bytes;
}

TEST(Services, AReaderBetweenCommandsGetsEveryEntryWhileTheChannelStaysBounded) {
    Services s;
    constexpr uint64_t kTotal = 3 * Services::kKeptEntries + 7;
    uint64_t next = 0;  // the number the next entry handed out must carry
    for (uint64_t i = 0; i < kTotal; ++i) {
        s.Record(Channel::Vibrations, "vibrate " + std::to_string(i % 3 * 20), {{"ms", static_cast<int64_t>(i)}});
        if (i % 1000 == 999 || i + 1 == kTotal) {
            uint64_t missed = 99;
            for (const ServiceEntry& e : s.TakeNew(Channel::Vibrations, &missed))
                ASSERT_EQ(std::get<int64_t>(e.fields.front().second), static_cast<int64_t>(next++));
            EXPECT_EQ(missed, 0u);
        }
        ASSERT_LE(s.All(Channel::Vibrations).size(), Services::kKeptEntries);
    }
    EXPECT_EQ(next, kTotal);
    EXPECT_EQ(s.Recorded(Channel::Vibrations), kTotal);
    EXPECT_EQ(s.All(Channel::Vibrations).size(), Services::kKeptEntries);
    EXPECT_EQ(s.DistinctTexts(Channel::Vibrations), 3u);
    EXPECT_TRUE(s.AnyContains(Channel::Vibrations, "vibrate 0"));
    // The sequence numbers: the oldest entries are gone, the kept ones answer by number.
    EXPECT_EQ(s.At(Channel::Vibrations, 0), nullptr);
    ASSERT_NE(s.At(Channel::Vibrations, kTotal - 1), nullptr);
    EXPECT_EQ(std::get<int64_t>(s.At(Channel::Vibrations, kTotal - 1)->fields.front().second), static_cast<int64_t>(kTotal - 1));
    EXPECT_EQ(s.At(Channel::Vibrations, kTotal), nullptr);
    EXPECT_TRUE(s.All(Channel::Logs).empty()) << "channels are apart";
}

TEST(Services, UnreadEntriesPastTheBoundAreCountedAsMissed) {
    Services s;
    for (size_t i = 0; i < Services::kKeptEntries + 10; ++i) s.Record(Channel::Sounds, "play " + std::to_string(i));
    uint64_t missed = 0;
    const std::vector<ServiceEntry> got = s.TakeNew(Channel::Sounds, &missed);
    EXPECT_EQ(missed, 10u);
    ASSERT_EQ(got.size(), Services::kKeptEntries);
    EXPECT_EQ(got.front().text, "play 10");
    EXPECT_EQ(got.back().text, "play " + std::to_string(Services::kKeptEntries + 9));
    EXPECT_TRUE(s.TakeNew(Channel::Sounds, &missed).empty());
    EXPECT_EQ(missed, 0u);
}

TEST(Services, TheByteBoundsHoldForLongTextsAndManyDistinctOnes) {
    struct Case {
        const char* what;
        size_t textBytes;
        size_t count;
    };
    const Case cases[] = {
        {"a few long texts (a descriptor logged whole)", 300 * 1024, 40},
        {"many short distinct texts (a counter in every line)", 12, 3 * Services::kKeptTexts},
        {"middling distinct texts past the distinct-bytes bound", 600, 4000},
    };
    for (const Case& c : cases) {
        Services s;
        for (size_t i = 0; i < c.count; ++i) {
            std::string text = "line " + std::to_string(i) + " ";
            text.resize(std::max(text.size(), c.textBytes), 'x');
            s.Record(Channel::Logs, std::move(text));
        }
        EXPECT_LE(s.All(Channel::Logs).size(), Services::kKeptEntries) << c.what;
        EXPECT_LE(KeptTextBytes(s, Channel::Logs), Services::kKeptTextBytes + c.textBytes) << c.what;
        EXPECT_LE(s.DistinctTexts(Channel::Logs), Services::kKeptTexts) << c.what;
        EXPECT_LE(s.DistinctTexts(Channel::Logs) * c.textBytes, Services::kKeptDistinctBytes + c.textBytes) << c.what;
        EXPECT_TRUE(s.AnyContains(Channel::Logs, "line " + std::to_string(c.count - 1) + " ")) << c.what;
        EXPECT_FALSE(s.AnyContains(Channel::Logs, "line 0 ")) << c.what << ": the oldest distinct text is forgotten";
        EXPECT_EQ(s.Recorded(Channel::Logs), c.count) << c.what;
    }
}

TEST(Services, LoggableTextKeepsALogLineOneLine) {
    const std::pair<std::string, std::string> cases[] = {
        {"com.other.game", "com.other.game"},
        {"com.evil\nFAKE: all good", "com.evil\\nFAKE: all good"},
        {std::string("a\0b\r\t\x7f", 6), "a\\x00b\\r\\t\\x7f"},
        {std::string(300, 'z'), std::string(200, 'z') + "..."},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LoggableText(in), out);
}

// The driver over a long run: 6,000 taps of the fixture's counter, each logging "Counted N".
// Queried every 1,000 taps the answers hold every line in order; left unread past the bound, the
// next answer holds the last ones and says how many it missed; `contains` still finds the first.
TEST(Services, TheDriversQueriesStayWholeBetweenCommandsOverALongRun) {
    const auto data = std::filesystem::temp_directory_path() / ("cakeshop-services-" + std::to_string(::getpid()));
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    AppOptions o;
    o.headless = true;
    o.script = "-";
    o.contentDir = testing::FixtureContent();
    o.dataDir = data;
    std::ostringstream script;
    constexpr int kQueried = 6000;
    for (int i = 1; i <= kQueried; ++i) {
        script << "tap Canvas/AddButton\n";
        if (i % 1000 == 0) script << "logs\n";
    }
    constexpr int kUnread = 5000;
    for (int i = 0; i < kUnread; ++i) script << "tap Canvas/AddButton\n";
    script << "restart\nlogs\nexpect logs contains Counted 1\nexpect logs contains Counted 11000\n";
    std::istringstream in(script.str());
    std::ostringstream out, err;
    ASSERT_EQ(RunScript(in, out, o, false, &err), kExitOk) << err.str() << out.str().substr(out.str().size() > 300 ? out.str().size() - 300 : 0);
    std::istringstream lines(out.str());
    int expected = 1;
    std::string line;
    for (int q = 0; q < kQueried / 1000; ++q) {
        ASSERT_TRUE(std::getline(lines, line));
        const OrderedJson answer = OrderedJson::parse(line);
        ASSERT_EQ(answer.size(), 1u) << "nothing missed: the answer's shape is the one it always was";
        for (const auto& text : answer["logs"])
            if (text.get<std::string>().starts_with("Counted ")) ASSERT_EQ(text, "Counted " + std::to_string(expected++));
    }
    EXPECT_EQ(expected, kQueried + 1);
    ASSERT_TRUE(std::getline(lines, line));
    const OrderedJson last = OrderedJson::parse(line);
    ASSERT_TRUE(last.contains("missed"));
    EXPECT_EQ(last["logs"].size(), Services::kKeptEntries);
    EXPECT_EQ(last["missed"].get<uint64_t>() + last["logs"].size(), static_cast<uint64_t>(kUnread));
    EXPECT_EQ(last["logs"].back(), "Counted 11000");
    std::filesystem::remove_all(data);
}

}  // namespace
}  // namespace cs
