// Synth: renders one Recipe to mono samples at kSampleRate.
//
// Pure function of the recipe: no clock, no global state, seeded noise, so the same
// recipe gives the same samples bit for bit on the same build. Depends on Recipe.h only.
#pragma once

#include <string>
#include <vector>

#include "Recipe.h"

namespace sfxgen {

struct RenderResult {
    bool ok = false;
    std::vector<float> samples;  // round(duration * kSampleRate) samples, peak == volume
    std::string error;           // "recipe 'NAME': ..." when !ok
};

RenderResult Render(const Recipe& recipe);

// Envelope level 0..1 at time t (seconds) into a note of the given length; exposed for tests.
// Attack rises linearly; decay and release fall along (1 - x)^2, which reads as a natural
// fade to the ear without the cost of exp() per sample.
double EnvelopeLevel(const Envelope& envelope, double t, double noteLength);

}  // namespace sfxgen
