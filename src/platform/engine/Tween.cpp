// The tween engine: eases, the typed tween factories, the argument-table layer and the per-frame
// update that starts, advances, loops, completes and kills tweens. See Tween.h for the semantics.
//
// Limits: tweens hold raw pointers to their node or component; they rely on the engine parking
// destroyed nodes (and keeping destroyed components on them) until the scene unloads, and on
// KillBelow being called before that memory goes. Single-threaded, like the rest of the engine.
// Depends on Node, Graphic/Image (Components.h), Random, the engine (for Tweens::X to reach the
// running TweenEngine) and the platform log.
#include "platform/engine/Tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <utility>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/services/Random.h"
#include "platform/services/Services.h"

namespace cs {

// ---------------------------------------------------------------- eases

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kBackInOutOvershoot = kBackOvershoot * 1.525f;
constexpr float kElasticPeriod = 0.3f;
constexpr float kBounceScale = 7.5625f;
constexpr float kBounceSpan = 2.75f;

float OutBounce(float t) {
    if (t < 1.0f / kBounceSpan) return kBounceScale * t * t;
    if (t < 2.0f / kBounceSpan) {
        t -= 1.5f / kBounceSpan;
        return kBounceScale * t * t + 0.75f;
    }
    if (t < 2.5f / kBounceSpan) {
        t -= 2.25f / kBounceSpan;
        return kBounceScale * t * t + 0.9375f;
    }
    t -= 2.625f / kBounceSpan;
    return kBounceScale * t * t + 0.984375f;
}

float OutFlash(float t) {
    constexpr float kRise = 0.4f;  // share of the time spent rising to 1
    constexpr float kDips = 3.0f;
    constexpr float kFirstDip = 0.5f;
    if (t < kRise) {
        const float u = 1.0f - t / kRise;
        return 1.0f - u * u;
    }
    const float u = (t - kRise) / (1.0f - kRise);
    return 1.0f - kFirstDip * (1.0f - u) * std::fabs(std::sin(kDips * kPi * u));
}

}  // namespace

float Evaluate(Ease ease, float t) {
    // Pinning the ends here (rather than trusting each formula) keeps a finished tween exactly on
    // its target even for curves such as elastic whose closed form misses 1 by a hair.
    if (!(t > 0.0f)) return 0.0f;  // also NaN
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return t * (2.0f - t);
        case Ease::InOutQuad: {
            if (t < 0.5f) return 2.0f * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * 0.5f;
        }
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: {
            const float u = t - 1.0f;
            return u * u * u + 1.0f;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * u * 0.5f;
        }
        case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1.0f);
        case Ease::InBack: return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
        case Ease::OutBack: {
            const float u = t - 1.0f;
            return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
        }
        case Ease::InOutBack: {
            constexpr float s = kBackInOutOvershoot;
            float u = 2.0f * t;
            if (u < 1.0f) return 0.5f * (u * u * ((s + 1.0f) * u - s));
            u -= 2.0f;
            return 0.5f * (u * u * ((s + 1.0f) * u + s) + 2.0f);
        }
        case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? 0.5f * (1.0f - OutBounce(1.0f - 2.0f * t)) : 0.5f * (1.0f + OutBounce(2.0f * t - 1.0f));
        case Ease::InElastic: {
            constexpr float s = kElasticPeriod / 4.0f;
            const float u = t - 1.0f;
            return -(std::pow(2.0f, 10.0f * u) * std::sin((u - s) * 2.0f * kPi / kElasticPeriod));
        }
        case Ease::OutElastic: {
            constexpr float s = kElasticPeriod / 4.0f;
            return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * 2.0f * kPi / kElasticPeriod) + 1.0f;
        }
        case Ease::OutFlash: return OutFlash(t);
        case Ease::Spring:
            return (std::sin(t * kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t) *
                   (1.0f + 1.2f * (1.0f - t));
    }
    return t;
}

