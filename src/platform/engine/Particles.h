// Particle systems: sparkles, smoke, steam, confetti and cream splashes. A system emits over a
// cycle of `duration` seconds (repeated when `loop`): `emissionRate` particles per second plus
// bursts at set times, from a point, a disc or a cone; each particle flies with its start speed,
// falls with gravity, spins, and shrinks or grows and fades over its lifetime. Simulation runs in
// Update with scaled time; every random choice comes from the engine's Random, in a fixed order, so
// the same seed gives the same particles.
//
// Where particles live (what Particle::position means), for the renderer:
//   - world node, simulateInWorld false: the node's local space, in world units; they move with it.
//   - world node, simulateInWorld true: world units; once emitted they stay where they were left.
//   - UI node, simulateInWorld false: canvas pixels in the node's local space (origin at its pivot).
//   - UI node, simulateInWorld true: canvas pixels in the space of the node's canvas root.
// DrawTransform() maps that space to the node's drawing space (world units for world nodes, screen
// pixels for UI nodes); a particle is drawn centred at DrawTransform().Apply(position), `size` across
// times DrawTransform()'s scale, turned by `rotation` degrees, tinted `color`, in the node's layer at
// drawing order `order`; without a sprite it is a plain round dot.
// Depends on the scene graph and the engine's time and Random.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/Fields.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace cs {

struct Particle {
    Vec2 position;                // in the system's particle space (see above)
    Vec2 velocity;                // particle-space units per second
    float size = 0.2f;            // current size across, particle-space units
    float rotation = 0;           // degrees, counterclockwise
    float age = 0;                // seconds
    float lifetime = 1;           // seconds; the particle goes when age reaches it
    Color color;                  // current colour (alpha already faded)
    float startSize = 0.2f;
    float startAlpha = 1.0f;
    float angularVelocity = 0.0f;  // degrees per second
};

// `count` particles at once when the cycle reaches `time` seconds (0 <= time < duration).
struct ParticleBurst {
    float time = 0.0f;
    int count = 10;
    static void Describe(FieldSet<ParticleBurst>& f) {
        f.Bind("time", &ParticleBurst::time);
        f.Bind("count", &ParticleBurst::count);
    }
};

// point: from the origin, in any direction. circle: from anywhere in a disc of `radius`, flying
// away from its centre. cone: from a line `radius` either side of the origin, within `angle`
// degrees around `direction` (the cone's full opening).
enum class EmitShape { Point, Circle, Cone };
template <> struct EnumTable<EmitShape> {
    static const std::vector<std::pair<std::string, EmitShape>>& Entries();
};

class ParticleSystem : public Component {
public:
    SpriteRef sprite;                  // none: a round dot
    int order = 0;                     // drawing order within its layer
    bool playOnAwake = false;          // plays each time it becomes enabled and active
    bool loop = false;                 // the emission cycle repeats until Stop()
    float duration = 1.0f;             // seconds per emission cycle
    Vec2 startLifetime{1.0f, 1.0f};    // [min, max] seconds
    Vec2 startSpeed{1.0f, 1.0f};       // [min, max] units per second
    Vec2 startSize{0.2f, 0.2f};        // [min, max] units across
    Vec2 startRotation{0.0f, 0.0f};    // [min, max] degrees
    Vec2 rotationSpeed{0.0f, 0.0f};    // [min, max] degrees per second (confetti)
    Color startColor{};
    std::vector<Color> colors;         // when set, each particle takes one of these instead (confetti)
    float gravity = 0.0f;              // downward acceleration, units per second squared
    float emissionRate = 0.0f;         // particles per second while the cycle runs
    std::vector<ParticleBurst> bursts;
    EmitShape shape = EmitShape::Point;
    float radius = 0.0f;               // circle: the disc; cone: half the width of its base line
    float angle = 30.0f;               // cone: full opening, degrees
    float direction = 90.0f;           // cone: axis, degrees counterclockwise from +x (90 is up)
    float sizeOverLifetime = 1.0f;     // size at the end of life, as a factor of the start size
    bool fadeOut = false;              // alpha falls linearly to 0 over each particle's life
    int maxParticles = 200;            // emission beyond this many live particles is dropped
    bool simulateInWorld = false;      // see the top of this file

    // Starts a new emission cycle from its beginning (bursts fire again); a looping system that is
    // already emitting just goes on. Live particles stay.
    void Play();
    // Stops emitting; live particles finish their lives.
    void Stop();
    // Removes every live particle at once; emission (if any) goes on.
    void Clear();
    // From Play until Stop, or until a finished cycle's last particle is gone.
    bool IsPlaying() const { return playing_; }
    bool IsEmitting() const { return emitting_; }
    // Sets the start colour of the next particles (the game does this before Play); it also drops
    // the `colors` list, so the colour set is the colour seen.
    void SetStartColor(Color color);
    const std::vector<Particle>& Live() const { return live_; }
    // Particle space to the node's drawing space; see the top of this file.
    Affine DrawTransform() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    static void Describe(FieldSet<ParticleSystem>& f) {
        f.Bind("sprite", &ParticleSystem::sprite);
        f.Bind("order", &ParticleSystem::order);
        f.Bind("playOnAwake", &ParticleSystem::playOnAwake);
        f.Bind("loop", &ParticleSystem::loop);
        f.Bind("duration", &ParticleSystem::duration);
        f.Bind("startLifetime", &ParticleSystem::startLifetime);
        f.Bind("startSpeed", &ParticleSystem::startSpeed);
        f.Bind("startSize", &ParticleSystem::startSize);
        f.Bind("startRotation", &ParticleSystem::startRotation);
        f.Bind("rotationSpeed", &ParticleSystem::rotationSpeed);
        f.Bind("startColor", &ParticleSystem::startColor);
        f.Bind("colors", &ParticleSystem::colors);
        f.Bind("gravity", &ParticleSystem::gravity);
        f.Bind("emissionRate", &ParticleSystem::emissionRate);
        f.Bind("bursts", &ParticleSystem::bursts);
        f.Bind("shape", &ParticleSystem::shape);
        f.Bind("radius", &ParticleSystem::radius);
        f.Bind("angle", &ParticleSystem::angle);
        f.Bind("direction", &ParticleSystem::direction);
        f.Bind("sizeOverLifetime", &ParticleSystem::sizeOverLifetime);
        f.Bind("fadeOut", &ParticleSystem::fadeOut);
        f.Bind("maxParticles", &ParticleSystem::maxParticles);
        f.Bind("simulateInWorld", &ParticleSystem::simulateInWorld);
        f.Method("Play", &ParticleSystem::Play);
        f.Method("Stop", &ParticleSystem::Stop);
        f.Method("Clear", &ParticleSystem::Clear);
    }

private:
    void Age(float dt);
    void Emit(float dt);
    void Spawn(int count);
    Node* CanvasRoot() const;
    Affine NodeToParticleSpace() const;

    std::vector<Particle> live_;
    bool playing_ = false;
    bool emitting_ = false;
    float cycleTime_ = 0.0f;  // seconds into the current emission cycle
    // The fraction of a particle earlier cycles owed: a rate of 2.5 over 1 s cycles gives 2, 3, 2, 3.
    // Counts within a cycle come from the cycle time itself, so frame lengths never change them.
    float cycleCarry_ = 0.0f;
};

}  // namespace cs
