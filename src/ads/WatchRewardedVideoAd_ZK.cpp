// The rewarded-video service; see WatchRewardedVideoAd_ZK.h.
#include "ads/WatchRewardedVideoAd_ZK.h"

#include "ads/AssignAdIds_ZK.h"
#include "ads/CheckInternetConnectivity_ZK.h"
#include "ads/EventReporting.h"
#include "ads/IntiizeLovin_ZK.h"
#include "ads/IntitializeQuarnAds_ZK.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/services/Language.h"
#include "platform/services/RewardedVideoSeam.h"

namespace cs {

namespace {

// Searches the tree depth first by address and reads only nodes reached from a live root, so a
// stale `wanted` is compared but not dereferenced. On a matching address the id decides, because a
// new node may occupy the memory of a destroyed one.
bool Holds(const Node* root, const Node* wanted, uint64_t id) {
    if (root == wanted) return root->Id() == id;
    for (const auto& child : root->Children())
        if (Holds(child.get(), wanted, id)) return true;
    return false;
}

void Label(const char* label) { EventReporting::MaxOrQuarn(AdType::RewardedVideo, label); }

const AdvertAsker kVideoAsker = {"WatchRewardedVideoAd_ZK", "service", AdType::RewardedVideo};

}  // namespace

const char* VideoResultName(VideoResult result) {
    switch (result) {
        case VideoResult::Watched: return "VideoWatches";
        case VideoResult::Failed: return "RewardedVideoFailed";
        case VideoResult::NoVideo: return "NoVideoAvailable";
    }
    // Reached only by a value outside the enum.
    return "?";
}

void WatchRewardedVideoAd_ZK::Tell(Node* requester, VideoResult result) {
    for (RewardedVideoListener* listener : requester->GetAll<RewardedVideoListener>()) {
        switch (result) {
            case VideoResult::Watched: listener->VideoWatches(); break;
            case VideoResult::Failed: listener->RewardedVideoFailed(); break;
            case VideoResult::NoVideo: listener->NoVideoAvailable(); break;
        }
    }
}

void WatchRewardedVideoAd_ZK::Awake() {
    // Answer is static, so the registered function does not depend on this component staying
    // alive.
    SetRewardedVideoAnswerer(&WatchRewardedVideoAd_ZK::Answer);
}

void WatchRewardedVideoAd_ZK::CallRewardedAd() {
    // A request without a living requester still goes ahead and may show a video, but its unpaid
    // id becomes 0, so there is nobody to pay.
    Node* requester = CallBackObject();
    const std::string who = requester ? requester->Path() : std::string();
    GameServices().Record(Channel::Ads, "CallRewardedAd " + who,
                          {{"call", std::string("CallRewardedAd")}, {"requester", who}});
    // This request may be paid once, whichever network ends up playing its video.
    unpaidId_ = requester ? callBackId_ : 0;

    AssignAdIds_ZK* ids = AdIds();
    // Testing skips the ping and goes straight to the full cascade.
    if (ids && ids->TestingInEditor) {
        CallRewardedAdPerLovin();
        return;
    }
    if (!Game().Network().IsReachable()) {
        Fail(Tr("Sorry,No Internet Connection"));
        return;
    }
    // A running check drops this request (it gets no answer of its own): the check's answer serves
    // whoever asked last, which is this requester now.
    CheckNetworkFor(kVideoAsker, *this, alive_, [this](bool online, int pingMs) { InternetResponce(online, pingMs); });
}

void WatchRewardedVideoAd_ZK::InternetResponce(bool resp, int pingMs) {
    // The first callback is the second network alone, the second is the full cascade; RouteAdvert
    // chooses between them from the ping result.
    RouteAdvert(kVideoAsker, resp, pingMs, [this] { QuarnAd(); }, [this] { CallRewardedAdPerLovin(); });
}

void WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin() {
    // Checked here as well, because this method can be called by name from a scene and, for the
    // cascade after a ping, the connection may have dropped meanwhile.
    if (!Game().Network().IsReachable()) {
        Fail(Tr("Sorry,No Internet Connection"));
        return;
    }
    Label("MaxRewardedRequested");
    IntiizeLovin_ZK* mediation = IntiizeLovin_ZK::instance;
    // Mediation is asked first and ends the cascade if it holds a video. Otherwise the second
    // network gets its turn, and only when both have nothing does the request fail.
    if (mediation && mediation->HasRewardedAd()) {
        mediation->ShowRewardedAd(nullptr);
        Label("MaxRewardedShow");
        return;
    }
    Label("MaxRewardedFailed");
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && quarn->HasRewardedAvaiable()) {
        quarn->ShowRewardedAd();
        Label("QuarnRewardedShow");
        return;
    }
    Label("QuarnRewardedFailed");
    Fail(Tr("Sorry,No Video Available"), "toast_no_video");
}

