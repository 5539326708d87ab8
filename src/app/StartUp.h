// The start-up scene and the scene flow: the animated title, the back key, the timer into the
// loading scene, the privacy notice, the loading screen that preloads the game scene behind a
// progress bar, and the small scene-switching behaviours.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Components.h"

namespace cs {

// These behaviours lead the player from the title to the game scene. Splash opens the privacy node
// when its sequence ends, LoadingSplash moves on to the loading scene, and the loading handler
// keeps its scene load until a tap or a timeout releases it. Describe exposes fields and methods
// by name, while the private sequences are started only from within their own class. SceneLoad
// needs just a forward declaration, because the handler holds it through a shared pointer.
class SceneLoad;

// Awake only starts TitleSequence, whose waits add up to 3.8 s plus 0.1 s per topping: with 5
// toppings the privacy node opens after about 4.3 s.
class Splash : public InstancedBehaviour<Splash> {
public:
    // Title and Cake are tweened without a null check, hence Required in Describe; the other nodes
    // are tested before use and may be left out.
    Node* Title = nullptr;
    Node* Cake = nullptr;
    Node* CakeSplash = nullptr;
    Node* Cubes = nullptr;
    std::vector<Node*> Toppings;
    Node* PrivacyPanel = nullptr;
    void Awake() override;
    static void Describe(FieldSet<Splash>& f) {
        f.Bind("Title", &Splash::Title).Required();
        f.Bind("Cake", &Splash::Cake).Required();
        f.Bind("CakeSplash", &Splash::CakeSplash);
        f.Bind("Cubes", &Splash::Cubes);
        f.Bind("Toppings", &Splash::Toppings);
        f.Bind("PrivacyPanel", &Splash::PrivacyPanel);
    }

private:
    Sequence TitleSequence();
};

// The back key returns to the start-up scene.
class SplashController : public Behaviour {
public:
    void Update() override;
};

// Four seconds after it starts, the loading scene.
class LoadingSplash : public Behaviour {
public:
    void Start() override;

private:
    Sequence Run();
};

// Shows the notice until the player accepts it. Acceptance is kept in the store as "PrivacyPolicy"
// = 1, which ShowPolicy reads on each call.
class PrivacyPanel_ZK : public Behaviour {
public:
    Node* PPPanel = nullptr;
    // Runs on acceptance and again whenever ShowPolicy finds acceptance stored, so these actions
    // must tolerate being repeated.
    ActionList OnAcceptPolicy;
    void Awake() override;
    void ShowPolicy();
    void VisitWebsite();
    void AcceptOurPrivacyPolicy();
    static void Describe(FieldSet<PrivacyPanel_ZK>& f) {
        f.Bind("PPPanel", &PrivacyPanel_ZK::PPPanel).Required();
        f.Bind("OnAcceptPolicy", &PrivacyPanel_ZK::OnAcceptPolicy);
        f.Method("ShowPolicy", &PrivacyPanel_ZK::ShowPolicy);
        f.Method("VisitWebsite", &PrivacyPanel_ZK::VisitWebsite);
        f.Method("AcceptOurPrivacyPolicy", &PrivacyPanel_ZK::AcceptOurPrivacyPolicy);
    }
};

// Selects which field names the target scene. A value added here also needs an entry in the
// EnumTable below to have a name.
enum class SceneUnlocking { FromSceneString, FromSceneIndex };
template <> struct EnumTable<SceneUnlocking> {
    static const std::vector<std::pair<std::string, SceneUnlocking>>& Entries();
};

// Start resets the bar and disables the button, Preload loads the target behind the bar and then
// enables the button, and CallToNextScene lets the target take over.
class LoadingHandeler_ZK : public Behaviour {
public:
    bool IsForCrossPromotion = false;
    SceneUnlocking sceneUnloking = SceneUnlocking::FromSceneIndex;
    int sceneIndex = 0;
    std::string sceneName;
    // Its fillAmount also controls Preload's loop: with no slider the filling is skipped and the 3
    // s wait follows at once.
    Image* slider = nullptr;
    Text* sliderText = nullptr;
    Text* tapToContinue = nullptr;
    Node* gifItem = nullptr;
    Node* loadingIndicator = nullptr;
    Node* tapPrompt = nullptr;
    // Looked up on this node in Start, so it is null when the node has no Button.
    Button* loadingButton = nullptr;
    // The amount added to the bar in the latest step, not the total; LoadProgress reports the load
    // itself.
    float progress = 0.0f;

