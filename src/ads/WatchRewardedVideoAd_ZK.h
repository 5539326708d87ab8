// The rewarded-video service, one per app. A rewarded button sets the requester and asks for a
// video (`CallRewardedAd`); the service checks the network (a ping, unless the advert
// configuration says it is a test build), picks a network and shows its video, and the result
// comes back later to the requester's listeners (every behaviour on the requester's object that
// is a RewardedVideoListener): "VideoWatches" or "RewardedVideoFailed".
//
// The cascade: a fast ping (under 120 ms) in a build that may show mediation videos (not a family
// build, or one whose remote "showAds" is on) tries the mediation SDK, then the second network; a
// slow or failed ping, or a family build without "showAds", tries the second network alone.
// Nothing ready: "RewardedVideoFailed" and the toast "Sorry,No Video Available". No network at
// all: "RewardedVideoFailed" and "Sorry,No Internet Connection". Both are told first with the
// message "NoVideoAvailable", so the button can answer the child at once (a "RewardedVideoFailed"
// alone may also be a video closed early, or the close that follows a paid one).
//
// Three guards a child's game needs:
//  - The requester is held by identity, not by pointer alone, so a requester that went away with
//    its scene (every order reloads the game scene) is simply gone and a late result is dropped.
//  - A request pays at most one reward: "VideoWatches" is delivered once per request; a second
//    one for the same request (a network that reports its reward twice, or a result arriving
//    while the scene reloads after the first) reaches nobody.
//  - A network check already running drops a new request without an answer; the request stays the
//    last one, so the running check's video answers it, and nothing the child pressed is locked.
// The headless driver's `video watched|failed` answers through `SendResult`, the same path the
// networks use (a test shortcut for screens that do not care which network played).
// Depends on the advert configuration, the network check, both advert facades, analytics and the
// engine's services.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Components.h"

namespace cs {

enum class VideoResult { Watched, Failed, NoVideo };
// "VideoWatches", "RewardedVideoFailed", "NoVideoAvailable": the names the log and the records use.
const char* VideoResultName(VideoResult result);

// Hears the results of the requests of its object.
class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void VideoWatches() {}
    virtual void RewardedVideoFailed() {}
    virtual void NoVideoAvailable() {}
};

class WatchRewardedVideoAd_ZK : public InstancedBehaviour<WatchRewardedVideoAd_ZK> {
public:

    void Awake() override;

    void CallRewardedAd();
    void CallRewardedAdPerLovin();
    // The network check's answer: online (a reply within 119 ms) and the reply time, -1 for none.
    void InternetResponce(bool resp, int pingMs);
    // The second network alone.
    void QuarnAd();

    // The object that receives the result; set by each request (which may then be paid once),
    // never cleared by a result.
    static void SetCallBackObject(Node* requester);
    // The requester, when it is still part of a loaded scene; null otherwise.
    static Node* CallBackObject();
    // Tells the requester's listeners the result, if there is a requester; false when nobody
    // received it (the requester is gone, or this request was already paid).
    static bool SendResult(VideoResult result);
    // The driver's shortcut: a watched or a failed video for the last requester; false only when
    // there is no requester.
    static bool Answer(bool watched);

    static void Describe(FieldSet<WatchRewardedVideoAd_ZK>& f) {
        f.Method("CallRewardedAd", &WatchRewardedVideoAd_ZK::CallRewardedAd);
        f.Method("CallRewardedAdPerLovin", &WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin);
    }

private:
    static void Fail(const std::string& toast, const std::string& picture = {});  // picture: a sprite for the toast
    static void Tell(Node* requester, VideoResult result);

    static inline Node* callBackObject_ = nullptr;
    static inline uint64_t callBackId_ = 0;
    // The requester whose request may still be paid; 0 once paid.
    static inline uint64_t unpaidId_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace cs
