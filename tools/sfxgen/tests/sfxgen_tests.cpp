// sfxgen_tests: behaviour tests of the recipe reader, the synth, the WAV writer and the CLI.
//
// Plain functions and a CHECK macro; `sfxgen_tests CONTENT_SOUNDS_DIR SCRATCH_DIR`.
// Prints a closing "N passed, N failed" line and exits 1 on any failure.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../Cli.h"
#include "../Recipe.h"
#include "../Synth.h"
#include "../Wav.h"

namespace {

using namespace sfxgen;
using nlohmann::json;

// Runs each test as a plain function and judges it by whether this counter grew while it ran, so a
// failed CHECK is counted and the test carries on. Most synth tests describe a sound as a JSON
// fragment, which is merged over a minimal recipe, read, rendered, and then measured for pitch,
// level or roughness. The others exercise the reader's errors, the envelope formula, WAV files and
// the command line. The two directories below are filled in by main before the first test runs.
int g_checkFailures = 0;
std::filesystem::path g_soundsDir;
std::filesystem::path g_scratchDir;

// The do/while wrapper makes the macro a single statement, so it can stand unbraced after an if.
// Since it doesn't leave the function, code after a CHECK must still cope with the condition being
// false.
#define CHECK(condition)                                                              \
    do {                                                                              \
        if (!(condition)) {                                                           \
            ++g_checkFailures;                                                        \
            std::printf("  %s:%d: CHECK(%s) failed\n", __FILE__, __LINE__, #condition); \
        }                                                                             \
    } while (0)

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A one-recipe document; `sound` is merged over a valid minimal recipe.
json Document(const json& sound) {
    json base = {{"name", "Test"}, {"duration", 0.5}, {"layers", json::array({{{"wave", "sine"}, {"freq", 440}}})}};
    // The merge replaces top-level keys whole. A sound that gives "layers" therefore loses the 440
    // Hz sine layer above, and whatever its own layers leave out comes from the reader's defaults.
    base.update(sound);
    return json{{"sounds", json::array({base})}};
}

// After a read error this returns a default Recipe, so the caller continues with the failure
// already counted.
Recipe ReadOne(const json& sound) {
    const ReadResult read = ReadRecipes(Document(sound), "t.json");
    if (!read.ok) std::printf("  unexpected read error: %s\n", read.error.c_str());
    CHECK(read.ok && read.book.recipes.size() == 1);
    return read.ok ? read.book.recipes[0] : Recipe{};
}

// A render that fails is counted here and yields an empty vector, which callers then index or
// measure; the measuring helpers clamp the end of their window to the sample count.
std::vector<float> RenderOne(const json& sound) {
    const RenderResult render = Render(ReadOne(sound));
    CHECK(render.ok);
    return render.samples;
}

// Frequency of a tonal signal between two times, from its upward zero crossings.
double MeasureFrequency(const std::vector<float>& samples, double from, double to) {
    // Times are cut down to whole sample indices. The loop starts one past the beginning because
    // it looks back at the previous sample.
    const auto begin = static_cast<std::size_t>(from * kSampleRate);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * kSampleRate));
    std::vector<double> crossings;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
            // Linear interpolation finds where between the two samples the signal crosses zero:
            // -0.25 followed by 0.75 gives -0.25 / -1.0 = 0.25 of a sample after i - 1. Without
            // it, short windows would measure pitch only to whole samples.
            const double x = samples[i - 1] / double(samples[i - 1] - samples[i]);
            crossings.push_back(double(i - 1) + x);
        }
    }
    // One crossing doesn't span a period, so the result is 0, which fails the callers' frequency
    // checks instead of dividing by zero.
    if (crossings.size() < 2) return 0.0;
    // N crossings enclose N - 1 periods: three crossings spread over 200 samples mean a period of
    // 100 samples.
    return kSampleRate * double(crossings.size() - 1) / (crossings.back() - crossings.front());
}

double Rms(const std::vector<float>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * kSampleRate);
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * kSampleRate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += double(samples[i]) * samples[i];
    return end > begin ? std::sqrt(sum / double(end - begin)) : 0.0;
}

