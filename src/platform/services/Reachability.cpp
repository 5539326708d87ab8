// Network reachability; see Reachability.h.
#include "platform/services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace cs {

namespace {
// An interface that is up and running, is not loopback and has an IPv4 or IPv6 address.
bool AnyLiveInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool live = false;
    for (const ifaddrs* i = list; i && !live; i = i->ifa_next) {
        // ifa_addr can be null for an interface without an address, so it is tested before its
        // family is read below.
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        live = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return live;
}

// A file that cannot be opened gives an empty text, which HasDefaultRoute takes as unknown. The
// line cap bounds the work on a very large table.
std::string ReadSmallFile(const char* path) {
    std::ifstream in(path);
    std::string text, line;
    for (int lines = 0; lines < 4096 && std::getline(in, line); ++lines) text += line + '\n';
    return text;
}

// The routing files are read only once a live interface has been found.
bool SystemOnline() {
    return AnyLiveInterface() && HasDefaultRoute(ReadSmallFile("/proc/net/route"), ReadSmallFile("/proc/net/ipv6_route"));
}
}  // namespace

bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes) {
    // Unknown means both texts are empty; if just one is, the other decides alone.
    if (ipv4Routes.empty() && ipv6Routes.empty()) return true;
    constexpr unsigned kRouteUp = 0x1;
    std::istringstream v4(ipv4Routes);
    std::string line;
    std::getline(v4, line);  // the column names
    while (std::getline(v4, line)) {
        std::istringstream row(line);
        std::string iface, destination, gateway, flags;
        if (!(row >> iface >> destination >> gateway >> flags) || iface == "lo") continue;
        if (destination == "00000000" && (std::strtoul(flags.c_str(), nullptr, 16) & kRouteUp)) return true;
    }
    std::istringstream v6(ipv6Routes);
    while (std::getline(v6, line)) {
        std::istringstream row(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refs, use, flags, iface;
        if (!(row >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refs >> use >> flags >> iface)) continue;
        // This table has no heading line. A default route has prefix length 00 and a destination
        // of 32 zeros; both are needed, as a zero address can also appear with a longer prefix.
        if (iface == "lo" || prefix != "00" || destination != std::string(32, '0')) continue;
        if (std::strtoul(flags.c_str(), nullptr, 16) & kRouteUp) return true;
    }
    return false;
}

// Only the first word counts, after any leading white space, and case matters: "Online" gives the
// fallback.
bool ReadNetworkWord(const std::string& file, bool fallback) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) return fallback;
    if (word == "online") return true;
    if (word == "offline") return false;
    return fallback;
}

// A path passed in wins over the environment variable, which is read once, here; an empty variable
// counts as unset.
SystemReachability::SystemReachability(std::string overrideFile) : overrideFile_(std::move(overrideFile)) {
    if (overrideFile_.empty())
        if (const char* env = std::getenv("CAKESHOP_NETWORK_FILE"); env && *env) overrideFile_ = env;
}

bool SystemReachability::IsReachable() {
    // The real state is the fallback, so a missing file or another word in it leaves the system's
    // own answer in force.
    if (!overrideFile_.empty()) return ReadNetworkWord(overrideFile_, SystemOnline());
    return SystemOnline();
}

}  // namespace cs
