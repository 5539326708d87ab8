// The foil offer of a decoration screen: a badge beside the cake that, once the child has watched
// a rewarded video, wraps the cake in shiny foil. `FoilObj` wraps a single cake, `FoilObj2` both
// tiers of a two-tier cake. The badge carries a box collider and a RewardVideoAdCaller_ZK of
// reward kind 5; a tap only asks for the video, and the caller starts FoilWork when the video has
// been watched. A failed video changes nothing: the badge stays tappable, the foil hidden.
//
// Each foil is an inactive object over the cake whose first child is the wrapping (a disabled
// Animator that plays as it is enabled). FoilWork removes the collider, shows the foil and plays
// FoilSound, starts the wrapping 0.3 s later and, 1.015 s after that, puts the wrapping and the
// badge away; the foil stays on the cake for the rest of the order.
//
// The offer is there only while the cake is decorated: the step controller withdraws it when the
// order ends either way (a wrap already running finishes first), and a video answer that comes
// after that wraps nothing.
// Depends on the engine, the rewarded-video caller on the same object and MainController's sounds.
#pragma once

#include <vector>

#include "platform/engine/Components.h"

namespace cs {

class FoilObj : public Behaviour {
public:
    std::vector<Node*> AllFoils;
    int Fnmbr = 0;

    void OnPointerClick(const PointerEvent&) override;
    void FoilWork();
    // The decorating is over: the badge goes, unless its wrap already runs.
    void Withdraw();

    static void Describe(FieldSet<FoilObj>& f) {
        f.Bind("AllFoils", &FoilObj::AllFoils);
        f.Bind("Fnmbr", &FoilObj::Fnmbr);
        f.Method("FoilWork", &FoilObj::FoilWork);
    }

private:
    Sequence Wrap();
};

class FoilObj2 : public Behaviour {
public:
    std::vector<Node*> AllFoils;   // first tier
    std::vector<Node*> AllFoils2;  // second tier
    int Fnmbr = 0;

    void OnPointerClick(const PointerEvent&) override;
    void FoilWork();
    // The decorating is over: the badge goes, unless its wrap already runs.
    void Withdraw();

    static void Describe(FieldSet<FoilObj2>& f) {
        f.Bind("AllFoils", &FoilObj2::AllFoils);
        f.Bind("AllFoils2", &FoilObj2::AllFoils2);
        f.Bind("Fnmbr", &FoilObj2::Fnmbr);
        f.Method("FoilWork", &FoilObj2::FoilWork);
    }

private:
    Sequence Wrap();
};

}  // namespace cs
