// The network check; see CheckInternetConnectivity_ZK.h.
#include "ads/CheckInternetConnectivity_ZK.h"

#include "ads/AssignAdIds_ZK.h"
#include "ads/EventReporting.h"
#include "platform/engine/Engine.h"

namespace cs {

// Runs one timed ping at a time and helps choose between advert networks by its answer.
// CheckNetworkFor passes a request to the shared check and guards the answer against an asker that
// has gone; RouteAdvert turns an answer into one of two flows. `busy` and `tempTime` belong to the
// running check and are cleared before its callback runs or when the component is disabled.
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
    // Taken before `tempTime` is cleared below; a reply seen only once the allowance is used up
    // counts as none.
    const bool inTime = tempTime < timeOut;
    // Freed before the callback, so that the callback may start the next check itself.
    busy = false;
    tempTime = 0.0f;
    const int replyMs = inTime && ping && ping->IsDone() ? ping->TimeMs() : -1;
    // A reply of 119 ms is online, 120 ms is offline with its time passed on, and -1 is offline.
    if (callback) callback(replyMs >= 0 && replyMs <= kFastPingMs, replyMs);
}

void CheckNetworkFor(const AdvertAsker& asker, const Behaviour& owner, const std::shared_ptr<bool>& alive,
                     CheckInternetConnectivity_ZK::Callback answer) {
    CheckInternetConnectivity_ZK* check = CheckInternetConnectivity_ZK::instance;
    if (!check) {
        Log(std::string(asker.name) + ": no network check in the scene; request dropped");
        return;
    }
    check->CheckInternetConnection([&asker, &owner, alive = std::weak_ptr<bool>(alive), answer = std::move(answer)](bool online,
                                                                                                              int pingMs) {
        // The token is tested first, since `owner` may be a dangling reference once it has
        // expired.
        if (alive.expired() || owner.IsDestroyed()) {
            Log(std::string(asker.name) + ": the network check answered a " + asker.kind + " that is gone");
            return;
        }
        answer(online, pingMs);
    });
}

void RouteAdvert(const AdvertAsker& asker, bool online, int pingMs, const std::function<void()>& secondNetworkAlone,
                 const std::function<void()>& mediationFirst) {
    if (!online) {
        secondNetworkAlone();
        return;
    }
    const AssignAdIds_ZK* ids = AdIds();
    // A missing holder counts as no family build.
    const bool familyWithoutAds = ids && ids->IsForFamily && !Game().Remote().GetBool("showAds", false);
    if (familyWithoutAds || pingMs > kFastPingMs) secondNetworkAlone();
    else mediationFirst();
    EventReporting::ReportAdEvent(AdAction::Request, asker.type, "null", "null");
}

}  // namespace cs

using cs::CheckInternetConnectivity_ZK;
CS_REGISTER_COMPONENT(CheckInternetConnectivity_ZK)
