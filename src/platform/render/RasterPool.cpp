// The renderer's rasterisation workers (see detail/RasterPool.h).
#include "platform/render/detail/RasterPool.h"

#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace cs::renderdetail {

// Turns SVG text into RGBA surfaces on worker threads. Submit queues a picture as one job or as
// several bands, Work takes jobs from the front, and Do draws them; the worker that ends a
// picture's last band puts the answer in done_, from where TakeDone hands it, surface included, to
// the caller. One mutex guards the queue, the running ids, the answers and the band tallies.
// Finished surfaces count in waitingBytes_ until Released is told of them, and at the bound no new
// picture is started.
RasterPool::RasterPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

RasterPool::~RasterPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Jobs not yet started are dropped; a worker in the middle of one finishes it, sees
        // stopping_ and frees its own surface.
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    for (Done& d : done_)
        if (d.surface) SDL_FreeSurface(d.surface);
}

// Frees a banded picture that was not handed over; Do sets the pointer to null when it passes the
// surface on.
RasterPool::Banded::~Banded() {
    if (surface) SDL_FreeSurface(surface);
}

SDL_Surface* RasterPool::RasteriseWhole(const std::string& bytes, int width, int height, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!loaded) {
        error = SDL_GetError();
        return nullptr;
    }
    // RGBA32 is R, G, B, A in memory order on every platform, which Opaque needs to find alpha in
    // the fourth byte.
    if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) error = SDL_GetError();
    return rgba;
}

// Draws the band as a small picture of its own, then copies only its rows into the whole. With top
// 100, first 98 and rows 50, rows 2 to 51 of the part land on rows 100 to 149. No lock is held
// while several workers write to one surface, so the row ranges of its bands must not overlap.
bool RasterPool::RasteriseBand(const SvgBand& band, SDL_Surface& whole, std::string& error) {
    SDL_Surface* part = RasteriseWhole(band.svg, whole.w, band.drawnRows, error);
    if (!part) return false;
    // Checked before copying, since a smaller part would make memcpy read past its pixels.
    const bool fits = part->w == whole.w && part->h == band.drawnRows;
    if (fits) {
        const size_t rowBytes = static_cast<size_t>(whole.w) * 4;
        for (int y = 0; y < band.rows; ++y)
            std::memcpy(static_cast<uint8_t*>(whole.pixels) + static_cast<size_t>(band.top + y) * whole.pitch,
                        static_cast<const uint8_t*>(part->pixels) + static_cast<size_t>(band.top - band.first + y) * part->pitch, rowBytes);
    } else {
        error = "a band came out " + std::to_string(part->w) + "x" + std::to_string(part->h);
    }
    SDL_FreeSurface(part);
    return fits;
}

// Does on the calling thread what the workers do, one band after another. Success is told by the
// returned surface: error can still hold a band's message when the whole drawing then works.
SDL_Surface* RasterPool::Rasterise(const std::string& bytes, int width, int height, std::string& error) {
    const std::vector<SvgBand> bands = CutIntoBands(bytes, width, height);
    if (bands.empty()) return RasteriseWhole(bytes, width, height, error);
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    bool ok = whole != nullptr;
    for (size_t i = 0; ok && i < bands.size(); ++i) ok = RasteriseBand(bands[i], *whole, error);
    if (ok) return whole;
    if (whole) SDL_FreeSurface(whole);
    return RasteriseWhole(bytes, width, height, error);  // as a worker does when a band fails
}

