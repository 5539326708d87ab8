// Sprite and clip catalogue; see Assets.h.
#include "platform/Assets.h"

#include <fstream>
#include <cctype>
#include <cstdlib>
#include <sstream>

namespace cs {

// Builds the lookup tables from sprite and clip names to their assets. `Scan` walks the art
// folder, gets each size from `ReadSvgSize` and stores the sprite through `AddSprite`, then reads
// the recipe list and stores its names through `AddClip`; the finders return null for a name that
// was not added. An art file without a usable size is noted in `problems` and skipped.
// `ReadSvgSize` looks at the first 4096 bytes alone, so both attributes must lie within them.
bool ReadSvgSize(const std::filesystem::path& file, float& width, float& height) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(in.gcount()));
    const size_t svg = head.find("<svg");
    if (svg == std::string::npos) return false;
    const size_t end = head.find('>', svg);
    const std::string tag = head.substr(svg, end == std::string::npos ? std::string::npos : end - svg);
    // A hand-written scan: std::regex costs milliseconds per file, and the art folder has hundreds.
    auto attr = [&](const std::string& name, float& out) {
        for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
            // Only a name after whitespace counts, so the `width` inside `stroke-width` is passed
            // over.
            if (at == 0 || !std::isspace(static_cast<unsigned char>(tag[at - 1]))) continue;
            size_t i = at + name.size();
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            if (i >= tag.size() || tag[i] != '=') continue;
            ++i;
            while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i]))) ++i;
            if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
            const char quote = tag[i++];
            const size_t close = tag.find(quote, i);
            if (close == std::string::npos) return false;
            std::string value = tag.substr(i, close - i);
            // `108px` becomes `108`; other units such as `10mm` or `50%` leave text behind the
            // number and fail the check below, as do zero and negative sizes.
            if (value.size() > 2 && value.compare(value.size() - 2, 2, "px") == 0) value.resize(value.size() - 2);
            char* end = nullptr;
            out = std::strtof(value.c_str(), &end);
            return end && *end == '\0' && !value.empty() && out > 0.0f;
        }
        return false;
    };
    return attr("width", width) && attr("height", height);
}

void Assets::Scan(const std::filesystem::path& contentDir, const std::filesystem::path& renderedSoundsDir) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path art = contentDir / "art";
    if (fs::is_directory(art, ec)) {
        std::vector<fs::path> files;
        for (auto it = fs::recursive_directory_iterator(art, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec) break;
            if (it->is_regular_file() && it->path().extension() == ".svg") files.push_back(it->path());
        }
        std::sort(files.begin(), files.end());  // the same catalogue whatever the directory order
        for (const fs::path& f : files) {
            float w = 0.0f, h = 0.0f;
            if (!ReadSvgSize(f, w, h)) {
                problems.push_back(f.string() + ": no width and height on the <svg> element");
                continue;
            }
            const std::string name = f.stem().string();
            // The size is read first, so a file without one does not claim its name. Of
            // `a/cake.svg` and `b/cake.svg`, the first in sorted order stays.
            if (sprites_.count(name)) {
                problems.push_back(f.string() + ": sprite name '" + name + "' is used twice");
                continue;
            }
            AddSprite(name, f.string(), w, h);
        }
    }
    const fs::path recipes = contentDir / "sounds" / "sounds.json";
    std::ifstream in(recipes);
    if (in) {
        // With exceptions turned off, broken JSON yields a discarded value that is neither array
        // nor object, so it ends in the problem below. A bare array and an object with a `sounds`
        // array are both accepted.
        Json j = Json::parse(in, nullptr, false);
        const Json* list = nullptr;
        if (j.is_array()) list = &j;
        else if (j.is_object() && j.contains("sounds") && j["sounds"].is_array()) list = &j["sounds"];
        if (!list) {
            problems.push_back(recipes.string() + ": not a list of sound recipes");
            return;
        }
        for (const Json& r : *list) {
            if (!r.is_object() || !r.contains("name") || !r["name"].is_string()) continue;
            const std::string name = r["name"].get<std::string>();
            // The file's existence is not checked here; without a rendered folder the clip gets an
            // empty path but can still be found by name.
            const fs::path wav = renderedSoundsDir.empty() ? fs::path() : renderedSoundsDir / (name + ".wav");
            AddClip(name, wav.string());
        }
    }
}

const SpriteAsset* Assets::FindSprite(std::string_view name) const {
    auto it = sprites_.find(name);
    return it == sprites_.end() ? nullptr : &it->second;
}

const ClipAsset* Assets::FindClip(std::string_view name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

// A name already present keeps its first asset, and the returned pointer is to that one. Map nodes
// do not move, so pointers stay valid as more are added.
const SpriteAsset* Assets::AddSprite(std::string name, std::string file, float width, float height) {
    auto [it, inserted] = sprites_.try_emplace(name, SpriteAsset{name, std::move(file), width, height});
    return &it->second;
}

const ClipAsset* Assets::AddClip(std::string name, std::string file) {
    auto [it, inserted] = clips_.try_emplace(name, ClipAsset{name, std::move(file)});
    return &it->second;
}

}  // namespace cs