void WatchRewardedVideoAd_ZK::QuarnAd() {
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::instance;
    if (quarn && quarn->HasRewardedAvaiable()) quarn->ShowRewardedAd();
    else Fail(Tr("Sorry,No Video Available"), "toast_no_video");
}

void WatchRewardedVideoAd_ZK::Fail(const std::string& toast, const std::string& picture) {
    if (Node* requester = CallBackObject()) {
        // NoVideo goes out first and directly; Failed then goes through SendResult, which looks
        // the requester up again, so a listener that removed its object on the first message does
        // not get the second. The toast shows even without a requester.
        Tell(requester, VideoResult::NoVideo);
        SendResult(VideoResult::Failed);
    }
    Toast::Show(toast, Toast::Length::Long, picture);
}

void WatchRewardedVideoAd_ZK::SetCallBackObject(Node* requester) {
    callBackObject_ = requester;
    // The id is copied while the requester is known to exist, since later the pointer may no
    // longer be readable.
    callBackId_ = requester ? requester->Id() : 0;
    unpaidId_ = callBackId_;  // a new request: it may be paid once
}

Node* WatchRewardedVideoAd_ZK::CallBackObject() {
    if (!callBackObject_ || !Engine::HasCurrent()) return nullptr;
    for (Scene* scene : Game().LoadedScenes())
        for (const auto& root : scene->Roots())
            if (Holds(root.get(), callBackObject_, callBackId_)) return callBackObject_->IsDestroyed() ? nullptr : callBackObject_;
    // Forgetting the pointer lets later calls return at the first test instead of searching every
    // scene. A node that is still in the tree but already destroyed gives null without being
    // forgotten.
    callBackObject_ = nullptr;  // its scene is gone
    return nullptr;
}

bool WatchRewardedVideoAd_ZK::SendResult(VideoResult result) {
    const std::string message = VideoResultName(result);
    Node* target = CallBackObject();
    if (!target) {
        Log("rewarded video: " + message + " reached nobody (the requester is gone)");
        return false;
    }
    if (result == VideoResult::Watched) {
        // For a requester with id 7, SetCallBackObject sets both ids to 7 and the first Watched
        // passes. That leaves unpaidId_ at 0, so a second Watched finds 0 against 7 and is refused
        // until a new request sets it to 7 again. Failed and NoVideo skip this test and leave the
        // payment open.
        if (unpaidId_ != callBackId_ || unpaidId_ == 0) {
            Log("rewarded video: VideoWatches reached nobody (this request was paid already)");
            return false;
        }
        // Cleared before the listeners are told: a second Watched raised from inside a listener is
        // then refused, and a new request started there keeps its own unpaid id.
        unpaidId_ = 0;
    }
    Tell(target, result);
    return true;
}

bool WatchRewardedVideoAd_ZK::Answer(bool watched) {
    // The driver's error is for a script that answers nobody; an answer to a request already paid
    // is a case scripts play on purpose (it pays nothing, with its log line).
    if (!CallBackObject()) return false;
    // The result of SendResult is dropped on purpose: true here means a requester existed, not
    // that it was paid.
    SendResult(watched ? VideoResult::Watched : VideoResult::Failed);
    return true;
}

}  // namespace cs

using cs::WatchRewardedVideoAd_ZK;
CS_REGISTER_COMPONENT(WatchRewardedVideoAd_ZK)
