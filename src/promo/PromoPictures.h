// The promotion's pictures for one app run. Each cached picture file is decoded once, away from
// the frame (PictureDecoder), and kept as a sprite for the rest of the run while the file stays
// as it was (same size, same time written); a file that is not a picture is remembered as such
// and logged once. The game scene is loaded afresh for every order, and the rotating panel shows
// a picture every 30 seconds: before, each showed picture cost a decode on the frame that showed
// it. Both promotion panels go through here. Depends on the engine's picture decoder and assets.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Assets.h"

namespace cs {

struct PictureLoad {
    bool done = false;                  // the sprite (or its absence) is known
    const SpriteAsset* sprite = nullptr;  // null: no such file, or not a picture (logged)
};

// The sprite of a picture file under `spriteName`: done at once when this run decoded the file
// already, else after its decode, a frame or more later. An empty path gives no sprite at once.
std::shared_ptr<PictureLoad> LoadPromoPicture(const std::filesystem::path& file, const std::string& spriteName);

// Decodes downloaded bytes and re-encodes them as JPEG away from the frame: `done` is set with
// `ok`, the `jpeg` bytes or the `error`.
struct PictureRecode {
    bool done = false;
    bool ok = false;
    std::string jpeg;
    std::string error;
};
std::shared_ptr<PictureRecode> RecodeAsJpeg(std::string bytes);

}  // namespace cs