bool ParseEase(std::string_view name, Ease& out) {
    struct Entry { const char* name; Ease ease; };
    static constexpr Entry kNames[] = {
        {"linear", Ease::Linear},         {"inQuad", Ease::InQuad},         {"outQuad", Ease::OutQuad},
        {"inOutQuad", Ease::InOutQuad},   {"inCubic", Ease::InCubic},       {"outCubic", Ease::OutCubic},
        {"inOutCubic", Ease::InOutCubic}, {"inSine", Ease::InSine},         {"outSine", Ease::OutSine},
        {"inOutSine", Ease::InOutSine},   {"inBack", Ease::InBack},         {"outBack", Ease::OutBack},
        {"inOutBack", Ease::InOutBack},   {"inBounce", Ease::InBounce},     {"outBounce", Ease::OutBounce},
        {"inOutBounce", Ease::InOutBounce}, {"inElastic", Ease::InElastic}, {"outElastic", Ease::OutElastic},
        {"outFlash", Ease::OutFlash},     {"spring", Ease::Spring},
    };
    auto equalNoCase = [](std::string_view a, std::string_view b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // Argument tables write "easeOutBack"; scene files write "outBack". Both name the same curve.
    if (name.size() > 4 && equalNoCase(name.substr(0, 4), "ease")) name.remove_prefix(4);
    for (const Entry& e : kNames)
        if (equalNoCase(name, e.name)) {
            out = e.ease;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------- one tween

namespace {

// Lerp that lands exactly on its ends: a + (b - a) * 1 can miss b by a rounding step, and a
// completed tween must leave the value it was asked for.
float LerpExact(float a, float b, float t) {
    if (t == 0.0f) return a;
    if (t == 1.0f) return b;
    return a + (b - a) * t;
}
Vec3 LerpExact(Vec3 a, Vec3 b, float t) { return {LerpExact(a.x, b.x, t), LerpExact(a.y, b.y, t), LerpExact(a.z, b.z, t)}; }

// Used only when a tween was never handed to an engine (its random_ is unset), so a shake still
// gets a reproducible path instead of reaching for rand().
Random& FallbackRandom() {
    static Random random(0);
    return random;
}

}  // namespace

Tween* Tween::SetEase(Ease ease) {
    ease_ = ease;
    return this;
}

Tween* Tween::SetDelay(float seconds) {
    if (started_) {
        Log("Tween::SetDelay: the tween has already started; set the delay when creating it");
        return this;
    }
    delay_ = std::max(0.0f, seconds);
    delayLeft_ = delay_;
    return this;
}

Tween* Tween::SetLoops(int count, LoopType type) {
    // 0 would mean a tween that never plays; treat it as the single run the caller most likely meant.
    loops_ = count < 0 ? -1 : std::max(1, count);
    loopType_ = type;
    return this;
}

Tween* Tween::SetSpeedBased(bool on) {
    if (on && kind_ == TweenKind::Shake) {
        Log("Tween::SetSpeedBased: a shake has no distance to travel; it keeps its duration");
        return this;
    }
    if (started_) {
        Log("Tween::SetSpeedBased: the tween has already started; set it when creating the tween");
        return this;
    }
    speedBased_ = on;
    return this;
}

Tween* Tween::OnComplete(std::function<void()> action) {
    onComplete_ = std::move(action);
    return this;
}

Tween* Tween::OnUpdate(std::function<void()> action) {
    onUpdate_ = std::move(action);
    return this;
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    // Marked first: the completion below may kill this tween again (or its whole target).
    killed_ = true;
    if (!complete || loops_ < 0) return;  // endless tweens have no end to jump to
    if (!TargetGone()) {
        if (!started_) Begin();
        loopIndex_ = loops_ - 1;
        Apply(1.0f, loopIndex_);
    }
    RunCompletion();
}

void Tween::RunCompletion() {
    // Moved out so that an action which replaces or clears this tween's callbacks does not destroy
    // the function object while it runs.
    std::function<void()> action = std::move(onComplete_);
    onComplete_ = nullptr;
    if (action) action();
}

Node* Tween::OwnerNode() const {
    if (node_) return node_;
    if (graphic_) return graphic_->node;
    if (image_) return image_->node;
    return nullptr;
}

bool Tween::TargetGone() const {
    if (graphic_ && graphic_->IsDestroyed()) return true;
    if (image_ && image_->IsDestroyed()) return true;
    const Node* owner = OwnerNode();
    return owner && owner->IsDestroyed();
}

Vec3 Tween::Read() const {
    switch (kind_) {
        case TweenKind::Position:
        case TweenKind::Jump:
        case TweenKind::Shake: return node_->Position();
        case TweenKind::LocalPosition: return node_->LocalPosition();
        case TweenKind::AnchoredPosition: {
            const Vec2 a = node_->AnchoredPosition();
            return {a.x, a.y, 0.0f};
        }
        case TweenKind::Scale: return node_->LocalScale();
        case TweenKind::LocalRotation: return {node_->LocalRotation(), 0.0f, 0.0f};
        case TweenKind::Alpha: return {graphic_->color.a, 0.0f, 0.0f};
        case TweenKind::Fill: return {image_->fillAmount, 0.0f, 0.0f};
        case TweenKind::Float: return {getter_ ? getter_() : 0.0f, 0.0f, 0.0f};
    }
    return {};
}

void Tween::Write(Vec3 value) {
    // Only the driven axes are written; the others are read back fresh so that a second tween on
    // another axis of the same node (MoveX with MoveY) keeps what it wrote this frame.
    Vec3 v = Read();
    if (useX_) v.x = value.x;
    if (useY_) v.y = value.y;
    if (useZ_) v.z = value.z;
    switch (kind_) {
        case TweenKind::Position:
        case TweenKind::Jump:
        case TweenKind::Shake: node_->SetPosition(v); break;
        case TweenKind::LocalPosition: node_->SetLocalPosition(v); break;
        case TweenKind::AnchoredPosition: node_->SetAnchoredPosition({v.x, v.y}); break;
        case TweenKind::Scale: node_->SetLocalScale(v); break;
        case TweenKind::LocalRotation: node_->SetLocalRotation(v.x); break;
        case TweenKind::Alpha: graphic_->color.a = v.x; break;
        case TweenKind::Fill: image_->fillAmount = Clamp01(v.x); break;
        case TweenKind::Float:
            if (setter_) setter_(v.x);
            break;
    }
}

void Tween::BuildShakePoints() {
    shakePoints_.clear();
    Random& random = random_ ? *random_ : FallbackRandom();
    const int n = std::max(1, static_cast<int>(std::lround(static_cast<float>(shakeVibrato_) * duration_)));
    // Each point turns roughly half a turn from the previous one, so the node swings back and
    // forth across its rest position instead of drifting to one side.
    float angle = random.Range(0.0f, 360.0f);
    for (int i = 0; i < n; ++i) {
        if (i > 0) angle += 180.0f + random.Range(-shakeRandomness_, shakeRandomness_);
        const float falloff = shakeFadeOut_ ? static_cast<float>(n - i) / static_cast<float>(n) : 1.0f;
        const float distance = shakeStrength_ * falloff;
        const float r = angle * kDegToRad;
        shakePoints_.push_back({std::cos(r) * distance, std::sin(r) * distance, 0.0f});
    }
}

Vec3 Tween::ShakeOffset(float progress) const {
    // The path: rest, each point in turn, rest again; equal time on each leg.
    const size_t legs = shakePoints_.size() + 1;
    auto pointAt = [this, legs](size_t i) { return (i == 0 || i == legs) ? Vec3{} : shakePoints_[i - 1]; };
    if (progress <= 0.0f) return {};
    if (progress >= 1.0f) return {};
    const float s = progress * static_cast<float>(legs);
    const size_t leg = std::min(static_cast<size_t>(s), legs - 1);
    return LerpExact(pointAt(leg), pointAt(leg + 1), s - static_cast<float>(leg));
}

void Tween::Begin() {
    started_ = true;
    const Vec3 current = Read();
    from_ = current;
    to_ = current;
    if (useX_) to_.x = requested_.x;
    if (useY_) to_.y = requested_.y;
    if (useZ_) to_.z = requested_.z;
    switch (kind_) {
        case TweenKind::LocalRotation:
            // The node keeps the unwrapped angle, so "shortest" is a delta of at most half a turn
            // from wherever the node is now, even if it has wound up to 1000 degrees.
            if (rotateMode_ == RotateMode::Shortest) to_.x = from_.x + NormalizeAngle(requested_.x - from_.x);
            break;
        case TweenKind::Fill: to_.x = Clamp01(requested_.x); break;
        case TweenKind::Shake:
            to_ = from_;
            BuildShakePoints();
            break;
        default: break;
    }
    if (speedBased_) {
        speed_ = duration_;
        if (speed_ > 0.0f) {
            duration_ = PathLength() / speed_;
        } else {
            Log("Tween: a speed-based tween needs a speed above 0; it completes at once");
            duration_ = 0.0f;
        }
    }
}

float Tween::PathLength() const {
    switch (kind_) {
        case TweenKind::LocalRotation:
        case TweenKind::Alpha:
        case TweenKind::Fill:
        case TweenKind::Float: return std::fabs(to_.x - from_.x);
        case TweenKind::Shake: {
            float length = 0.0f;
            Vec3 previous{};
            for (const Vec3& p : shakePoints_) {
                length += (p - previous).Length();
                previous = p;
            }
            return length + previous.Length();
        }
        default: return (to_ - from_).Length();
    }
}

Vec3 Tween::Sample(float progress, int loopIndex) const {
    const bool backward = loopType_ == LoopType::Yoyo && loopIndex % 2 == 1;
    const float time = backward ? 1.0f - progress : progress;
    const float eased = Evaluate(ease_, time);
    Vec3 a = from_;
    Vec3 b = to_;
    if (loopType_ == LoopType::Incremental && loopIndex > 0) {
        // From from_ each time, not accumulated, so a long-running incremental tween cannot drift.
        const Vec3 delta = to_ - from_;
        a = from_ + delta * static_cast<float>(loopIndex);
        b = from_ + delta * static_cast<float>(loopIndex + 1);
    }
    switch (kind_) {
        case TweenKind::Shake: return a + ShakeOffset(eased);
        case TweenKind::Jump: {
            Vec3 v = LerpExact(a, b, eased);
            // The arcs follow the clock, not the ease, so each hop takes the same time.
            const float hops = time * static_cast<float>(jumpCount_);
            const float f = hops - std::floor(hops);
            v.y += jumpPower_ * 4.0f * f * (1.0f - f);
            return v;
        }
        default: return LerpExact(a, b, eased);
    }
}

void Tween::Apply(float progress, int loopIndex) { Write(Sample(progress, loopIndex)); }

bool Tween::Advance(float dt) {
    if (!started_) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0.0f) return false;
        dt = -delayLeft_;  // the overshoot of the delay is tween time already spent
        delayLeft_ = 0.0f;
        Begin();
    }
    if (duration_ <= 0.0f) {
        // Nothing to animate over: every loop ends at once. An endless one just holds its end.
        if (loops_ > 0) loopIndex_ = loops_ - 1;
        Apply(1.0f, loopIndex_);
        return loops_ > 0;
    }
    elapsed_ += dt;
    if (elapsed_ >= duration_) {
        // One large step may finish several loops; only the last one's leftover stays.
        int finished = std::max(1, static_cast<int>(elapsed_ / duration_));
        elapsed_ -= static_cast<float>(finished) * duration_;
        // The division above can round either way; settle the remainder into [0, duration).
        while (elapsed_ >= duration_) {
            elapsed_ -= duration_;
            ++finished;
        }
        elapsed_ = std::max(0.0f, elapsed_);
        const bool endless = loops_ < 0;
        if (!endless && finished >= loops_ - loopIndex_) {
            loopIndex_ = loops_ - 1;
            elapsed_ = duration_;
            Apply(1.0f, loopIndex_);
            return true;
        }
        loopIndex_ += finished;
        // Only the parity matters to an endless restart or yoyo; keeping it small stops the index
        // from overflowing in a tween left spinning for days.
        if (endless && loopType_ != LoopType::Incremental) loopIndex_ %= 2;
    }
    Apply(elapsed_ / duration_, loopIndex_);
    return false;
}

// ---------------------------------------------------------------- the engine

TweenRef TweenEngine::Add(TweenRef tween) {
    if (!tween) return tween;
    tween->random_ = random;
    // Appended behind the ones being updated: Update walks only the tweens it had when it began.
    tweens_.push_back(tween);
    return tween;
}

void TweenEngine::Update(float scaledDt) {
    if (updating_) {
        Log("TweenEngine::Update called from inside a tween callback; ignored");
        return;
    }
    updating_ = true;
    const bool frozen = !(scaledDt > 0.0f);  // time scale 0 (or a bad dt): nothing moves or starts
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) {
        // A copy: callbacks may add tweens (reallocating the vector) or drop the last other owner.
        const TweenRef t = tweens_[i];
        if (t->killed_) continue;
        if (t->TargetGone()) {
            t->killed_ = true;
            continue;
        }
        if (frozen) continue;
        const bool finished = t->Advance(scaledDt);
        if (t->killed_ || !t->started_) continue;
        if (t->onUpdate_) t->onUpdate_();
        if (t->killed_ || !finished) continue;
        t->killed_ = true;
        t->RunCompletion();
    }
    updating_ = false;
    Compact();
}

