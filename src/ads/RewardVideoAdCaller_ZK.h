// The component on every rewarded-video button: it asks the video service for a video and,
// when the answer "VideoWatches" comes back to its object, pays the reward its RewardInteger
// names:
//
//   0  HeartNumbers hearts; with BtnToFalse, that button goes off and the order check on
//      ObjScript flies its bonus hearts
//   1  the GiftPop on ObjScript claims its gift         4  the same for GiftPopOnBtn
//   2  the unlock screen on ObjScript pays five hearts  6  the same for HourlyGiftPop
//   3  "CakeNum" moves on (while 24 or less) and the skip runs
//   5  the foil offer on this object wraps the cake (FoilObj, else FoilObj2)
//   any other: nothing
//
// "RewardedVideoFailed" runs OnWatchVideoFailed and changes nothing else: the button stays as it
// was, pressable again. A device without a network shows "No, Network Available" and fails at
// once, without asking. A request that can get no video at all (no network, none loaded: the
// service's "NoVideoAvailable") also runs OnNoVideo first, where a button answers the child with
// its "no" (RefusedTouch); a video closed early or the close after a paid one does not. The
// service pays each request at most once (WatchRewardedVideoAd_ZK.h).
//
// With adverts switched off (the grown-up's or the packager's switch, GrownUpSwitches.h) no
// video is asked for. Each reward kind either pays at the tap (0, 1, 4, 5, 6: each comes once an
// order or on its own pace, and its button or popup goes as it pays) or hides its button (2 and 3:
// five hearts and the skip of a whole order, which a tap could repeat for free).
// Depends on WatchRewardedVideoAd_ZK, the screens it rewards, the hearts balance and the engine.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class RewardVideoAdCaller_ZK : public Behaviour {
public:
    bool showPopup = false;              // confirm in a popup before the video
    Node* confirmationPopup = nullptr;
    int RewardInteger = 0;
    ActionList OnWatchVideoSuccess;
    ActionList OnWatchVideoFailed;
    ActionList OnNoVideo;
    int HeartNumbers = 0;                // hearts of reward 0
    Node* ObjScript = nullptr;           // the object whose behaviour receives the reward
    Node* BtnToFalse = nullptr;          // made non-interactable by reward 0

    enum class WithoutAdverts { PayAtOnce, Hide };
    static WithoutAdverts PolicyOf(int reward);

    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    void CallRewardedVideo();
    void CallRewardedVideoLovin();
    void VideoWatches();
    void RewardedVideoFailed();
    void NoVideoAvailable();

    static void Describe(FieldSet<RewardVideoAdCaller_ZK>& f) {
        f.Bind("showPopup", &RewardVideoAdCaller_ZK::showPopup);
        f.Bind("confirmationPopup", &RewardVideoAdCaller_ZK::confirmationPopup);
        f.Bind("RewardInteger", &RewardVideoAdCaller_ZK::RewardInteger);
        f.Bind("OnWatchVideoSuccess", &RewardVideoAdCaller_ZK::OnWatchVideoSuccess);
        f.Bind("OnWatchVideoFailed", &RewardVideoAdCaller_ZK::OnWatchVideoFailed);
        f.Bind("OnNoVideo", &RewardVideoAdCaller_ZK::OnNoVideo);
        f.Bind("HeartNumbers", &RewardVideoAdCaller_ZK::HeartNumbers);
        f.Bind("ObjScript", &RewardVideoAdCaller_ZK::ObjScript);
        f.Bind("BtnToFalse", &RewardVideoAdCaller_ZK::BtnToFalse);
        f.Method("CallRewardedVideo", &RewardVideoAdCaller_ZK::CallRewardedVideo);
        f.Method("CallRewardedVideoLovin", &RewardVideoAdCaller_ZK::CallRewardedVideoLovin);
        f.Method("VideoWatches", &RewardVideoAdCaller_ZK::VideoWatches);
        f.Method("RewardedVideoFailed", &RewardVideoAdCaller_ZK::RewardedVideoFailed);
        f.Method("NoVideoAvailable", &RewardVideoAdCaller_ZK::NoVideoAvailable);
    }

private:
    static bool AdvertsOff();
    void PayReward();
    // The button's video mark (its child "Video") shows only while a tap asks for a video: with
    // adverts off the reward comes at the tap, and a film camera would promise what never comes.
    void ShowVideoMark();
};

}  // namespace cs
