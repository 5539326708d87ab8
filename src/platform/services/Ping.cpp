// The ping facilities. TcpPing measures a non-blocking connect, waited for with poll() up to the
// time-out, on a thread per ping; the game only ever reads two atomics of the request.
#include "platform/services/Ping.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <nlohmann/json.hpp>

namespace cs {

namespace {

// A request that is finished from the start. ManualPing uses it for its set reply, and TcpPing for
// a target without a host, where no thread is needed.
class AnsweredPing final : public PingRequest {
public:
    explicit AnsweredPing(int ms) : ms_(ms) {}
    bool IsDone() const override { return true; }
    int TimeMs() const override { return ms_; }

private:
    int ms_ = -1;
};

// One TCP connect; -1 when it fails or takes longer than timeoutMs.
int ConnectTimeMs(const PingTarget& target) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // The clock starts before the name lookup, so a slow lookup counts towards the reported time.
    const auto start = std::chrono::steady_clock::now();
    if (getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0 || !found)
        return -1;
    int result = -1;
    // Addresses are tried in order until one connects, and they share one time budget. With
    // timeoutMs 2000 and a first address refused after 300 ms, the second has about 1700 ms left.
    for (addrinfo* a = found; a && result < 0; a = a->ai_next) {
        int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        int rc = connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            const int left = target.timeoutMs - static_cast<int>(spent.count());
            pollfd p{fd, POLLOUT, 0};
            if (left > 0 && poll(&p, 1, left) == 1) {
                // poll() also reports a socket as writable when its connect has failed, so
                // SO_ERROR decides whether the connection was made.
                int error = 0;
                socklen_t len = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) rc = 0;
            }
        }
        if (rc == 0) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
            // The limit is checked again because a connect can succeed at once after a lookup that
            // already used up the time.
            if (ms <= target.timeoutMs) result = static_cast<int>(ms);
        }
        close(fd);
    }
    freeaddrinfo(found);
    return result;
}

}  // namespace

std::shared_ptr<PingRequest> ManualPing::Start() { return std::make_shared<AnsweredPing>(replyMs_ ? *replyMs_ : -1); }

// Parsing without exceptions yields a discarded value for bad JSON, which is not an object and so
// gives the defaults. Each field is judged alone: port 70000 keeps 443 while a valid host beside
// it is still taken.
PingTarget ParsePingTarget(const std::string& configJson) {
    PingTarget target;
    const nlohmann::json config = nlohmann::json::parse(configJson, nullptr, false);
    if (!config.is_object() || !config.contains("ping") || !config["ping"].is_object()) return target;
    const nlohmann::json& ping = config["ping"];
    const auto port = ping.find("port");
    const auto timeout = ping.find("timeout_ms");
    const auto host = ping.find("host");
    // The range is checked as int64_t, before narrowing to int could turn a huge number into a
    // plausible port.
    if (port != ping.end() && port->is_number_integer() && port->get<int64_t>() > 0 && port->get<int64_t>() < 65536)
        target.port = port->get<int>();
    if (timeout != ping.end() && timeout->is_number_integer() && timeout->get<int64_t>() > 0 && timeout->get<int64_t>() <= 60000)
        target.timeoutMs = timeout->get<int>();
    if (host != ping.end() && host->is_string()) target.host = host->get<std::string>();
    return target;
}

// The worker stores ms first and then done with release order. A reader that sees done through the
// acquire load therefore also sees the final ms.
struct TcpPing::Running final : PingRequest {
    std::atomic<bool> done{false};
    std::atomic<int> ms{-1};
    bool IsDone() const override { return done.load(std::memory_order_acquire); }
    int TimeMs() const override { return IsDone() ? ms.load(std::memory_order_relaxed) : -1; }
};

// Destroying a std::thread that is still joinable ends the program, so each one is joined first.
TcpPing::~TcpPing() {
    for (auto& [thread, running] : threads_) thread.join();
}

std::shared_ptr<PingRequest> TcpPing::Start() {
    // Finished threads are joined here, so a long run does not collect them.
    for (auto it = threads_.begin(); it != threads_.end();) {
        if (it->second->IsDone()) {
            // Setting done is the worker's last step, so this join hardly waits.
            it->first.join();
            it = threads_.erase(it);
        } else {
            ++it;
        }
    }
    if (target_.host.empty()) return std::make_shared<AnsweredPing>(-1);
    auto running = std::make_shared<Running>();
    // The worker owns copies of the target and of the shared pointer, so it never touches this
    // object, and the request outlives a caller that drops it.
    threads_.emplace_back(std::thread([target = target_, running] {
                              running->ms.store(ConnectTimeMs(target), std::memory_order_relaxed);
                              running->done.store(true, std::memory_order_release);
                          }),
                          running);
    return running;
}

}  // namespace cs