void TweenEngine::Compact() {
    std::erase_if(tweens_, [](const TweenRef& t) { return t->killed_; });
}

int TweenEngine::Kill(const void* target, bool complete) {
    if (!target) return 0;
    // Collected first: completion actions may add tweens or kill others of the same target.
    std::vector<TweenRef> matches;
    for (const TweenRef& t : tweens_)
        if (!t->killed_ && t->target_ == target) matches.push_back(t);
    for (const TweenRef& t : matches) t->Kill(complete);
    if (!updating_) Compact();
    return static_cast<int>(matches.size());
}

void TweenEngine::KillBelow(const Node* root) {
    if (!root) return;
    for (const TweenRef& t : tweens_) {
        if (t->killed_) continue;
        const Node* owner = t->OwnerNode();
        if (owner && owner->IsDescendantOf(root)) t->killed_ = true;
    }
    if (!updating_) Compact();
}

void TweenEngine::KillAll() {
    for (const TweenRef& t : tweens_) t->killed_ = true;
    if (!updating_) tweens_.clear();
}

size_t TweenEngine::ActiveCount() const {
    return static_cast<size_t>(std::count_if(tweens_.begin(), tweens_.end(), [](const TweenRef& t) { return !t->killed_; }));
}

// ---------------------------------------------------------------- factories

