// Reachability: the manual source starts online and follows what it is told; the window's source
// obeys a network file's word, re-read at every question, and asks the machine otherwise.
#include <gtest/gtest.h>

#include "tests/platform/EngineTestSupport.h"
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

namespace cs {
namespace {

// The kernel's routing tables as the window reads them: a default route that is up and not
// through loopback means the device can reach beyond itself.
TEST(ReachabilityTest, ADefaultRouteLeadsOut) {
    const std::string header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
    const std::string v4Default = header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string v4LocalOnly = header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
    const std::string v4DefaultDown = header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
    const std::string zeros(32, '0');
    const std::string v6Default = zeros + " 00 " + zeros + " 00 fd000000000000000000000000000001 00000400 00000003 00000000 00000003 eth0\n";
    const std::string v6Unreachable = zeros + " 00 " + zeros + " 00 " + zeros + " ffffffff 00000001 00000000 00200200 lo\n";
    const std::string v6LinkOnly = "fe800000000000000000000000000000 40 " + zeros + " 00 " + zeros + " 00000100 00000002 00000000 00000001 eth0\n";
    struct Case {
        std::string v4, v6;
        bool out;
    };
    const Case cases[] = {
        {v4Default, "", true},
        {v4LocalOnly, "", false},
        {v4DefaultDown, v6LinkOnly, false},
        {header, v6Default, true},
        {v4LocalOnly, v6Unreachable + v6LinkOnly, false},
        {header + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
        {"", "", true},  // no tables to read: the interfaces decide
        {header + "garbage\n", "short line\n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasDefaultRoute(c.v4, c.v6), c.out) << c.v4 << c.v6;
}

}  // namespace
}  // namespace cs
