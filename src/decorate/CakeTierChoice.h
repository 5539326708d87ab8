// Which random-cake screen an order gets: the single-tier one, or on every TwoTierEvery-th random
// order the two-tier one. The oven switches this object on for every order from 31; it switches on
// one of its two screens, whose design is then drawn. Order 31 is single-tier; with the authored
// value 2, orders 32, 34, 36 and so on are two-tier.
// Limits: a missing screen falls back to the other one (with a log line); TwoTierEvery 0 or less
// means single-tier only.
// Depends on the engine's public headers and the progress store ("CakeNum").
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class CakeTierChoice : public Behaviour {
public:
    Node* SingleTier = nullptr;
    Node* TwoTier = nullptr;
    int TwoTierEvery = 2;
    int FirstRandomOrder = 31;

    void Awake() override;

    // True when the order with this cake number gets the two-tier screen.
    bool IsTwoTier(int cakeNum) const;

    static void Describe(FieldSet<CakeTierChoice>& f) {
        f.Bind("SingleTier", &CakeTierChoice::SingleTier);
        f.Bind("TwoTier", &CakeTierChoice::TwoTier);
        f.Bind("TwoTierEvery", &CakeTierChoice::TwoTierEvery);
        f.Bind("FirstRandomOrder", &CakeTierChoice::FirstRandomOrder);
    }
};

}  // namespace cs