namespace {
// Which axes of a vector value a tween drives.
struct Axes {
    bool x = true;
    bool y = true;
    bool z = true;
};
}  // namespace

struct TweenFactory {
    static constexpr Axes kAll{true, true, true};
    static constexpr Axes kX{true, false, false};
    static constexpr Axes kY{false, true, false};
    static constexpr Axes kXY{true, true, false};

    // A tween that is never added to the engine: a bad call (no target) still returns something
    // the caller can chain ->SetEase(...) on, and the log says what was wrong.
    static TweenRef Inert(const char* caller) {
        Log(std::string(caller) + ": no target given; the tween does nothing");
        auto t = std::make_shared<Tween>();
        t->killed_ = true;
        return t;
    }

    static TweenRef Make(TweenKind kind, Node* node, Vec3 to, Axes axes, float duration) {
        auto t = std::make_shared<Tween>();
        t->kind_ = kind;
        t->node_ = node;
        t->target_ = node;
        t->requested_ = to;
        t->useX_ = axes.x;
        t->useY_ = axes.y;
        t->useZ_ = axes.z;
        t->duration_ = std::max(0.0f, duration);
        return t;
    }

    static TweenRef Start(TweenRef t) { return Engine::Current().Tweens().Add(std::move(t)); }

    static TweenRef Node3(const char* caller, TweenKind kind, Node* n, Vec3 to, Axes axes, float duration) {
        if (!n) return Inert(caller);
        return Start(Make(kind, n, to, axes, duration));
    }
};

