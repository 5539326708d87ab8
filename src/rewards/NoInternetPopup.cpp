// The no-internet gate; see NoInternetPopup.h.
#include "rewards/NoInternetPopup.h"

#include <cmath>

#include "app/StoreKeys.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
constexpr float kCheckSeconds = 2.0f;  // real time
constexpr double kBobSeconds = 1.6;
constexpr float kBobScale = 0.04f;

// Climbs to the topmost ancestor; a null node gives null back. Awake keeps or destroys that whole
// root, not just the node this component sits on.
Node* RootOf(Node* n) {
    while (n && n->Parent()) n = n->Parent();
    return n;
}
}  // namespace

void NoInternetPopup::Awake() {
    Node* root = RootOf(node);
    if (instance != this) {
        // Start reads this flag, so a copy never begins a check loop of its own.
        steppedAside_ = true;
        root->SetActive(false);  // a later copy steps aside before it can start
        Game().Destroy(root);
        return;
    }
    Game().KeepAcrossLoads(root);
    if (Popup) Popup->SetActive(false);
}

void NoInternetPopup::Start() {
    if (steppedAside_) return;
    const std::string wanted = Game().Remote().GetString("Internet");
    // Exact comparison: "True" or "1" leaves the gate off.
    enabledByRemote_ = wanted == "true";
    if (!enabledByRemote_) {
        Log("no-internet gate: off (remote \"Internet\" is '" + wanted + "')");
        return;
    }
    StartSequence(Check());
}

Sequence NoInternetPopup::Check() {
    while (true) {
        // The wait comes first, so the first check falls 2 s after the start.
        co_await WaitRealtime(kCheckSeconds);
        if (Game().Network().IsReachable()) GoOnline();
        else GoOffline();
    }
}

void NoInternetPopup::GoOffline() {
    // Only the first offline check records the time scale. A second one would record the 0 set
    // below, and GoOnline would then leave the game frozen.
    if (!showing_) {
        showing_ = true;
        heldTimeScale_ = Time().timeScale;
        shownAt_ = Time().unscaledTime;
        Log("no-internet gate: offline, the game waits");
    }
    // Again at every check while offline: nothing else may start the game behind the popup.
    Time().timeScale = 0.0f;
    Game().masterVolume = 0.0f;
    if (Popup) Popup->SetActive(true);
}

void NoInternetPopup::GoOnline() {
    // Check calls this every 2 s while online; without the guard it would keep overwriting the
    // time scale and volume others have set.
    if (!showing_) return;
    showing_ = false;
    Time().timeScale = heldTimeScale_;
    Game().masterVolume = SettingIsOff(keys::SoundPref) ? 0.0f : 1.0f;
    if (Popup) Popup->SetActive(false);
    if (Bob) Bob->SetLocalScale({1.0f, 1.0f, Bob->LocalScale().z});
    Log("no-internet gate: online again, the game goes on");
}

void NoInternetPopup::Retry() {
    if (Game().Network().IsReachable()) GoOnline();
}

void NoInternetPopup::Update() {
    if (!showing_ || !Bob) return;
    const double t = Time().unscaledTime - shownAt_;
    // Swings between 0.96 and 1.04 once every 1.6 s: at t = 0.4 the sine is 1 and s is 1.04.
    const float s = 1.0f + kBobScale * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * t / kBobSeconds));
    Bob->SetLocalScale({s, s, Bob->LocalScale().z});
}

void NoInternetPopup::OnDisable() { GoOnline(); }

void NoInternetPopup::OnDestroy() {
}

}  // namespace cs

using cs::NoInternetPopup;
CS_REGISTER_COMPONENT(NoInternetPopup)