// The mean absolute difference between neighbouring samples serves as a cheap measure of
// high-frequency content. It also grows with loudness, so compare only signals of similar scale.
// The window must hold at least two samples, because the sum is divided by its length.
double MeanStep(const std::vector<float>& samples, double from, double to) {
    const auto begin = static_cast<std::size_t>(from * kSampleRate) + 1;
    const auto end = std::min(samples.size(), static_cast<std::size_t>(to * kSampleRate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += std::fabs(double(samples[i]) - samples[i - 1]);
    return sum / double(end - begin);
}

json J(const char* text) { return json::parse(text); }

void TestBadRecipesNameRecipeAndField() {
    struct Row {
        const char* sound;  // merged over a valid recipe named 'Test'
        std::string field;
    };
    // Each row breaks one rule, and the expected text pins the full path, indices included.
    // Several rows depend on the 0.5 s duration of the base recipe: a layer starting at 0.5 has no
    // time left, and a scattered note of length 2 can't fit. Others are wrong only in combination,
    // such as notes together with sequence, or lowpassEnd without lowpass.
    const std::vector<Row> rows = {
        {R"({"layers": [{"wave": "sinus"}]})", "field 'layers[0].wave'"},
        {R"({"duration": "long"})", "field 'duration'"},
        {R"({"volume": 1.0})", "field 'volume'"},
        {R"({"loop": "forever"})", "field 'loop'"},
        {R"({"layers": []})", "field 'layers'"},
        {R"({"colour": "red"})", "field 'colour'"},
        {R"({"layers": [{"envelope": {"atack": 0.1}}]})", "field 'layers[0].envelope.atack'"},
        {R"({"layers": [{"envelope": {"sustain": 1.5}}]})", "field 'layers[0].envelope.sustain'"},
        {R"({"layers": [{}, {"start": 0.5}]})", "field 'layers[1].start'"},
        {R"({"layers": [{"freq": -3}]})", "field 'layers[0].freq'"},
        {R"({"layers": [{"vibrato": {"rate": 5}}]})", "field 'layers[0].vibrato.depth'"},
        {R"({"layers": [{"notes": [{"at": 0}], "sequence": {"step": 0.1, "semitones": [0]}}]})", "field 'layers[0].notes'"},
        {R"({"layers": [{"notes": [{"at": 0}, {"at": "later"}]}]})", "field 'layers[0].notes[1].at'"},
        {R"({"layers": [{"sequence": {"semitones": [0, 4]}}]})", "field 'layers[0].sequence.step'"},
        {R"({"layers": [{"sequence": {"step": 0.1, "semitones": [0, 4], "gains": [1]}}]})", "field 'layers[0].sequence.gains'"},
        {R"({"layers": [{"lowpassEnd": 500}]})", "field 'layers[0].lowpassEnd'"},
        {R"({"layers": [{"scatter": {"count": 3, "noteLength": 2}}]})", "field 'layers[0].scatter.noteLength'"},
    };
    for (const Row& row : rows) {
        const ReadResult read = ReadRecipes(Document(J(row.sound)), "t.json");
        CHECK(!read.ok);
        // The rows include the quotes around the field, so a bare 'duration' can't be satisfied by
        // a longer path that merely contains the word.
        const bool named = Contains(read.error, "t.json: recipe 'Test': ") && Contains(read.error, row.field);
        if (!named) std::printf("  expected %s, got: %s\n", row.field.c_str(), read.error.c_str());
        CHECK(named);
    }
}

void TestRecipeNamesMustBeUniqueFileNames() {
    json sound = Document(json::object())["sounds"][0];
    // Two objects in braces become a JSON array, so this document holds the same recipe twice.
    const ReadResult duplicate = ReadRecipes(json{{"sounds", {sound, sound}}}, "t.json");
    CHECK(!duplicate.ok && Contains(duplicate.error, "recipe 'Test': field 'name'"));
    // The name becomes the WAV's file name, so one that climbs out of the output directory has to
    // be refused by the reader.
    sound["name"] = "../evil";
    const ReadResult unsafe = ReadRecipes(json{{"sounds", {sound}}}, "t.json");
    CHECK(!unsafe.ok && Contains(unsafe.error, "field 'name'"));
}

void TestDefaultsFillALayerToTheEnd() {
    const Recipe recipe = ReadOne(J(R"({"layers": [{"start": 0.2}]})"));
    CHECK(recipe.layers.size() == 1);
    // The layer gets what remains of the recipe, 0.5 - 0.2 = 0.3 s, and its single implied note
    // gets the same length.
    CHECK(std::fabs(recipe.layers[0].length - 0.3) < 1e-9);
    CHECK(recipe.layers[0].notes.size() == 1 && std::fabs(recipe.layers[0].notes[0].length - 0.3) < 1e-9);
    // A drone runs on through the crossfade tail, without attack or release.
    const Recipe drone = ReadOne(J(R"({"loop": "crossfade", "loopCrossfade": 0.1})"));
    // 0.5 s of loop plus 0.1 s of tail. Render blends that tail into the head, so a layer ending
    // at 0.5 would leave nothing to blend.
    CHECK(std::fabs(drone.layers[0].length - 0.6) < 1e-9);
    CHECK(drone.layers[0].envelope.attack == 0.0 && drone.layers[0].envelope.release == 0.0);
}

void TestEnvelopeShape() {
    const Envelope envelope{0.1, 0.2, 0.5, 0.4};
    struct Row {
        double t, length, level;
    };
    // With attack 0.1, decay 0.2, sustain 0.5 and release 0.4, t = 0.2 is halfway through the
    // decay: 0.5 + 0.5 * 0.5^2 = 0.625. At t = 0.8 the release, begun at 0.6, is half done: 0.5 *
    // 0.5^2 = 0.125. In the 0.45 s note the release begins at 0.05, where the attack has reached
    // 0.5, so t = 0.25 gives 0.125 again. The end of the note is exclusive and, like negative
    // times, gives 0.
    const std::vector<Row> rows = {
        {0.0, 1.0, 0.0},  {0.05, 1.0, 0.5},  {0.1, 1.0, 1.0},   {0.2, 1.0, 0.625}, {0.3, 1.0, 0.5},
        {0.6, 1.0, 0.5},  {0.8, 1.0, 0.125}, {1.0, 1.0, 0.0},   {1.2, 1.0, 0.0},   {-0.1, 1.0, 0.0},
        // A note shorter than attack + release releases from wherever the attack got to.
        {0.05, 0.45, 0.5}, {0.25, 0.45, 0.125},
    };
    for (const Row& row : rows) {
        const double level = EnvelopeLevel(envelope, row.t, row.length);
        if (std::fabs(level - row.level) > 1e-9) std::printf("  t=%g: %g, expected %g\n", row.t, level, row.level);
        CHECK(std::fabs(level - row.level) < 1e-9);
    }
}

void TestPitchGlidesFromStartToEnd() {
    json linear = J(R"({"duration": 1.0, "layers": [{"freq": 200, "freqEnd": 800, "glide": "linear"}]})");
    const std::vector<float> up = RenderOne(linear);
    // Each window is short and centred, so its average pitch is close to the pitch at its middle:
    // at 0.04 s the linear glide has reached 200 + 600 * 0.04 = 224 Hz.
    CHECK(std::fabs(MeasureFrequency(up, 0.02, 0.06) - 224) < 10);
    CHECK(std::fabs(MeasureFrequency(up, 0.48, 0.52) - 500) < 10);
    CHECK(std::fabs(MeasureFrequency(up, 0.94, 0.98) - 776) < 10);
    // An exponential glide passes the geometric mean halfway, sqrt(200 * 800) = 400 Hz, where the
    // linear one passes 500. The midpoint is thus enough to tell the two apart.
    linear["layers"][0]["glide"] = "exp";
    CHECK(std::fabs(MeasureFrequency(RenderOne(linear), 0.48, 0.52) - 400) < 10);
}

void TestSequencePlaysNotesAndRests() {
    const std::vector<float> samples = RenderOne(J(R"({"duration": 0.8, "layers": [{"freq": 440,
        "envelope": {"attack": 0.002, "decay": 0, "sustain": 1, "release": 0.01},
        "sequence": {"step": 0.2, "semitones": [0, null, 12, 7]}}]})"));
    // Steps begin at 0, 0.2, 0.4 and 0.6 s, and the windows stay clear of the edges, where attack
    // and release change the level. The null takes up its step in silence. 12 semitones double 440
    // to 880 Hz, and 7 give 440 * 2^(7/12), about 659.3 Hz.
    CHECK(std::fabs(MeasureFrequency(samples, 0.02, 0.18) - 440) < 5);
    CHECK(Rms(samples, 0.21, 0.39) < 1e-4);  // the rest
    CHECK(std::fabs(MeasureFrequency(samples, 0.42, 0.58) - 880) < 8);
    CHECK(std::fabs(MeasureFrequency(samples, 0.62, 0.78) - 659.3) < 8);
}

