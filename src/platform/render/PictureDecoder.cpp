// Pictures decoded away from the frame; see PictureDecoder.h.
#include "platform/render/PictureDecoder.h"

#include <fstream>
#include <iterator>

#include "platform/engine/Engine.h"
#include "platform/render/Capture.h"

namespace cs {

// Decodes pictures on one worker thread and hands the results back between frames, through a hook
// on the engine. Decode queues a request, Run takes the requests in order but leaves each in the
// queue while Process fills its private result, and Deliver pops finished ones from the front and
// moves each result into the job the caller holds. The mutex guards the queue, next_, stopping_
// and the finished flags; Process itself runs without it.
PictureDecoder::PictureDecoder(Engine& engine) : waitForAll_(engine.Config().headless) {
    engine.AddBetweenFramesHook([this](float) { Deliver(); });
}

PictureDecoder::~PictureDecoder() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<PictureJob> PictureDecoder::Decode(PictureRequest request, std::function<void(PictureJob&)> onDone) {
    auto work = std::make_shared<Work>();
    work->request = std::move(request);
    work->onDone = std::move(onDone);
    ++requested_;
    work->job = std::make_shared<PictureJob>();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(work);
        if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    }
    wake_.notify_one();
    return work->job;
}

size_t PictureDecoder::Pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void PictureDecoder::Process(Work& work) {
    PictureRequest& r = work.request;
    PictureJob& out = work.result;
    const std::string where = r.file.empty() ? std::string() : r.file.filename().string() + ": ";
    if (r.bytes.empty()) {
        std::ifstream in(r.file, std::ios::binary);
        // The file is read up to a byte past the largest download, so a file grown on disk
        // cannot make the read itself large.
        constexpr size_t kMaxFileBytes = 2 * 1024 * 1024 + 1;
        r.bytes.resize(kMaxFileBytes);
        if (in) in.read(r.bytes.data(), static_cast<std::streamsize>(r.bytes.size()));
        // A file shorter than the buffer sets both eof and fail, yet its gcount() bytes are good;
        // a file that did not open has no eof and counts as empty.
        r.bytes.resize(in || in.eof() ? static_cast<size_t>(in.gcount()) : 0);
        if (r.bytes.empty()) {
            out.error = where + "cannot read the file";
            return;
        }
        if (r.bytes.size() == kMaxFileBytes) {
            out.error = where + "larger than 2 MiB";
            return;
        }
    }
    if (!DecodeImage(r.bytes, r.maxSide, out.picture, out.error)) {
        out.error = where + out.error;
        return;
    }
    if (r.wantJpeg && !EncodeImage(out.picture, ImageFormat::Jpeg, out.jpeg)) {
        out.error = where + "cannot encode the picture as JPEG";
        return;
    }
    out.ok = true;
    std::string().swap(r.bytes);
}

void PictureDecoder::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || next_ < queue_.size(); });
        if (stopping_) return;
        std::shared_ptr<Work> work = queue_[next_++];
        lock.unlock();
        Process(*work);
        lock.lock();
        work->finished = true;
        finished_.notify_all();
    }
}

void PictureDecoder::Deliver() {
    std::vector<std::shared_ptr<Work>> ready;
    {
        std::unique_lock lock(mutex_);
        // A single worker takes the requests in order, so when the last one is finished all those
        // before it are too.
        if (waitForAll_) finished_.wait(lock, [this] { return queue_.empty() || queue_.back()->finished; });
        while (!queue_.empty() && queue_.front()->finished) {
            ready.push_back(std::move(queue_.front()));
            queue_.pop_front();
            // next_ is an index into the queue, so it moves down with each entry popped: with
            // three taken and two delivered it goes from 3 to 1.
            --next_;
        }
    }
    for (auto& w : ready) {
        *w->job = std::move(w->result);
        // The move above overwrites the whole job with a result whose own done is still false, so
        // done has to be set after it.
        w->job->done = true;
        // The lock is released by now, so a callback may call Decode again without a deadlock.
        if (w->onDone) w->onDone(*w->job);
    }
}

}  // namespace cs
