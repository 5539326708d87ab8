// What the window prints of the log: a developer's debug line only with --verbose, a line that
// comes again straight after itself counted instead of printed, the count printed once another
// line comes or the window closes; and the log itself (what the driver answers) keeps every line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/LogEcho.h"
#include "platform/services/Services.h"

namespace cs {
namespace {

struct In {
    const char* text;
    bool debug;
};

std::vector<std::string> Printed(const std::vector<In>& lines, bool verbose, bool closeWindow = true) {
    std::vector<std::string> out;
    LogEcho echo(verbose, [&](const std::string& l) { out.push_back(l); });
    for (const In& l : lines) echo.Line(l.text, l.debug);
    if (closeWindow) echo.Flush();
    return out;
}

TEST(LogEcho, PrintsWhatAGrownUpNeedsAndCollapsesRepeats) {
    struct Case {
        const char* name;
        std::vector<In> lines;
        bool verbose;
        std::vector<std::string> printed;
    };
    auto R = [](const char* text, uint64_t times) { return LogEcho::RepeatedText(text, times); };
    std::vector<In> nine;  // one more different line than a line is compared with
    for (const char* t : {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l1"}) nine.push_back({t, false});
    std::vector<In> turns;  // a network that goes off and on again, a hundred times
    for (int i = 0; i < 100; ++i) {
        turns.push_back({"gate: offline", false});
        turns.push_back({"gate: online again", false});
    }
    turns.push_back({"store: cannot write", false});
    const std::vector<Case> cases = {
        {"debug lines are left out", {{"Hold Me", true}, {"sound is off: no device", false}, {"Release Me", true}}, false,
         {"sound is off: no device"}},
        {"--verbose prints them", {{"Hold Me", true}, {"sound is off: no device", false}, {"Release Me", true}}, true,
         {"Hold Me", "sound is off: no device", "Release Me"}},
        {"a repeat is counted; the count comes before the next new line", {{"a", false}, {"a", false}, {"a", false}, {"b", false}},
         false, {"a", R("a", 2), "b"}},
        {"one repeat says one time", {{"a", false}, {"a", false}}, false, {"a", R("a", 1)}},
        {"lines that take turns are counted each", turns, false,
         {"gate: offline", "gate: online again", R("gate: offline", 99), R("gate: online again", 99), "store: cannot write"}},
        {"a counted line coming again after the count is counted afresh",
         {{"a", false}, {"a", false}, {"b", false}, {"a", false}, {"c", false}}, false, {"a", R("a", 1), "b", R("a", 1), "c"}},
        {"a line older than the last few different ones is printed again", nine, false,
         {"l1", "l2", "l3", "l4", "l5", "l6", "l7", "l8", "l9", "l1"}},
        {"a hidden debug line between two copies does not break the run",
         {{"offline", false}, {"Hold Me", true}, {"offline", false}}, false, {"offline", R("offline", 1)}},
        {"a debug line repeated under --verbose is collapsed too", std::vector<In>(41, In{"Hold Me", true}), true,
         {"Hold Me", R("Hold Me", 40)}},
        {"an empty line is a line", {{"", false}, {"", false}, {"x", false}}, false, {"", R("", 1), "x"}},
        {"nothing in, nothing out", {}, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Printed(c.lines, c.verbose), c.printed) << c.name;
}

// Left running for hours with one line coming again and again, the log gets one count line per
// kRepeatsPerCount of them, and the rest when the window closes.
TEST(LogEcho, ALineThatNeverStopsPrintsOneCountPerThousandAndTheRestAtTheEnd) {
    std::vector<std::string> out;
    const uint64_t n = 2 * LogEcho::kRepeatsPerCount + 5;
    {
        LogEcho echo(false, [&](const std::string& l) { out.push_back(l); });
        for (uint64_t i = 0; i < n; ++i) echo.Line("network: offline", false);
        const std::string k = LogEcho::RepeatedText("network: offline", LogEcho::kRepeatsPerCount);
        EXPECT_EQ(out, (std::vector<std::string>{"network: offline", k, k}));
    }  // the window closes
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.back(), "(repeated 4 more times: network: offline)");
}

// The services echo each log line as it is recorded, with its level, while the recorded
// channel (what `logs` and `expect logs contains` read) is the same for Log and LogDebug.
TEST(LogEcho, TheServicesEchoTheLevelAndRecordDebugLinesAsBefore) {
    Services s;
    std::vector<std::string> out;
    LogEcho echo(false, [&](const std::string& l) { out.push_back(l); });
    s.echo = &echo;
    s.RecordLog("Hold Me", true);
    s.RecordLog("store: cannot write progress.db", false);
    s.Record(Channel::Logs, "Release Me");  // a plain Record is a line for everyone, as before
    s.Record(Channel::Toasts, "not a log line");
    s.echo = nullptr;
    s.RecordLog("after the window", false);
    EXPECT_EQ(out, (std::vector<std::string>{"store: cannot write progress.db", "Release Me"}));
    std::vector<std::string> kept;
    for (const ServiceEntry& e : s.All(Channel::Logs)) kept.push_back(e.text);
    EXPECT_EQ(kept, (std::vector<std::string>{"Hold Me", "store: cannot write progress.db", "Release Me", "after the window"}));
    EXPECT_TRUE(s.AnyContains(Channel::Logs, "Hold Me"));
    EXPECT_TRUE(s.All(Channel::Logs).front().debug);
    EXPECT_FALSE(s.All(Channel::Logs).back().debug);
    for (const ServiceEntry& e : s.All(Channel::Logs)) EXPECT_TRUE(e.fields.empty()) << e.text;  // the driver's answer is unchanged
}

}  // namespace
}  // namespace cs
