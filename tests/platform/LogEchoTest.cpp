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
    const std::string once = LogEcho::RepeatedText(1), twice = LogEcho::RepeatedText(2), forty = LogEcho::RepeatedText(40);
    const std::vector<Case> cases = {
        {"debug lines are left out", {{"Hold Me", true}, {"sound is off: no device", false}, {"Release Me", true}}, false,
         {"sound is off: no device"}},
        {"--verbose prints them", {{"Hold Me", true}, {"sound is off: no device", false}, {"Release Me", true}}, true,
         {"Hold Me", "sound is off: no device", "Release Me"}},
        {"a repeat is counted, then the next line printed", {{"a", false}, {"a", false}, {"a", false}, {"b", false}}, false,
         {"a", twice, "b"}},
        {"one repeat says one time", {{"a", false}, {"a", false}}, false, {"a", once}},
        {"the same text later, after another, is printed again", {{"a", false}, {"b", false}, {"a", false}}, false,
         {"a", "b", "a"}},
        {"a hidden debug line between two copies does not break the run",
         {{"offline", false}, {"Hold Me", true}, {"offline", false}}, false, {"offline", once}},
        {"with --verbose it does", {{"offline", false}, {"Hold Me", true}, {"offline", false}}, true,
         {"offline", "Hold Me", "offline"}},
        {"a debug line repeated under --verbose is collapsed too",
         std::vector<In>(41, In{"Hold Me", true}), true, {"Hold Me", forty}},
        {"an empty line is a line", {{"", false}, {"", false}, {"x", false}}, false, {"", once, "x"}},
        {"nothing in, nothing out", {}, true, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Printed(c.lines, c.verbose), c.printed) << c.name;
}

TEST(LogEcho, APendingCountIsPrintedWhenTheWindowCloses) {
    std::vector<std::string> out;
    {
        LogEcho echo(false, [&](const std::string& l) { out.push_back(l); });
        for (int i = 0; i < 100000; ++i) echo.Line("network: offline", false);
        EXPECT_EQ(out, std::vector<std::string>{"network: offline"});  // nothing more while it repeats
    }  // the window closes
    EXPECT_EQ(out, (std::vector<std::string>{"network: offline", LogEcho::RepeatedText(99999)}));
    EXPECT_EQ(LogEcho::RepeatedText(99999), "(the line above came 99999 more times)");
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
