// The choice of the random-cake screen; see CakeTierChoice.h.
#include "decorate/CakeTierChoice.h"

#include "app/StoreKeys.h"
#include "platform/engine/Engine.h"
#include "platform/services/Services.h"

#include <utility>

namespace cs {

bool CakeTierChoice::IsTwoTier(int cakeNum) const {
    // The divisor must be positive before the modulo below.
    if (TwoTierEvery <= 0 || cakeNum < FirstRandomOrder) return false;
    // With 31 and 2, order 32 gives 1 % 2 == 1, so two-tier; order 33 gives 0.
    return (cakeNum - FirstRandomOrder) % TwoTierEvery == TwoTierEvery - 1;
}

void CakeTierChoice::Awake() {
    Node* chosen = IsTwoTier(Store().GetInt(keys::CakeNum)) ? TwoTier : SingleTier;
    Node* other = chosen == TwoTier ? SingleTier : TwoTier;
    if (!chosen) {
        Log("CakeTierChoice: '" + node->name + "' is missing a screen; using the other one");
        // After the swap other is null; with both screens missing, nothing is switched.
        std::swap(chosen, other);
    }
    // Hiding first leaves a node bound to both fields active.
    if (other) other->SetActive(false);
    if (chosen) chosen->SetActive(true);
}

}  // namespace cs

using cs::CakeTierChoice;
CS_REGISTER_COMPONENT(CakeTierChoice)