void TestOutputIsNormalisedAndFaded() {
    const std::vector<float> samples = RenderOne(J(R"({"volume": 0.5, "layers": [{"wave": "square", "gain": 3}]})"));
    double peak = 0.0;
    for (const float sample : samples) peak = std::max(peak, std::fabs(double(sample)));
    // The layer gain of 3 must not show in the result, because Render divides by the measured peak
    // before applying the volume.
    CHECK(std::fabs(peak - 0.5) < 1e-6);
    CHECK(samples.size() == std::size_t(std::lround(0.5 * kSampleRate)));
    // Exact equality holds here because the fade-in is at least one sample long and multiplies the
    // first sample by 0.
    CHECK(samples.front() == 0.0f);
    CHECK(std::fabs(samples.back()) < 1e-3);
}

void TestSilentRecipeIsAnError() {
    // With zero gain there is no peak to divide by, so Render reports an error instead of
    // normalising.
    const RenderResult render = Render(ReadOne(J(R"({"layers": [{"gain": 0}]})")));
    CHECK(!render.ok && Contains(render.error, "recipe 'Test'"));
}

void TestNoiseIsSeededAndDeterministic() {
    json noise = J(R"({"layers": [{"wave": "noise"}]})");
    const std::vector<float> first = RenderOne(noise);
    // The comparison is exact on purpose of the guarantee: each Render call builds a fresh noise
    // source per layer from the recipe name and the layer seed, so no state carries over between
    // calls.
    CHECK(first == RenderOne(noise));
    json reseeded = noise;
    reseeded["layers"][0]["seed"] = 7;
    CHECK(first != RenderOne(reseeded));
    // The name is part of the seed, so renaming a noisy recipe changes its samples even if nothing
    // else changes.
    json renamed = noise;
    renamed["name"] = "Other";
    CHECK(first != RenderOne(renamed));
}