TweenRef Tweens::Move(Node* n, Vec3 to, float d) { return TweenFactory::Node3("Tweens::Move", TweenKind::Position, n, to, TweenFactory::kAll, d); }
TweenRef Tweens::MoveX(Node* n, float x, float d) { return TweenFactory::Node3("Tweens::MoveX", TweenKind::Position, n, {x, 0, 0}, TweenFactory::kX, d); }
TweenRef Tweens::MoveY(Node* n, float y, float d) { return TweenFactory::Node3("Tweens::MoveY", TweenKind::Position, n, {0, y, 0}, TweenFactory::kY, d); }
TweenRef Tweens::LocalMove(Node* n, Vec3 to, float d) { return TweenFactory::Node3("Tweens::LocalMove", TweenKind::LocalPosition, n, to, TweenFactory::kAll, d); }
TweenRef Tweens::LocalMoveX(Node* n, float x, float d) { return TweenFactory::Node3("Tweens::LocalMoveX", TweenKind::LocalPosition, n, {x, 0, 0}, TweenFactory::kX, d); }
TweenRef Tweens::LocalMoveY(Node* n, float y, float d) { return TweenFactory::Node3("Tweens::LocalMoveY", TweenKind::LocalPosition, n, {0, y, 0}, TweenFactory::kY, d); }
TweenRef Tweens::AnchorPos(Node* n, Vec2 to, float d) { return TweenFactory::Node3("Tweens::AnchorPos", TweenKind::AnchoredPosition, n, {to.x, to.y, 0}, TweenFactory::kXY, d); }
TweenRef Tweens::AnchorPosX(Node* n, float x, float d) { return TweenFactory::Node3("Tweens::AnchorPosX", TweenKind::AnchoredPosition, n, {x, 0, 0}, TweenFactory::kX, d); }
TweenRef Tweens::AnchorPosY(Node* n, float y, float d) { return TweenFactory::Node3("Tweens::AnchorPosY", TweenKind::AnchoredPosition, n, {0, y, 0}, TweenFactory::kY, d); }
TweenRef Tweens::Scale(Node* n, Vec3 to, float d) { return TweenFactory::Node3("Tweens::Scale", TweenKind::Scale, n, to, TweenFactory::kAll, d); }
TweenRef Tweens::Scale(Node* n, float u, float d) { return TweenFactory::Node3("Tweens::Scale", TweenKind::Scale, n, {u, u, u}, TweenFactory::kAll, d); }
TweenRef Tweens::ScaleX(Node* n, float x, float d) { return TweenFactory::Node3("Tweens::ScaleX", TweenKind::Scale, n, {x, 0, 0}, TweenFactory::kX, d); }
TweenRef Tweens::ScaleY(Node* n, float y, float d) { return TweenFactory::Node3("Tweens::ScaleY", TweenKind::Scale, n, {0, y, 0}, TweenFactory::kY, d); }
TweenRef Tweens::ScaleXY(Node* n, float x, float y, float d) { return TweenFactory::Node3("Tweens::ScaleXY", TweenKind::Scale, n, {x, y, 0}, TweenFactory::kXY, d); }

