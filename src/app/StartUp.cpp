// Start-up scene and scene flow; see StartUp.h.
#include "app/StartUp.h"

#include "app/AdvertDoor.h"
#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"
#include "platform/device/UrlOpener.h"

namespace cs {

// Runs the splash, privacy and loading screens and the scene changes they lead to. Timed steps are
// coroutines started from Awake or Start that wait, act and go on. The loading screen starts its
// target scene at once but holds back the activation while the bar fills. A tap or a timeout then
// meets in CallToNextScene, and Finish releases the held scene. The scene handler works by build
// index and turns it into a name before loading.
void Splash::Awake() { StartSequence(TitleSequence()); }

// The waits add up: the cake splash shows at 0.8 s, the cubes at 2.4 s and the first topping at
// 3.4 s. With five toppings the privacy panel follows at 3.4 + 0.5 + 0.4 = 4.3 s.
Sequence Splash::TitleSequence() {
    Tweens::AnchorPosY(Title, -99.0f, 1.2f)->SetEase(Ease::OutBack);
    Tweens::AnchorPosX(Cake, 0.0f, 0.8f)->SetEase(Ease::OutBack);
    co_await Wait(0.8f);
    if (CakeSplash) CakeSplash->SetActive(true);
    co_await Wait(1.6f);
    if (Cubes) Cubes->SetActive(true);
    co_await Wait(1.0f);
    for (Node* topping : Toppings) {
        if (topping) Tweens::ScaleXY(topping, 1.0f, 1.0f, 0.22f)->SetEase(Ease::Spring);
        // Shorter than the 0.22 s growth, so neighbouring toppings overlap. An empty slot still
        // takes its 0.1 s.
        co_await Wait(0.1f);
    }
    co_await Wait(0.4f);
    if (PrivacyPanel) PrivacyPanel->SetActive(true);
}

void SplashController::Update() {
    if (Game().BackKeyThisFrame()) Game().LoadScene("SampleScene");
}

void LoadingSplash::Start() { StartSequence(Run()); }

Sequence LoadingSplash::Run() {
    co_await Wait(4.0f);
    Game().LoadScene("Loading");
}

void PrivacyPanel_ZK::Awake() { ShowPolicy(); }

void PrivacyPanel_ZK::ShowPolicy() {
    // Showing the notice counts as consent for the moment; advert start-up clears it again.
    PersonalisedAdsConsent = true;
    // A stored 1 means the notice was accepted before: the accept actions run at once and the
    // panel stays away. With another value they wait for AcceptOurPrivacyPolicy.
    if (Store().GetInt(keys::PrivacyPolicy) == 1) {
        InvokeActions(OnAcceptPolicy);
        PPPanel->SetActive(false);
    } else {
        PPPanel->SetActive(true);
    }
}

void PrivacyPanel_ZK::VisitWebsite() {
    if (Adverts()) UrlOpener::Open(Adverts()->PrivacyPolicyPage());
}

void PrivacyPanel_ZK::AcceptOurPrivacyPolicy() {
    InvokeActions(OnAcceptPolicy);
    // From here on ShowPolicy takes its accepted branch.
    Store().SetInt(keys::PrivacyPolicy, 1);
    Store().SaveOutsideHold(keys::PrivacyPolicy);
    PPPanel->SetActive(false);
}

const std::vector<std::pair<std::string, SceneUnlocking>>& EnumTable<SceneUnlocking>::Entries() {
    static const std::vector<std::pair<std::string, SceneUnlocking>> e = {
        {"FromSceneString", SceneUnlocking::FromSceneString}, {"FromSceneIndex", SceneUnlocking::FromSceneIndex}};
    return e;
}

std::string LoadingHandeler_ZK::TargetName() const {
    return sceneUnloking == SceneUnlocking::FromSceneIndex ? Game().SceneNameOf(sceneIndex) : sceneName;
}

// Reads 0 until Preload has started the load, and stays there for cross promotion, where Preload
// ends at once.
float LoadingHandeler_ZK::LoadProgress() const { return sceneToLoad_ ? sceneToLoad_->Progress() : 0.0f; }

void LoadingHandeler_ZK::Start() {
    if (Adverts()) Adverts()->HideBanner();
    if (!IsForCrossPromotion) {
        if (slider) slider->fillAmount = 0.0f;
        progress = 0.0f;
        loadingButton = node->Get<Button>();
        // Stays off until Preload has filled the bar and waited 3 s more.
        if (loadingButton) loadingButton->interactable = false;
    }
    StartSequence(Preload());
}

Sequence LoadingHandeler_ZK::Preload() {
    if (IsForCrossPromotion) co_return;
    sceneToLoad_ = Game().LoadSceneAsync(TargetName());
    // Held back so that the new scene cannot replace this one while the bar is still filling;
    // Finish lets it go.
    sceneToLoad_->allowActivation = false;
    // The bar sums up small steps instead of showing the load's progress directly. With Progress()
    // at 0.9 each step adds 0.01, so an empty bar needs about 100 steps of 0.022 s, some 2.2 s.
    // Without a slider the loop is skipped.
    while (slider && slider->fillAmount < 1.0f) {
        progress = sceneToLoad_->Progress() / 90.0f;
        slider->fillAmount = std::min(1.0f, slider->fillAmount + progress);
        if (sliderText) sliderText->text = std::to_string(static_cast<int>(slider->fillAmount * 100.0f)) + "%";
        co_await WaitRealtime(0.022f);
    }
    co_await WaitRealtime(3.0f);
    if (loadingButton) loadingButton->interactable = true;
    if (loadingIndicator) loadingIndicator->SetActive(false);
    if (tapPrompt) tapPrompt->SetActive(true);
    co_await WaitRealtime(10.0f);
    // Goes on without a tap after 10 s; if a tap came first, finishing_ turns this call into
    // nothing.
    CallToNextScene();
}

void LoadingHandeler_ZK::LoadNextScene() { CallToNextScene(); }

void LoadingHandeler_ZK::CallToNextScene() {
    if (finishing_) return;  // a tap and the timeout in the same moment switch scenes once
    finishing_ = true;
    // Start hid the banner for this screen, so it comes back here if it is still wanted.
    if (Adverts() && Adverts()->BannerWanted()) Adverts()->ShowBanner();
    StartSequence(Finish());
}

Sequence LoadingHandeler_ZK::Finish() {
    // The target is not loaded yet (it is the held-back load), so there is nothing to unload and
    // no garbage collector to run: let it activate.
    if (sceneToLoad_) sceneToLoad_->allowActivation = true;
    // A co_await or co_return in the body is what makes this a coroutine with a Sequence to hand
    // to StartSequence.
    co_await NextFrame();
}

void LoadScreenWithNativeAd_ZK::Start() { node->SetActive(false); }

void SceneHandler::LoadAdditiveScene(int index) {
    // A scene already in the loaded list is not added a second time.
    for (Scene* s : Game().LoadedScenes())
        if (s->buildIndex == index) return;
    const std::string name = Game().SceneNameOf(index);
    if (name.empty()) {
        Log("no scene with build index " + std::to_string(index));
        return;
    }
    Game().LoadSceneAsync(name, true);
}

void SceneHandler::UnLoadAdditiveScene(int index) {
    // The UnloadScene flag gates this entry point; DirectUnload does not look at it.
    if (UnloadScene) DirectUnload(index);
}

void SceneHandler::DirectUnload(int index) {
    for (Scene* s : Game().LoadedScenes())
        if (s->buildIndex == index && s != Game().ActiveScene()) {
            // Leaves the loop straight after, so it does not walk on through a list the unload may
            // have changed. The active scene never gets here.
            Game().UnloadScene(s->name);
            return;
        }
}

void SceneHandler::LoadScene(int index) {
    const std::string name = Game().SceneNameOf(index);
    // Unlike the additive load, an index without a scene is passed over without a log line.
    if (!name.empty()) Game().LoadSceneAsync(name, false);
}

void LoadScene::LoadMe() { Game().LoadScene(1); }

void NextLvl::Start() { StartSequence(Run()); }

Sequence NextLvl::Run() {
    co_await Wait(2.3f);
    Nextllv();
}

void NextLvl::Nextllv() { Game().LoadSceneAsync("Cake1"); }

}  // namespace cs

using cs::LoadingHandeler_ZK;
using cs::LoadingSplash;
using cs::LoadScene;
using cs::LoadScreenWithNativeAd_ZK;
using cs::NextLvl;
using cs::PrivacyPanel_ZK;
using cs::SceneHandler;
using cs::Splash;
using cs::SplashController;
CS_REGISTER_COMPONENT(Splash)
CS_REGISTER_COMPONENT(SplashController)
CS_REGISTER_COMPONENT(LoadingSplash)
CS_REGISTER_COMPONENT(PrivacyPanel_ZK)
CS_REGISTER_COMPONENT(LoadingHandeler_ZK)
CS_REGISTER_COMPONENT(LoadScreenWithNativeAd_ZK)
CS_REGISTER_COMPONENT(SceneHandler)
CS_REGISTER_COMPONENT(LoadScene)
CS_REGISTER_COMPONENT(NextLvl)
