// The star payout: a progress bar whose two star thresholds turn into hearts that fly to the
// hearts counter. The game has two members of this family, the decoration screens' `BarWork` and
// the oven's quality bar (`OvenObj`); both run this one implementation and differ only by their
// row below. Both share MainController's star flags, so each star pays at most once until a screen
// sets its flag to true again.
//
// A payout sets the owner's `count` (1 for the first star, 2 for the second), plays the shared
// `CoinSound` and starts a heart flight on the owner: one heart per step of `co` until it reaches
// `count`, each copied from `HeartToIns` under `CoinParent`, jumping to `CoinBar` and adding 1 to
// "HeartsCollect" 0.1 s after it starts. Hearts are not destroyed; they fade where they land.
// Depends on MainController (flags, sound bank), the store, tweens and the owner's sequences.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

struct StarPayoutMember {
    const char* name = "";
    float firstThreshold = 0.0f;   // the bar's fill above which the first star pays 1 heart
    float secondThreshold = 0.0f;  // ... and the second star 2 more
    float jumpHeight = 0.0f;       // world units (converted to the canvas for UI hearts)
    float jumpTime = 0.0f;         // seconds from the bar to the counter
    bool showsStars = false;       // activates the owner's star badges as it pays
};

inline constexpr StarPayoutMember kBarWorkPayout{"BarWork", 0.486f, 0.817f, 1.0f, 1.3f, false};
inline constexpr StarPayoutMember kOvenBarPayout{"OvenObj", 0.55f, 0.91f, 0.47f, 1.0f, true};

// What a member lends the payout: its bar, its flight fields (by reference: they are the owner's
// declared fields) and, for the oven, its badges.
struct StarPayoutParts {
    Behaviour& owner;  // runs the heart flights
    Image* FillBar = nullptr;
    Node* CoinBar = nullptr;
    Node* HeartToIns = nullptr;
    Node* CoinParent = nullptr;
    Node*& obb;
    int& co;
    int& count;
    Node* Star1 = nullptr;
    Node* Star2 = nullptr;
};

struct StarPayout {
    // One fixed step of a member: pays every star whose threshold the bar is above and whose flag
    // is still set. Without a MainController there are no flags and nothing pays.
    static void Step(const StarPayoutMember& member, const StarPayoutParts& parts);
    // The flight of `count` hearts (timed sequence, scaled time).
    static Sequence HeartFlight(StarPayoutMember member, StarPayoutParts parts);
    // A height in world units as the node's own position units: canvas pixels for UI nodes.
    static float WorldUnitsFor(const Node* node, float worldUnits);
};

}  // namespace cs
