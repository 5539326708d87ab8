// Starts the game-analytics SDK when it starts. The SDK's own settings are its configuration, not
// the game's. Placed once, on the advert configuration object of the first scene.
#pragma once

#include "platform/engine/Components.h"

namespace cs {

class AnalyticsStarter : public Behaviour {
public:
    void Start() override;
};

}  // namespace cs
