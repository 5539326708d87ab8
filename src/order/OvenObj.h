// The oven screen, the first screen of every order and the game's one test of skill. The customer
// slides in, the player taps the mould into the oven and heats it with a press-and-hold fire
// button: holding swings the temperature needle quickly towards the hot end, releasing lets it
// fall back slowly. In the ideal band the quality bar fills and pays stars (the oven member of the
// star payout, StarPayout.h); too long at the cold end leaves the cake unbaked, too long at the hot
// end burns it. A finished cake opens the decoration screen chosen by "CakeNum".
//
// States: intro (2.1 s) -> waiting for the mould -> loading (1.5 s) -> ready -> heating (first
// press) -> done | burnt | unbaked. The bake logic runs every fixed step (FixedUpdate); the
// sequences of the screen (intro, loading, the three endings, the heating vibration) are timed
// sequences of this behaviour. Its object is the whole screen (`OvenBakingHandler`), so the bake
// logic stops with the hand-off to decorating.
// Depends on MainController (customer catalogue, shared sounds, star flags, decorating gate),
// GameManager (perfectBake), the advert holder (placements, level events), the store and the
// engine's tweens, sounds, particles, animations and vibrator.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"
#include "platform/engine/Particles.h"

namespace cs {

class OvenObj : public Behaviour {
public:
    // Needle speeds of the speed-based tweens, in degrees per second: a fast rise while the fire
    // button is held, a fall about 25 times slower when it is let go, and the return once baked.
    static constexpr float kNeedlePressSpeed = 50.0f;
    static constexpr float kNeedleReleaseSpeed = 2.0f;
    static constexpr float kNeedleReturnSpeed = 6.5f;
    // Accumulator rates per second, and how much of the cold or burn accumulator ends the bake.
    static constexpr float kFillRate = 0.13f;
    static constexpr float kColdRate = 0.13f;
    static constexpr float kBurnRate = 0.13f;
    static constexpr float kCookRate = 0.1f;
    static constexpr float kFailLimit = 0.3f;
    static constexpr float kMeterRate = 0.05f;

