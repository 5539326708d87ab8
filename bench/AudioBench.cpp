// The mixer's cost on SDL's audio thread: one device callback (1024 frames, 23 ms of sound) with
// every channel busy and the limiter at work, and with the usual handful of voices.
//   cmake --build build --target cakeshop_bench && ./build/cakeshop_bench --benchmark_filter=Mix
// Target: a callback of 32 loud voices in under 0.5 ms (2 % of the 23 ms it plays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/audio/Mixer.h"

namespace {

using namespace cs;

cs::MixClip LoudTone(float hz) {
    cs::MixClip clip;
    for (int i = 0; i < Mixer::kRate; ++i) {
        const auto s = static_cast<int16_t>(0.891f * 32767.0f * std::sin(6.2831853f * hz * static_cast<float>(i) / Mixer::kRate));
        clip.samples.push_back(s);
        clip.samples.push_back(s);
    }
    return clip;
}

void BM_MixOneCallback(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    std::vector<cs::MixClip> clips;
    for (int i = 0; i < voices; ++i) clips.push_back(LoudTone(220.0f + 37.0f * static_cast<float>(i)));
    Mixer mixer;
    for (const cs::MixClip& clip : clips) mixer.Start(&clip, true, 1.0f);
    std::vector<int16_t> out(2 * 1024);
    for (auto _ : state) {
        mixer.Mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["limited_share"] = static_cast<double>(mixer.GetStats().limitedFrames) / static_cast<double>(mixer.GetStats().frames);
}
BENCHMARK(BM_MixOneCallback)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
