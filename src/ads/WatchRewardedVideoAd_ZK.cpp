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

bool Holds(const Node* root, const Node* wanted, uint64_t id) {
    if (root == wanted) return root->Id() == id;
    for (const auto& child : root->Children())
        if (Holds(child.get(), wanted, id)) return true;
    return false;
}

void Label(const char* label) { EventReporting::MaxOrQuarn(AdType::RewardedVideo, label); }

}  // namespace

void WatchRewardedVideoAd_ZK::Awake() {
    instance = this;
    SetRewardedVideoAnswerer(&WatchRewardedVideoAd_ZK::Answer);
}

void WatchRewardedVideoAd_ZK::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void WatchRewardedVideoAd_ZK::CallRewardedAd() {
    Node* requester = CallBackObject();
    const std::string who = requester ? requester->Path() : std::string();
    GameServices().Record(Channel::Ads, "CallRewardedAd " + who,
                          {{"call", std::string("CallRewardedAd")}, {"requester", who}});
    // This request may be paid once, whichever network ends up playing its video.
    unpaidId_ = requester ? callBackId_ : 0;

    AssignAdIds_ZK* ids = AdIds();
    if (ids && ids->TestingInEditor) {
        CallRewardedAdPerLovin();
        return;
    }
    if (!Game().Network().IsReachable()) {
        Fail(Tr("Sorry,No Internet Connection"));
        return;
    }
    CheckInternetConnectivity_ZK* check = CheckInternetConnectivity_ZK::_instance;
    if (!check) {
        Log("WatchRewardedVideoAd_ZK: no network check in the scene; request dropped");
        return;
    }
    // A running check drops this request (it gets no answer of its own): the check's answer
    // serves whoever asked last, which is this requester now.
    check->CheckInternetConnection([this, alive = std::weak_ptr<bool>(alive_)](bool online, int pingMs) {
        if (alive.expired() || IsDestroyed()) {
            Log("WatchRewardedVideoAd_ZK: the network check answered a service that is gone");
            return;
        }
        InternetResponce(online, pingMs);
    });
}

void WatchRewardedVideoAd_ZK::InternetResponce(bool resp, int pingMs) {
    if (!resp) {
        QuarnAd();
        return;
    }
    AssignAdIds_ZK* ids = AdIds();
    const bool familyWithoutAds = ids && ids->IsForFamily && !Game().Remote().GetBool("showAds", false);
    if (familyWithoutAds || pingMs > kFastPingMs) QuarnAd();
    else CallRewardedAdPerLovin();
    EventReporting::ReportAdEvent(AdAction::Request, AdType::RewardedVideo, "null", "null");
}

void WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin() {
    if (!Game().Network().IsReachable()) {
        Fail(Tr("Sorry,No Internet Connection"));
        return;
    }
    Label("MaxRewardedRequested");
    IntiizeLovin_ZK* mediation = IntiizeLovin_ZK::instance;
    if (mediation && mediation->HasRewardedAd()) {
        mediation->ShowRewardedAd(nullptr);
        Label("MaxRewardedShow");
        return;
    }
    Label("MaxRewardedFailed");
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::_instance;
    if (quarn && quarn->HasRewardedAvaiable()) {
        quarn->ShowRewardedAd();
        Label("QuarnRewardedShow");
        return;
    }
    Label("QuarnRewardedFailed");
    Fail(Tr("Sorry,No Video Available"), "toast_no_video");
}

void WatchRewardedVideoAd_ZK::QuarnAd() {
    IntitializeQuarnAds_ZK* quarn = IntitializeQuarnAds_ZK::_instance;
    if (quarn && quarn->HasRewardedAvaiable()) quarn->ShowRewardedAd();
    else Fail(Tr("Sorry,No Video Available"), "toast_no_video");
}

void WatchRewardedVideoAd_ZK::Fail(const std::string& toast, const std::string& picture) {
    if (Node* requester = CallBackObject()) {
        requester->SendMessage("NoVideoAvailable");
        SendResult("RewardedVideoFailed");
    }
    Toast::Show(toast, Toast::Length::Long, picture);
}

void WatchRewardedVideoAd_ZK::SetCallBackObject(Node* requester) {
    callBackObject_ = requester;
    callBackId_ = requester ? requester->Id() : 0;
    unpaidId_ = callBackId_;  // a new request: it may be paid once
}

Node* WatchRewardedVideoAd_ZK::CallBackObject() {
    if (!callBackObject_ || !Engine::HasCurrent()) return nullptr;
    for (Scene* scene : Game().LoadedScenes())
        for (const auto& root : scene->Roots())
            if (Holds(root.get(), callBackObject_, callBackId_)) return callBackObject_->IsDestroyed() ? nullptr : callBackObject_;
    callBackObject_ = nullptr;  // its scene is gone
    return nullptr;
}

bool WatchRewardedVideoAd_ZK::SendResult(const std::string& message) {
    Node* target = CallBackObject();
    if (!target) {
        Log("rewarded video: " + message + " reached nobody (the requester is gone)");
        return false;
    }
    if (message == "VideoWatches") {
        if (unpaidId_ != callBackId_ || unpaidId_ == 0) {
            Log("rewarded video: VideoWatches reached nobody (this request was paid already)");
            return false;
        }
        unpaidId_ = 0;
    }
    target->SendMessage(message);
    return true;
}

bool WatchRewardedVideoAd_ZK::Answer(bool watched) {
    // The driver's error is for a script that answers nobody; an answer to a request already paid
    // is a case scripts play on purpose (it pays nothing, with its log line).
    if (!CallBackObject()) return false;
    SendResult(watched ? "VideoWatches" : "RewardedVideoFailed");
    return true;
}

}  // namespace cs

using cs::WatchRewardedVideoAd_ZK;
CS_REGISTER_COMPONENT(WatchRewardedVideoAd_ZK)
