// The promotion's pictures for one app run; see PromoPictures.h.
#include "promo/PromoPictures.h"

#include <map>
#include <system_error>

#include "platform/engine/Engine.h"
#include "platform/render/PictureDecoder.h"
#include "promo/CrossPromoDescriptor.h"

namespace cs {

namespace {

// Tells whether a file was rewritten since it was decoded. The default comparison needs both size
// and write time to match.
struct FileStamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const FileStamp&) const = default;
};

// One remembered decode, with the file state and sprite name it was made for. If either differs,
// the entry is replaced.
struct Kept {
    FileStamp stamp;
    std::string spriteName;
    std::shared_ptr<PictureLoad> load;
};

struct RunPictures {
    uint64_t run = 0;
    std::map<std::filesystem::path, Kept> files;
};

// A new run drops every entry, since the sprites they point to were made by the earlier engine's
// assets.
RunPictures& Pictures() {
    static RunPictures pictures;
    if (pictures.run != Game().RunId()) pictures = RunPictures{Game().RunId(), {}};
    return pictures;
}

// False for a missing file or a failed query, in which case the stamp may be half filled and must
// not be used.
bool StampOf(const std::filesystem::path& file, FileStamp& stamp) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return false;
    stamp.size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    stamp.written = std::filesystem::last_write_time(file, ec);
    return !ec;
}

}  // namespace

std::shared_ptr<PictureLoad> LoadPromoPicture(const std::filesystem::path& file, const std::string& spriteName) {
    FileStamp stamp;
    if (file.empty() || !StampOf(file, stamp)) {
        // This empty answer is not stored, so a picture that is downloaded later is found by the
        // next call.
        auto none = std::make_shared<PictureLoad>();
        none->done = true;
        return none;
    }
    RunPictures& run = Pictures();
    auto it = run.files.find(file);
    if (it != run.files.end() && it->second.stamp == stamp && it->second.spriteName == spriteName) return it->second.load;
    auto load = std::make_shared<PictureLoad>();
    // Stored before the decode is requested, so a second caller arriving meanwhile shares this
    // load instead of starting another.
    run.files[file] = Kept{stamp, spriteName, load};
    PictureRequest request;
    request.file = file;
    request.maxSide = kPictureMaxSide;
    // Delivered on the main thread even when the panel that asked is gone: the next one finds it.
    Game().Facility<PictureDecoder>().Decode(std::move(request), [load, spriteName](PictureJob& job) {
        if (job.ok) load->sprite = Game().GetAssets().SetPicture(spriteName, job.picture.width, job.picture.height, std::move(job.picture.pixels));
        else Log("promo: " + LoggableText(job.error) + "; no picture shown");
        // Set last, on success and failure alike: waiting sequences read the sprite as soon as
        // they see it.
        load->done = true;
    });
    return load;
}

std::shared_ptr<PictureRecode> RecodeAsJpeg(std::string bytes) {
    auto recode = std::make_shared<PictureRecode>();
    PictureRequest request;
    request.bytes = std::move(bytes);
    request.maxSide = kPictureMaxSide;
    request.wantJpeg = true;
    // The callback holds its own reference to the result, so the result outlives a caller that
    // stops waiting.
    Game().Facility<PictureDecoder>().Decode(std::move(request), [recode](PictureJob& job) {
        recode->ok = job.ok;
        recode->jpeg.assign(job.jpeg.begin(), job.jpeg.end());
        recode->error = job.error;
        recode->done = true;
    });
    return recode;
}

}  // namespace cs
