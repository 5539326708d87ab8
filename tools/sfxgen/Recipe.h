// Recipe: the plain data that describes one synthesised sound, and the reader that
// turns a recipes JSON document into it.
//
// A recipe is a short mix of layers; each layer is one oscillator shape played as one or
// more notes, each note shaped by the layer's ADSR envelope, pitch glide, vibrato and
// tremolo, then the layer is filtered and mixed. The reader checks every field and rejects
// unknown ones, so a typo in the recipes file is a load error that names the recipe and the
// field instead of a silently different sound. Depends on nlohmann-json only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sfxgen {

inline constexpr int kSampleRate = 44100;
// Peak level every sound is normalised to at most: -1 dBFS, so no sound clips after
// resampling or mixing with a little headroom.
inline constexpr double kMaxVolume = 0.891;

enum class Wave { Sine, Triangle, Square, Saw, Noise };

enum class LoopMode {
    None,       // a one-shot: short fades at both ends so it never clicks
    Crossfade,  // a drone: the tail past the end is crossfaded into the start
    Wrap,       // a note pattern: whatever rings past the end is added to the start
};

enum class Glide { Exponential, Linear };

struct Envelope {
    double attack = 0.005;  // seconds from silence to full level
    double decay = 0.05;    // seconds from full level down to the sustain level
    double sustain = 0.7;   // level held until the release starts, 0..1
    double release = 0.05;  // seconds from the held level to silence, ending with the note
};

struct Modulation {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // vibrato: semitones either way; tremolo: share of level removed, 0..1
};

// One resolved note event of a layer, in seconds from the layer's start.
struct Note {
    double at = 0.0;
    double semitones = 0.0;  // transposition of the layer's pitch
    double length = 0.0;     // whole note, release included
    double gain = 1.0;
};

struct Layer {
    Wave wave = Wave::Sine;
    double freq = 440.0;    // Hz at the start of each note; for noise, the sample-and-hold rate (0 = white)
    double freqEnd = 0.0;   // Hz at the end of each note; 0 = no glide
    Glide glide = Glide::Exponential;
    double duty = 0.5;      // square only: share of the period spent high
    double start = 0.0;     // seconds from the start of the sound
    double length = 0.0;    // seconds; resolved to "until the end" when the recipe omits it
    double gain = 1.0;
    Envelope envelope;      // in crossfade loops the default is flat: no attack, no release
    Modulation vibrato;
    Modulation tremolo;
    double lowpass = 0.0;     // one-pole low-pass cutoff in Hz, 0 = off
    double lowpassEnd = 0.0;  // cutoff at the end of the layer (exponential sweep), 0 = fixed
    double highpass = 0.0;    // one-pole high-pass cutoff in Hz, 0 = off
    std::uint32_t seed = 1;   // noise and scatter seed, mixed with the recipe name
    std::vector<Note> notes;  // never empty after reading
};

struct Recipe {
    std::string name;  // also the WAV file stem
    double duration = 0.0;
    double volume = 0.7;  // peak level after normalisation, 0 < volume <= kMaxVolume
    LoopMode loop = LoopMode::None;
    double loopCrossfade = 0.05;  // seconds, Crossfade mode only
    double fadeIn = 0.003;        // seconds, one-shots only
    double fadeOut = 0.012;       // seconds, one-shots only
    double lowpass = 0.0;         // master one-pole low-pass in Hz, 0 = off
    std::vector<Layer> layers;
};

struct RecipeBook {
    std::vector<Recipe> recipes;
};

struct ReadResult {
    bool ok = false;
    RecipeBook book;
    std::string error;  // "FILE: recipe 'NAME': field 'PATH': what is wrong" when !ok
};

// Reads a whole recipes document: {"sounds": [recipe, ...]}.
ReadResult ReadRecipes(const nlohmann::json& document, std::string_view fileName);

// Reads the file, parses the JSON and calls ReadRecipes; I/O and syntax errors name the file.
ReadResult ReadRecipesFile(const std::string& path);

const char* NameOf(Wave wave);

}  // namespace sfxgen
