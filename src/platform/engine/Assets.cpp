// Sprite and clip catalogue; see Assets.h.
#include "platform/engine/Assets.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include "platform/engine/JsonText.h"

namespace cs {

// Builds the catalogue of sprites and sound clips and answers lookups in it by name. Scan walks
// the art folder, takes each SVG's size from ReadSvgSize, then reads the sound recipes. A refused
// SVG or recipe file is noted in problems and also kept for WhyNoSprite and WhyNoClip. Entries
// live in std::map, whose elements do not move, so the pointers handed out stay valid as other
// names are added. ReadSvgSize scans text instead of parsing XML, and its outputs count only when
// it returns true, since width may be written before height fails.
bool ReadSvgSize(const std::filesystem::path& file, float& width, float& height, std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    std::ifstream in(file, std::ios::binary);
    if (!in) return fail("cannot be read");
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // Cuts the buffer to what was read, so a short file leaves no trailing zero bytes. The <svg
    // tag has to begin within these first 4096 bytes.
    head.resize(static_cast<size_t>(in.gcount()));
    const size_t svg = head.find("<svg");
    if (svg == std::string::npos) return fail("no <svg> element at its start");
    const size_t end = head.find('>', svg);
    const std::string tag = head.substr(svg, end == std::string::npos ? std::string::npos : end - svg);
    // A hand-written scan: std::regex costs milliseconds per file, and the art folder has hundreds.
    auto attr = [&](const std::string& name, float& out) {
        for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
            // Requires whitespace before the name, so the "width" inside "stroke-width" is not
            // taken for the attribute.
            if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
            size_t i = at + name.size();
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            if (i >= tag.size() || tag[i] != '=') continue;
            ++i;
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            const char quote = tag[i++];
            const size_t close = tag.find(quote, i);
            if (close == std::string::npos) return fail("no width and height on the <svg> element");
            std::string value = tag.substr(i, close - i);
            // "24px" becomes "24". A bare "px" is left whole and then fails as a number.
            if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0) value.resize(value.size() - 2);
            char* stop = nullptr;
            const double number = std::strtod(value.c_str(), &stop);
            // The number must fill the whole value, so "100%" and "2em" are refused. Writing the
            // test as !(number > 0.0) also refuses NaN, which a plain <= comparison would let
            // through.
            if (value.empty() || !stop || *stop != '\0' || !(number > 0.0))
                return fail("no width and height on the <svg> element");
            // Sizes outside this range are typing mistakes, and they are harmful ones: a sprite a
            // float cannot hold, or one so small that no texel of a paint surface lands on it.
            if (number < kMinSpritePixels || number > kMaxSpritePixels)
                return fail("the " + name + " " + value + " is out of range (0.01 to 1000000000 px)");
            out = static_cast<float>(number);
            return true;
        }
        return fail("no width and height on the <svg> element");
    };
    return attr("width", width) && attr("height", height);
}