TweenRef Tweens::LocalRotate(Node* n, float zDegrees, float d, RotateMode mode) {
    if (!n) return TweenFactory::Inert("Tweens::LocalRotate");
    TweenRef t = TweenFactory::Make(TweenKind::LocalRotation, n, {zDegrees, 0, 0}, TweenFactory::kX, d);
    t->rotateMode_ = mode;
    return TweenFactory::Start(std::move(t));
}

TweenRef Tweens::Fade(Graphic* g, float alpha, float d) {
    if (!g) return TweenFactory::Inert("Tweens::Fade");
    TweenRef t = TweenFactory::Make(TweenKind::Alpha, nullptr, {alpha, 0, 0}, TweenFactory::kX, d);
    t->graphic_ = g;
    t->target_ = g;
    return TweenFactory::Start(std::move(t));
}

TweenRef Tweens::Fill(Image* image, float amount, float d) {
    if (!image) return TweenFactory::Inert("Tweens::Fill");
    TweenRef t = TweenFactory::Make(TweenKind::Fill, nullptr, {amount, 0, 0}, TweenFactory::kX, d);
    t->image_ = image;
    t->target_ = image;
    return TweenFactory::Start(std::move(t));
}

TweenRef Tweens::Jump(Node* n, Vec3 end, float jumpPower, int jumpCount, float d) {
    if (!n) return TweenFactory::Inert("Tweens::Jump");
    TweenRef t = TweenFactory::Make(TweenKind::Jump, n, end, TweenFactory::kAll, d);
    t->jumpPower_ = jumpPower;
    t->jumpCount_ = std::max(0, jumpCount);
    return TweenFactory::Start(std::move(t));
}

