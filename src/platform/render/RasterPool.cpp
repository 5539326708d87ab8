// The renderer's rasterisation workers (see detail/RasterPool.h).
#include "platform/render/detail/RasterPool.h"

#include <SDL2/SDL_image.h>

#include <algorithm>

namespace cs::renderdetail {

RasterPool::RasterPool(int threads) {
    for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

RasterPool::~RasterPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    for (Done& d : done_)
        if (d.surface) SDL_FreeSurface(d.surface);
}

SDL_Surface* RasterPool::Rasterise(const std::string& bytes, int width, int height, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw ? IMG_LoadSizedSVG_RW(rw, width, height) : nullptr;
    if (rw) SDL_RWclose(rw);
    if (!loaded) {
        error = SDL_GetError();
        return nullptr;
    }
    if (loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) error = SDL_GetError();
    return rgba;
}

bool RasterPool::Opaque(const SDL_Surface& rgba) {
    for (int y = 0; y < rgba.h; ++y) {
        const auto* row = static_cast<const uint8_t*>(rgba.pixels) + static_cast<size_t>(y) * rgba.pitch;
        for (int x = 0; x < rgba.w; ++x)
            if (row[x * 4 + 3] != 255) return false;
    }
    return true;
}

void RasterPool::Submit(uint64_t id, std::shared_ptr<const std::string> bytes, int width, int height) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{id, std::move(bytes), width, height});
    }
    wake_.notify_one();
}

std::vector<RasterPool::Done> RasterPool::TakeDone() {
    std::lock_guard lock(mutex_);
    std::vector<Done> out;
    out.swap(done_);
    return out;
}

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

void RasterPool::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || (!held_ && !queue_.empty()); });
        if (stopping_) return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_.push_back(job.id);
        lock.unlock();
        Done d;
        d.id = job.id;
        d.surface = Rasterise(*job.bytes, job.width, job.height, d.error);
        // Looked at here, off the drawing thread: an opaque stand-in is drawn without blending.
        d.opaque = d.surface && Opaque(*d.surface);
        lock.lock();
        running_.erase(std::find(running_.begin(), running_.end(), job.id));
        if (stopping_) {
            if (d.surface) SDL_FreeSurface(d.surface);
            return;
        }
        done_.push_back(std::move(d));
        finished_.notify_all();
    }
}

}  // namespace cs::renderdetail
