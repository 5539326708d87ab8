// The ping: how long a TCP connect to a host takes, the game's measure of a usable connection.
// Start() begins one ping and returns at once; the caller polls the request between frames.
// Sources, one interface:
//   - TcpPing connects, on a worker thread, to the host and port named in content/config.json
//     ("ping": {"host", "port"}) and reports the connect time in milliseconds; no host named, a
//     refused or failed connect or one slower than its time-out answers "timed out" (never a
//     made-up time). The thread owns a copy of everything it touches and is joined on shutdown.
//   - ManualPing answers what it was told (tests, the driver's `ping MS|timeout`) at once.
// No other traffic is sent; tests point TcpPing at a loopback listener of their own.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace cs {

class PingRequest {
public:
    virtual ~PingRequest() = default;
    virtual bool IsDone() const = 0;
    // The reply time in milliseconds once done; -1 while running and when it timed out.
    virtual int TimeMs() const = 0;
};

class PingFacility {
public:
    virtual ~PingFacility() = default;
    virtual std::shared_ptr<PingRequest> Start() = 0;
};

class ManualPing final : public PingFacility {
public:
    std::shared_ptr<PingRequest> Start() override;
    // A reply time in milliseconds, or nullopt for a time-out.
    void Set(std::optional<int> replyMs) { replyMs_ = replyMs; }

private:
    std::optional<int> replyMs_ = std::nullopt;
};

struct PingTarget {
    std::string host;  // empty: nothing to ping, every ping times out
    int port = 443;
    int timeoutMs = 2000;
};

// The target named by the "ping" object of a config.json text (empty target when absent).
PingTarget ParsePingTarget(const std::string& configJson);

class TcpPing final : public PingFacility {
public:
    explicit TcpPing(PingTarget target) : target_(std::move(target)) {}
    ~TcpPing() override;  // waits for running pings (each ends within its time-out)
    std::shared_ptr<PingRequest> Start() override;

private:
    PingTarget target_ = {};
    std::vector<std::thread> threads_ = {};
};

}  // namespace cs
