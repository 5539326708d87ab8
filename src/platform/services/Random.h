// The one random number generator of the game. Seeded from the command line (--seed) so that a
// headless run is reproducible bit for bit; game code never calls rand() or reads the clock.
// xoshiro128** with a splitmix64 seeder: small, fast, and the same on every compiler, unlike the
// standard library's distributions, whose results differ between implementations.
#pragma once

#include <cstdint>

namespace cs {

class Random {
public:
    explicit Random(uint64_t seed = 0) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    // Uniform integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive);
    // Uniform float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    // Uniform float in [0, 1].
    float Value();

private:
    uint32_t state_[4] = {1, 2, 3, 4};
};

}  // namespace cs