void TestFiltersShapeTheSpectrum() {
    const std::vector<float> white = RenderOne(J(R"({"layers": [{"wave": "noise"}]})"));
    const std::vector<float> dull = RenderOne(J(R"({"layers": [{"wave": "noise", "lowpass": 300}]})"));
    // Both signals are normalised to the same peak, so the ratio reflects the filter and not a
    // difference in gain.
    CHECK(MeanStep(dull, 0.1, 0.4) < 0.2 * MeanStep(white, 0.1, 0.4));
    const std::vector<float> sweep =
        RenderOne(J(R"({"duration": 1.0, "layers": [{"wave": "noise", "lowpass": 200, "lowpassEnd": 8000}]})"));
    // Both windows come from one render, so its scale cancels out. The cutoff sweeps
    // exponentially: around 0.15 s it is 200 * 40^0.15, about 350 Hz, and around 0.85 s about 4600
    // Hz.
    CHECK(MeanStep(sweep, 0.05, 0.25) < 0.3 * MeanStep(sweep, 0.75, 0.95));
}

void TestLoopsJoinWithoutAJump() {
    // 437.3 Hz does not fit a whole number of periods into 1 s, so a plain cut would click.
    const std::vector<float> samples =
        RenderOne(J(R"({"duration": 1.0, "loop": "crossfade", "layers": [{"freq": 437.3}]})"));
    // The steepest step inside the signal is the yardstick for the seam: going from the last
    // sample back to the first may exceed it by no more than 5 percent.
    double largestStep = 0.0;
    for (std::size_t i = 1; i < samples.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(double(samples[i]) - samples[i - 1]));
    CHECK(std::fabs(double(samples.back()) - samples.front()) <= largestStep * 1.05);
    CHECK(std::fabs(samples.front()) > 0.01);  // a loop is not faded to silence

    // In wrap mode, a note that rings past the end is heard at the start of the loop.
    const std::vector<float> wrapped = RenderOne(J(R"({"duration": 1.0, "loop": "wrap", "layers": [{
        "envelope": {"attack": 0.001, "decay": 0, "sustain": 1, "release": 0.01},
        "notes": [{"at": 0.5, "length": 0.2}, {"at": 0.9, "length": 0.3}]}]})"));
    // The second note sounds from 0.9 to 1.2 s, so its last 0.2 s are added onto the start of the
    // loop. The next window lies between the end of that tail and the first note at 0.5 s, and
    // must be silent.
    CHECK(Rms(wrapped, 0.01, 0.18) > 0.3);
    CHECK(Rms(wrapped, 0.25, 0.45) < 1e-4);
}

