// The advert test console; see TestAdCalls.h.
#include "labs/TestAdCalls.h"

#include <filesystem>
#include <string_view>
#include <vector>

#include "ads/AdsCaller_ZK.h"
#include "ads/IntiizeLovin_ZK.h"
#include "app/StoreKeys.h"
#include "platform/device/Device.h"
#include "platform/device/ShareSheet.h"
#include "platform/engine/Engine.h"
#include "platform/render/Capture.h"
#include "platform/services/Files.h"
#include "promo/CrossPromoDescriptor.h"
#include "promo/SelfCrossPromotionHandler.h"

namespace cs {

void TestAdCalls::Start() { ShowScore(); }

// Reads the score back from the store, 0 if none is saved, so the label follows the saved value.
// Start and AddReward both call it; without a label it does nothing.
void TestAdCalls::ShowScore() {
    if (RewardedText) RewardedText->text = std::to_string(Store().GetInt(keys::Score, 0));
}

void TestAdCalls::ShowBanner() {
    LogDebug("Calling Banner");
    // Leaving here also skips the toast, so the toast appears only when the request was passed on.
    if (!AssignAdIds_ZK::instance) return;
    AssignAdIds_ZK::instance->ShowBanner();
    Toast::Show("Calling banner ");
}

void TestAdCalls::HideBanner() {
    LogDebug("Calling Banner");
    if (AssignAdIds_ZK::instance) AssignAdIds_ZK::instance->HideBanner();
}

void TestAdCalls::ShowPromotion() {
    if (ShowCrossPromotion_ZK::instance) ShowCrossPromotion_ZK::instance->ShowCrossPromo();
    else Log("test console: no promotion window in this scene");
}

void TestAdCalls::VideoAdLovin() {
    IntiizeLovin_ZK* lovin = IntiizeLovin_ZK::instance;
    if (!lovin) {
        Log("test console: no mediation facade in this scene");
        return;
    }
    // Only the mediation SDK: never the second network, whatever happens.
    if (lovin->HasInterstitalAd()) {
        lovin->ShowInterstitialAd(nullptr);
        return;
    }
    // With no advert ready, this press only asks for one and says so; it does not wait and show
    // it. Showing it takes another press, once HasInterstitalAd reports true.
    lovin->LoadInterstitialAd();
    Toast::Show("Not loaded");
}

// Shared by the four placement buttons below, which differ only in the placement they pass.
void TestAdCalls::Interstitial(Adspref placement) {
    if (AssignAdIds_ZK::instance) AssignAdIds_ZK::instance->CallInterstitialAd(placement, false);
    else Log("test console: no advert configuration in this scene");
}

void TestAdCalls::InterStitial() { Interstitial(Adspref::JustStatic); }
void TestAdCalls::GamePause() { Interstitial(Adspref::GamePause); }
void TestAdCalls::GameEnd() { Interstitial(Adspref::GameEnd); }
void TestAdCalls::Selection() { Interstitial(Adspref::Selection); }

void TestAdCalls::VideoAd() {
    AssignAdIds_ZK* ids = AssignAdIds_ZK::instance;
    // Goes straight to the placement caller instead of through CallInterstitialAd, so both the
    // configuration and its adCaller must exist.
    if (ids && ids->adCaller) ids->adCaller->CallingAdsThroughAssignIds(Adspref::Menu, false);
    else Log("test console: no placement caller in this scene");
}

void TestAdCalls::AddReward() {
    // The store changes first, because ShowScore reads from it: a saved 300 becomes 600, and then
    // the label shows 600.
    Store().AddInt(keys::Score, 300);
    ShowScore();
}

void TestAdCalls::TakeScreenShotAndShare() { StartSequence(ShareSequence()); }

Sequence TestAdCalls::ShareSequence() {
    // The capture waits until the frame has been drawn, so that it does not take a half-finished
    // picture.
    co_await EndOfFrame();
    RgbaImage screen;
    std::string error;
    if (!CaptureScreen(Game(), screen, error)) {
        Log("test console: cannot capture the screen: " + error);
        co_return;
    }
    const std::filesystem::path data = Game().Config().dataDir;
    // Checked before the path is built: an empty folder joined with "cache" would give a relative
    // path, and the picture would land in the working directory.
    if (data.empty()) {
        Log("test console: no data folder; nothing is shared");
        co_return;
    }
    // The app's cache folder: a fixed name of ours, replaced at every share.
    const std::filesystem::path folder = data / "cache";
    std::error_code ec;
    // The error code overload reports a failure through ec instead of throwing. ec is not read; if
    // the folder is missing, the write below fails and ends the share there.
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path file = folder / "shared img.png";
    std::vector<uint8_t> png;
    // The order matters: the write runs only if encoding succeeded, so a failed encode does not
    // replace the picture from an earlier share. Encoding is not given the error string, which is
    // why the log adds a reason only when there is one.
    if (!EncodeRgbPng(screen, png) ||
        !WriteFileAtomically(file, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), error)) {
        Log("test console: cannot save " + file.string() + (error.empty() ? "" : ": " + error));
        co_return;
    }
    // Reached only once the picture is on disk, because the request is given the file's path, not
    // the image in memory.
    ShareRequest request;
    request.AddFile(file);
    request.subject = "Subject goes here";
    request.text = "Check My Progress";
    request.Share();
}

}  // namespace cs

using cs::TestAdCalls;
CS_REGISTER_COMPONENT(TestAdCalls)
