// Random: the seeded generator behind noise and scattered notes. A small xorshift so the
// same recipe renders the same samples on every machine and standard library.
#pragma once

#include <cstdint>
#include <string_view>

namespace sfxgen {

class Random {
public:
    explicit Random(std::uint32_t seed) : state_(seed == 0 ? 0x6d2b79f5u : seed) {}

    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }

    // Uniform in [0, 1).
    double Uniform() { return static_cast<double>(Next() >> 8) / 16777216.0; }

private:
    std::uint32_t state_ = 1;
};

// FNV-1a of the recipe name mixed with a layer seed, so two recipes that share a layer
// seed still get different noise.
inline std::uint32_t MixSeed(std::string_view name, std::uint32_t seed) {
    std::uint32_t hash = 2166136261u;
    for (const char c : name) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash ^ (seed * 2654435761u);
}

}  // namespace sfxgen