void TestWavRoundTrip() {
    const std::string path = (g_scratchDir / "round.wav").string();
    // The last sample is out of range on purpose: it must come back as -1.0, not wrapped to
    // another value.
    CHECK(WriteWav(path, {0.0f, 0.5f, -0.5f, 1.0f, -1.25f}, kSampleRate).empty());
    CHECK(std::filesystem::file_size(path) == 44 + 5 * 2);
    const WavData wav = ReadWav(path);
    CHECK(wav.ok && wav.sampleRate == kSampleRate && wav.channels == 1 && wav.bitsPerSample == 16);
    const std::vector<float> expected = {0.0f, 0.5f, -0.5f, 1.0f, -1.0f};
    CHECK(wav.samples.size() == expected.size());
    // A failed size check doesn't stop the test, so the shorter length keeps the loop in bounds.
    // The tolerance is one 16-bit step, while rounding costs at most about half of one.
    for (std::size_t i = 0; i < std::min(expected.size(), wav.samples.size()); ++i)
        CHECK(std::fabs(wav.samples[i] - expected[i]) < 1.0f / 32767.0f);
    // The text is longer than 44 bytes, so it gets past the size test and is refused for its
    // missing tags. The temporary stream closes at the end of the statement, before the file is
    // read.
    std::ofstream(g_scratchDir / "junk.wav") << "not a wave file at all, but long enough to have a header......";
    CHECK(!ReadWav((g_scratchDir / "junk.wav").string()).ok);
}

void TestCliWritesAllOrNothing() {
    const std::filesystem::path good = g_scratchDir / "good.json";
    const std::filesystem::path bad = g_scratchDir / "bad.json";
    json twoSounds = Document(json::object());
    twoSounds["sounds"].push_back(Document(J(R"({"name": "Second", "layers": [{"wave": "triangle"}]})"))["sounds"][0]);
    std::ofstream(good) << twoSounds.dump();
    json broken = twoSounds;
    // The fault is put in the second recipe so that the first, which is valid, would already be on
    // disk if files were written one by one while reading.
    broken["sounds"][1]["layers"][0]["wave"] = "kazoo";
    std::ofstream(bad) << broken.dump();

    const std::filesystem::path outDir = g_scratchDir / "out";
    // Output left by an earlier run would make the check that Test.wav doesn't exist fail.
    std::filesystem::remove_all(outDir);
    std::ostringstream out, err;
    CHECK(RunSfxgen({bad.string(), outDir.string()}, out, err) == 1);
    CHECK(Contains(err.str(), "recipe 'Second'") && Contains(err.str(), "field 'layers[0].wave'"));
    CHECK(!std::filesystem::exists(outDir / "Test.wav"));

    // The test never creates outDir after removing it, so this also shows that RunSfxgen makes the
    // directory itself.
    CHECK(RunSfxgen({good.string(), outDir.string()}, out, err) == 0);
    CHECK(ReadWav((outDir / "Test.wav").string()).ok && ReadWav((outDir / "Second.wav").string()).ok);
    // A missing argument and an unreadable input must both end with exit code 1.
    CHECK(RunSfxgen({good.string()}, out, err) == 1);
    CHECK(RunSfxgen({(g_scratchDir / "absent.json").string(), outDir.string()}, out, err) == 1);
}

