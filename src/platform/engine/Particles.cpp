// Particle emission and simulation; see Particles.h.
#include "platform/engine/Particles.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Components.h"
#include "platform/engine/Engine.h"

namespace cs {

namespace {
// The floor keeps Emit moving forward: each finished cycle uses up at least this much of the
// frame's time, even with a zero or negative duration.
constexpr float kMinDuration = 0.01f;
constexpr int kMaxCyclesPerFrame = 64;  // a very short looping cycle cannot stall a frame

// The two ends may come in either order: {3, 1} picks between 1 and 3.
float Pick(Random& random, Vec2 range) { return random.Range(std::min(range.x, range.y), std::max(range.x, range.y)); }

Vec2 FromAngle(float deg) { return Rotate({1.0f, 0.0f}, deg); }
}  // namespace

const std::vector<std::pair<std::string, EmitShape>>& EnumTable<EmitShape>::Entries() {
    static const std::vector<std::pair<std::string, EmitShape>> e = {
        {"point", EmitShape::Point}, {"circle", EmitShape::Circle}, {"cone", EmitShape::Cone}};
    return e;
}

void ParticleSystem::Play() {
    if (loop && emitting_) return;
    emitting_ = true;
    playing_ = true;
    cycleTime_ = 0.0f;
    cycleCarry_ = 0.0f;
}

void ParticleSystem::Stop() {
    emitting_ = false;
    // Update does not look at playing_, so particles that are already live keep moving and ageing
    // after this.
    playing_ = false;
}

void ParticleSystem::Clear() { live_.clear(); }

void ParticleSystem::SetStartColor(Color color) {
    startColor = color;
    colors.clear();
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) Play();
}

// Nothing lingers on a switched-off object: when it comes back it starts afresh.
void ParticleSystem::OnDisable() {
    Stop();
    Clear();
}

void ParticleSystem::Update() {
    const float dt = Time().deltaTime;
    // Ageing comes first, so expired particles free their places under maxParticles before Spawn
    // needs them, and new ones stay at age 0 until the next Update.
    Age(dt);
    Emit(dt);
    if (!emitting_ && live_.empty()) playing_ = false;
}

void ParticleSystem::Age(float dt) {
    std::erase_if(live_, [dt](Particle& p) {
        p.age += dt;
        return p.age >= p.lifetime;
    });
    for (Particle& p : live_) {
        // Gravity pulls along particle space's own -y, so under a rotated node with
        // simulateInWorld off the fall turns with the node.
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
        p.rotation += p.angularVelocity * dt;
        const float t = Clamp01(p.age / p.lifetime);
        // Worked out from the start size, not the current one, so nothing compounds: start 0.2 and
        // factor 0.5 give 0.15 at half life.
        p.size = p.startSize * Lerp(1.0f, sizeOverLifetime, t);
        p.color.a = fadeOut ? p.startAlpha * (1.0f - t) : p.startAlpha;
    }
}

void ParticleSystem::Emit(float dt) {
    if (!emitting_ || dt <= 0.0f) return;
    const float length = std::max(duration, kMinDuration);
    const float rate = std::max(emissionRate, 0.0f);
    float from = cycleTime_;
    float left = dt;
    for (int cycle = 0; cycle < kMaxCyclesPerFrame; ++cycle) {
        // A frame may span several cycles: from 0.9 with dt 0.3 and length 1, the passes cover 0.9
        // to 1, then 0 to 0.2.
        const float to = std::min(from + left, length);
        int count = 0;
        // The window is half open, so a burst on a frame boundary fires once, and one at or past
        // the cycle's length does not fire.
        for (const ParticleBurst& b : bursts)
            if (b.time >= from && b.time < to) count += std::max(b.count, 0);
        // Whole particles due by `to` less those due by `from`: at rate 10, going from 0.25 to
        // 0.35 gives 3 - 2 = 1.
        count += static_cast<int>(std::floor(cycleCarry_ + rate * to) - std::floor(cycleCarry_ + rate * from));
        Spawn(count);
        if (from + left < length) {
            cycleTime_ = from + left;
            return;
        }
        left -= length - from;
        if (!loop) {
            emitting_ = false;
            cycleTime_ = length;
            return;
        }
        const float owed = cycleCarry_ + rate * length;
        cycleCarry_ = owed - std::floor(owed);
        from = 0.0f;
    }
    // Reached only when the cycle limit ran out; the rest of the frame's time is dropped.
    cycleTime_ = 0.0f;
}

void ParticleSystem::Spawn(int count) {
    if (count <= 0) return;
    Random& random = Engine::Current().Rand();
    const Affine toSpace = NodeToParticleSpace();
    const float turn = toSpace.RotationDeg();
    for (int i = 0; i < count && static_cast<int>(live_.size()) < maxParticles; ++i) {
        Particle p;
        // The minimum keeps Age's division by lifetime finite. The order of the draws from here on
        // decides what a seed produces.
        p.lifetime = std::max(Pick(random, startLifetime), 0.001f);
        const float speed = Pick(random, startSpeed);
        p.startSize = p.size = Pick(random, startSize);
        p.rotation = Pick(random, startRotation);
        p.angularVelocity = Pick(random, rotationSpeed);
        Vec2 at{};
        Vec2 heading{};
        switch (shape) {
            case EmitShape::Point:
                heading = FromAngle(random.Range(0.0f, 360.0f));
                break;
            case EmitShape::Circle: {
                const float a = random.Range(0.0f, 360.0f);
                heading = FromAngle(a);
                // The root offsets the larger area further out: a draw of 0.25 lands at half the
                // radius, which encloses a quarter of the disc.
                at = heading * (radius * std::sqrt(random.Value()));  // uniform over the disc
                break;
            }
            case EmitShape::Cone: {
                at = FromAngle(direction + 90.0f) * random.Range(-radius, radius);
                heading = FromAngle(direction + random.Range(-0.5f, 0.5f) * angle);
                break;
            }
        }
        p.position = toSpace.Apply(at);
        // Velocity takes only the node's rotation, while the position above takes the whole
        // transform: a node scaled by 2 spreads particles wider but does not speed them up.
        p.velocity = Rotate(heading * speed, turn);
        p.color = colors.empty() ? startColor : colors[static_cast<size_t>(random.Range(0, static_cast<int>(colors.size())))];
        p.startAlpha = p.color.a;
        live_.push_back(p);
    }
}

Node* ParticleSystem::CanvasRoot() const {
    Node* root = nullptr;
    // The walk does not stop at the first Canvas, so with nested ones the outermost wins.
    for (Node* n = node; n; n = n->Parent())
        if (n->Get<Canvas>()) root = n;
    return root;
}

Affine ParticleSystem::NodeToParticleSpace() const {
    if (!simulateInWorld || !node) return {};
    if (node->IsUi())
        if (const Node* root = CanvasRoot()) return root->WorldMatrix().Inverse().Then(node->WorldMatrix());
    return node->WorldMatrix();
}

// Must stay the counterpart of NodeToParticleSpace: in every branch, applying that and then this
// equals the node's world matrix, so a new particle is drawn at its emitter.
Affine ParticleSystem::DrawTransform() const {
    if (!node) return {};
    if (!simulateInWorld) return node->WorldMatrix();
    if (node->IsUi())
        if (const Node* root = CanvasRoot()) return root->WorldMatrix();
    return {};
}

}  // namespace cs