void Assets::Scan(const std::filesystem::path& contentDir, const std::filesystem::path& renderedSoundsDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path art = contentDir / "art";
    if (fs::is_directory(art, ec)) {
        std::vector<fs::path> files;
        // Every step takes an error code: a symlink loop or an unreadable folder under art/ is a
        // problem to report, not a reason to stop the game from starting.
        auto it = fs::recursive_directory_iterator(art, fs::directory_options::skip_permission_denied, ec);
        for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // Kept apart from ec, which ends the loop: one unreadable entry is reported and the
            // walk goes on.
            std::error_code entryError;
            const bool regular = it->is_regular_file(entryError);
            if (entryError) {
                problems.push_back(it->path().string() + ": cannot be read (" + entryError.message() + ")");
                continue;
            }
            if (regular && it->path().extension() == ".svg") files.push_back(it->path());
        }
        if (ec) problems.push_back(art.string() + ": not every file could be listed (" + ec.message() + ")");
        std::sort(files.begin(), files.end());  // the same catalogue whatever the directory order
        for (const fs::path& f : files) {
            float w = 0.0f, h = 0.0f;
            const std::string name = f.stem().string();
            std::string why;
            if (!ReadSvgSize(f, w, h, &why)) {
                problems.push_back(f.string() + ": " + why);
                // emplace keeps the first reason when several refused files share a stem.
                rejectedSprites_.emplace(name, f.string() + ": " + why);
                continue;
            }
            // Checked here because AddSprite quietly returns the existing entry. With a/star.svg
            // and b/star.svg the sort puts a first, so that one is kept and the other reported.
            if (sprites_.count(name)) {
                problems.push_back(f.string() + ": sprite name '" + name + "' is used twice");
                continue;
            }
            AddSprite(name, f.string(), w, h);
        }
    }
    const fs::path recipes = contentDir / "sounds" / "sounds.json";
    // A missing recipe file is not treated as a problem; the catalogue then simply gains no clips
    // from it.
    if (!fs::exists(recipes, ec)) return;
    Json j;
    std::string error;
    if (!ReadJsonFile(recipes, j, error)) {
        problems.push_back(error);
        soundsProblem_ = error;
        return;
    }
    const Json* list = nullptr;
    // Accepts either a bare array of recipes or an object holding the array under "sounds".
    if (j.is_array()) list = &j;
    else if (j.is_object() && j.contains("sounds") && j["sounds"].is_array()) list = &j["sounds"];
    if (!list) {
        soundsProblem_ = recipes.string() + ": not a list of sound recipes";
        problems.push_back(soundsProblem_);
        return;
    }
    for (const Json& r : *list) {
        if (!r.is_object() || !r.contains("name") || !r["name"].is_string()) continue;
        const std::string name = r["name"].get<std::string>();
        // Without a rendered folder the clip is still registered, with an empty file path, so its
        // name can be found. Otherwise "click" maps to click.wav in that folder.
        const fs::path wav = renderedSoundsDir.empty() ? fs::path() : renderedSoundsDir / (name + ".wav");
        AddClip(name, wav.string());
    }
}

std::string Assets::WhyNoSprite(std::string_view name) const {
    auto it = rejectedSprites_.find(name);
    return it == rejectedSprites_.end() ? std::string() : it->second;
}

// The name is ignored because all recipes come from one file, so its failure explains any clip
// that is missing.
std::string Assets::WhyNoClip(std::string_view) const {
    return soundsProblem_.empty() ? std::string() : "the sound recipes did not load: " + soundsProblem_;
}

const SpriteAsset* Assets::FindSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

const ClipAsset* Assets::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

const SpriteAsset* Assets::AddSprite(std::string name, std::string file, float width, float height) {
    // For a name already present nothing changes: the new file and size are dropped and the
    // existing entry is returned. name is copied, not moved, because the same call uses it twice.
    auto [it, inserted] = sprites_.try_emplace(name, SpriteAsset{name, std::move(file), width, height});
    return &it->second;
}

const SpriteAsset* Assets::SetPicture(const std::string& name, int width, int height, std::vector<uint8_t> rgba) {
    static uint64_t generation = 0;  // the renderer's cache tells pictures apart by `file`
    // Reuses the entry if there is one, which keeps its address the same for holders of the
    // pointer.
    SpriteAsset& a = sprites_[name];
    a.name = name;
    // The counter gives every call a new file text, even for the same name, so the cache does not
    // go on showing the old picture.
    a.file = "(picture " + name + " #" + std::to_string(++generation) + ")";
    a.width = static_cast<float>(width);
    a.height = static_cast<float>(height);
    a.rgbaWidth = width;
    a.rgbaHeight = height;
    // The pixels go into a fresh shared buffer, so anyone still holding the previous one keeps it
    // intact. Callers must supply width * height * 4 bytes, 24 for a 2 x 3 picture; the size is
    // not checked here.
    a.rgba = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
    return &a;
}

const ClipAsset* Assets::AddClip(std::string name, std::string file) {
    auto [it, inserted] = clips_.try_emplace(name, ClipAsset{name, std::move(file)});
    return &it->second;
}

}  // namespace cs
