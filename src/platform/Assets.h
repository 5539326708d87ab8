// The catalogue of sprites and sound clips that scene files name. Sprites are our SVG files under
// content/art/ (any subfolder; the name is the file stem) and know their native size from the
// SVG's width and height. Clips are the sound recipes of content/sounds/sounds.json, rendered
// to WAV files at build time. Names must be unique; a duplicate is reported and the first kept.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Fields.h"

namespace cs {

class Assets {
public:
    // Scans the content folder. Problems (unreadable files, duplicate names) go to `problems`.
    void Scan(const std::filesystem::path& contentDir, const std::filesystem::path& renderedSoundsDir = {});
    const SpriteAsset* FindSprite(std::string_view name) const;
    const ClipAsset* FindClip(std::string_view name) const;
    // Adds a sprite by hand (tests, generated art).
    const SpriteAsset* AddSprite(std::string name, std::string file, float width, float height);
    const ClipAsset* AddClip(std::string name, std::string file);
    size_t SpriteCount() const { return sprites_.size(); }
    std::vector<std::string> problems;

private:
    std::map<std::string, SpriteAsset, std::less<>> sprites_;
    std::map<std::string, ClipAsset, std::less<>> clips_;
};

// Reads width and height (in px or unitless) from the root <svg> element; false when missing.
bool ReadSvgSize(const std::filesystem::path& file, float& width, float& height);

}  // namespace cs
