// The rewarded-video service's result target: the object that asked for the last video, which
// receives "VideoWatches" or "RewardedVideoFailed" by name. The advert facades send to it; the
// rewarded buttons set it when they ask. The target is held by identity, not by pointer alone, so
// a requester that went away with its scene (every order reloads the game scene) is simply gone
// and a late result is dropped with a log line instead of reaching freed memory.
#pragma once

#include <cstdint>
#include <string>

#include "platform/engine/Components.h"

namespace cs {

class WatchRewardedVideoAd_ZK : public Behaviour {
public:
    static void SetCallBackObject(Node* requester);
    // The requester, when it is still part of a loaded scene; null otherwise.
    static Node* CallBackObject();
    // Sends `message` to the requester if there is one; false when nobody received it.
    static bool SendResult(const std::string& message);

private:
    static inline Node* callBackObject_ = nullptr;
    static inline uint64_t callBackId_ = 0;
};

}  // namespace cs
