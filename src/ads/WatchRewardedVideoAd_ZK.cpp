// The rewarded result target; see WatchRewardedVideoAd_ZK.h.
#include "ads/WatchRewardedVideoAd_ZK.h"

#include "platform/engine/Engine.h"

namespace cs {

namespace {

bool Holds(const Node* root, const Node* wanted, uint64_t id) {
    if (root == wanted) return root->Id() == id;
    for (const auto& child : root->Children())
        if (Holds(child.get(), wanted, id)) return true;
    return false;
}

}  // namespace

void WatchRewardedVideoAd_ZK::SetCallBackObject(Node* requester) {
    callBackObject_ = requester;
    callBackId_ = requester ? requester->Id() : 0;
}

Node* WatchRewardedVideoAd_ZK::CallBackObject() {
    if (!callBackObject_ || !Engine::HasCurrent()) return nullptr;
    for (Scene* scene : Game().LoadedScenes())
        for (const auto& root : scene->Roots())
            if (Holds(root.get(), callBackObject_, callBackId_)) return callBackObject_;
    callBackObject_ = nullptr;  // its scene is gone
    return nullptr;
}

bool WatchRewardedVideoAd_ZK::SendResult(const std::string& message) {
    Node* target = CallBackObject();
    if (!target) return false;
    target->SendMessage(message);
    return true;
}

}  // namespace cs
