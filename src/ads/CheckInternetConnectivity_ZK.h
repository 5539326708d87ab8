// The network check before an advert: one ping at a time (the ping facility's TCP connect to the
// host named in content/config.json), polled every 0.05 s of real time until it is done or its
// one-second allowance of game time is used up. The answer is "online" only for a reply within
// 119 ms; a request that meets a running check is dropped and never answered. Lives on the advert
// configuration object; the first one is `instance`.
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/Components.h"
#include "platform/services/Analytics.h"
#include "platform/services/Ping.h"

namespace cs {

class CheckInternetConnectivity_ZK : public InstancedBehaviour<CheckInternetConnectivity_ZK, InstanceWins::First> {
public:
    // pingMs: the reply time in milliseconds, -1 when the ping did not answer in time.
    using Callback = std::function<void(bool online, int pingMs)>;

    float timeOut = 1.0f;
    float tempTime = 0.0f;
    bool busy = false;

    void OnDisable() override;
    // False (and the callback is never called) when a check is already running.
    bool CheckInternetConnection(Callback callback);

    static void Describe(FieldSet<CheckInternetConnectivity_ZK>& f) {
        f.Bind("timeOut", &CheckInternetConnectivity_ZK::timeOut);
        f.State("tempTime", &CheckInternetConnectivity_ZK::tempTime);
        f.State("busy", &CheckInternetConnectivity_ZK::busy);
    }

private:
    Sequence PingSequence(std::shared_ptr<PingRequest> ping, Callback callback);
};

// The reply time of a finished ping; 120 ms and more counts as too slow for the mediation SDK.
constexpr int kFastPingMs = 119;

// Who asks for the network check before a full-screen advert: the interstitial caller and the
// rewarded-video service, one flow with these differences.
struct AdvertAsker {
    const char* name;  // the log lines' "AdsCaller_ZK: ..."
    const char* kind;  // "... answered a caller that is gone"
    AdType type;       // the advert asked for, in the request report
};

// Asks the run's network check for `asker` (none in the scene: the request is dropped, with a log
// line). The check outlives an asker destroyed with its scene: its answer reaches `answer` only
// while `owner` lives (`alive`, the owner's token, expires as it is freed; IsDestroyed while it is
// parked until the scene unloads).
void CheckNetworkFor(const AdvertAsker& asker, const Behaviour& owner, const std::shared_ptr<bool>& alive,
                     CheckInternetConnectivity_ZK::Callback answer);
// The network after the check's answer: the second network alone when offline by the ping, in a
// family build without the remote "showAds" switch, or with a ping slower than 119 ms; otherwise
// the mediation SDK first. An online answer is reported as the asker's advert request.
void RouteAdvert(const AdvertAsker& asker, bool online, int pingMs, const std::function<void()>& secondNetworkAlone,
                 const std::function<void()>& mediationFirst);

}  // namespace cs
