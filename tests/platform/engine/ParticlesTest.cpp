// Particle systems: how many particles bursts and rates emit (whatever the frame lengths), lifetimes,
// Stop against Clear, the start colour and the changes over a lifetime, the four particle spaces the
// renderer reads, determinism from the seed, and the scene-file fields.
#include <gtest/gtest.h>

#include "tests/platform/EngineTestSupport.h"
#include "platform/engine/Particles.h"

namespace cs {
namespace {

using testing::EngineTest;
using testing::WriteFile;

// Checks particle systems by running a headless engine frame by frame and reading the live
// particles back. The usual path is to add a system to a fresh node, set its fields, run one
// zero-length frame so that it starts without time passing, call Play, advance, then inspect
// Live(), IsPlaying() and IsEmitting(). Particles are born at the end of a frame's update, so a
// burst at time 0 is (n - 1)/60 s old after n frames of 1/60 s, and many expected values rest on
// that. The determinism test builds its own engines instead of using the fixture's, and the scene
// test restarts the fixture's engine on a temporary content folder.
class ParticleTest : public EngineTest {
protected:
    // The node holds the component, so the returned pointer is good only until that node is
    // destroyed. A test about ageing has to set startLifetime again, because 100 s outlasts every
    // run here.
    ParticleSystem* System(Node* parent = nullptr) {
        auto* ps = engine->CreateNode("Fx", parent)->Add<ParticleSystem>();
        ps->startLifetime = {100.0f, 100.0f};  // long lives: live particles count the emitted ones
        return ps;
    }
    // Takes the frame length from the caller, which lets one test cover the same time span in many
    // short frames or in a single long one.
    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) engine->Frame({}, dt);
    }
};

struct EmissionCase {
    const char* what;
    float rate;
    std::vector<ParticleBurst> bursts;
    // Length of one emission cycle in seconds; burst times count from the start of a cycle.
    float duration;
    bool loop;
    int maxParticles;
    float dt;
    int frames;
    // Live particles after the last frame, which equals the number emitted because none dies
    // within the run.
    size_t expected;
};

TEST_F(ParticleTest, BurstsAndRatesEmitExactCountsWhateverTheFrameLength) {
    // At 2.5 per second, 270 frames are 4.5 s and owe 11.25 particles, so 11 are out; dropping the
    // half left over at each cycle's end would give only 2 + 2 + 2 + 2 + 1 = 9. The looping burst
    // runs 75 frames, or 1.25 s, and its 0.5 s cycles begin at 0, 0.5 and 1.0, so it fires 3 x 4 =
    // 12. A cycle includes its start but not its end, hence no particles from a burst at 1.0 in a
    // cycle of 1.0.
    const EmissionCase cases[] = {
        {"two bursts, once", 0, {{0.0f, 5}, {0.5f, 3}}, 1.0f, false, 200, 1 / 60.0f, 90, 8},
        {"two bursts in one long frame", 0, {{0.0f, 5}, {0.5f, 3}}, 1.0f, false, 200, 1.5f, 1, 8},
        {"rate over one cycle", 10, {}, 1.0f, false, 200, 1 / 60.0f, 120, 10},
        {"rate over one cycle, one frame", 10, {}, 1.0f, false, 200, 2.0f, 1, 10},
        {"a fraction owed carries into the next cycle", 2.5f, {}, 1.0f, true, 200, 1 / 60.0f, 270, 11},
        {"several cycles in one frame", 2.5f, {}, 1.0f, true, 200, 4.5f, 1, 11},
        {"a looping burst fires every cycle", 0, {{0.0f, 4}}, 0.5f, true, 200, 1 / 60.0f, 75, 12},
        {"a burst at the cycle's end never fires", 0, {{1.0f, 5}}, 1.0f, false, 200, 1 / 60.0f, 120, 0},
        {"maxParticles caps the live count", 0, {{0.0f, 50}}, 1.0f, false, 20, 1 / 60.0f, 10, 20},
    };
    for (const EmissionCase& c : cases) {
        ParticleSystem* ps = System();
        ps->emissionRate = c.rate;
        ps->bursts = c.bursts;
        ps->duration = c.duration;
        ps->loop = c.loop;
        ps->maxParticles = c.maxParticles;
        Step(0.0f);  // started
        ps->Play();
        Step(c.dt, c.frames);
        EXPECT_EQ(ps->Live().size(), c.expected) << c.what;
        // With 100 s lives, a system that emitted anything is still playing here even when its
        // only cycle has ended; the case that emitted nothing has no particle to wait for.
        EXPECT_EQ(ps->IsPlaying(), c.expected > 0) << c.what;  // until its last particle is gone
        engine->Destroy(ps->node);
    }
}

