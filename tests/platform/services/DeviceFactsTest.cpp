// The memory and ping facilities: /proc/meminfo texts as the kernel writes them (and as it does
// not), and TCP pings against a loopback listener of the test's own: answered, refused, and with
// no host named at all. Nothing is sent beyond 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/services/MemoryInfo.h"
#include "platform/services/Ping.h"
#include "tests/platform/EngineTestSupport.h"

namespace cs::testing {
namespace {

TEST(MemoryInfoTest, MeminfoTextsGiveAvailableAndTotal) {
    struct Case {
        const char* text;
        bool known;
        int64_t availableKb;
        int64_t totalKb;
    };
    const Case cases[] = {
        {"MemTotal:       16314780 kB\nMemFree:         1000000 kB\nMemAvailable:    9000000 kB\n", true, 9000000, 16314780},
        {"MemAvailable:  358400 kB\nMemTotal:  2048000 kB\n", true, 358400, 2048000},  // any order
        {"MemTotal:       16314780 kB\nMemFree:         1000000 kB\n", false, 0, 0},  // an old kernel: no MemAvailable
        {"MemTotal: lots kB\nMemAvailable: 10 kB\n", false, 0, 0},
        {"MemTotal: 100 MB\nMemAvailable: 10 kB\n", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<MemoryFacts> facts = ParseMeminfo(c.text);
        ASSERT_EQ(facts.has_value(), c.known);
        if (!facts) continue;
        EXPECT_EQ(facts->availableKb, c.availableKb);
        EXPECT_EQ(facts->totalKb, c.totalKb);
    }
}

TEST(MemoryInfoTest, TheProcFileIsReadAndAMissingFileCannotTell) {
    const auto dir = MakeTempDir("meminfo");
    WriteFile(dir / "meminfo", "MemTotal: 4096000 kB\nMemAvailable: 819200 kB\n");
    EXPECT_EQ(ProcMemoryInfo((dir / "meminfo").string()).Read()->availableKb, 819200);
    EXPECT_FALSE(ProcMemoryInfo((dir / "absent").string()).Read());
    std::filesystem::remove_all(dir);
}

TEST(PingTest, TheTargetComesFromTheConfigFile) {
    const PingTarget named = ParsePingTarget(R"({"ping": {"host": "127.0.0.1", "port": 8443, "timeout_ms": 500}})");
    EXPECT_EQ(named.host, "127.0.0.1");
    EXPECT_EQ(named.port, 8443);
    EXPECT_EQ(named.timeoutMs, 500);
    EXPECT_EQ(ParsePingTarget(R"({"ping": {"host": "", "port": 99999}})").port, 443) << "a port out of range is ignored";
    EXPECT_EQ(ParsePingTarget("not json").host, "");
    EXPECT_EQ(ParsePingTarget("{}").host, "");
}

// A loopback listener on a port the kernel picks.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        listen(fd, 4);
        socklen_t len = sizeof addr;
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
        port = ntohs(addr.sin_port);
    }
    ~Listener() { close(fd); }
};

int WaitForReply(PingRequest& request) {
    for (int i = 0; i < 400 && !request.IsDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(request.IsDone());
    return request.TimeMs();
}

TEST(PingTest, ALoopbackListenerAnswersAndAClosedPortTimesOut) {
    int closedPort = 0;
    {
        Listener listener;
        TcpPing ping({"127.0.0.1", listener.port, 2000});
        std::shared_ptr<PingRequest> request = ping.Start();
        const int ms = WaitForReply(*request);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 2000);
        closedPort = listener.port;
    }
    // The listener is gone: the connect is refused, which is no reply time at all.
    TcpPing ping({"127.0.0.1", closedPort, 2000});
    std::shared_ptr<PingRequest> request = ping.Start();
    EXPECT_EQ(WaitForReply(*request), -1);
}

// The engine pings the host named by the ping section of its content folder's config.json, read
// with the packager's texts; a text of the wrong type ignores the texts, not the section.
TEST(PingTest, TheEnginePingsTheHostOfItsContentConfig) {
    Listener listener;
    const std::string ping = R"("ping": {"host": "127.0.0.1", "port": )" + std::to_string(listener.port) + "}";
    for (const std::string& config : {"{" + ping + "}", R"({"remoteSettingsUrl": 3, )" + ping + "}"}) {
        const auto dir = MakeTempDir("ping-config");
        WriteFile(dir / "config.json", config);
        EngineConfig engineConfig;
        engineConfig.contentDir = dir;
        Engine engine(engineConfig);
        std::shared_ptr<PingRequest> request = engine.Ping().Start();
        EXPECT_GE(WaitForReply(*request), 0) << config;
        std::filesystem::remove_all(dir);
    }
}

TEST(PingTest, WithNoHostNamedEveryPingTimesOutAtOnce) {
    TcpPing ping(PingTarget{});
    std::shared_ptr<PingRequest> request = ping.Start();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->TimeMs(), -1);

    ManualPing manual;
    manual.Set(80);
    EXPECT_EQ(manual.Start()->TimeMs(), 80);
    manual.Set(std::nullopt);
    EXPECT_EQ(manual.Start()->TimeMs(), -1);
}

}  // namespace
}  // namespace cs::testing
