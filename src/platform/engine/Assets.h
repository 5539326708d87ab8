// The catalogue of sprites and sound clips that scene files name. Sprites are our SVG files under
// content/art/ (any subfolder; the name is the file stem) and know their native size from the
// SVG's width and height. Clips are the sound recipes of content/sounds/sounds.json, rendered
// to WAV files at build time. Names must be unique; a duplicate is reported and the first kept.
// A file that cannot be used (an unreadable entry, an SVG without a sensible size, recipes that
// are not valid JSON) is reported in `problems` and remembered, so that a scene naming what it
// would have held is told why the sprite or sound is missing.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Fields.h"

namespace cs {

class Assets {
public:
    // Scans the content folder. Problems (unreadable files, duplicate names) go to `problems`.
    void Scan(const std::filesystem::path& contentDir, const std::filesystem::path& renderedSoundsDir = {});
    const SpriteAsset* FindSprite(std::string_view name) const;
    const ClipAsset* FindClip(std::string_view name) const;
    // Why there is no sprite or sound of that name, when a refused file explains it; else empty.
    std::string WhyNoSprite(std::string_view name) const;
    std::string WhyNoClip(std::string_view name) const;
    // Adds a sprite by hand (tests, generated art).
    const SpriteAsset* AddSprite(std::string name, std::string file, float width, float height);
    const ClipAsset* AddClip(std::string name, std::string file);
    // Adds or replaces a sprite drawn from decoded RGBA pixels (width x height, 4 bytes each),
    // shown at `width` x `height` reference pixels. The address stays the same for a name, so a
    // SpriteRef keeps working when the picture behind it changes.
    const SpriteAsset* SetPicture(const std::string& name, int width, int height, std::vector<uint8_t> rgba);
    size_t SpriteCount() const { return sprites_.size(); }
    std::vector<std::string> problems;

private:
    std::map<std::string, SpriteAsset, std::less<>> sprites_;
    std::map<std::string, ClipAsset, std::less<>> clips_;
    std::map<std::string, std::string, std::less<>> rejectedSprites_;  // name -> why its file was refused
    std::string soundsProblem_;                                        // why sounds.json gave no recipes
};

// The native sizes a sprite may have, in reference pixels (the messages quote these).
constexpr double kMinSpritePixels = 0.01;
constexpr double kMaxSpritePixels = 1e9;

// Reads width and height (in px or unitless) from the root <svg> element; false, with the reason
// in `why`, when they are missing or outside the sizes above.
bool ReadSvgSize(const std::filesystem::path& file, float& width, float& height, std::string* why = nullptr);

}  // namespace cs
