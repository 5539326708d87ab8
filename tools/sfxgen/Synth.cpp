// Synth: oscillators, envelopes, filters and the loop and fade handling of a recipe.
//
// Each layer renders into its own buffer (so its filter runs over all its notes), is
// scaled by its gain and added to the mix. The mix gets the master low-pass, then either
// fades (one-shots) or loop treatment, and finally is normalised to the recipe's volume.
#include "Synth.h"

#include <algorithm>
#include <cmath>

#include "Random.h"

namespace sfxgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRate = static_cast<double>(kSampleRate);

std::size_t ToSamples(double seconds) { return static_cast<std::size_t>(std::llround(seconds * kRate)); }

// PolyBLEP residual: removes most of the aliasing of the hard edges of saw and square,
// which otherwise sound harsh and "digital" at the pitches of small chimes.
double PolyBlep(double phase, double step) {
    if (phase < step) {
        const double x = phase / step;
        return x + x - x * x - 1.0;
    }
    if (phase > 1.0 - step) {
        const double x = (phase - 1.0) / step;
        return x * x + x + x + 1.0;
    }
    return 0.0;
}

double Oscillate(Wave wave, double phase, double step, double duty) {
    switch (wave) {
        case Wave::Sine: return std::sin(2.0 * kPi * phase);
        case Wave::Triangle: {
            // Offset a quarter period so the wave starts at zero, rising, like the sine.
            double p = phase + 0.25;
            p -= std::floor(p);
            return 1.0 - 4.0 * std::fabs(p - 0.5);
        }
        case Wave::Saw: return 2.0 * phase - 1.0 - PolyBlep(phase, step);
        case Wave::Square: {
            double value = phase < duty ? 1.0 : -1.0;
            value += PolyBlep(phase, step);
            double fall = phase + 1.0 - duty;
            fall -= std::floor(fall);
            value -= PolyBlep(fall, step);
            return value;
        }
        case Wave::Noise: return 0.0;  // handled by NoiseSource
    }
    return 0.0;
}

// Noise that is either white (rate 0) or sample-and-hold at a rate, linearly joined so the
// low rates give a soft rumble instead of a staircase buzz.
class NoiseSource {
public:
    explicit NoiseSource(std::uint32_t seed) : random_(seed) {
        previous_ = Draw();
        next_ = Draw();
    }

    double Sample(double rate) {
        if (rate <= 0.0) return Draw();
        position_ += rate / kRate;
        while (position_ >= 1.0) {
            position_ -= 1.0;
            previous_ = next_;
            next_ = Draw();
        }
        return previous_ + (next_ - previous_) * position_;
    }

private:
    double Draw() { return random_.Uniform() * 2.0 - 1.0; }

    Random random_;
    double previous_ = 0.0;
    double next_ = 0.0;
    double position_ = 0.0;
};

double GlideFrequency(const Layer& layer, double start, double end, double x) {
    if (end <= 0.0 || end == start) return start;
    if (layer.glide == Glide::Linear) return start + (end - start) * x;
    return start * std::pow(end / start, x);
}

void RenderNote(const Layer& layer, const Note& note, std::size_t offset, NoiseSource& noise,
                std::vector<double>& out) {
    const std::size_t count = ToSamples(note.length);
    const double transpose = std::pow(2.0, note.semitones / 12.0);
    const double startFreq = layer.freq * transpose;
    const double endFreq = layer.freqEnd > 0.0 ? layer.freqEnd * transpose : 0.0;
    double phase = 0.0;
    for (std::size_t i = 0; i < count && offset + i < out.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double x = count > 1 ? static_cast<double>(i) / static_cast<double>(count - 1) : 0.0;
        double freq = GlideFrequency(layer, startFreq, endFreq, x);
        if (layer.vibrato.depth > 0.0)
            freq *= std::pow(2.0, layer.vibrato.depth * std::sin(2.0 * kPi * layer.vibrato.rate * t) / 12.0);
        double value = 0.0;
        if (layer.wave == Wave::Noise) {
            value = noise.Sample(freq);
        } else {
            const double step = std::min(freq / kRate, 0.5);
            value = Oscillate(layer.wave, phase, step, layer.duty);
            phase += step;
            phase -= std::floor(phase);
        }
        double level = EnvelopeLevel(layer.envelope, t, note.length) * note.gain;
        if (layer.tremolo.depth > 0.0)
            level *= 1.0 - layer.tremolo.depth * (0.5 - 0.5 * std::cos(2.0 * kPi * layer.tremolo.rate * t));
        out[offset + i] += value * level;
    }
}

// One-pole low-pass y += a (x - y), the cutoff optionally sweeping exponentially from
// `from` to `to` over [begin, end).
void LowPass(std::vector<double>& buffer, std::size_t begin, std::size_t end, double from, double to) {
    double y = 0.0;
    const double span = end > begin ? static_cast<double>(end - begin) : 1.0;
    for (std::size_t i = begin; i < buffer.size(); ++i) {
        const double x = std::min(static_cast<double>(i - begin) / span, 1.0);
        const double cutoff = to > 0.0 ? from * std::pow(to / from, x) : from;
        const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
        y += a * (buffer[i] - y);
        buffer[i] = y;
    }
}

