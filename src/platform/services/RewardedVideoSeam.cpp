// The test shortcut that answers rewarded-video requests; see RewardedVideoSeam.h.
#include "platform/services/RewardedVideoSeam.h"

#include <utility>

namespace cs {

namespace {
RewardedVideoAnswerer& Answerer() {
    static RewardedVideoAnswerer answerer;
    return answerer;
}
}  // namespace

void SetRewardedVideoAnswerer(RewardedVideoAnswerer answerer) { Answerer() = std::move(answerer); }

bool AnswerRewardedVideo(bool watched) { return Answerer() ? Answerer()(watched) : false; }

}  // namespace cs