TweenRef Tweens::ShakePosition(Node* n, float d, float strength, int vibrato, float randomness, bool fadeOut) {
    if (!n) return TweenFactory::Inert("Tweens::ShakePosition");
    TweenRef t = TweenFactory::Make(TweenKind::Shake, n, {}, TweenFactory::kAll, d);
    t->shakeStrength_ = strength;
    t->shakeVibrato_ = vibrato;
    t->shakeRandomness_ = randomness;
    t->shakeFadeOut_ = fadeOut;
    // A shake's legs are already straight lines between random points; easing the whole path
    // would bunch the swings at one end.
    t->ease_ = Ease::Linear;
    return TweenFactory::Start(std::move(t));
}

TweenRef Tweens::To(std::function<float()> get, std::function<void(float)> set, float to, float d, const void* target) {
    if (!get || !set) return TweenFactory::Inert("Tweens::To");
    TweenRef t = TweenFactory::Make(TweenKind::Float, nullptr, {to, 0, 0}, TweenFactory::kX, d);
    t->getter_ = std::move(get);
    t->setter_ = std::move(set);
    t->target_ = target;
    return TweenFactory::Start(std::move(t));
}

int Tweens::Kill(const void* target, bool complete) { return Engine::Current().Tweens().Kill(target, complete); }

// ---------------------------------------------------------------- argument tables

