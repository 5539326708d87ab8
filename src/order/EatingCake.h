// The cake the customer eats when a decoration is finished: the player taps it three times and
// each tap takes a bite (a bite mask cuts into every sprite under `Cake`), shakes the camera,
// vibrates and plays the eating sound. Taps during the 0.3 s after a bite are ignored. The third
// bite starts the order-complete popup's heart sequence (OrderComp_Obj::NextWork), and 6 s later
// the eating cake goes away with what is left of `Cake`.
//
// The eating cake is a world object (bite masks act on world sprites only) with a collider that
// takes the taps; whatever UI lies over it must not take touches there. `Cake` may be the
// decoration screen's own cake, so the bites cut into the cake the player made; the screen's
// painting masks belong in `ToFalseObj`, since every mask acts on every masked sprite.
//
// CameraShake, on the camera, is the bite's shake: for its time, every frame the camera's local
// x and y are set to independent uniform values in [-magnitude, magnitude] (z kept); then the
// starting local position comes back.
// Depends on the order-complete popup, the advert holder (the interstitial requested on
// enabling), the engine's masks, colliders, sounds and vibrator.
#pragma once

#include <vector>

#include "platform/audio/Audio.h"
#include "platform/engine/Components.h"

namespace cs {

class CameraShake : public Behaviour {
public:
    // Shakes for `seconds` (scaled). A shake asked for while one runs restarts its time and keeps
    // the first one's resting position.
    void Shake(float seconds, float magnitude);
    bool IsShaking() const { return left_ > 0.0f; }
    void Update() override;
    void OnDisable() override;

private:
    void Restore();
    float left_ = 0.0f;
    float magnitude_ = 0.0f;
    Vec3 rest_{};
};

class EatingCake : public Behaviour {
public:
    static constexpr int kBites = 3;

    Node* Cake = nullptr;                   // the cake's object; every sprite under it is bitten
    Node* MainPanel = nullptr;              // the order-loop backdrop
    Node* OrderComPop = nullptr;            // the order-complete popup (an OrderComp_Obj)
    std::vector<SpriteRenderer*> CakeSp;    // the cake's sprites, found when enabled
    int count = -1;                         // bites taken, -1 before the first
    std::vector<Node*> EatingBites;         // three bite masks, each with the bites so far
    std::vector<Node*> ToFalseObj;          // hidden while eating
    Node* TapEatText = nullptr;             // the prompt to tap the cake
    SoundSource* EatSound = nullptr;
    CameraShake* cameraShake = nullptr;     // the camera's shake; unset: the main camera's
    bool onetime = true;                    // the first tap has not come yet
    bool pressClick = true;                 // a tap may take a bite now

    void OnEnable() override;
    void Update() override;
    void OnPointerClick(const PointerEvent&) override;
    // The tap itself, for buttons and tests.
    void Tap();

    static void Describe(FieldSet<EatingCake>& f) {
        f.Bind("Cake", &EatingCake::Cake).Required();
        f.Bind("MainPanel", &EatingCake::MainPanel);
        f.Bind("OrderComPop", &EatingCake::OrderComPop).Required();
        f.State("CakeSp", &EatingCake::CakeSp);
        f.State("count", &EatingCake::count);
        f.Bind("EatingBites", &EatingCake::EatingBites);
        f.Bind("ToFalseObj", &EatingCake::ToFalseObj);
        f.Bind("TapEatText", &EatingCake::TapEatText);
        f.Bind("EatSound", &EatingCake::EatSound);
        f.Bind("cameraShake", &EatingCake::cameraShake);
        f.State("onetime", &EatingCake::onetime);
        f.State("pressClick", &EatingCake::pressClick);
        f.Method("Tap", &EatingCake::Tap);
    }

private:
    Sequence AllowNextBite();
    Sequence PutAway();
    // Stretches the bite masks upwards, when the cake stands taller than they reach (toppings on
    // a tall or two-tier cake), so that the bites take the toppings with the cake.
    void FitBitesToCake();
    bool fitted_ = false;
};

}  // namespace cs
