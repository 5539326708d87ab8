// The rewarded-video service; see WatchRewardedVideoAd_ZK.h.
#include "ads/WatchRewardedVideoAd_ZK.h"

#include "platform/engine/Engine.h"
#include "platform/services/RewardedVideoSeam.h"

namespace cs {

namespace {

bool Holds(const Node* root, const Node* wanted, uint64_t id) {
    if (root == wanted) return root->Id() == id;
    for (const auto& child : root->Children())
        if (Holds(child.get(), wanted, id)) return true;
    return false;
}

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
}

void WatchRewardedVideoAd_ZK::CallRewardedAdPerLovin() { CallRewardedAd(); }

void WatchRewardedVideoAd_ZK::SetCallBackObject(Node* requester) {
    callBackObject_ = requester;
    callBackId_ = requester ? requester->Id() : 0;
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
    target->SendMessage(message);
    return true;
}

bool WatchRewardedVideoAd_ZK::Answer(bool watched) { return SendResult(watched ? "VideoWatches" : "RewardedVideoFailed"); }

}  // namespace cs

using cs::WatchRewardedVideoAd_ZK;
CS_REGISTER_COMPONENT(WatchRewardedVideoAd_ZK)
