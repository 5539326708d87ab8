// A test shortcut for answering a rewarded-video request without playing a video. The game's
// video service installs one answerer, which hands a watched or failed answer to the same result
// path the advert networks' callbacks use (one reward a request, a gone requester reaching
// nobody); the headless driver's `video watched` and `video failed` call it, so scripts that do
// not care which network plays can still finish a request. Nothing in the game itself calls it.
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
