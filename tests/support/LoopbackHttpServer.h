// A small HTTP/1.0 server for tests, bound to 127.0.0.1 on a port the kernel picks, serving a
// table of routes from one thread. Each route gives a status, headers and a body, or misbehaves
// on purpose: never answers (for time-outs) or streams a long body without a length (for the
// byte limit). Started and stopped by the test that owns it; nothing leaves this machine.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cs::testing {

struct LoopbackRoute {
    int status = 200;
    std::string body{};
    std::string contentType = "application/json";
    std::string location{};      // sent as Location (a redirect)
    bool neverAnswer = false;     // reads the request and keeps the connection silent
    size_t streamBytes = 0;       // instead of body: this many bytes with no Content-Length
};

class LoopbackHttpServer {
public:
    LoopbackHttpServer() {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        ::bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listen_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LoopbackHttpServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void Route(const std::string& path, LoopbackRoute route) {
        std::lock_guard<std::mutex> lock(mutex_);
        routes_[path] = std::move(route);
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int Port() const { return port_; }
    // Paths asked for, in order.
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

private:
    void Serve() {
        std::vector<int> silent;  // connections of never-answering routes, closed at the end
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int c = ::accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buf[4096];
            while (request.find("\r\n\r\n") == std::string::npos) {
                pollfd q{c, POLLIN, 0};
                if (::poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = ::read(c, buf, sizeof buf);
                if (n <= 0) break;
                request.append(buf, static_cast<size_t>(n));
            }
            const size_t sp1 = request.find(' ');
            const size_t sp2 = request.find(' ', sp1 + 1);
            const std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
            LoopbackRoute route{404, "not found", "text/plain"};
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(path);
                if (auto it = routes_.find(path); it != routes_.end()) route = it->second;
            }
            if (route.neverAnswer) {
                silent.push_back(c);
                continue;
            }
            std::string head = "HTTP/1.0 " + std::to_string(route.status) + " X\r\nConnection: close\r\n";
            if (!route.contentType.empty()) head += "Content-Type: " + route.contentType + "\r\n";
            if (!route.location.empty()) head += "Location: " + route.location + "\r\n";
            if (route.streamBytes == 0) head += "Content-Length: " + std::to_string(route.body.size()) + "\r\n";
            head += "\r\n";
            Send(c, head);
            if (route.streamBytes > 0) {
                const std::string chunk(64 * 1024, 'x');
                for (size_t sent = 0; sent < route.streamBytes && !stop_; sent += chunk.size())
                    if (!Send(c, chunk)) break;  // the client hung up at its limit
            } else {
                Send(c, route.body);
            }
            ::close(c);
        }
        for (int c : silent) ::close(c);
    }
    static bool Send(int c, const std::string& bytes) {
        size_t off = 0;
        while (off < bytes.size()) {
            const ssize_t n = ::send(c, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return false;
            off += static_cast<size_t>(n);
        }
        return true;
    }

    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::map<std::string, LoopbackRoute> routes_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

}  // namespace cs::testing
