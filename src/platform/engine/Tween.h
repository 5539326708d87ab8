// Tweens: animations of one value of a scene object from its current value to a target, over a
// duration (or at a speed) with an easing curve, optionally delayed, looped and with a completion
// action. They run in scaled time, once per frame, after the frame's updates.
//
//     Tweens::AnchorPosY(title, -99.0f, 1.2f)->SetEase(Ease::OutBack);
//     Tweens::LocalRotate(needle, -170.0f, 50.0f)->SetSpeedBased();          // degrees per second
//     Tweens::Fill(bar, 1.0f, 0.3f)->OnComplete([this] { ... });
//     Tweens::Scale(box, 0.38f, 0.3f)->SetLoops(2, LoopType::Yoyo);
//     Tweens::Kill(needle);                                                 // every tween of it
//
// The start value is read when the tween starts (on its first update after its delay), so chained
// tweens compose. A tween with no ease set uses out-quad (shakes: linear). Time left over when a
// delay or a loop ends carries into what follows, so looping tweens never drift from the clock.
// Tweens added while the engine updates start updating on the next frame. The argument-table
// style ("move to", "scale to") is ArgTweens, a thin layer over the same engine.
// Depends on the scene graph (Node, Graphic, Image), the engine's Random and the platform log.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/Math.h"

namespace cs {

class Node;
class Graphic;
class Image;
class Random;

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    InElastic, OutElastic,
    OutFlash,
    Spring,
};
constexpr Ease kDefaultEase = Ease::OutQuad;

// The eased progress for t in [0, 1] (t is clamped); every ease maps 0 to 0 and 1 to 1 exactly.
// Spring and the back and elastic eases overshoot. OutFlash is our own: an out-quad rise to 1 over
// the first 40% of the time, then three dips, 1 - 0.5 (1 - u) |sin(3 pi u)| for u going 0 -> 1 over
// the rest: it flashes between 1 and a floor that starts at 0.5 and rises back to 1.
float Evaluate(Ease ease, float t);
// "linear", "outQuad", "inOutBack", "spring", "outFlash", ... (the names the scene files and
// argument tables use); also "easeOutBack" style. Case is ignored. False when unknown.
bool ParseEase(std::string_view name, Ease& out);

// Restart: every loop runs start -> end. Yoyo: the even loops (the 2nd, 4th, ...) play the odd
// loop backwards, value(t) = start + (end - start) * ease(1 - t), so an overshoot seen near the end
// going out is seen near the start coming back. Incremental: loop i runs start + i*delta -> start +
// (i+1)*delta.
enum class LoopType { Restart, Yoyo, Incremental };
// Shortest: the rotation takes the short way round to the target angle (its end is the target
// modulo 360); Exact: it turns through every degree from the start angle to the target.
enum class RotateMode { Shortest, Exact };

enum class TweenKind { Position, LocalPosition, AnchoredPosition, Scale, LocalRotation, Alpha, Fill, Jump, Shake, Float };

class Tween {
public:
    Tween* SetEase(Ease ease);
    Tween* SetDelay(float seconds);
    // count < 0: endless. A count of 2 with Yoyo goes there and back once.
    Tween* SetLoops(int count, LoopType type = LoopType::Restart);
    // The tween's length becomes a speed: world units (degrees, alpha, fill) per second. The
    // duration is distance / speed, worked out when the tween starts. Not for shakes.
    Tween* SetSpeedBased(bool on = true);
    Tween* OnComplete(std::function<void()> action);
    Tween* OnUpdate(std::function<void()> action);
    // Ends it now; with complete=true it first jumps to its end value and runs its completion.
    void Kill(bool complete = false);

    bool IsActive() const { return !killed_; }
    TweenKind Kind() const { return kind_; }
    const void* Target() const { return target_; }
    float Elapsed() const { return elapsed_; }  // within the current loop
    // Seconds per loop; for a speed-based tween that has not started yet, its speed.
    float Duration() const { return duration_; }

private:
    friend class TweenEngine;
    friend struct TweenFactory;
    friend struct Tweens;
    void Begin();
    void Apply(float progress, int loopIndex);
    // Advances by dt; returns true when the tween has finished all its loops.
    bool Advance(float dt);
    float PathLength() const;
    Vec3 Sample(float progress, int loopIndex) const;
    Vec3 ShakeOffset(float progress) const;
    void BuildShakePoints();
    Vec3 Read() const;
    void Write(Vec3 value);
    Node* OwnerNode() const;     // the node the tweened value belongs to, if any
    bool TargetGone() const;     // its node or component was destroyed
    void RunCompletion();

