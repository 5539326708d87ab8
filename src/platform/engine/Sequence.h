// Timed sequences: behaviour routines that run across frames, written top to bottom as C++20
// coroutines. A routine returns `Sequence` and waits with
//     co_await Wait(0.4f);          // scaled game seconds (frozen while the time scale is 0)
//     co_await WaitRealtime(1.0f);  // real seconds
//     co_await NextFrame();         // until the next frame
//     co_await EndOfFrame();        // until the end of this frame (after drawing)
//     co_await WaitUntil([&] { return ready; });
//     co_await otherHandle;         // until another running sequence ends
//     co_await SubRoutine();        // runs another Sequence in place, then continues
// Its owner starts it (Behaviour::StartSequence runs it at once up to its first wait), may stop
// it, and it stops when the owner's object is deactivated or destroyed.
//
// No drift: a finished timed wait hands its leftover time on. When a 0.5 s wait ends 0.01 s late,
// a following wait counts from the instant the first one was due, not from the late frame; a wait
// that is already due when it is issued does not suspend at all. A wait of zero or less seconds is
// one frame, so `while (true) co_await Wait(0)` cannot spin.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace cs {

class Behaviour;
class SequenceScheduler;
struct SequenceTask;

class Sequence {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        SequenceTask* task = nullptr;
        std::coroutine_handle<> continuation;
        Sequence get_return_object() { return Sequence(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;
    };

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& other) noexcept : handle_(other.handle_) { other.handle_ = {}; }
    Sequence& operator=(Sequence&& other) noexcept;
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence();

    // Awaiting a Sequence from another one runs it as a sub-step of the caller.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}

    Handle Release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

enum class WaitKind { None, NextFrame, Scaled, Realtime, EndOfFrame, Task, Predicate };

struct SequenceTask {
    uint64_t id = 0;
    Behaviour* owner = nullptr;
    Sequence::Handle root;
    std::coroutine_handle<> leaf;
    WaitKind wait = WaitKind::None;
    double until = 0.0;
    uint64_t issuedFrame = 0;
    bool issuedAtEndOfFrame = false;
    std::shared_ptr<SequenceTask> waitFor;
    std::function<bool()> predicate;
    double scaledCursor = 0.0;  // when the last timed wait was due (scaled clock)
    double realCursor = 0.0;    // the same on the real clock
    bool running = false;       // inside a resume right now
    bool done = false;
    bool stopRequested = false;
    SequenceScheduler* scheduler = nullptr;
};

// A started sequence; empty when nothing was started. Cheap to copy.
class SequenceHandle {
public:
    SequenceHandle() = default;
    explicit SequenceHandle(std::shared_ptr<SequenceTask> task) : task_(std::move(task)) {}
    bool IsRunning() const { return task_ && !task_->done; }
    explicit operator bool() const { return IsRunning(); }
    const std::shared_ptr<SequenceTask>& Task() const { return task_; }

    bool await_ready() const noexcept { return !IsRunning(); }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}

private:
    std::shared_ptr<SequenceTask> task_;
};

struct WaitSeconds {
    float seconds = 0.0f;
    bool realtime = false;
    SequenceTask* task = nullptr;
    bool await_ready() noexcept { return false; }
    bool await_suspend(Sequence::Handle h) noexcept;  // false: already due, go on at once
    void await_resume() const noexcept {}
};

struct WaitFrame {
    bool endOfFrame = false;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

struct WaitCondition {
    std::function<bool()> predicate;
    bool await_ready() const { return predicate(); }
    void await_suspend(Sequence::Handle h) noexcept;
    void await_resume() const noexcept {}
};

inline WaitSeconds Wait(float seconds) { return WaitSeconds{seconds, false}; }
inline WaitSeconds WaitRealtime(float seconds) { return WaitSeconds{seconds, true}; }
inline WaitFrame NextFrame() { return WaitFrame{false}; }
inline WaitFrame EndOfFrame() { return WaitFrame{true}; }
inline WaitCondition WaitUntil(std::function<bool()> predicate) { return WaitCondition{std::move(predicate)}; }
inline WaitCondition WaitWhile(std::function<bool()> predicate) {
    return WaitCondition{[p = std::move(predicate)] { return !p(); }};
}

// Runs every sequence of the game. Owned by the engine; time values are fed by it each frame.
class SequenceScheduler {
public:
    ~SequenceScheduler();
    SequenceHandle Start(Behaviour* owner, Sequence sequence);
    void Stop(const SequenceHandle& handle);
    // Stops every sequence owned by that object (a behaviour, or any component: then none match).
    void StopAllOf(const void* owner);
    void StopAll();

    // Resumes every sequence whose wait is over: once after the frame's updates, and once more at
    // the end of the frame for EndOfFrame waits.
    void ResumeDue(uint64_t frame, double scaledNow, double realNow);
    void ResumeEndOfFrame(uint64_t frame);

    size_t RunningCount() const;
    // Clock values seen by waits issued right now.
    double ScaledNow() const { return scaledNow_; }
    double RealNow() const { return realNow_; }
    uint64_t Frame() const { return frame_; }
    bool InEndOfFrame() const { return inEndOfFrame_; }
    void SetClock(uint64_t frame, double scaledNow, double realNow);

private:
    void Resume(SequenceTask& task);
    void Finish(SequenceTask& task);
    void Compact();
    bool IsDue(const SequenceTask& task) const;

    std::vector<std::shared_ptr<SequenceTask>> tasks_;
    uint64_t nextId_ = 1;
    uint64_t frame_ = 0;
    double scaledNow_ = 0.0;
    double realNow_ = 0.0;
    bool inEndOfFrame_ = false;
    int resumeDepth_ = 0;
};

}  // namespace cs