TEST_F(ParticleTest, ParticlesLeaveAtTheEndOfTheirLifetimeAndThenTheSystemHasStopped) {
    ParticleSystem* ps = System();
    ps->startLifetime = {0.5f, 0.5f};
    ps->duration = 0.2f;
    ps->bursts = {{0.0f, 10}};
    Step(0.0f);
    ps->Play();
    Frames(27);  // the oldest is 26/60 s old
    EXPECT_EQ(ps->Live().size(), 10u);
    EXPECT_FALSE(ps->IsEmitting());  // its 0.2 s cycle is over
    EXPECT_TRUE(ps->IsPlaying());
    // Now 33 frames in, the burst is 32/60 = 0.533 s old, past its 0.5 s life.
    Frames(6);
    EXPECT_TRUE(ps->Live().empty());
    EXPECT_FALSE(ps->IsPlaying());
}

TEST_F(ParticleTest, StopLetsLiveParticlesFinishWhileClearRemovesThemAndEmissionGoesOn) {
    ParticleSystem* stopped = System();
    ParticleSystem* cleared = System();
    // Both systems get the same settings and run side by side, so any difference after this comes
    // from Stop or Clear.
    for (ParticleSystem* ps : {stopped, cleared}) {
        ps->loop = true;
        ps->emissionRate = 30.0f;
        ps->startLifetime = {0.5f, 0.5f};
    }
    Step(0.0f);
    stopped->Play();
    cleared->Play();
    Seconds(1.0f);
    const size_t before = stopped->Live().size();
    // 30 per second living 0.5 s settles at about 15 live particles; 14 leaves room for one on the
    // boundary.
    ASSERT_GE(before, 14u);

    stopped->Stop();
    cleared->Clear();
    // Stop ends IsPlaying at once although particles are still alive, unlike a cycle that runs
    // out, which keeps it true until the last one is gone.
    EXPECT_FALSE(stopped->IsPlaying());
    EXPECT_EQ(stopped->Live().size(), before);
    EXPECT_TRUE(cleared->Live().empty());
    EXPECT_TRUE(cleared->IsEmitting());

    Seconds(0.25f);
    EXPECT_GT(stopped->Live().size(), 0u);
    // Any particle alive at Stop has aged at least 0.25 s since, so a younger one must have been
    // emitted later. The small tolerance covers rounding in the summed frame times.
    for (const Particle& p : stopped->Live()) EXPECT_GE(p.age, 0.25f - 1e-4f) << "emitted after Stop";
    // 0.25 s at 30 per second owes 7.5 particles, so 6 is a loose lower bound showing that
    // emission went on after Clear.
    EXPECT_GE(cleared->Live().size(), 6u);
    // 0.55 s have now passed since Stop, longer than the 0.5 s life of even the youngest particle.
    Seconds(0.3f);
    EXPECT_TRUE(stopped->Live().empty());
}