void HighPass(std::vector<double>& buffer, std::size_t begin, double cutoff) {
    const double a = 1.0 - std::exp(-2.0 * kPi * cutoff / kRate);
    double low = 0.0;
    for (std::size_t i = begin; i < buffer.size(); ++i) {
        low += a * (buffer[i] - low);
        buffer[i] -= low;
    }
}

std::size_t LayerEnd(const Layer& layer) {
    std::size_t end = ToSamples(layer.start + layer.length);
    for (const Note& note : layer.notes) end = std::max(end, ToSamples(layer.start + note.at) + ToSamples(note.length));
    return end;
}

}  // namespace

double EnvelopeLevel(const Envelope& envelope, double t, double noteLength) {
    if (t < 0.0 || t >= noteLength) return 0.0;
    const auto held = [&envelope](double time) {
        if (time < envelope.attack) return time / envelope.attack;
        const double afterAttack = time - envelope.attack;
        if (afterAttack < envelope.decay) {
            const double x = 1.0 - afterAttack / envelope.decay;
            return envelope.sustain + (1.0 - envelope.sustain) * x * x;
        }
        return envelope.sustain;
    };
    const double gate = std::max(noteLength - envelope.release, 0.0);
    if (t < gate) return held(t);
    const double releaseLength = noteLength - gate;
    const double x = 1.0 - (t - gate) / releaseLength;
    return held(gate) * x * x;
}

RenderResult Render(const Recipe& recipe) {
    RenderResult result;
    const std::size_t length = ToSamples(recipe.duration);
    std::size_t bufferLength = length;
    if (recipe.loop == LoopMode::Crossfade) bufferLength += ToSamples(recipe.loopCrossfade);
    if (recipe.loop == LoopMode::Wrap) {
        for (const Layer& layer : recipe.layers) bufferLength = std::max(bufferLength, LayerEnd(layer));
    }

    std::vector<double> mix(bufferLength, 0.0);
    std::vector<double> layerBuffer(bufferLength, 0.0);
    for (const Layer& layer : recipe.layers) {
        std::fill(layerBuffer.begin(), layerBuffer.end(), 0.0);
        NoiseSource noise(MixSeed(recipe.name, layer.seed));
        const std::size_t layerStart = ToSamples(layer.start);
        for (const Note& note : layer.notes) RenderNote(layer, note, layerStart + ToSamples(note.at), noise, layerBuffer);
        if (layer.lowpass > 0.0)
            LowPass(layerBuffer, layerStart, layerStart + ToSamples(layer.length), layer.lowpass, layer.lowpassEnd);
        if (layer.highpass > 0.0) HighPass(layerBuffer, layerStart, layer.highpass);
        for (std::size_t i = 0; i < bufferLength; ++i) mix[i] += layer.gain * layerBuffer[i];
    }
    if (recipe.lowpass > 0.0) LowPass(mix, 0, bufferLength, recipe.lowpass, 0.0);

    switch (recipe.loop) {
        case LoopMode::Crossfade: {
            // Blend the head with what follows the end, so the last sample runs on into the
            // first one as the signal itself would have. Equal power suits noisy drones.
            const std::size_t fade = bufferLength - length;
            for (std::size_t i = 0; i < fade; ++i) {
                const double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * kPi / 2.0;
                mix[i] = mix[i] * std::sin(w) + mix[length + i] * std::cos(w);
            }
            break;
        }
        case LoopMode::Wrap:
            for (std::size_t i = length; i < bufferLength; ++i) mix[i % length] += mix[i];
            break;
        case LoopMode::None: {
            const std::size_t fadeIn = std::max<std::size_t>(ToSamples(recipe.fadeIn), 1);
            const std::size_t fadeOut = std::max<std::size_t>(ToSamples(recipe.fadeOut), 1);
            for (std::size_t i = 0; i < fadeIn && i < length; ++i) mix[i] *= static_cast<double>(i) / static_cast<double>(fadeIn);
            for (std::size_t i = 0; i < fadeOut && i < length; ++i) {
                const double w = 0.5 - 0.5 * std::cos(kPi * static_cast<double>(i) / static_cast<double>(fadeOut));
                mix[length - 1 - i] *= w;
            }
            break;
        }
    }
    mix.resize(length);

    double peak = 0.0;
    for (const double value : mix) peak = std::max(peak, std::fabs(value));
    if (!(peak > 1e-6)) {
        result.error = "recipe '" + recipe.name + "': renders silence (check gains, envelopes and layer times)";
        return result;
    }
    const double scale = recipe.volume / peak;
    result.samples.reserve(length);
    for (const double value : mix) result.samples.push_back(static_cast<float>(value * scale));
    result.ok = true;
    return result;
}

}  // namespace sfxgen