// The game plays these by name; a recipe renamed or dropped would silence it.
void TestGameSoundBankIsComplete() {
    const ReadResult read = ReadRecipesFile((g_soundsDir / "sounds.json").string());
    CHECK(read.ok);
    if (!read.ok) std::printf("  %s\n", read.error.c_str());
    std::set<std::string> names;
    for (const Recipe& recipe : read.book.recipes) {
        names.insert(recipe.name);
        // Effects must last from 0.1 to 1.5 s; only the music loop is exempt.
        if (recipe.name != "music_loop") CHECK(recipe.duration >= 0.1 && recipe.duration <= 1.5);
    }
    const char* required[] = {"sheetUp", "sheetDown", "ChocoCube", "GiftBurst", "Giftopen", "FinalSound", "HeartSound",
                              "CubeSound", "BtnSound", "TikTikSound", "BeaterSound", "SparkSound", "CreamSound", "ParSound",
                              "CoinSound", "FoilSound", "GiftPercetSound", "OvenPressSound", "OvenSound", "OpenTingSound",
                              "DoorOpenSound", "DoorCloseSound", "SadSound", "EatSound", "ChngTSound", "BarFillSound",
                              "EyeBlink", "BabyLaugh", "Character", "SoundOn", "SoundOff", "music_loop"};
    // The check runs one way: each listed name must exist, while extra recipes in the bank are
    // allowed.
    for (const char* name : required) {
        if (!names.count(name)) std::printf("  missing recipe %s\n", name);
        CHECK(names.count(name) == 1);
    }
}

}  // namespace

// Both directories are required, and the scratch directory is created if needed. Wrong usage exits
// with 1, the same code as a failed test.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sfxgen_tests CONTENT_SOUNDS_DIR SCRATCH_DIR\n");
        return 1;
    }
    g_soundsDir = argv[1];
    g_scratchDir = argv[2];
    std::filesystem::create_directories(g_scratchDir);
    // Tests run in table order, and a test function missing from this table never runs.
    const std::vector<std::pair<const char*, std::function<void()>>> tests = {
        {"BadRecipesNameRecipeAndField", TestBadRecipesNameRecipeAndField},
        {"RecipeNamesMustBeUniqueFileNames", TestRecipeNamesMustBeUniqueFileNames},
        {"DefaultsFillALayerToTheEnd", TestDefaultsFillALayerToTheEnd},
        {"EnvelopeShape", TestEnvelopeShape},
        {"PitchGlidesFromStartToEnd", TestPitchGlidesFromStartToEnd},
        {"SequencePlaysNotesAndRests", TestSequencePlaysNotesAndRests},
        {"OutputIsNormalisedAndFaded", TestOutputIsNormalisedAndFaded},
        {"SilentRecipeIsAnError", TestSilentRecipeIsAnError},
        {"NoiseIsSeededAndDeterministic", TestNoiseIsSeededAndDeterministic},
        {"FiltersShapeTheSpectrum", TestFiltersShapeTheSpectrum},
        {"LoopsJoinWithoutAJump", TestLoopsJoinWithoutAJump},
        {"WavRoundTrip", TestWavRoundTrip},
        {"CliWritesAllOrNothing", TestCliWritesAllOrNothing},
        {"GameSoundBankIsComplete", TestGameSoundBankIsComplete},
    };
    int passed = 0;
    int failed = 0;
    for (const auto& [name, test] : tests) {
        // The counter is never reset, so the comparison with its value before the call isolates
        // this test. However many checks fail, it counts as one failed test.
        const int before = g_checkFailures;
        test();
        const bool ok = g_checkFailures == before;
        std::printf("%s %s\n", ok ? "ok  " : "FAIL", name);
        (ok ? passed : failed) += 1;
    }
    std::printf("sfxgen_tests: %d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
