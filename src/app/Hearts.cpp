// The hearts balance; see Hearts.h.
#include "app/Hearts.h"

#include <algorithm>

#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"

namespace cs::Hearts {

int Balance() { return std::max(0, Store().GetInt(keys::HeartsCollect)); }

std::string Shown() { return std::to_string(Balance()); }

int Add(int count) {
    // A balance of 3 with a count of -5 gives -2, which is stored as 0. SaturatingAdd stops a
    // large payout at the integer limit.
    const int now = std::max(0, SaturatingAdd(Balance(), count));
    Store().SetInt(keys::HeartsCollect, now);
    return now;
}

bool TrySpend(int price) {
    // Subtracting a negative price would add hearts, so it is refused before the balance is read.
    if (price < 0) return false;
    const int balance = Balance();
    if (balance < price) return false;
    Store().SetInt(keys::HeartsCollect, balance - price);
    return true;
}

}  // namespace cs::Hearts
