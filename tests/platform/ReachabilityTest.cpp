// Reachability: the manual source starts online and follows what it is told; the window's source
// obeys a network file's word, re-read at every question, and asks the machine otherwise.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "platform/services/Reachability.h"

namespace cs::testing {
namespace {

TEST(ReachabilityTest, ManualStartsOnlineAndFollowsWhatItIsTold) {
    ManualReachability net;
    EXPECT_TRUE(net.IsReachable());
    net.SetOnline(false);
    EXPECT_FALSE(net.IsReachable());
    net.SetOnline(true);
    EXPECT_TRUE(net.IsReachable());
}

TEST(ReachabilityTest, TheNetworkFilesWordDecides) {
    const auto dir = MakeTempDir("network-word");
    const std::string file = (dir / "network").string();
    struct Case {
        const char* text;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {{"online", false, true},   {"offline", true, false}, {"  offline\n", true, false},
                          {"Offline", true, true},   {"", false, false},       {"maybe", true, true}};
    for (const Case& c : cases) {
        WriteFile(file, c.text);
        EXPECT_EQ(ReadNetworkWord(file, c.fallback), c.expected) << "'" << c.text << "'";
    }
    EXPECT_TRUE(ReadNetworkWord((dir / "missing").string(), true));

    SystemReachability window(file);
    WriteFile(file, "offline");
    EXPECT_FALSE(window.IsReachable());
    WriteFile(file, "online");
    EXPECT_TRUE(window.IsReachable()) << "re-read at every question";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cs::testing