bool RasterPool::Opaque(const SDL_Surface& rgba, int top, int rows) {
    // Negative rows mean down to the bottom; top 100 with rows 50 looks at rows 100 to 149. An
    // empty range counts as opaque.
    const int end = rows < 0 ? rgba.h : std::min(rgba.h, top + rows);
    for (int y = std::max(top, 0); y < end; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba.pixels) + static_cast<size_t>(y) * rgba.pitch;
        for (int x = 0; x < rgba.w; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

void RasterPool::Submit(uint64_t id, std::shared_ptr<const std::string> bytes, int width, int height) {
    // Cutting gains nothing with a single worker, and it is done before the lock is taken so that
    // it holds nobody up.
    std::vector<SvgBand> bands = workers_.size() > 1 ? CutIntoBands(*bytes, width, height) : std::vector<SvgBand>{};
    {
        std::lock_guard lock(mutex_);
        if (bands.empty()) {
            queue_.push_back(Job{id, std::move(bytes), width, height, nullptr, {}});
        } else {
            auto whole = std::make_shared<Banded>();
            whole->bytes = std::move(bytes);
            whole->width = width;
            whole->height = height;
            whole->bandsLeft = static_cast<int>(bands.size());
            for (SvgBand& b : bands) queue_.push_back(Job{id, nullptr, width, height, whole, std::move(b)});
        }
    }
    // The bands were moved out one by one, which leaves the vector's size as it was, so this still
    // tells the two cases apart.
    if (bands.empty()) wake_.notify_one();
    else wake_.notify_all();
}

std::vector<RasterPool::Done> RasterPool::TakeDone() {
    std::lock_guard lock(mutex_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
}

// The caller holds the mutex. Each running band has its own entry in running_, so a picture stays
// pending until its last band is done.
bool RasterPool::PendingLocked(uint64_t id) const {
    return std::any_of(queue_.begin(), queue_.end(), [&](const Job& j) { return j.id == id; }) ||
           std::find(running_.begin(), running_.end(), id) != running_.end();
}

bool RasterPool::WaitFor(uint64_t id, std::chrono::microseconds budget) {
    std::unique_lock lock(mutex_);
    return finished_.wait_for(lock, budget, [&] { return !PendingLocked(id); });
}

void RasterPool::WaitAll(std::chrono::microseconds budget) {
    std::unique_lock lock(mutex_);
    finished_.wait_for(lock, budget, [&] { return queue_.empty() && running_.empty(); });
}

void RasterPool::WaitForAnswer(std::chrono::microseconds budget) {
    std::unique_lock lock(mutex_);
    // Also ends when no work is left, as no answer could then come and the whole budget would be
    // waited out.
    finished_.wait_for(lock, budget, [&] { return !done_.empty() || (queue_.empty() && running_.empty()); });
}

bool RasterPool::Pending(uint64_t id) {
    std::lock_guard lock(mutex_);
    return PendingLocked(id);
}

bool RasterPool::Idle() {
    std::lock_guard lock(mutex_);
    return queue_.empty() && running_.empty();
}

void RasterPool::Hold(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

void RasterPool::BoundWaiting(size_t bytes) {
    {
        std::lock_guard lock(mutex_);
        waitingBound_ = bytes;
    }
    wake_.notify_all();
}

void RasterPool::Released(size_t bytes) {
    if (bytes == 0) return;
    {
        std::lock_guard lock(mutex_);
        // Clamped because the count is unsigned: releasing 150 with 100 counted gives 0 instead of
        // wrapping to a huge number.
        waitingBytes_ -= std::min(waitingBytes_, bytes);
    }
    wake_.notify_all();
}

size_t RasterPool::WaitingBytes() {
    std::lock_guard lock(mutex_);
    return waitingBytes_;
}

bool RasterPool::Stalled() {
    std::lock_guard lock(mutex_);
    return !queue_.empty() && !MayStartLocked();
}

bool RasterPool::MayStartLocked() const {
    if (queue_.empty()) return false;
    const Job& next = queue_.front();
    // The bound is tested before a start, not against the size to come: with 7 MiB waiting and a
    // bound of 8, the next picture starts however large it is. A picture already begun goes on
    // past the bound, or its surface would lie half drawn while its remaining bands blocked the
    // front of the queue.
    return waitingBytes_ < waitingBound_ || (next.whole && next.whole->started);
}

void RasterPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (!held_ && MayStartLocked()); });
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        if (job.whole) job.whole->started = true;
        running_.push_back(job.id);
        lock.unlock();
        Done d;
        d.id = job.id;
        const bool answered = Do(job, d);
        lock.lock();
        // Removes one entry only; other bands of the same picture may still be running under this
        // id.
        running_.erase(std::find(running_.begin(), running_.end(), job.id));
        if (stopping_) {
            if (d.surface) SDL_FreeSurface(d.surface);
            return;
        }
        if (answered) {
            waitingBytes_ += BytesOf(d.surface);
            done_.push_back(std::move(d));
        }
        // Told even when a band gave no answer, in the same locked stretch as the changes above,
        // so a waiter sees the id gone and its answer there together.
        finished_.notify_all();
    }
}

bool RasterPool::Do(Job& job, Done& d) {
    if (!job.whole) {
        d.surface = Rasterise(*job.bytes, job.width, job.height, d.error);
        // Looked at here, off the drawing thread: an opaque stand-in is drawn without blending.
        d.opaque = d.surface && Opaque(*d.surface);
        return true;
    }
    Banded& whole = *job.whole;
    // The first band to arrive makes the shared surface and the others wait for it; if that fails,
    // every band counts as not drawn.
    std::call_once(whole.made, [&] { whole.surface = SDL_CreateRGBSurfaceWithFormat(0, whole.width, whole.height, 32, SDL_PIXELFORMAT_RGBA32); });
    std::string error;
    const bool drawn = whole.surface && RasteriseBand(job.band, *whole.surface, error);
    const bool opaque = drawn && Opaque(*whole.surface, job.band.top, job.band.rows);
    {
        std::lock_guard lock(mutex_);
        whole.failed = whole.failed || !drawn;
        whole.opaque = whole.opaque && opaque;
        // Only the worker that brings the count to zero goes on, so one answer is given per
        // picture and nobody else is still drawing into the surface.
        if (--whole.bandsLeft > 0) return false;
        if (!whole.failed) {
            d.surface = std::exchange(whole.surface, nullptr);
            d.opaque = whole.opaque;
            return true;
        }
    }
    // A band did not come out (the synchronous path does the same): the picture whole, here.
    d.surface = RasteriseWhole(*whole.bytes, whole.width, whole.height, d.error);
    d.opaque = d.surface && Opaque(*d.surface);
    return true;
}

}  // namespace cs::renderdetail