namespace {

bool ReadNumber(const ArgValue& v, float& out) {
    if (const float* f = std::get_if<float>(&v)) {
        out = *f;
        return true;
    }
    if (const int* i = std::get_if<int>(&v)) {
        out = static_cast<float>(*i);
        return true;
    }
    return false;
}

bool ReadFlag(const ArgValue& v, bool& out) {
    if (const bool* b = std::get_if<bool>(&v)) {
        out = *b;
        return true;
    }
    if (const int* i = std::get_if<int>(&v)) {
        out = *i != 0;
        return true;
    }
    return false;
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Parsed once into plain fields, so the tween is built from checked values only.
struct ArgSpec {
    bool hasX = false;  // axes not given keep their value
    bool hasY = false;
    bool hasZ = false;
    Vec3 to{};
    float time = 1.0f;
    float delay = 0.0f;
    Ease ease = Ease::OutQuad;
    bool isLocal = false;
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    std::string onComplete;
    Node* onCompleteTarget = nullptr;
};

ArgSpec ParseArgs(const char* caller, const TweenArgs& args, bool allowLocal) {
    ArgSpec spec;
    auto complain = [caller](const std::string& key, const char* expected) {
        Log(std::string(caller) + ": key '" + key + "' needs " + expected + "; ignored");
    };
    for (const auto& [rawKey, value] : args) {
        const std::string key = Lower(rawKey);
        float number = 0.0f;
        if (key == "x" || key == "y" || key == "z") {
            if (!ReadNumber(value, number)) {
                complain(rawKey, "a number");
                continue;
            }
            float& target = key == "x" ? spec.to.x : key == "y" ? spec.to.y : spec.to.z;
            bool& given = key == "x" ? spec.hasX : key == "y" ? spec.hasY : spec.hasZ;
            target = number;
            given = true;
        } else if (key == "time") {
            if (ReadNumber(value, number)) spec.time = std::max(0.0f, number);
            else complain(rawKey, "a number");
        } else if (key == "delay") {
            if (ReadNumber(value, number)) spec.delay = std::max(0.0f, number);
            else complain(rawKey, "a number");
        } else if (key == "easetype") {
            const std::string* name = std::get_if<std::string>(&value);
            if (!name) complain(rawKey, "an ease name");
            else if (!ParseEase(*name, spec.ease)) Log(std::string(caller) + ": unknown ease '" + *name + "'; using outQuad");
        } else if (key == "islocal" && allowLocal) {
            if (!ReadFlag(value, spec.isLocal)) complain(rawKey, "true or false");
        } else if (key == "looptype") {
            const std::string* name = std::get_if<std::string>(&value);
            const std::string lower = name ? Lower(*name) : std::string();
            if (lower == "none") {
                spec.loops = 1;
            } else if (lower == "loop" || lower == "pingpong") {
                spec.loops = -1;  // argument-table loops never end on their own
                spec.loopType = lower == "loop" ? LoopType::Restart : LoopType::Yoyo;
            } else {
                complain(rawKey, "\"none\", \"loop\" or \"pingPong\"");
            }
        } else if (key == "oncomplete") {
            if (const std::string* name = std::get_if<std::string>(&value)) spec.onComplete = *name;
            else complain(rawKey, "a method name");
        } else if (key == "oncompletetarget") {
            if (Node* const* target = std::get_if<Node*>(&value)) spec.onCompleteTarget = *target;
            else complain(rawKey, "a scene object");
        } else {
            Log(std::string(caller) + ": unknown key '" + rawKey + "' ignored");
        }
    }
    return spec;
}

TweenRef BuildArgTween(const char* caller, Node* n, const TweenArgs& args, bool move) {
    if (!n) return TweenFactory::Inert(caller);
    const ArgSpec spec = ParseArgs(caller, args, move);
    const TweenKind kind = !move ? TweenKind::Scale : spec.isLocal ? TweenKind::LocalPosition : TweenKind::Position;
    TweenRef t = TweenFactory::Make(kind, n, spec.to, {spec.hasX, spec.hasY, spec.hasZ}, spec.time);
    t->SetEase(spec.ease)->SetDelay(spec.delay)->SetLoops(spec.loops, spec.loopType);
    if (!spec.onComplete.empty()) {
        Node* receiver = spec.onCompleteTarget ? spec.onCompleteTarget : n;
        t->OnComplete([receiver, method = spec.onComplete, caller] {
            if (receiver->IsDestroyed()) return;  // parked, so the pointer is still safe to ask
            if (!receiver->SendMessage(method))
                Log(std::string(caller) + ": no behaviour of '" + receiver->name + "' takes '" + method + "'");
        });
    }
    return TweenFactory::Start(std::move(t));
}

}  // namespace

TweenRef ArgTweens::MoveTo(Node* n, const TweenArgs& args) { return BuildArgTween("ArgTweens::MoveTo", n, args, true); }
TweenRef ArgTweens::ScaleTo(Node* n, const TweenArgs& args) { return BuildArgTween("ArgTweens::ScaleTo", n, args, false); }

}  // namespace cs