TEST_F(ParticleTest, StartColourSizeAndFadeOverTheLifetime) {
    ParticleSystem* ps = System();
    ps->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    ps->SetStartColor({0, 1, 0, 0.8f});  // the game's colour wins over the authored palette
    ps->startLifetime = {1.0f, 1.0f};
    ps->startSize = {0.4f, 0.4f};
    ps->sizeOverLifetime = 0.0f;
    ps->fadeOut = true;
    ps->bursts = {{0.0f, 5}};
    Step(0.0f);
    ps->Play();
    Frames(31);  // 30 frames of ageing: half a life
    ASSERT_EQ(ps->Live().size(), 5u);
    for (const Particle& p : ps->Live()) {
        ASSERT_NEAR(p.age, 0.5f, 1e-4f);
        EXPECT_EQ(p.color.g, 1.0f);
        EXPECT_EQ(p.color.r, 0.0f);
        // Halfway through life the fade leaves half of the starting alpha: 0.8 x 0.5 = 0.4.
        EXPECT_NEAR(p.color.a, 0.4f, 1e-3f);
        // sizeOverLifetime is the size factor reached at the end of life, so at half a life the
        // factor is midway between 1 and 0: 0.4 x 0.5 = 0.2.
        EXPECT_NEAR(p.size, 0.2f, 1e-3f);
    }
}

TEST_F(ParticleTest, APaletteGivesEachParticleOneOfItsColours) {
    ParticleSystem* ps = System();
    ps->colors = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    ps->bursts = {{0.0f, 40}};
    Step(0.0f);
    ps->Play();
    Frames(1);
    int red = 0, blue = 0;
    for (const Particle& p : ps->Live()) {
        // Exact comparison works because the particles are newly born and still carry the palette
        // colour unchanged.
        if (p.color == Color{1, 0, 0, 1}) ++red;
        else if (p.color == Color{0, 0, 1, 1}) ++blue;
    }
    EXPECT_EQ(red + blue, 40);
    // An even pick gives about 20 of each; the bound of 5 tolerates an uneven draw but fails if
    // one colour is hardly chosen.
    EXPECT_GT(red, 5);
    EXPECT_GT(blue, 5);
}

// Every particle starts at the emitter: wherever the space, the drawn spot of a new particle is the
// node's own origin in its drawing space (world units, or screen pixels for UI).
TEST_F(ParticleTest, NewParticlesAreDrawnAtTheEmitterInEveryParticleSpace) {
    engine->SetScreenSize(540, 960);  // the canvas scales by a half
    Node* canvasRoot = engine->CreateNode("Canvas");
    canvasRoot->MakeUi();
    canvasRoot->Add<Canvas>();
    const struct {
        const char* what;
        bool ui;
        bool world;
    } cases[] = {{"world node, local", false, false}, {"world node, in world", false, true},
                 {"UI node, local", true, false},     {"UI node, in the canvas", true, true}};
    for (const auto& c : cases) {
        Node* holder = engine->CreateNode("Holder", c.ui ? canvasRoot : nullptr);
        if (c.ui) {
            holder->MakeUi();
            holder->SetAnchoredPosition({120.0f, -40.0f});
        } else {
            holder->SetLocalPosition({2.0f, 1.0f, 0.0f});
        }
        // The turn makes a wrong order of transforms show up. For the world holder, the system's
        // offset (0.5, 0.25) turned by 30 degrees is about (0.308, 0.467), which puts the emitter
        // at (2.308, 1.467).
        holder->SetLocalRotation(30.0f);
        ParticleSystem* ps = System(holder);
        if (c.ui) ps->node->MakeUi();
        ps->node->SetLocalPosition({0.5f, 0.25f, 0.0f});
        ps->simulateInWorld = c.world;
        ps->bursts = {{0.0f, 3}};
        Step(0.0f);
        ps->Play();
        Frames(1);  // born at the end of this frame's update: not moved yet
        ASSERT_EQ(ps->Live().size(), 3u) << c.what;
        const Vec2 origin = ps->node->WorldMatrix().Apply({0.0f, 0.0f});
        for (const Particle& p : ps->Live()) {
            // Particle positions are in the space the system simulates in, so they must pass
            // through DrawTransform before they can be compared with the node's origin.
            const Vec2 drawn = ps->DrawTransform().Apply(p.position);
            EXPECT_NEAR(drawn.x, origin.x, 1e-3f) << c.what;
            EXPECT_NEAR(drawn.y, origin.y, 1e-3f) << c.what;
        }
        engine->Destroy(holder);
        Frames(1);
    }
}

