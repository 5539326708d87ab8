// Network reachability; see Reachability.h.
#include "platform/services/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstdlib>
#include <fstream>

namespace cs {

namespace {
// An interface that is up and running, is not loopback and has an IPv4 or IPv6 address.
bool AnyLiveInterface() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool live = false;
    for (const ifaddrs* i = list; i && !live; i = i->ifa_next) {
        if (!i->ifa_addr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING)) continue;
        live = i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6;
    }
    freeifaddrs(list);
    return live;
}
}  // namespace

bool ReadNetworkWord(const std::string& file, bool fallback) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word)) return fallback;
    if (word == "online") return true;
    if (word == "offline") return false;
    return fallback;
}

SystemReachability::SystemReachability(std::string overrideFile) : overrideFile_(std::move(overrideFile)) {
    if (overrideFile_.empty())
        if (const char* env = std::getenv("CAKESHOP_NETWORK_FILE"); env && *env) overrideFile_ = env;
}

bool SystemReachability::IsReachable() {
    if (!overrideFile_.empty()) return ReadNetworkWord(overrideFile_, AnyLiveInterface());
    return AnyLiveInterface();
}

}  // namespace cs
