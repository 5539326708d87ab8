// The ping: how long a TCP connect to a host takes, the game's measure of a usable connection.
// Start() begins one ping and returns at once; the caller polls the request between frames.
// Sources, one interface:
//   - TcpPing connects, on a worker thread, to the host and port named in content/config.json
//     ("ping": {"host", "port", "timeout_ms"}) and reports the connect time in milliseconds; no
//     host named, a refused or failed connect or one slower than its time-out answers "timed out"
//     (never a made-up time). Each thread shares only its request's two atomics with the game and
//     is joined on shutdown.
//   - ManualPing answers what it was told (tests, the driver's `ping MS|timeout`) at once.
// No other traffic is sent; tests point TcpPing at a loopback listener of their own.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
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
    std::optional<int> Reply() const { return replyMs_; }

private:
    std::optional<int> replyMs_ = std::nullopt;
};

struct PingTarget {
    std::string host;  // empty: nothing to ping, every ping times out
    int port = 443;
    int timeoutMs = 2000;
};

// The target named by the "ping" object of a config.json text (empty target when absent or bad).
PingTarget ParsePingTarget(const std::string& configJson);

class TcpPing final : public PingFacility {
public:
    explicit TcpPing(PingTarget target) : target_(std::move(target)) {}
    ~TcpPing() override;  // waits for running pings (each ends within its time-out)
    TcpPing(const TcpPing&) = delete;
    TcpPing& operator=(const TcpPing&) = delete;
    std::shared_ptr<PingRequest> Start() override;
    const PingTarget& Target() const { return target_; }

private:
    struct Running;
    PingTarget target_ = {};
    std::vector<std::pair<std::thread, std::shared_ptr<Running>>> threads_ = {};
};

}  // namespace cs
