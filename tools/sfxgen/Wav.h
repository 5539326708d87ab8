// Wav: writes and reads the one format the game ships, 16-bit PCM mono WAV.
//
// The reader exists for the render check and the tests; it accepts only canonical files
// (RIFF, "fmt " then "data", PCM) and reports anything else as an error. Standard library only.
#pragma once

#include <string>
#include <vector>

namespace sfxgen {

struct WavData {
    bool ok = false;
    std::string error;
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    std::vector<float> samples;  // -1..1, first channel
};

// Writes samples (clamped to -1..1) as 16-bit mono; returns an empty string or the error.
std::string WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate);

WavData ReadWav(const std::string& path);

}  // namespace sfxgen
