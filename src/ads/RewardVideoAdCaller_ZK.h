// The component on every rewarded-video button: it asks the video service for a video and,
// when the service answers that the video was watched, pays the reward row it was given
// ("reward" in the scene file: a row the paying screen declared beside its own code,
// app/VideoReward.h). The rows of the game:
//
//   OrderHearts   HeartNumbers hearts; with BtnToFalse, that button goes off and the order check
//                 on ObjScript flies its bonus hearts (order/OrderCheck_Obj.cpp)
//   GiftPop, GiftPopOnBtn, HourlyGift   the gift popup on ObjScript claims its gift (rewards/GiftFamily.cpp)
//   UnlockHearts  the unlock screen on ObjScript pays five hearts (rewards/PlateOvenUnlockObj.cpp)
//   SkipOrder     "CakeNum" moves on (while 24 or less) and the skip runs (order/SkipIngreLock_Obj.cpp)
//   Foil          the foil offer on this object wraps the cake (decorate/FoilObj.cpp)
//   none given:   nothing
//
// A failed video runs OnWatchVideoFailed and changes nothing else: the button stays as it was,
// pressable again. A device without a network shows "No, Network Available" and fails at once,
// without asking. A request that can get no video at all (no network, none loaded: the service's
// "NoVideoAvailable") also runs OnNoVideo first, where a button answers the child with its "no"
// (RefusedTouch); a video closed early or the close after a paid one does not. The service pays
// each request at most once (WatchRewardedVideoAd_ZK.h).
//
// With adverts switched off (the grown-up's or the packager's switch, GrownUpSwitches.h) no
// video is asked for: the row says whether its reward comes at the tap or its button hides.
// Depends on WatchRewardedVideoAd_ZK, the reward rows and the engine.
#pragma once

#include "ads/WatchRewardedVideoAd_ZK.h"
#include "app/VideoReward.h"
#include "platform/engine/Components.h"

namespace cs {

class RewardVideoAdCaller_ZK : public Behaviour, public RewardedVideoListener {
public:
    bool showPopup = false;              // confirm in a popup before the video
    Node* confirmationPopup = nullptr;
    const VideoReward* reward = nullptr;  // what a watched video pays; none: nothing
    ActionList OnWatchVideoSuccess;
    ActionList OnWatchVideoFailed;
    ActionList OnNoVideo;
    int HeartNumbers = 0;                // hearts of the OrderHearts row
    Node* ObjScript = nullptr;           // the object whose behaviour receives the reward
    Node* BtnToFalse = nullptr;          // made non-interactable by the OrderHearts row

    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    void CallRewardedVideo();
    void CallRewardedVideoLovin();
    void VideoWatches() override;
    void RewardedVideoFailed() override;
    void NoVideoAvailable() override;

    static void Describe(FieldSet<RewardVideoAdCaller_ZK>& f) {
        f.Bind("showPopup", &RewardVideoAdCaller_ZK::showPopup);
        f.Bind("confirmationPopup", &RewardVideoAdCaller_ZK::confirmationPopup);
        f.Bind("reward", &RewardVideoAdCaller_ZK::reward);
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
    bool HidesWithoutAdverts() const { return reward && reward->withoutAdverts == WithoutAdverts::Hide; }
    void PayReward();
    // The button's video mark (its child "Video") shows only while a tap asks for a video: with
    // adverts off the reward comes at the tap, and a film camera would promise what never comes.
    void ShowVideoMark();
};

}  // namespace cs
