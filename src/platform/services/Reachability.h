// Network reachability: whether the device has any network connection at all, not whether some
// server answers. Game code asks the engine's Reachability (Game().Network()) and never probes the
// network itself; nothing here sends a packet. Two sources, one interface:
//   - ManualReachability: online until told otherwise. Tests and the headless driver use it
//     (`network offline`, `network online`), so a scripted run is the same on every machine.
//   - SystemReachability: the window's. It asks the operating system whether an interface other
//     than loopback is up with an address (getifaddrs) and whether a default route leads out
//     (/proc/net/route, /proc/net/ipv6_route): questions to the kernel, no traffic. When
//     the environment variable CAKESHOP_NETWORK_FILE names a file, the word in that file
//     ("online" or "offline", re-read at every question) decides instead: how a developer or a
//     window test takes the game offline without unplugging the machine.
// Grows with the advert layer (a ping facility will sit beside it, not in it). Single-threaded.
// Depends on POSIX getifaddrs only.
#pragma once

#include <string>

namespace cs {

class Reachability {
public:
    virtual ~Reachability() = default;
    // True when the device has a network connection of any kind.
    virtual bool IsReachable() = 0;
};

class ManualReachability final : public Reachability {
public:
    bool IsReachable() override { return online_; }
    void SetOnline(bool online) { online_ = online; }

private:
    bool online_ = true;
};

class SystemReachability final : public Reachability {
public:
    // overrideFile: the file whose word decides (empty: CAKESHOP_NETWORK_FILE, if set).
    explicit SystemReachability(std::string overrideFile = {});
    bool IsReachable() override;

private:
    std::string overrideFile_ = {};
};

// Whether a routing table has a default route that is up and not through loopback: the Linux
// kernel's /proc/net/route (IPv4) and /proc/net/ipv6_route texts. An empty text is "unknown" and
// counts as a route, so a system without these files is judged by its interfaces alone.
bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes);

// The word of a network override file: true for "online", false for "offline", the fallback for
// anything else (a missing or unreadable file included).
bool ReadNetworkWord(const std::string& file, bool fallback);

}  // namespace cs
