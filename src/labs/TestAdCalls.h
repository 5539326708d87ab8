// The advert test console: a developer screen (scene "AdTest", not in the build list; open it with
// `cakeshop --scene AdTest`) whose buttons each call one operation of the advert layer, the
// cross-promotion window or sharing, with a test balance ("Score") in a label. It holds no game
// logic of its own, and a child never reaches it.
#pragma once

#include "ads/AssignAdIds_ZK.h"
#include "platform/engine/Components.h"

namespace cs {

class TestAdCalls : public Behaviour {
public:
    Text* RewardedText = nullptr;
    int testInt = 0;  // kept for the scene files; no button reads it

    void Start() override;

    void ShowBanner();
    void HideBanner();
    void ShowPromotion();
    void VideoAdLovin();
    void InterStitial();
    void GamePause();
    void GameEnd();
    void Selection();
    void VideoAd();
    void AddReward();
    void TakeScreenShotAndShare();

    static void Describe(FieldSet<TestAdCalls>& f) {
        f.Bind("RewardedText", &TestAdCalls::RewardedText);
        f.Bind("testInt", &TestAdCalls::testInt);
        f.Method("ShowBanner", &TestAdCalls::ShowBanner);
        f.Method("HideBanner", &TestAdCalls::HideBanner);
        f.Method("ShowPromotion", &TestAdCalls::ShowPromotion);
        f.Method("VideoAdLovin", &TestAdCalls::VideoAdLovin);
        f.Method("InterStitial", &TestAdCalls::InterStitial);
        f.Method("GamePause", &TestAdCalls::GamePause);
        f.Method("GameEnd", &TestAdCalls::GameEnd);
        f.Method("Selection", &TestAdCalls::Selection);
        f.Method("VideoAd", &TestAdCalls::VideoAd);
        f.Method("AddReward", &TestAdCalls::AddReward);
        f.Method("TakeScreenShotAndShare", &TestAdCalls::TakeScreenShotAndShare);
    }

private:
    void ShowScore();
    void Interstitial(Adspref placement);
    Sequence ShareSequence();
};

}  // namespace cs
