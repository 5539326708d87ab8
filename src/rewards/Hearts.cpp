// The hearts balance; see Hearts.h.
#include "rewards/Hearts.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace cs::Hearts {

namespace {
constexpr const char* kKey = "HeartsCollect";
}

int Balance() { return std::max(0, Store().GetInt(kKey)); }

int Add(int count) {
    const int now = std::max(0, SaturatingAdd(Balance(), count));
    Store().SetInt(kKey, now);
    return now;
}

bool TrySpend(int price) {
    // A negative price is refused first: it would pass the balance test below, and subtracting it
    // would add hearts (10 - (-5) = 15). Price 0 succeeds and changes nothing.
    if (price < 0) return false;
    const int balance = Balance();
    if (balance < price) return false;
    Store().SetInt(kKey, balance - price);
    return true;
}

}  // namespace cs::Hearts
