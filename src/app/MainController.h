// The hub of the game scene "Cake1", rebuilt with it for every order. When the scene loads it
// restores the player's state from the store, rebuilds the roster of unlocked customers, marks
// the oven and plate in use, starts or stops the 8-hour gift countdown and counts the load; when
// the scene starts it picks the greeting popup. Every frame it shows the hearts and the
// countdown. Other screens reach the shared popups, the customer catalogue, the sound bank and
// the star flags through MainController::instance.
#pragma once

#include <string>
#include <vector>

#include "app/CustData.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"
#include "platform/engine/Particles.h"

namespace cs {

// The unlock screen as the main controller sees it (the rewards floor's PlateOvenUnlockObj on
// OvenPlatePop implements it): its locked lists, built from the store.
class LockedUnlocks {
public:
    virtual ~LockedUnlocks() = default;
    virtual void BuildLockedLists() = 0;
    // Some oven or plate is still locked.
    virtual bool AnyLocked() const = 0;
};

class MainController : public InstancedBehaviour<MainController> {
public:
    Node* Pop_MainPanel = nullptr;
    Node* _GiftPop = nullptr;
    Node* SettingsPop = nullptr;
    CustData Cus;
    std::vector<Node*> AllCustImgs;
    std::vector<Node*> AllOvenImgs;
    std::vector<Node*> AllCakePlateImgs;
    std::vector<Node*> UnlockedCustList;
    Node* MainPanel = nullptr;
    Node* OvenPlatePop = nullptr;
    std::vector<ParticleSystem*> TaskParticles;
    std::vector<SoundSource*> PartSound;
    SoundSource* sheetUp = nullptr;
    SoundSource* sheetDown = nullptr;
    SoundSource* ChocoCube = nullptr;
    SoundSource* GiftBurst = nullptr;
    SoundSource* Giftopen = nullptr;
    SoundSource* FinalSound = nullptr;
    SoundSource* HeartSound = nullptr;
    SoundSource* CubeSound = nullptr;
    SoundSource* BtnSound = nullptr;
    SoundSource* TikTikSound = nullptr;
    SoundSource* BeaterSound = nullptr;
    SoundSource* SparkSound = nullptr;
    SoundSource* CreamSound = nullptr;
    SoundSource* ParSound = nullptr;
    SoundSource* CoinSound = nullptr;
    SoundSource* FoilSound = nullptr;
    SoundSource* GiftPercetSound = nullptr;
    bool Ad_StaticBool = false;
    Node* RateUs_Pop = nullptr;
    Node* Hourly_GiftPop = nullptr;
    float TotalTimeInHours = 8.0f;
    bool StartTimer = false;
    Text* TimerText = nullptr;
    int temp = 0;
    Text* HeartBarText = nullptr;
    Node* LeftBtnsPanel = nullptr;
    Node* LetsPlayPanel = nullptr;
    std::vector<Image*> Ticks;
    bool OneStar_Bool = false;
    bool TwoStarBool = false;
    bool _SuperMove = false;

    void Awake() override;
    void Start() override;
    // The scene goes (next order, retry, skip, close): the order's writes are saved with it.
    void OnDestroy() override;
    void Update() override;

    void CustomerCheck();
    void RandomCustomer_Coming();
    // The next order's customer, chosen once per order: the first call of an order that has ended
    // draws it (RandomCustomer_Coming), every later one keeps it, so the unlock popup, the
    // ingredient list and the skip all name the customer who then comes.
    void NextCustomer_Coming();
    int TimeLeft() const;
    static std::string TimeFormat(int temp);
    void TaskParShow();
    void DoHaptics_Short();

    void Settings_Click();
    void CrossPop_Click();
    void RateUsLink();
    void PrivacyPolicyLink();
    void NextOrder_Click();
    void Retry_Click();
    void BeaterRetry_Click();
    void ShareFromSettings();
    // The countdown label: a tap opens the timed gift when it is already due (it became due while
    // no game scene ran, so nothing opened it); while it counts down the label ticks and hops.
    void TimerText_Click();
    // The unlock screen's behaviour on OvenPlatePop, or nullptr.
    LockedUnlocks* UnlockScreen() const;

