// The sequence scheduler; see Sequence.h for the rules it keeps.
#include "platform/engine/Sequence.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/services/Services.h"

namespace cs {

namespace {
// Frame times are sums of float-sized steps; a wait due within this margin counts as due, so that
// 24 frames of 1/60 s end a 0.4 s wait instead of the 25th.
constexpr double kDueEpsilon = 1e-6;
}  // namespace

// When a sequence ends, the one that awaited it carries on within the same Resume call; leaf moves
// up first, so the next resumption enters the parent. With no parent the root has ended: done is
// set and control returns to Resume, which destroys the frame.
std::coroutine_handle<> Sequence::FinalAwaiter::await_suspend(Handle h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.task) p.task->leaf = p.continuation;
        return p.continuation;
    }
    if (p.task) p.task->done = true;
    return std::noop_coroutine();
}

void Sequence::promise_type::unhandled_exception() noexcept {
    // Game routines do not throw; if one does, it ends here with a log line instead of taking the
    // frame loop down with it.
    try {
        // Rethrowing lets the handlers below tell the exception's type. The coroutine then goes on
        // to its final suspend point, so a parent awaiting it continues.
        throw;
    } catch (const std::exception& e) {
        Log(std::string("sequence ended by an error: ") + e.what());
    } catch (...) {
        Log("sequence ended by an unknown error");
    }
}

Sequence& Sequence::operator=(Sequence&& other) noexcept {
    if (this != &other) {
        if (handle_) handle_.destroy();
        handle_ = other.handle_;
        other.handle_ = {};
    }
    return *this;
}

Sequence::~Sequence() {
    if (handle_) handle_.destroy();
}

// Returning the child's handle starts it at once. It joins the parent's task as the leaf, so a
// wait inside it parks the whole chain and Resume later enters the innermost coroutine.
std::coroutine_handle<> Sequence::await_suspend(Handle parent) noexcept {
    promise_type& child = handle_.promise();
    child.task = parent.promise().task;
    child.continuation = parent;
    if (child.task) child.task->leaf = handle_;
    return handle_;
}

void SequenceHandle::await_suspend(Sequence::Handle h) const noexcept {
    SequenceTask* task = h.promise().task;
    task->wait = WaitKind::Task;
    // Shares ownership, so the done flag can still be read once Compact has dropped that task from
    // the list.
    task->waitFor = task_;
    task->issuedFrame = task->scheduler->Frame();
}

bool WaitSeconds::await_suspend(Sequence::Handle h) noexcept {
    task = h.promise().task;
    SequenceScheduler& s = *task->scheduler;
    task->issuedFrame = s.Frame();
    // Zero or less still gives up the frame, so a loop of such waits runs one round per frame.
    if (seconds <= 0.0f) {
        task->wait = WaitKind::NextFrame;
        return true;
    }
    double& cursor = realtime ? task->realCursor : task->scaledCursor;
    const double now = realtime ? s.RealNow() : s.ScaledNow();
    // Counted from when the last timed wait was due, so lateness does not add up: with frames
    // every 0.1 s, a 0.25 s wait from 0 resumes at 0.3 with the cursor at 0.25, and a second one
    // is due at 0.5. A 0.03 s wait instead would be due at 0.28, already past, and does not
    // suspend.
    const double until = cursor + static_cast<double>(seconds);
    if (until <= now + kDueEpsilon) {
        cursor = until;  // already due: carry on in this frame, keeping the schedule
        return false;
    }
    task->wait = realtime ? WaitKind::Realtime : WaitKind::Scaled;
    task->until = until;
    return true;
}

void WaitFrame::await_suspend(Sequence::Handle h) const noexcept {
    SequenceTask* task = h.promise().task;
    task->wait = endOfFrame ? WaitKind::EndOfFrame : WaitKind::NextFrame;
    task->issuedFrame = task->scheduler->Frame();
    task->issuedAtEndOfFrame = task->scheduler->InEndOfFrame();
}

void WaitCondition::await_suspend(Sequence::Handle h) noexcept {
    SequenceTask* task = h.promise().task;
    task->wait = WaitKind::Predicate;
    task->predicate = std::move(predicate);
    task->issuedFrame = task->scheduler->Frame();
}

SequenceScheduler::~SequenceScheduler() { StopAll(); }

void SequenceScheduler::SetClock(uint64_t frame, double scaledNow, double realNow) {
    frame_ = frame;
    scaledNow_ = scaledNow;
    realNow_ = realNow;
}