    Node* CustImg = nullptr;                // the customer portrait (an image)
    Node* Needle = nullptr;                 // its local rotation about z is the oven temperature
    Node* Door = nullptr;                   // opened by a scale y of -0.5, closed at (1, 1, 1)
    Node* OvenLight = nullptr;              // glow images faded in while heating
    Node* OvenOn = nullptr;
    Node* CakeMold = nullptr;               // the mould with the batter (button, image)
    Node* HandIndi = nullptr;               // pointing hand on the mould
    Node* CakeParent = nullptr;             // inside-the-oven parent of the mould
    Node* MainPanel = nullptr;              // where the mould returns when it leaves the oven
    Node* Oven = nullptr;                   // the oven body, slid away on failure
    Node* FireBtn = nullptr;                // the fire button; child 0 is the pressable cap
    Image* FillBar = nullptr;               // the quality bar, fill 0 to 1
    bool Cook_Ok = false;                   // heating has begun and the bake has not ended
    float Burn_Val = 0.0f;                  // burn accumulator (reset in the cooking band)
    float Cooked_Val = 0.0f;                // cooking accumulator
    float Unbaked_Val = 0.0f;               // cold accumulator (never reset during a bake)
    Node* Smoke = nullptr;                  // steam shown when the bake ends
    Node* RawCake = nullptr;                // the batter, which rises while cooking
    Image* burnImg = nullptr;               // burnt and baked looks, faded in at the end
    Image* CookedImg = nullptr;
    Node* OvenSmokeDorr = nullptr;          // smoke at the door after loading
    bool FireBtnPress = false;              // the bake logic runs (first press until the end)
    bool OneTime = false;                   // the bake has not ended yet (see OvenObj.cpp)
    Node* LetsPlayPanel = nullptr;          // intro overlay and its caption
    Node* LetsPlayText = nullptr;
    Node* StarPar = nullptr;                // sparkles while heating
    SoundSource* OpenTingSound = nullptr;
    SoundSource* OvenSound = nullptr;
    SoundSource* DoorCloseSound = nullptr;
    SoundSource* DoorOpenSound = nullptr;
    SoundSource* SadSound = nullptr;
    SoundSource* OvenPressSound = nullptr;
    Node* OvenBakingHandler = nullptr;      // the whole oven screen, hidden at hand-off
    Node* MeterObj = nullptr;               // the thermometer, slid away on failure
    Node* Bar = nullptr;                    // the top bar, slid away on failure
    Node* OuchText = nullptr;               // failure captions with animations
    Node* UnbakeText = nullptr;
    Node* TryAgainBtn = nullptr;            // retry button dropping in on failure
    Image* CakeMoldImg = nullptr;           // the mould's picture, replaced by BurnMold when burnt
    SpriteRef BurnMold;
    Node* NewOvenBtn = nullptr;             // side buttons slid off when heating starts
    Node* MenuBtn = nullptr;
    Node* UnBakeImg = nullptr;              // the unbaked look (an image), faded in on failure
    bool StopVibrate = false;               // ends the heating vibration
    ParticleSystem* SmokePar = nullptr;     // black smoke when burnt
    Node* Pop_MainPanel = nullptr;          // popup container, oven-pack popup, cake menu
    Node* OvenPackPop = nullptr;
    Node* MenuPop = nullptr;
    Button* BgBtn = nullptr;                // background-change button
    Image* BgImage = nullptr;               // the kitchen background and its 11 sprites
    std::vector<SpriteRef> BgSps;
    Text* HeartBarText = nullptr;           // hearts counter
    Image* OvenBody = nullptr;              // oven parts, skinned by "OvenUsePref"
    Image* OvenDish = nullptr;
    Image* OvenDoor = nullptr;
    Image* OvenDoorLight = nullptr;
    std::vector<SpriteRef> OvenBody_Sp;
    std::vector<SpriteRef> OvenDish_Sp;
    std::vector<SpriteRef> OvenDoor_Sp;
    std::vector<SpriteRef> OvenDoorLight_Sp;
    Node* NotifyIndi = nullptr;             // "new" marker on the oven-pack button
    Node* SadEmoji = nullptr;               // verdict faces, scaled up at the end
    Node* happyEmoji = nullptr;
    std::vector<Node*> AllCakes_Handler;    // decoration screens of orders 0 to 30
    Image* ShineImg = nullptr;              // glow behind the hint texts
    Node* HoldMeObj = nullptr;              // the two hint texts, each with a HoldTextObj
    Node* ReleasemeObj = nullptr;
    bool HoldBool = false;                  // hint armed flags; StopBool false ends all hints
    bool ReleaseBool = false;
    bool StopBool = false;
    Node* RandomCake = nullptr;             // the randomised decoration screen, orders 31 on
    Node* HandIndi2 = nullptr;              // hand hints at the hint text and at the fire button
    Node* HandIndi3 = nullptr;
    Node* TopLeftBar = nullptr;             // top-left button bar, slid off when heating starts
    Node* SkipBtn = nullptr;                // skip-this-order button (a button)
    Image* YellowBar = nullptr;             // decorative meter bars
    Image* GreenBar = nullptr;
    Node* BarIndi = nullptr;                // marker sliding along the meter
    Node* Star1 = nullptr;                  // star badges of the quality bar
    Node* Star2 = nullptr;
    Node* CoinBar = nullptr;                // star payout: where hearts fly to
    Node* HeartToIns = nullptr;             // the heart template
    Node* CoinParent = nullptr;             // where hearts are created
    Node* obb = nullptr;                    // the heart in flight
    int co = 0;                             // hearts sent so far
    int count = 0;                          // hearts to send in the current payout

    void Start() override;
    void FixedUpdate() override;

    void CakeMold_Click();
    void FireBtn_Down();
    void FireBtn_Up();
    void TryAgain();
    void PopOvenBtn_Click();
    // (A touch on it while it cannot be used, too few hearts, is refused by its RefusedTouch.)
    void BgBtn_Click();
    void MenuPopClick();
    // Re-skins the oven from "OvenUsePref" (also after the player picks an oven).
    void OvenApply();
    void Loopibration();
    void stopVib();

    // The decorative meter bars: one step of the rule for the marker at x.
    static void StepMeterBars(float x, float dt, float& yellow, float& green);
    // "BgPref" after a press of the background button: the next one for the first ten presses,
    // then one of the 11 at random.
    static int NextBackground(int bgPref);

    static void Describe(FieldSet<OvenObj>& f);

private:
    Sequence IntroSequence();
    Sequence LoadingSequence();
    Sequence DoneSequence();
    Sequence FailedCakeOut();
    Sequence BurntSequence();
    Sequence UnbakedSequence();
    Sequence HeatingVibration();

    float NeedleZ() const;
    void ShowHearts();
    void ShowBackground();
    void ShowCustomerFace(int face);
    void SlideSideButtonsOut();
    void ShowBgButtonUsable(bool usable);
    // Hides a hint text the child has just obeyed (and its hand), re-arming the hints.
    void DismissHint(Node* hint);
    void SetCakeScales();
    void EndHints();
    void ShowVerdict(bool happy);
    void MakeSkipUnusable();
    void EndUnbaked();
    void EndBurnt();
    void EndDone();
    // Steps shared by the sequences.
    void OpenDoorAndDimOven();
    void StopHeating();
    void BringOutFailedCake();
    void SlideOvenAway();
    void ShowSadCustomer(Node* caption);
    void DropTryAgain();
    void HandOff();
};

}  // namespace cs