    static void Describe(FieldSet<MainController>& f) {
        f.Bind("Pop_MainPanel", &MainController::Pop_MainPanel).Required();
        f.Bind("_GiftPop", &MainController::_GiftPop).Required();
        f.Bind("SettingsPop", &MainController::SettingsPop).Required();
        f.Bind("Cus", &MainController::Cus);
        f.Bind("AllCustImgs", &MainController::AllCustImgs);
        f.Bind("AllOvenImgs", &MainController::AllOvenImgs);
        f.Bind("AllCakePlateImgs", &MainController::AllCakePlateImgs);
        f.State("UnlockedCustList", &MainController::UnlockedCustList);
        f.Bind("MainPanel", &MainController::MainPanel).Required();
        f.Bind("OvenPlatePop", &MainController::OvenPlatePop).Required();
        f.Bind("TaskParticles", &MainController::TaskParticles);
        f.Bind("PartSound", &MainController::PartSound);
        f.Bind("sheetUp", &MainController::sheetUp);
        f.Bind("sheetDown", &MainController::sheetDown);
        f.Bind("ChocoCube", &MainController::ChocoCube);
        f.Bind("GiftBurst", &MainController::GiftBurst);
        f.Bind("Giftopen", &MainController::Giftopen);
        f.Bind("FinalSound", &MainController::FinalSound);
        f.Bind("HeartSound", &MainController::HeartSound);
        f.Bind("CubeSound", &MainController::CubeSound);
        f.Bind("BtnSound", &MainController::BtnSound);
        f.Bind("TikTikSound", &MainController::TikTikSound);
        f.Bind("BeaterSound", &MainController::BeaterSound);
        f.Bind("SparkSound", &MainController::SparkSound);
        f.Bind("CreamSound", &MainController::CreamSound);
        f.Bind("ParSound", &MainController::ParSound);
        f.Bind("CoinSound", &MainController::CoinSound);
        f.Bind("FoilSound", &MainController::FoilSound);
        f.Bind("GiftPercetSound", &MainController::GiftPercetSound);
        f.State("Ad_StaticBool", &MainController::Ad_StaticBool);
        f.Bind("RateUs_Pop", &MainController::RateUs_Pop).Required();
        f.Bind("Hourly_GiftPop", &MainController::Hourly_GiftPop).Required();
        f.Bind("TotalTimeInHours", &MainController::TotalTimeInHours);
        f.State("StartTimer", &MainController::StartTimer);
        f.Bind("TimerText", &MainController::TimerText);
        f.State("temp", &MainController::temp);
        f.Bind("HeartBarText", &MainController::HeartBarText);
        f.Bind("LeftBtnsPanel", &MainController::LeftBtnsPanel);
        f.Bind("LetsPlayPanel", &MainController::LetsPlayPanel);
        f.Bind("Ticks", &MainController::Ticks);
        f.State("OneStar_Bool", &MainController::OneStar_Bool);
        f.State("TwoStarBool", &MainController::TwoStarBool);
        f.State("_SuperMove", &MainController::_SuperMove);
        f.Method("Settings_Click", &MainController::Settings_Click);
        f.Method("CrossPop_Click", &MainController::CrossPop_Click);
        f.Method("RateUsLink", &MainController::RateUsLink);
        f.Method("PrivacyPolicyLink", &MainController::PrivacyPolicyLink);
        f.Method("NextOrder_Click", &MainController::NextOrder_Click);
        f.Method("Retry_Click", &MainController::Retry_Click);
        f.Method("BeaterRetry_Click", &MainController::BeaterRetry_Click);
        f.Method("ShareFromSettings", &MainController::ShareFromSettings);
        f.Method("TaskParShow", &MainController::TaskParShow);
        f.Method("TimerText_Click", &MainController::TimerText_Click);
    }

private:
    bool nextCustomerChosen_ = false;  // this order has drawn the next order's customer

    Sequence HideLetsPlay();
    bool AnyLockedOvenOrPlate() const;
    void ShowPopup(Node* popup, Node* hide1, Node* hide2);
};

}  // namespace cs
