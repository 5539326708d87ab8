// Pictures decoded away from the frame: a downloaded promotion picture (up to 1024 x 1024, perhaps
// re-encoded as JPEG for its cache file) costs tens of milliseconds to decode, and a hostile one
// costs whatever the decoder's bounds allow (Capture.h), so none of it runs on the thread that
// draws. One worker thread, made on the first request, takes the requests in order; each result
// reaches the game between frames, on the main thread, where `done` is set.
//
// Headless (the driver, the tests) a result is always delivered at the start of the frame after
// the request, waiting for the worker if need be, so scripted runs stay deterministic; in the
// window it is delivered at the first frame after it is ready. Reach it as
// `Game().Facility<PictureDecoder>()`. Depends on the engine and the capture room's codecs.
#pragma once

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/Renderer.h"

namespace cs {

class Engine;

struct PictureRequest {
    std::string bytes;             // the picture's bytes, or empty to read `file`
    std::filesystem::path file;    // read on the worker when `bytes` is empty
    int maxSide = 1024;
    bool wantJpeg = false;         // also encode the decoded picture as JPEG into `jpeg`
};

struct PictureJob {
    bool done = false;  // set on the main thread when the result is delivered
    bool ok = false;
    RgbaImage picture;
    std::vector<uint8_t> jpeg;
    std::string error;  // why not ok: names the file when there is one
};

class PictureDecoder {
public:
    explicit PictureDecoder(Engine& engine);
    // Waits for the request in hand (a bounded decode) and drops the rest.
    ~PictureDecoder();
    PictureDecoder(const PictureDecoder&) = delete;
    PictureDecoder& operator=(const PictureDecoder&) = delete;

    // `onDone`, when given, runs on the main thread when the result is delivered, after `done`.
    std::shared_ptr<PictureJob> Decode(PictureRequest request, std::function<void(PictureJob&)> onDone = {});
    // Requests not yet delivered.
    size_t Pending() const;
    // Requests made since the engine started.
    uint64_t Requested() const { return requested_; }

private:
    struct Work {
        PictureRequest request;
        std::shared_ptr<PictureJob> job;
        std::function<void(PictureJob&)> onDone;
        PictureJob result;
        bool finished = false;
    };
    void Run();
    void Deliver();
    static void Process(Work& work);

    bool waitForAll_ = true;  // headless: deliver everything asked before this frame
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Work>> queue_;  // in order of asking, delivered in that order
    size_t next_ = 0;                          // index in queue_ of the next one the worker takes
    bool stopping_ = false;
    uint64_t requested_ = 0;  // main thread only
    std::thread worker_;
};

}  // namespace cs
