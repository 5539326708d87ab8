// Where the answer to a rewarded-video request comes from until the advert networks give it.
// The game's video service installs one answerer (it sends "VideoWatches" or
// "RewardedVideoFailed" to the object that asked); the headless driver's `video watched` and
// `video failed` call it, as a watched or a failed video would. The advert layer replaces this
// seam with the networks' own callbacks; nothing else in the game depends on it.
// Depends on nothing.
#pragma once

#include <functional>

namespace cs {

// Called with true for a watched video, false for a failed one; returns false when nobody asked
// for a video yet (so there is no object to answer).
using RewardedVideoAnswerer = std::function<bool(bool watched)>;

void SetRewardedVideoAnswerer(RewardedVideoAnswerer answerer);
// Answers the last request; false when no answerer is installed or nobody asked.
bool AnswerRewardedVideo(bool watched);

}  // namespace cs
