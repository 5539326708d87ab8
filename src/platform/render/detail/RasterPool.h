// The renderer's worker threads for SVG rasterisation: the pixel work of a sprite's texture moves
// off the drawing thread, the texture itself is still made there (SDL_Renderer is single-threaded).
// A job is an SVG file's bytes and a size; its answer is an RGBA surface, handed back between
// frames. A big picture's job is cut into bands of rows (SvgBands.h) that several workers
// rasterise at once into the one surface; its answer comes when the last band is done. Both
// paths, the workers' and the synchronous one, make the same bands the same way, so a sprite's
// pixels do not depend on which thread made them. Only the render room includes this.
#pragma once

#include <SDL2/SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/render/detail/SvgBands.h"

namespace cs::renderdetail {

class RasterPool {
public:
    struct Done {
        uint64_t id = 0;
        SDL_Surface* surface = nullptr;  // owned by the receiver; null when it failed
        bool opaque = false;             // every pixel of it has full alpha
        std::string error;
    };

    explicit RasterPool(int threads);
    ~RasterPool();  // stops the workers; answers never taken are freed
    RasterPool(const RasterPool&) = delete;
    RasterPool& operator=(const RasterPool&) = delete;

    // Queues a rasterisation of `bytes` at width x height; answers come back under `id`.
    void Submit(uint64_t id, std::shared_ptr<const std::string> bytes, int width, int height);
    // The answers finished since the last call, in the order they finished.
    std::vector<Done> TakeDone();
    // Waits until job `id` has finished, or `budget` has passed; true when it has.
    bool WaitFor(uint64_t id, std::chrono::microseconds budget);
    // Waits until nothing is queued or running, or `budget` has passed.
    void WaitAll(std::chrono::microseconds budget);
    // Waits until an answer is ready to be taken (or nothing is left to answer), or `budget` has
    // passed. A waiter that takes each answer as it comes holds one finished picture at a time,
    // not every picture finished while it waited.
    void WaitForAnswer(std::chrono::microseconds budget);
    // Whether job `id` is still queued or running.
    bool Pending(uint64_t id);
    // Whether nothing is queued or running.
    bool Idle();
    // While held, workers start no new job (tests use it to see frames drawn before art is ready).
    void Hold(bool held);
    // Answers' pictures not yet released by the receiver (Released) count against `bytes`: while
    // they reach it, workers start no new picture (the bands of one already started go on), so
    // finished pictures never pile up beside their textures. Unbounded until set.
    void BoundWaiting(size_t bytes);
    // The receiver is done with an answer's picture of `bytes` (made a texture of it, or freed it).
    void Released(size_t bytes);
    // Bytes of answers' pictures not released yet.
    size_t WaitingBytes();
    // Whether work is queued that the bound keeps from starting.
    bool Stalled();
    static size_t BytesOf(const SDL_Surface* s) { return s ? static_cast<size_t>(s->pitch) * static_cast<size_t>(s->h) : 0; }
    size_t Threads() const { return workers_.size(); }

    // The one rasterisation: SVG bytes to an RGBA32 surface of exactly width x height (null on
    // failure, with SDL's error in `error`). Safe on any thread.
    static SDL_Surface* Rasterise(const std::string& bytes, int width, int height, std::string& error);
    // Whether every pixel of a RGBA32 surface has full alpha (in rows [top, top + rows): -1, all).
    static bool Opaque(const SDL_Surface& rgba, int top = 0, int rows = -1);

private:
    // A picture made in bands: the surface they fill, and how many are still to come.
    struct Banded {
        std::shared_ptr<const std::string> bytes;  // the whole SVG, for the rare band that fails
        int width = 0;
        int height = 0;
        std::once_flag made;             // the first band to start makes the surface
        SDL_Surface* surface = nullptr;  // owned until handed out with the answer
        // Guarded by the pool's mutex:
        bool started = false;  // a band has been taken: the others go on whatever the bound
        int bandsLeft = 0;
        bool failed = false;
        bool opaque = true;
        ~Banded();
    };
    struct Job {
        uint64_t id = 0;
        std::shared_ptr<const std::string> bytes;
        int width = 0;
        int height = 0;
        std::shared_ptr<Banded> whole;  // set for a band of a big picture
        SvgBand band;
    };
    static SDL_Surface* RasteriseWhole(const std::string& bytes, int width, int height, std::string& error);
    // Rasterises `band` of a width-wide picture into its rows of `whole`.
    static bool RasteriseBand(const SvgBand& band, SDL_Surface& whole, std::string& error);
    // Does a job; true with `d` filled when it was the picture's last piece.
    bool Do(Job& job, Done& d);
    void Work();
    bool PendingLocked(uint64_t id) const;
    bool MayStartLocked() const;

    std::mutex mutex_;
    std::condition_variable wake_;      // workers: a job, a release of the hold, or the end
    std::condition_variable finished_;  // waiters: a job finished
    std::deque<Job> queue_;
    std::vector<Done> done_;
    std::vector<uint64_t> running_;
    bool held_ = false;
    bool stopping_ = false;
    size_t waitingBytes_ = 0;
    size_t waitingBound_ = SIZE_MAX;
    std::vector<std::thread> workers_;
};

}  // namespace cs::renderdetail