// Takes over the coroutine frame and runs it to its first suspension before returning, so the
// handle may already be done.
SequenceHandle SequenceScheduler::Start(Behaviour* owner, Sequence sequence) {
    Sequence::Handle h = sequence.Release();
    if (!h) return {};
    auto task = std::make_shared<SequenceTask>();
    task->id = nextId_++;
    task->owner = owner;
    task->root = h;
    task->leaf = h;
    task->scheduler = this;
    task->scaledCursor = scaledNow_;
    task->realCursor = realNow_;
    h.promise().task = task.get();
    tasks_.push_back(task);
    Resume(*task);
    return SequenceHandle(task);
}

void SequenceScheduler::Finish(SequenceTask& task) {
    if (task.root) {
        // Destroying the root also ends a child awaited as a temporary or local: its Sequence
        // lives in the parent's frame.
        task.root.destroy();
        task.root = {};
    }
    task.leaf = {};
    task.done = true;
    task.waitFor.reset();
    task.predicate = nullptr;
}

void SequenceScheduler::Resume(SequenceTask& task) {
    // A timed wait moves its own cursor to the due time and the other to now; other waits restart
    // both from now.
    switch (task.wait) {
        case WaitKind::Scaled:
            task.scaledCursor = task.until;
            task.realCursor = realNow_;
            break;
        case WaitKind::Realtime:
            task.realCursor = task.until;
            task.scaledCursor = scaledNow_;
            break;
        default:
            task.scaledCursor = scaledNow_;
            task.realCursor = realNow_;
            break;
    }
    task.wait = WaitKind::None;
    task.waitFor.reset();
    task.predicate = nullptr;
    task.running = true;
    ++resumeDepth_;
    task.leaf.resume();
    --resumeDepth_;
    task.running = false;
    if (task.done || task.stopRequested || task.root.done()) Finish(task);
}

void SequenceScheduler::Stop(const SequenceHandle& handle) {
    const auto& task = handle.Task();
    if (!task || task->done) return;
    // A coroutine must not be destroyed while it executes; Resume reads the flag once it suspends.
    if (task->running) {
        task->stopRequested = true;  // it stops itself: end it once control is back here
        return;
    }
    Finish(*task);
}

void SequenceScheduler::StopAllOf(const void* owner) {
    for (const auto& task : tasks_)
        if (static_cast<const void*>(task->owner) == owner && !task->done) Stop(SequenceHandle(task));
}

void SequenceScheduler::StopAll() {
    for (const auto& task : tasks_)
        if (!task->done) {
            if (task->running) task->stopRequested = true;
            else Finish(*task);
        }
    if (resumeDepth_ == 0) tasks_.clear();
}

bool SequenceScheduler::IsDue(const SequenceTask& task) const {
    switch (task.wait) {
        case WaitKind::NextFrame: return frame_ > task.issuedFrame;
        case WaitKind::Scaled: return task.until <= scaledNow_ + kDueEpsilon;
        case WaitKind::Realtime: return task.until <= realNow_ + kDueEpsilon;
        // No frame test here: a waiter listed after the task it waits for can resume in the same
        // pass.
        case WaitKind::Task: return !task.waitFor || task.waitFor->done;
        case WaitKind::Predicate: return frame_ > task.issuedFrame && (!task.predicate || task.predicate());
        case WaitKind::EndOfFrame:
        case WaitKind::None: return false;
    }
    return false;
}

void SequenceScheduler::ResumeDue(uint64_t frame, double scaledNow, double realNow) {
    SetClock(frame, scaledNow, realNow);
    // The size is read anew each round, since a resumed sequence can start others, which are
    // appended and visited in this pass too.
    for (size_t i = 0; i < tasks_.size(); ++i) {
        std::shared_ptr<SequenceTask> task = tasks_[i];  // Resume may grow tasks_
        if (!task->done && !task->running && IsDue(*task)) Resume(*task);
    }
    Compact();
}

void SequenceScheduler::ResumeEndOfFrame(uint64_t frame) {
    frame_ = frame;
    inEndOfFrame_ = true;
    for (size_t i = 0; i < tasks_.size(); ++i) {
        std::shared_ptr<SequenceTask> task = tasks_[i];
        if (task->done || task->running || task->wait != WaitKind::EndOfFrame) continue;
        // A sequence started during this pass is reached by this same loop; without the test its
        // end-of-frame wait would end at once. A wait issued earlier in the frame resumes now.
        if (task->issuedFrame == frame && task->issuedAtEndOfFrame) continue;  // next frame's end
        Resume(*task);
    }
    inEndOfFrame_ = false;
    Compact();
}

void SequenceScheduler::Compact() {
    // During a resumption, a loop up the stack may be walking the list by index, and erasing would
    // shift entries under it.
    if (resumeDepth_ != 0) return;
    std::erase_if(tasks_, [](const std::shared_ptr<SequenceTask>& t) { return t->done; });
}

size_t SequenceScheduler::RunningCount() const {
    return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done; }));
}

}  // namespace cs
