// The network check; see CheckInternetConnectivity_ZK.h.
#include "ads/CheckInternetConnectivity_ZK.h"

#include "platform/engine/Engine.h"

namespace cs {

void CheckInternetConnectivity_ZK::OnDisable() {
    // Deactivation stops the running check's sequence: the next request must not find it busy.
    busy = false;
    tempTime = 0.0f;
}

bool CheckInternetConnectivity_ZK::CheckInternetConnection(Callback callback) {
    if (busy) {
        Log("Network check busy: request dropped");
        return false;
    }
    busy = true;
    StartSequence(PingSequence(Game().Ping().Start(), std::move(callback)));
    return true;
}

Sequence CheckInternetConnectivity_ZK::PingSequence(std::shared_ptr<PingRequest> ping, Callback callback) {
    // A ping sent now is answered between frames at the earliest, so the first look is after
    // the first wait; a request in the same moment finds the check busy.
    do {
        tempTime += Game().Time().deltaTime;
        co_await WaitRealtime(0.05f);
    } while (!(ping && ping->IsDone()) && tempTime < timeOut);
    const bool inTime = tempTime < timeOut;
    busy = false;
    tempTime = 0.0f;
    const int replyMs = inTime && ping && ping->IsDone() ? ping->TimeMs() : -1;
    if (callback) callback(replyMs >= 0 && replyMs <= kFastPingMs, replyMs);
}

}  // namespace cs

using cs::CheckInternetConnectivity_ZK;
CS_REGISTER_COMPONENT(CheckInternetConnectivity_ZK)
