// Recipe reader: JSON document -> RecipeBook, checking every field.
//
// The reader walks the document with a path ("layers[2].envelope.attack") so every error
// names the recipe and the field. It throws a private exception internally and turns it
// into a ReadResult at the public entry points; nothing escapes to the caller.
#include "Recipe.h"

#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "Random.h"

namespace sfxgen {
namespace {

using nlohmann::json;

// Carries the recipe and field part of an error message up to ReadRecipes, which catches it and
// puts the file name in front.
struct ReadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One JSON object being read, with the path that leads to it. Keys that are read are
// remembered so that CheckNoUnknownKeys can reject the rest (typos, stale fields).
class ObjectReader {
public:
    // Keeps a reference to the JSON object, not a copy, so the document must outlive the reader.
    // The recipe name and path are owned strings.
    ObjectReader(const json& object, std::string recipe, std::string path)
        : object_(object), recipe_(std::move(recipe)), path_(std::move(path)) {}

    // Takes a key relative to this object and joins the path itself. With path "layers[2]" and key
    // "freq" the message reads "recipe 'NAME': field 'layers[2].freq': ...". Passing an already
    // joined path would repeat the prefix.
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        std::string message;
        if (!recipe_.empty()) message += "recipe '" + recipe_ + "': ";
        message += "field '" + Join(key) + "': " + what;
        throw ReadError(message);
    }

    // Marks the key as known even when it is absent. The other readers go through here, so asking
    // for a field is what makes CheckNoUnknownKeys accept it.
    bool Has(const std::string& key) {
        seen_.insert(key);
        return object_.contains(key);
    }

    const json& Get(const std::string& key) {
        if (!Has(key)) Fail(key, "is required");
        return object_.at(key);
    }

    // The fallback is returned without a range check, so a default may lie outside the range
    // allowed to a written value. ReadLayer uses this for freqEnd, where 0 means no glide but a
    // tonal layer must write at least 1.
    double Number(const std::string& key, double fallback, double min, double max) {
        if (!Has(key)) return fallback;
        return CheckedNumber(key, object_.at(key), min, max);
    }

    double RequiredNumber(const std::string& key, double min, double max) {
        return CheckedNumber(key, Get(key), min, max);
    }

    double CheckedNumber(const std::string& key, const json& value, double min, double max) const {
        if (!value.is_number()) Fail(key, "must be a number, not " + value.dump());
        const double number = value.get<double>();
        // Written as a negated "in range" test so that NaN, which fails both comparisons, is
        // rejected too. Both bounds are allowed values.
        if (!(number >= min && number <= max)) {
            std::ostringstream text;
            text << "must be between " << min << " and " << max << ", not " << value.dump();
            Fail(key, text.str());
        }
        return number;
    }

    std::string Text(const std::string& key, const std::string& fallback) {
        if (!Has(key)) return fallback;
        const json& value = object_.at(key);
        if (!value.is_string()) Fail(key, "must be a string, not " + value.dump());
        return value.get<std::string>();
    }

    // The child starts with its own empty set of seen keys. The parent's check covers only its own
    // level, so whoever reads the child must call CheckNoUnknownKeys on it as well.
    ObjectReader Child(const std::string& key) {
        const json& value = Get(key);
        if (!value.is_object()) Fail(key, "must be an object");
        return ObjectReader(value, recipe_, Join(key));
    }

    // Call this after the last read of the object, since a field not yet asked for counts as
    // unknown. A "comment" key is let through at every level that is checked here.
    void CheckNoUnknownKeys() const {
        for (const auto& [key, value] : object_.items()) {
            if (!seen_.count(key) && key != "comment") Fail(key, "is not a known field");
        }
    }

