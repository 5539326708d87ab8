// The frame clock and the frame loop; see Engine.h for the order of a frame.
#include "platform/engine/Engine.h"

#include <algorithm>

#include "platform/engine/ScreenNotice.h"

namespace cs {

namespace {
// Fixed steps owed within this margin count as owed: 1/60 s frames must give 5 steps per 6 frames.
constexpr double kStepEpsilon = 1e-7;
}  // namespace

// ---------------------------------------------------------------- the frame loop

void Engine::Frame(const FrameInput& input, float realDt) {
    realDt = std::max(realDt, 0.0f);
    // A hook may add another hook (a facility made on first use): index, not iterators.
    for (size_t i = 0; i < betweenFrames_.size(); ++i) {
        auto hook = betweenFrames_[i];
        hook(realDt);
    }
    time_.unscaledDeltaTime = realDt;
    time_.deltaTime = realDt * time_.timeScale;
    time_.time += time_.deltaTime;
    time_.unscaledTime += realDt;
    ++time_.frameCount;
    if (auto* manual = dynamic_cast<ManualWallClock*>(clock_.get()); manual && config_.headless) manual->Advance(realDt);

    prevPointerHeld_ = input_.pointerHeld;
    input_ = focusRing_.Steer(*this, input, realDt);  // keys and a gamepad press through the pointer
    pointerDownThisFrame_ = input_.pointerHeld && !prevPointerHeld_;
    pointerUpThisFrame_ = !input_.pointerHeld && prevPointerHeld_;
    SharePointerWithCovers();

    sequences_.SetClock(time_.frameCount, time_.time, time_.unscaledTime);
    // Between frames: downloads that finished since the last frame reach the game here.
    http_->DeliverFinished();
    StepAsyncLoads();
    RunPendingStarts();
    RunFixedSteps();
    DispatchPointer();
    RunPendingStarts();
    ForEachLive([](Component* c) { c->Update(); });
    sequences_.ResumeDue(time_.frameCount, time_.time, time_.unscaledTime);
    tweens_.Update(time_.deltaTime);
    ForEachLive([](Component* c) { c->LateUpdate(); });
    if (drawHook) drawHook();
    sequences_.ResumeEndOfFrame(time_.frameCount);
    ProcessDestroys();
    ProcessSceneLoads();
    CommitStore();
}

void Engine::CommitStore() {
    store_.Commit();
    // Saving that stops working during play (a full disk) gets the same calm notice as at the start.
    if (const std::string notice = store_.TakeNotice(); !notice.empty()) ShowScreenNotice(*this, notice);
}

void Engine::ForEachLive(const std::function<void(Component*)>& fn) {
    const size_t n = live_.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = live_[i];
        if (!c || !c->started_ || c->destroyed_) continue;
        fn(c);
    }
    if (liveDirty_) {
        size_t w = 0;
        for (size_t i = 0; i < live_.size(); ++i)
            if (live_[i]) {
                live_[i]->liveIndex_ = w;
                live_[w++] = live_[i];
            }
        live_.resize(w);
        liveDirty_ = false;
    }
}

void Engine::RunPendingStarts() {
    while (!pendingStarts_.empty()) {
        std::vector<Component*> batch;
        batch.swap(pendingStarts_);
        for (Component* c : batch) {
            c->startQueued_ = false;
            if (c->destroyed_ || c->started_) continue;
            if (!c->enableCalled_) continue;  // disabled before its start: queued again when enabled
            c->started_ = true;
            c->Start();
        }
    }
}

void Engine::RunFixedSteps() {
    fixedAccumulator_ += time_.deltaTime;
    int steps = 0;
    const float frameDelta = time_.deltaTime;
    while (fixedAccumulator_ + kStepEpsilon >= kFixedDeltaTime) {
        if (steps == kMaxFixedStepsPerFrame) {
            fixedAccumulator_ = 0.0;  // one slow frame must not snowball into the next ones
            break;
        }
        fixedAccumulator_ -= kFixedDeltaTime;
        ++steps;
        time_.deltaTime = kFixedDeltaTime;
        time_.fixedTime += kFixedDeltaTime;
        ForEachLive([](Component* c) { c->FixedUpdate(); });
        physics_.Step();
    }
    if (fixedAccumulator_ < 0.0) fixedAccumulator_ = 0.0;
    time_.deltaTime = frameDelta;
    time_.fixedStepsThisFrame = steps;
}

}  // namespace cs