    TweenKind kind_ = TweenKind::Float;
    Node* node_ = nullptr;
    Graphic* graphic_ = nullptr;
    Image* image_ = nullptr;
    const void* target_ = nullptr;
    Vec3 from_{};
    Vec3 to_{};
    Vec3 requested_{};
    bool useX_ = true, useY_ = true, useZ_ = true;  // which axes the tween drives
    float duration_ = 0.0f;
    float speed_ = 0.0f;
    bool speedBased_ = false;
    float delay_ = 0.0f;
    float delayLeft_ = 0.0f;
    float elapsed_ = 0.0f;  // within the current loop
    int loops_ = 1;
    int loopIndex_ = 0;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = kDefaultEase;
    RotateMode rotateMode_ = RotateMode::Shortest;
    // jump
    float jumpPower_ = 0.0f;
    int jumpCount_ = 1;
    // shake
    float shakeStrength_ = 0.0f;
    int shakeVibrato_ = 10;
    float shakeRandomness_ = 90.0f;
    bool shakeFadeOut_ = true;
    std::vector<Vec3> shakePoints_;
    // custom float
    std::function<float()> getter_;
    std::function<void(float)> setter_;
    std::function<void()> onComplete_;
    std::function<void()> onUpdate_;
    Random* random_ = nullptr;  // the engine's generator, handed over by TweenEngine::Add
    bool started_ = false;
    bool killed_ = false;
};

using TweenRef = std::shared_ptr<Tween>;

// Runs every tween of the game. Owned by the engine.
class TweenEngine {
public:
    TweenRef Add(TweenRef tween);
    void Update(float scaledDt);
    // Kills every tween whose target is `target` (a node, or a graphic for alpha and fill tweens).
    int Kill(const void* target, bool complete = false);
    // Kills every tween whose target object is part of `root`'s subtree (used on destroy/unload).
    void KillBelow(const Node* root);
    void KillAll();
    size_t ActiveCount() const;
    Random* random = nullptr;  // for shakes; the engine's generator

private:
    void Compact();
    std::vector<TweenRef> tweens_;
    bool updating_ = false;
};

// The typed tween facility.
struct Tweens {
    static TweenRef Move(Node* n, Vec3 to, float duration);
    static TweenRef MoveX(Node* n, float x, float duration);
    static TweenRef MoveY(Node* n, float y, float duration);
    static TweenRef LocalMove(Node* n, Vec3 to, float duration);
    static TweenRef LocalMoveX(Node* n, float x, float duration);
    static TweenRef LocalMoveY(Node* n, float y, float duration);
    static TweenRef AnchorPos(Node* n, Vec2 to, float duration);
    static TweenRef AnchorPosX(Node* n, float x, float duration);
    static TweenRef AnchorPosY(Node* n, float y, float duration);
    static TweenRef Scale(Node* n, Vec3 to, float duration);
    static TweenRef Scale(Node* n, float uniform, float duration);
    static TweenRef ScaleX(Node* n, float x, float duration);
    static TweenRef ScaleY(Node* n, float y, float duration);
    static TweenRef ScaleXY(Node* n, float x, float y, float duration);  // z unchanged
    static TweenRef LocalRotate(Node* n, float zDegrees, float duration, RotateMode mode = RotateMode::Shortest);
    static TweenRef Fade(Graphic* g, float alpha, float duration);
    static TweenRef Fill(Image* image, float amount, float duration);
    static TweenRef Jump(Node* n, Vec3 end, float jumpPower, int jumpCount, float duration);
    static TweenRef ShakePosition(Node* n, float duration, float strength = 1.0f, int vibrato = 10,
                                  float randomness = 90.0f, bool fadeOut = true);
    static TweenRef To(std::function<float()> get, std::function<void(float)> set, float to, float duration,
                       const void* target = nullptr);
    static int Kill(const void* target, bool complete = false);
};

// The argument-table facility: "MoveTo" and "ScaleTo" with keys x, y, z (missing axes keep their
// value), time (default 1), delay, easetype ("spring", "linear", ...; default "outQuad"), islocal
// (MoveTo only), looptype ("none", "loop", "pingPong"; the last two endless), oncomplete (a method
// name sent with Node::SendMessage to oncompletetarget, or to the tweened node). Numbers may be int
// or float; unknown keys are ignored with a log line.
using ArgValue = std::variant<float, int, bool, std::string, Node*>;
using TweenArgs = std::map<std::string, ArgValue>;

struct ArgTweens {
    static TweenRef MoveTo(Node* n, const TweenArgs& args);
    static TweenRef ScaleTo(Node* n, const TweenArgs& args);
};

}  // namespace cs