    std::string Join(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    const std::string& Recipe() const { return recipe_; }

private:
    const json& object_;
    std::string recipe_;
    std::string path_;
    std::set<std::string> seen_;
};

// Needs no return after the last test because Fail is marked noreturn. A new wave needs a line
// here, in the error text and in NameOf.
Wave ReadWave(ObjectReader& reader) {
    const std::string name = reader.Text("wave", "sine");
    if (name == "sine") return Wave::Sine;
    if (name == "triangle") return Wave::Triangle;
    if (name == "square") return Wave::Square;
    if (name == "saw") return Wave::Saw;
    if (name == "noise") return Wave::Noise;
    reader.Fail("wave", "unknown wave \"" + name + "\" (use sine, triangle, square, saw or noise)");
}

// The envelope passed in supplies the defaults, so a recipe can change one field and keep the
// others. In a crossfade loop, {"attack": 0.1} still has sustain 1 and release 0.
Envelope ReadEnvelope(ObjectReader reader, Envelope envelope) {
    envelope.attack = reader.Number("attack", envelope.attack, 0.0, 10.0);
    envelope.decay = reader.Number("decay", envelope.decay, 0.0, 10.0);
    envelope.sustain = reader.Number("sustain", envelope.sustain, 0.0, 1.0);
    envelope.release = reader.Number("release", envelope.release, 0.0, 10.0);
    reader.CheckNoUnknownKeys();
    return envelope;
}

// Rate and depth have no defaults: once the object is present, both must be written. The caller
// sets the depth limit, 24 semitones for vibrato and 1 for tremolo.
Modulation ReadModulation(ObjectReader reader, double maxDepth) {
    Modulation modulation;
    modulation.rate = reader.RequiredNumber("rate", 0.0, 200.0);
    modulation.depth = reader.RequiredNumber("depth", 0.0, maxDepth);
    reader.CheckNoUnknownKeys();
    return modulation;
}

std::vector<Note> ReadNoteList(ObjectReader& layer, double defaultLength) {
    const json& list = layer.Get("notes");
    if (!list.is_array() || list.empty()) layer.Fail("notes", "must be a non-empty array");
    std::vector<Note> notes;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The new reader needs the full path, such as "layers[2].notes[0]", while layer.Fail below
        // gets only "notes[0]" because it adds the layer's path itself.
        const std::string path = layer.Join("notes") + "[" + std::to_string(i) + "]";
        if (!list[i].is_object()) layer.Fail("notes[" + std::to_string(i) + "]", "must be an object");
        ObjectReader reader(list[i], layer.Recipe(), path);
        Note note;
        note.at = reader.RequiredNumber("at", 0.0, 60.0);
        note.semitones = reader.Number("semitones", 0.0, -48.0, 48.0);
        note.length = reader.Number("length", defaultLength, 0.001, 60.0);
        note.gain = reader.Number("gain", 1.0, 0.0, 4.0);
        reader.CheckNoUnknownKeys();
        notes.push_back(note);
    }
    return notes;
}

// "sequence": evenly spaced notes, an arpeggio or a tick pattern; null entries are rests.
std::vector<Note> ReadSequence(ObjectReader reader, double defaultLength) {
    const double step = reader.RequiredNumber("step", 0.001, 10.0);
    // By default a note lasts one step, so neighbours do not overlap, but no longer than the
    // layer. Step 0.1 in a layer of 0.5 s gives 0.1; step 0.8 gives 0.5.
    const double noteLength = reader.Number("noteLength", std::min(step, defaultLength), 0.001, 60.0);
    const json& semitones = reader.Get("semitones");
    if (!semitones.is_array() || semitones.empty()) reader.Fail("semitones", "must be a non-empty array");
    std::vector<double> gains;
    if (reader.Has("gains")) {
        const json& list = reader.Get("gains");
        if (!list.is_array() || list.size() != semitones.size())
            reader.Fail("gains", "must be an array as long as 'semitones'");
        for (std::size_t i = 0; i < list.size(); ++i)
            gains.push_back(reader.CheckedNumber("gains[" + std::to_string(i) + "]", list[i], 0.0, 4.0));
    }
    std::vector<Note> notes;
    for (std::size_t i = 0; i < semitones.size(); ++i) {
        // A rest adds no note but still uses up its step, because the time comes from i. With step
        // 0.1, [0, null, 7] gives notes at 0 and 0.2 s. The gains are indexed the same way, so a
        // rest needs an entry there too.
        if (semitones[i].is_null()) continue;
        Note note;
        note.at = step * static_cast<double>(i);
        note.semitones = reader.CheckedNumber("semitones[" + std::to_string(i) + "]", semitones[i], -48.0, 48.0);
        note.length = noteLength;
        note.gain = gains.empty() ? 1.0 : gains[i];
        notes.push_back(note);
    }
    if (notes.empty()) reader.Fail("semitones", "has only rests");
    reader.CheckNoUnknownKeys();
    return notes;
}

// "scatter": notes at seeded random times inside the layer, for crinkles, fizz and glitter.
std::vector<Note> ReadScatter(ObjectReader reader, double layerLength, std::uint32_t seed) {
    // A fractional count is cut down to a whole number, so 2.9 gives 2 notes; the minimum of 1
    // keeps the list from being empty.
    const int count = static_cast<int>(reader.RequiredNumber("count", 1.0, 2000.0));
    const double noteLength = reader.RequiredNumber("noteLength", 0.001, 10.0);
    const double spread = reader.Number("spread", 0.0, 0.0, 48.0);
    const double gainSpread = reader.Number("gainSpread", 0.0, 0.0, 1.0);
    reader.CheckNoUnknownKeys();
    // Keeps layerLength - noteLength from going negative below, where it is the range of start
    // times.
    if (noteLength > layerLength) reader.Fail("noteLength", "is longer than the layer");
    Random random(seed);
    std::vector<Note> notes;
    for (int i = 0; i < count; ++i) {
        Note note;
        // Every note takes three draws in a fixed order: time, pitch, gain. Adding or reordering
        // draws would change existing scattered sounds. In a 1 s layer with 0.2 s notes, starts
        // fall in 0 to 0.8, so each note ends inside the layer.
        note.at = random.Uniform() * (layerLength - noteLength);
        note.semitones = (random.Uniform() * 2.0 - 1.0) * spread;
        note.length = noteLength;
        note.gain = 1.0 - random.Uniform() * gainSpread;
        notes.push_back(note);
    }
    return notes;
}

// Uses the recipe's name, duration, loop mode and loopCrossfade, so ReadRecipe must have filled
// those in first. The index only provides the default seed.
Layer ReadLayer(ObjectReader reader, const Recipe& recipe, std::size_t index) {
    Layer layer;
    layer.wave = ReadWave(reader);
    const bool noise = layer.wave == Wave::Noise;
    // Noise may have a rate of 0, its default, while a pitched wave needs at least 1 Hz.
    layer.freq = reader.Number("freq", noise ? 0.0 : 440.0, noise ? 0.0 : 1.0, 20000.0);
    layer.freqEnd = reader.Number("freqEnd", 0.0, noise ? 0.0 : 1.0, 20000.0);
    const std::string glide = reader.Text("glide", "exp");
    if (glide == "exp") layer.glide = Glide::Exponential;
    else if (glide == "linear") layer.glide = Glide::Linear;
    else reader.Fail("glide", "unknown glide \"" + glide + "\" (use exp or linear)");
    layer.duty = reader.Number("duty", 0.5, 0.05, 0.95);
    layer.start = reader.Number("start", 0.0, 0.0, 60.0);
    if (layer.start >= recipe.duration) reader.Fail("start", "is at or after the end of the sound");
    // A crossfade loop needs material past its end to blend into the start, so the default length
    // reaches that far. Duration 2, crossfade 0.05 and start 0.5 give 1.55 s.
    const double extra = recipe.loop == LoopMode::Crossfade ? recipe.loopCrossfade : 0.0;
    layer.length = reader.Number("length", recipe.duration + extra - layer.start, 0.001, 60.0);
    layer.gain = reader.Number("gain", 1.0, 0.0, 4.0);
    // A drone runs straight through the loop point, so by default it neither fades in nor out.
    if (recipe.loop == LoopMode::Crossfade) layer.envelope = Envelope{0.0, 0.0, 1.0, 0.0};
    if (reader.Has("envelope")) layer.envelope = ReadEnvelope(reader.Child("envelope"), layer.envelope);
    if (reader.Has("vibrato")) layer.vibrato = ReadModulation(reader.Child("vibrato"), 24.0);
    if (reader.Has("tremolo")) layer.tremolo = ReadModulation(reader.Child("tremolo"), 1.0);
    layer.lowpass = reader.Number("lowpass", 0.0, 0.0, 20000.0);
    layer.lowpassEnd = reader.Number("lowpassEnd", 0.0, 0.0, 20000.0);
    if (layer.lowpassEnd > 0.0 && layer.lowpass <= 0.0) reader.Fail("lowpassEnd", "needs 'lowpass'");
    layer.highpass = reader.Number("highpass", 0.0, 0.0, 20000.0);
    // The default seed is the layer's position plus one, so moving a layer that has no seed
    // changes its random values. A double holds every 32-bit integer exactly; fractions are cut
    // off.
    layer.seed = static_cast<std::uint32_t>(reader.Number("seed", static_cast<double>(index + 1), 0.0, 4294967295.0));
    const std::uint32_t noteSeed = MixSeed(recipe.name, layer.seed);

    // All three keys are asked for up front, which marks them as seen. When none is present, one
    // note spanning the whole layer is added, so the note list is never empty.
    const int forms = int(reader.Has("notes")) + int(reader.Has("sequence")) + int(reader.Has("scatter"));
    if (forms > 1) reader.Fail("notes", "use only one of 'notes', 'sequence' and 'scatter'");
    if (reader.Has("notes")) layer.notes = ReadNoteList(reader, layer.length);
    else if (reader.Has("sequence")) layer.notes = ReadSequence(reader.Child("sequence"), layer.length);
    else if (reader.Has("scatter")) layer.notes = ReadScatter(reader.Child("scatter"), layer.length, noteSeed ^ 0x9e3779b9u);
    else layer.notes.push_back(Note{0.0, 0.0, layer.length, 1.0});
    reader.CheckNoUnknownKeys();
    return layer;
}

// The name becomes part of the output path, so dots, slashes and spaces are refused along with
// non-ASCII bytes.
bool IsFileNameSafe(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (const char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Reads the name by hand first, because ObjectReader needs it for its messages. Until then errors
// point to the entry by position, such as "sounds[3]".
Recipe ReadRecipe(const json& object, std::size_t index) {
    const std::string where = "sounds[" + std::to_string(index) + "]";
    if (!object.is_object()) throw ReadError("field '" + where + "': must be an object");
    if (!object.contains("name") || !object.at("name").is_string())
        throw ReadError("field '" + where + ".name': is required and must be a string");
    Recipe recipe;
    recipe.name = object.at("name").get<std::string>();
    ObjectReader reader(object, recipe.name, "");
    // Marks the name as seen, since it was read without the reader; otherwise the final check
    // would reject it as unknown.
    reader.Has("name");
    if (!IsFileNameSafe(recipe.name)) reader.Fail("name", "must be 1-64 letters, digits or '_' (it names the file)");
    recipe.duration = reader.RequiredNumber("duration", 0.02, 30.0);
    recipe.volume = reader.Number("volume", recipe.volume, 0.001, kMaxVolume);
    const std::string loop = reader.Text("loop", "none");
    if (loop == "none") recipe.loop = LoopMode::None;
    else if (loop == "crossfade") recipe.loop = LoopMode::Crossfade;
    else if (loop == "wrap") recipe.loop = LoopMode::Wrap;
    else reader.Fail("loop", "unknown loop mode \"" + loop + "\" (use none, crossfade or wrap)");
    // Must come after the duration, which sets the upper limit. A 1 s sound allows at most 0.5 s
    // written for the crossfade and for each fade.
    recipe.loopCrossfade = reader.Number("loopCrossfade", recipe.loopCrossfade, 0.001, recipe.duration / 2.0);
    recipe.fadeIn = reader.Number("fadeIn", recipe.fadeIn, 0.0, recipe.duration / 2.0);
    recipe.fadeOut = reader.Number("fadeOut", recipe.fadeOut, 0.0, recipe.duration / 2.0);
    recipe.lowpass = reader.Number("lowpass", 0.0, 0.0, 20000.0);
    const json& layers = reader.Get("layers");
    if (!layers.is_array() || layers.empty()) reader.Fail("layers", "must be a non-empty array");
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const std::string path = "layers[" + std::to_string(i) + "]";
        if (!layers[i].is_object()) reader.Fail(path, "must be an object");
        recipe.layers.push_back(ReadLayer(ObjectReader(layers[i], recipe.name, path), recipe, i));
    }
    reader.CheckNoUnknownKeys();
    return recipe;
}

}  // namespace

// Stops at the first error. The book may then already hold the recipes read before it, so callers
// must test ok before using it.
ReadResult ReadRecipes(const json& document, std::string_view fileName) {
    ReadResult result;
    const std::string prefix = std::string(fileName) + ": ";
    try {
        if (!document.is_object() || !document.contains("sounds") || !document.at("sounds").is_array())
            throw ReadError("field 'sounds': the document must be an object with a 'sounds' array");
        for (const auto& [key, value] : document.items()) {
            if (key != "sounds" && key != "comment") throw ReadError("field '" + key + "': is not a known field");
        }
        std::set<std::string> names;
        const json& sounds = document.at("sounds");
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            Recipe recipe = ReadRecipe(sounds[i], i);
            // The name is the WAV file stem, so a second recipe with the same name would overwrite
            // the first one's file.
            if (!names.insert(recipe.name).second)
                throw ReadError("recipe '" + recipe.name + "': field 'name': is used by an earlier recipe");
            result.book.recipes.push_back(std::move(recipe));
        }
    } catch (const ReadError& error) {
        result.error = prefix + error.what();
        return result;
    }
    result.ok = true;
    return result;
}

ReadResult ReadRecipesFile(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        ReadResult result;
        result.error = path + ": cannot open the file";
        return result;
    }
    // With exceptions off, a syntax error yields a discarded value, which is tested next. Comments
    // in the JSON text are skipped.
    json document = json::parse(file, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/true);
    if (document.is_discarded()) {
        ReadResult result;
        result.error = path + ": not valid JSON";
        return result;
    }
    return ReadRecipes(document, path);
}

// Returns the spellings that ReadWave accepts, so the two must change together. The "?" is reached
// only by a value outside the enum.
const char* NameOf(Wave wave) {
    switch (wave) {
        case Wave::Sine: return "sine";
        case Wave::Triangle: return "triangle";
        case Wave::Square: return "square";
        case Wave::Saw: return "saw";
        case Wave::Noise: return "noise";
    }
    return "?";
}

}  // namespace sfxgen