TEST_F(ParticleTest, InWorldParticlesStayBehindAMovingEmitterAndLocalOnesFollowIt) {
    Node* emitter = engine->CreateNode("Emitter");
    emitter->SetLocalPosition({5.0f, 1.0f, 0.0f});
    // A cone with direction 0 and no spread fires exactly along +x of the emitter, so the quarter
    // turn separates the two spaces: the local particle moves along x, the in-world one along y.
    emitter->SetLocalRotation(90.0f);  // the cone's axis (+x) now points up in the world
    ParticleSystem* local = System(emitter);
    ParticleSystem* world = System(emitter);
    for (ParticleSystem* ps : {local, world}) {
        ps->shape = EmitShape::Cone;
        ps->direction = 0.0f;
        ps->angle = 0.0f;
        ps->startSpeed = {2.0f, 2.0f};
        ps->bursts = {{0.0f, 1}};
    }
    world->simulateInWorld = true;
    Step(0.0f);
    local->Play();
    world->Play();
    Frames(31);
    const Particle& l = local->Live().at(0);
    const Particle& w = world->Live().at(0);
    EXPECT_NEAR(l.velocity.x, 2.0f, 1e-4f);
    EXPECT_NEAR(w.velocity.y, 2.0f, 1e-4f);
    EXPECT_NEAR(w.position.x, 5.0f, 1e-3f);
    // After 31 frames the age is 0.5 s, so the particle has climbed from 1 to 2.
    EXPECT_NEAR(w.position.y, 1.0f + 2.0f * w.age, 1e-3f);
    // No frame runs after this move, so the particles' stored positions stay as they are and only
    // the draw transforms can react.
    emitter->SetLocalPosition({-5.0f, 0.0f, 0.0f});
    const Vec2 drawnWorld = world->DrawTransform().Apply(w.position);
    const Vec2 drawnLocal = local->DrawTransform().Apply(l.position);
    EXPECT_NEAR(drawnWorld.x, 5.0f, 1e-3f);
    EXPECT_NEAR(drawnLocal.x, -5.0f, 1e-3f);
    // The local particle sits at (1, 0) in emitter space; the quarter turn makes that (0, 1), so
    // it is drawn at (-5, 1).
    EXPECT_NEAR(drawnLocal.y, 2.0f * l.age, 1e-3f);
}

TEST_F(ParticleTest, GravityPullsAndConfettiSpins) {
    ParticleSystem* ps = System();
    ps->shape = EmitShape::Cone;
    ps->angle = 0.0f;  // straight up
    ps->startSpeed = {2.0f, 2.0f};
    ps->gravity = 4.0f;
    ps->rotationSpeed = {180.0f, 180.0f};
    ps->bursts = {{0.0f, 1}};
    Step(0.0f);
    ps->Play();
    Frames(31);
    const Particle& p = ps->Live().at(0);
    // At age 0.5 s the upward speed is 2 - 4 x 0.5 = 0 and the rotation is 90 degrees.
    EXPECT_NEAR(p.velocity.y, 2.0f - 4.0f * p.age, 1e-4f);
    EXPECT_NEAR(p.rotation, 180.0f * p.age, 1e-2f);
    // Without gravity the particle would be at 1.0. The check asks only for less, so it does not
    // fix how position is integrated.
    EXPECT_LT(p.position.y, 2.0f * p.age);
}

