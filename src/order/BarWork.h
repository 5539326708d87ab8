// The decoration screens' star payout: watches a progress bar and, every fixed step, turns its two
// star thresholds (0.486 and 0.817) into 1 + 2 hearts that fly to the hearts counter. The work is
// the shared star payout (StarPayout.h); this behaviour only lends it its fields. Which bar it
// watches is scene data; the decoration screens reset that bar and the star flags together.
#pragma once

#include "order/StarPayout.h"

namespace cs {

class BarWork : public Behaviour {
public:
    Image* FillBar = nullptr;     // the watched bar
    Node* CoinBar = nullptr;      // where the hearts fly to
    Node* obb = nullptr;          // the heart in flight
    Node* HeartToIns = nullptr;   // the heart template (authored at scale 0 and hidden)
    Node* CoinParent = nullptr;   // where hearts are created
    int co = 0;                   // hearts sent so far
    int count = 0;                // hearts to send in the current payout

    void FixedUpdate() override { StarPayout::Step(kBarWorkPayout, Parts()); }

    static void Describe(FieldSet<BarWork>& f) {
        f.Bind("FillBar", &BarWork::FillBar);
        f.Bind("CoinBar", &BarWork::CoinBar);
        f.State("obb", &BarWork::obb);
        f.Bind("HeartToIns", &BarWork::HeartToIns);
        f.Bind("CoinParent", &BarWork::CoinParent);
        f.State("co", &BarWork::co);
        f.State("count", &BarWork::count);
    }

private:
    StarPayoutParts Parts() { return {*this, FillBar, CoinBar, HeartToIns, CoinParent, obb, co, count}; }
};

}  // namespace cs