    void Start() override;
    void LoadNextScene();
    void CallToNextScene();
    float LoadProgress() const;

    static void Describe(FieldSet<LoadingHandeler_ZK>& f) {
        f.Bind("IsForCrossPromotion", &LoadingHandeler_ZK::IsForCrossPromotion);
        f.Bind("sceneUnloking", &LoadingHandeler_ZK::sceneUnloking);
        f.Bind("sceneIndex", &LoadingHandeler_ZK::sceneIndex);
        f.Bind("sceneName", &LoadingHandeler_ZK::sceneName);
        f.Bind("slider", &LoadingHandeler_ZK::slider);
        f.Bind("sliderText", &LoadingHandeler_ZK::sliderText);
        f.Bind("tapToContinue", &LoadingHandeler_ZK::tapToContinue);
        f.Bind("gifItem", &LoadingHandeler_ZK::gifItem);
        f.Bind("loadingIndicator", &LoadingHandeler_ZK::loadingIndicator);
        f.Bind("tapPrompt", &LoadingHandeler_ZK::tapPrompt);
        f.State("loadingButton", &LoadingHandeler_ZK::loadingButton);
        f.State("progress", &LoadingHandeler_ZK::progress);
        f.Method("LoadNextScene", &LoadingHandeler_ZK::LoadNextScene);
        f.Method("CallToNextScene", &LoadingHandeler_ZK::CallToNextScene);
    }

private:
    Sequence Preload();
    Sequence Finish();
    std::string TargetName() const;
    // Null until Preload starts the load, and for good in cross promotion, so LoadProgress and
    // Finish test it first.
    std::shared_ptr<SceneLoad> sceneToLoad_;
    // Set by the first CallToNextScene and never reset, so later calls return at once.
    bool finishing_ = false;
};

// A native-advert frame on the loading screen: hidden until native adverts exist.
class LoadScreenWithNativeAd_ZK : public Behaviour {
public:
    void Start() override;
};

// Adds and removes scenes by build index; Start puts scene 1 on top of those already loaded.
class SceneHandler : public Behaviour {
public:
    // Only UnLoadAdditiveScene obeys this switch; DirectUnload ignores it.
    bool UnloadScene = true;
    void Start() override { LoadAdditiveScene(1); }
    void LoadAdditiveScene(int index);
    void UnLoadAdditiveScene(int index);
    void DirectUnload(int index);
    void LoadScene(int index);
    void OnValueChanged(bool toggle) { UnloadScene = toggle; }
    static void Describe(FieldSet<SceneHandler>& f) {
        f.State("UnloadScene", &SceneHandler::UnloadScene);
        f.Method("LoadAdditiveScene", &SceneHandler::LoadAdditiveScene);
        f.Method("UnLoadAdditiveScene", &SceneHandler::UnLoadAdditiveScene);
        f.Method("DirectUnload", &SceneHandler::DirectUnload);
        f.Method("LoadScene", &SceneHandler::LoadScene);
        f.Method("OnValueChanged", &SceneHandler::OnValueChanged);
    }
};

// Loads the scene of build index 1 at once.
class LoadScene : public Behaviour {
public:
    void LoadMe();
    static void Describe(FieldSet<LoadScene>& f) { f.Method("LoadMe", &LoadScene::LoadMe); }
};

// 2.3 s after it starts, the game scene, loaded in the background.
class NextLvl : public Behaviour {
public:
    void Start() override;
    // Run calls this after its wait; being exposed by name, it can also be called directly to skip
    // the wait.
    void Nextllv();
    static void Describe(FieldSet<NextLvl>& f) { f.Method("Nextllv", &NextLvl::Nextllv); }

private:
    Sequence Run();
};

}  // namespace cs
