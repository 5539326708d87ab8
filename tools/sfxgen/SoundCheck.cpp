// sfxgen_check: checks a folder of rendered sounds against the recipes that made them.
//
// `sfxgen_check RECIPES.json DIR` verifies, for every recipe, that DIR/NAME.wav exists, is
// 16-bit mono at 44100 Hz, has the recipe's length, peaks at the recipe's volume (so below
// -1 dBFS and far from silent), starts and ends at silence when it is a one-shot, and joins
// without a jump at its loop point when it loops. Prints one line per fault and a
// closing "N passed, N failed" line; exits 1 when any sound fails.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Recipe.h"
#include "Wav.h"

namespace {

using namespace sfxgen;

// Returns the first fault found in one sound, or an empty string.
std::string CheckSound(const Recipe& recipe, const std::filesystem::path& dir) {
    const std::string path = (dir / (recipe.name + ".wav")).string();
    if (!std::filesystem::exists(path)) return path + ": missing";
    const WavData wav = ReadWav(path);
    if (!wav.ok) return wav.error;
    if (wav.sampleRate != kSampleRate || wav.channels != 1) return path + ": not mono 44100 Hz";
    const auto expected = static_cast<long>(std::lround(recipe.duration * kSampleRate));
    if (std::labs(static_cast<long>(wav.samples.size()) - expected) > 1)
        return path + ": " + std::to_string(wav.samples.size()) + " samples, expected " + std::to_string(expected);

    double peak = 0.0;
    double largestStep = 0.0;
    for (std::size_t i = 0; i < wav.samples.size(); ++i) {
        peak = std::max(peak, std::fabs(double(wav.samples[i])));
        if (i > 0) largestStep = std::max(largestStep, std::fabs(double(wav.samples[i]) - wav.samples[i - 1]));
    }
    const double quantum = 1.0 / 32767.0;
    if (peak > kMaxVolume + quantum) return path + ": peak " + std::to_string(peak) + " is above -1 dBFS";
    if (std::fabs(peak - recipe.volume) > 0.01 * recipe.volume + quantum)
        return path + ": peak " + std::to_string(peak) + " differs from the recipe volume " + std::to_string(recipe.volume);
    if (peak < 0.05) return path + ": nearly silent";

    const double first = wav.samples.front();
    const double last = wav.samples.back();
    if (recipe.loop == LoopMode::None) {
        if (std::fabs(first) > 0.01 || std::fabs(last) > 0.01)
            return path + ": a one-shot must start and end at silence (clicks)";
    } else if (std::fabs(last - first) > largestStep + quantum) {
        return path + ": the loop point jumps by " + std::to_string(std::fabs(last - first)) + " (clicks when looped)";
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxgen_check RECIPES.json DIR\n");
        return 1;
    }
    const ReadResult read = ReadRecipesFile(argv[1]);
    if (!read.ok) {
        std::fprintf(stderr, "sfxgen_check: %s\n", read.error.c_str());
        return 1;
    }
    int passed = 0;
    int failed = 0;
    for (const Recipe& recipe : read.book.recipes) {
        const std::string fault = CheckSound(recipe, argv[2]);
        if (fault.empty()) {
            ++passed;
        } else {
            ++failed;
            std::printf("FAIL %s\n", fault.c_str());
        }
    }
    std::printf("sfxgen_check: %d passed, %d failed\n", passed, failed);
    return failed == 0 && passed > 0 ? 0 : 1;
}