// Each call builds a separate engine with the same fixed clock, settings and frames, so the seed
// is the only input that can change the result. The positions are copied out because the engine
// ends with the call.
std::vector<Vec2> Positions(uint64_t seed) {
    EngineConfig config;
    config.seed = seed;
    config.clock = std::make_shared<ManualWallClock>(WallInstant{TicksFromCivil(2026, 1, 5, 9, 0, 0), 0});
    Engine e(config);
    auto* ps = e.CreateNode("Fx")->Add<ParticleSystem>();
    ps->shape = EmitShape::Circle;
    ps->radius = 1.0f;
    ps->startSpeed = {0.5f, 3.0f};
    ps->bursts = {{0.0f, 20}};
    e.Frame({}, 0.0f);
    ps->Play();
    for (int i = 0; i < 10; ++i) e.Frame({}, 1 / 60.0f);
    std::vector<Vec2> out;
    for (const Particle& p : ps->Live()) out.push_back(p.position);
    return out;
}

TEST(ParticleDeterminism, TheSeedDecidesEveryParticle) {
    const std::vector<Vec2> a = Positions(7);
    // Guards the comparisons below: two empty lists would also count as equal.
    EXPECT_EQ(a.size(), 20u);
    // Compares floats exactly and in order, so a change in the sequence of random draws between
    // runs fails too.
    EXPECT_EQ(a, Positions(7));
    EXPECT_NE(a, Positions(8));
}

TEST_F(ParticleTest, SceneFilesSetEveryFieldAndRejectAnUnknownShape) {
    const std::filesystem::path content = testing::MakeTempDir("particles");
    // The engine must be started on this folder before LoadScene, which finds scenes by name under
    // it.
    StartEngine(content);
    WriteFile(content / "scenes" / "Fx.json", R"({"nodes": [{"name": "Steam", "components": [{"type": "ParticleSystem",
        "playOnAwake": true, "loop": true, "duration": 2, "startLifetime": [1, 2], "startSpeed": [0.5, 1],
        "startSize": [0.1, 0.3], "rotationSpeed": [-90, 90], "startColor": "#ffffff80", "colors": ["#ff0000", "#00ff00"],
        "gravity": -0.5, "emissionRate": 12, "bursts": [{"time": 0, "count": 3}, {"time": 1, "count": 7}],
        "shape": "cone", "radius": 0.2, "angle": 20, "direction": 90, "sizeOverLifetime": 2, "fadeOut": true,
        "maxParticles": 50, "simulateInWorld": true, "order": 4}]}]})");
    ASSERT_TRUE(engine->LoadScene("Fx")) << engine->lastLoadError;
    Frames(2);
    auto* ps = engine->FindByName("Steam")->Get<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(ps->IsPlaying());  // played on awake
    ASSERT_EQ(ps->bursts.size(), 2u);
    EXPECT_EQ(ps->bursts[1].count, 7);
    EXPECT_EQ(ps->shape, EmitShape::Cone);
    EXPECT_EQ(ps->colors.size(), 2u);
    // The last two hex digits are the alpha: 80 is 128, so 128/255 or about 0.502.
    EXPECT_NEAR(ps->startColor.a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(ps->startLifetime, (Vec2{1, 2}));
    EXPECT_EQ(ps->maxParticles, 50);
    EXPECT_EQ(ps->order, 4);
    EXPECT_TRUE(ps->simulateInWorld);

    WriteFile(content / "scenes" / "Bad.json",
              R"({"nodes": [{"name": "Smoke", "components": [{"type": "ParticleSystem", "shape": "square"}]}]})");
    EXPECT_FALSE(engine->LoadScene("Bad"));
    // The message must name the node, the field and the accepted values; searching for a substring
    // leaves room for other text around them.
    EXPECT_NE(engine->lastLoadError.find("node 'Smoke', field 'ParticleSystem.shape': expected one of point|circle|cone"),
              std::string::npos)
        << engine->lastLoadError;
}

}  // namespace
}  // namespace cs
