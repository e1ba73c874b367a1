// Emission timing, loops and delays, spawn shapes and ranges, the limit, and the vertices drawn.
#include <gtest/gtest.h>

#include <cmath>

#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "testing.h"

using namespace tarvoparticle;
using particletesting::LogCapture;

namespace {

// An emitter in its own space; particles live long unless a test says otherwise.
struct Rig {
    // Steps one emitter through its space, so a test sees spawning together with what the space
    // does to the particles. The emitter is handed to the space and not deleted here.
    Space space{"s"};
    Emitter* emitter = new Emitter("e");

    explicit Rig(std::initializer_list<std::pair<const char*, const char*>> properties) {
        space.addEmitter(emitter);
        // Set before the test's own properties so that they can override it.
        emitter->setProperty("life", "100");
        for (const auto& [name, value] : properties)
            emitter->setProperty(name, value);
    }
    // Particles spawned by one update.
    size_t update(float dt) {
        // The difference equals the number of spawns only while no particle dies in the step,
        // which the long life ensures.
        const size_t before = space.getParticles().size();
        space.update(dt);
        return space.getParticles().size() - before;
    }
};

}  // namespace

// The interval is 0.1 s: six frames make 0.096 s, the seventh 0.112 s. The next spawn at frame 14
// shows that the timer restarts from zero; if the extra 0.012 s were carried over, it would come
// at frame 13, after 0.208 s.
TEST(EmitterTiming, RateTenSpawnsOnceEverySevenFrames) {
    Rig rig({{"emission_rate", "10"}});
    std::vector<int> frames;
    for (int frame = 1; frame <= 21; ++frame)
        if (rig.update(0.016f) > 0)
            frames.push_back(frame);
    EXPECT_EQ(frames, (std::vector<int>{7, 14, 21}));
}

TEST(EmitterTiming, SpawnsSpreadOverTheStep) {
    // 100 per second over 0.05 s makes 5 particles. They start at 0, 0.01, 0.02, 0.03 and 0.04
    // along x, as if they had been emitted evenly during the step.
    Rig rig({{"emission_rate", "100"}, {"direction", "1,0,0"}, {"limit", "100"}});
    ASSERT_EQ(rig.update(0.05f), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(rig.space.getParticles()[i]->position.x, i * 0.05f / 5);  // offset i * dt / n
}

TEST(EmitterTiming, LimitStopsSpawningAndClearsTheTimer) {
    // No limit is set, so the default of 10 stops the 500 spawns the rate asks for.
    Rig rig({{"emission_rate", "1000"}});
    EXPECT_EQ(rig.update(0.5f), 10u);
    EXPECT_EQ(rig.emitter->getLiveCount(), 10);
    EXPECT_EQ(rig.update(0.5f), 0u);
    // Spawns that the limit held back are not saved up, otherwise they would all come out at once
    // when particles die.
    EXPECT_EQ(rig.emitter->getEmissionTimer(), 0.0f);

    Rig none({{"emission_rate", "1000"}, {"limit", "0"}});
    EXPECT_EQ(none.update(0.5f), 0u);
    EXPECT_EQ(none.emitter->getLimit(), 0);
}

TEST(EmitterTiming, DelayEmitsWithTheRestOfTheStep) {
    // Three steps make 1.2 s, of which 1 s is delay. The remaining 0.2 s at 100 per second gives
    // 20 particles, and the loop timer starts from those 0.2 s.
    Rig rig({{"delay", "1"}, {"emission_rate", "100"}, {"limit", "100"}, {"direction", "1,0,0"}});
    EXPECT_EQ(rig.update(0.4f), 0u);
    EXPECT_EQ(rig.update(0.4f), 0u);
    EXPECT_EQ(rig.update(0.4f), 20u);  // dt became 0.2 once the delay ran out
    EXPECT_NEAR(rig.emitter->getLoopTimer(), 0.2f, 1e-6f);
    EXPECT_NEAR(rig.space.getParticles()[19]->position.x, 19 * 0.2f / 20, 1e-6f);
}

TEST(EmitterTiming, LoopsAndLoopDelays) {
    // Emission seen over 0.5-second frames: 1 while emitting, 0 while paused or stopped.
    const auto pattern = [](std::initializer_list<std::pair<const char*, const char*>> properties, int frames) {
        Rig rig(properties);
        // Each emitting frame adds 5 particles. The default limit of 10 would stop them after two
        // frames and look like a pause, hence the high one.
        rig.emitter->setProperty("emission_rate", "10");
        rig.emitter->setProperty("limit", "1000");
        ystr seen;
        for (int i = 0; i < frames; ++i)
            seen += rig.update(0.5f) > 0 ? '1' : '0';
        return seen;
    };
    // The fourth frame reaches the 2 s, so it already counts as stopped and only three frames
    // emit.
    EXPECT_EQ(pattern({{"duration", "2"}, {"loops", "1"}}, 8), "11100000");
    // A loop delay changes nothing when no further loop follows.
    EXPECT_EQ(pattern({{"duration", "2"}, {"loops", "1"}, {"loop_delay", "1"}}, 8), "11100000");
    // The frames ending at 2.0 and 2.5 s are silent and the one ending at 3.0 s emits again, which
    // repeats every six frames.
    EXPECT_EQ(pattern({{"duration", "2"}, {"loop_delay", "1"}}, 12), "111001111001");  // 2 s on, 1 s off
    EXPECT_EQ(pattern({}, 6), "111111");

    Rig stopped({{"duration", "2"}, {"loops", "1"}, {"emission_rate", "10"}});
    for (int i = 0; i < 5; ++i)
        stopped.update(0.5f);
    EXPECT_FALSE(stopped.emitter->isRunning());
    // Resetting the space also restarts its emitters, even one that has finished all its loops.
    stopped.space.reset();
    EXPECT_TRUE(stopped.emitter->isRunning());
    EXPECT_GT(stopped.update(0.5f) + stopped.update(0.5f), 0u);

    Rig huge({{"duration", "0.001"}, {"loops", "3"}, {"emission_rate", "10"}});
    huge.update(1.0e9f);  // a million loops in one step end quickly
    EXPECT_FALSE(huge.emitter->isRunning());
}

TEST(EmitterShapes, HollowBoxCornersAndRanges) {
    // Dimensions are full sizes, so the corners lie at 2 in y and 3 in z on either side of the
    // space's position. The direction has only an x part, which leaves y and z exact although
    // spawns are spread over the step.
    Rig box({{"type", "HollowBox"}, {"dimensions", "2,4,6"}, {"emission_rate", "1000"}, {"limit", "200"},
             {"direction", "-1,0,0;1,0,0"}, {"size", "1,1;3,5"}});
    box.space.setPosition(vtypes::Vector3(10, 0, 0));
    box.update(0.2f);
    ASSERT_EQ(box.space.getParticles().size(), 200u);
    int positiveX = 0;
    for (const Particle* p : box.space.getParticles()) {
        const float x = p->position.x - 10.0f - p->direction.x * 0.0f;
        EXPECT_TRUE(std::fabs(std::fabs(p->position.y) - 2.0f) < 1e-4f) << p->position.y;
        EXPECT_TRUE(std::fabs(std::fabs(p->position.z) - 3.0f) < 1e-4f);
        positiveX += x > 0;
        EXPECT_EQ(p->direction.y, 0.0f);
        EXPECT_GE(p->direction.x, -1.0f);
        EXPECT_LT(p->direction.x, 1.0f);
        // With one random t the size is (1 + 2t, 1 + 4t), so twice the width's excess over 1
        // equals the height's. Two separate draws would break this.
        EXPECT_NEAR((p->size.x - 1.0f) * 2.0f, p->size.y - 1.0f, 1e-4f);  // one draw for both components
    }
    // About 100 of the 200 should lie on each side; the bounds are wide because the choice is
    // random.
    EXPECT_GT(positiveX, 50);
    EXPECT_LT(positiveX, 150);
}

TEST(EmitterShapes, VolumesStayInsideTheirDimensions) {
    for (const char* type : {"Box", "Sphere", "HollowSphere", "Cylinder", "HollowCylinder", "Point"}) {
        // The three dimensions differ so that mixed-up axes show; their halves 2, 5 and 1 are the
        // bounds below.
        Rig rig({{"type", type}, {"dimensions", "4,10,2"}, {"emission_rate", "1000"}, {"limit", "300"}});
        rig.update(0.3f);
        float minY = 1e9f, maxY = -1e9f;
        for (const Particle* p : rig.space.getParticles()) {
            const vtypes::Vector3 v = p->position;
            EXPECT_LE(std::fabs(v.x), 2.0f + 1e-4f) << type;
            EXPECT_LE(std::fabs(v.y), 5.0f + 1e-4f) << type;
            EXPECT_LE(std::fabs(v.z), 1.0f + 1e-4f) << type;
            // The cylinder stands along y with an ellipse as its base: at most 1 is inside, and
            // exactly 1 is on the wall, where a hollow one puts all its particles.
            const float ellipse = (v.x / 2) * (v.x / 2) + (v.z / 1) * (v.z / 1);
            if (ystr(type).endsWith("Cylinder")) {
                EXPECT_LE(ellipse, 1.0f + 1e-4f) << type;
            }
            if (ystr(type) == "HollowCylinder") {
                EXPECT_NEAR(ellipse, 1.0f, 1e-4f);
            }
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
        if (ystr(type) == "Cylinder" || ystr(type) == "Box") {
            // 300 particles spread over a height of 10 should span more than 8; a cylinder using
            // only half the height would reach 5 at most.
            EXPECT_GT(maxY - minY, 8.0f) << type;  // the full height is used
        }
        if (ystr(type) == "Point") {
            EXPECT_EQ(maxY - minY, 0.0f);
        }
    }
}

TEST(EmitterProperties, LimitEnumsAndWarnings) {
    LogCapture log;
    Emitter emitter("e");
    const tarvo::ColoredTexturedVertex* buffer = emitter.getVertices();
    emitter.setProperty("limit", "10");
    // Setting the limit it already has must not replace the vertex buffer.
    EXPECT_EQ(emitter.getVertices(), buffer);
    emitter.setProperty("limit", "3");
    // Texture coordinates are in the buffer before anything is drawn. Each particle has six
    // vertices, so a limit of 3 makes 18 and index 17 is the last corner of the last quad.
    EXPECT_EQ(emitter.getVertices()[4].u, 0.0f);
    EXPECT_EQ(emitter.getVertices()[5].v, 1.0f);
    EXPECT_EQ(emitter.getVertices()[17].u, 1.0f);

    emitter.setProperty("limit", "2000000000");
    EXPECT_EQ(emitter.getLimit(), Emitter::kMaxLimit);
    EXPECT_TRUE(log.has("WARNING: Emitter 'e': limit 2000000000 clamped to 65535."));
    emitter.setProperty("limit", "-4");
    EXPECT_EQ(emitter.getLimit(), 0);

    // Names of enum values are case-sensitive. A wrong value still returns true, because the
    // property exists, and leaves the old type in place; only an unknown property returns false. A
    // malformed vector throws.
    EXPECT_TRUE(emitter.setProperty("type", "box"));
    EXPECT_EQ(emitter.getType(), EmitterType::Point);
    EXPECT_TRUE(log.has("WARNING: Value 'box' does not exist for property 'type' in 'e'!"));
    emitter.setProperty("blend_mode", "add");
    emitter.setProperty("color_mode", "alpha_map");
    EXPECT_EQ(emitter.getBlendMode(), tarvo::BlendMode::Add);
    EXPECT_EQ(emitter.getColorMode(), tarvo::ColorMode::AlphaMap);
    EXPECT_FALSE(emitter.setProperty("speed", "1"));
    EXPECT_THROW(emitter.setProperty("direction", "1,2;3,4,5"), yktypes::exception);
}

TEST(EmitterProperties, CopiesKeepStateButNotParticles) {
    // The step outlasts the delay by 0.2 s, so the loop timer compared below is not just its
    // initial zero.
    Rig rig({{"emission_rate", "100"}, {"limit", "7"}, {"delay", "0.5"}});
    rig.update(0.7f);
    Emitter copy(*rig.emitter);
    EXPECT_EQ(copy.getName(), "e");
    EXPECT_EQ(copy.getLimit(), 7);
    EXPECT_EQ(copy.getLoopTimer(), rig.emitter->getLoopTimer());
    EXPECT_TRUE(copy.getParticles().empty());
    EXPECT_EQ(copy.getSpace(), nullptr);
    // Each emitter needs its own buffer, as drawing writes into it.
    EXPECT_NE(copy.getVertices(), rig.emitter->getVertices());
}

// Draws three particles placed at known positions and checks the recorded calls. The render system
// is declared before the rig, so it exists first and outlives the emitter that uses its texture.
class EmitterDraw : public ::testing::Test {
protected:
    recording::ScopedRenderSystem render;
    tarvo::Texture* texture = nullptr;
    Rig rig{{{"emission_rate", "1000"}, {"limit", "3"}}};

    void SetUp() override {
        texture = render.system.make();
        // 8 by 4 pixels give a quad with half extents of 4 and 2 at scale 1.
        texture->createFilled(8, 4, tarvo::Color(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        rig.emitter->setTexture(texture);
        rig.update(0.1f);
        ASSERT_EQ(rig.space.getParticles().size(), 3u);
        // Replaces the spawn positions to get exact coordinates. The 99 in z must not turn up in
        // the vertices.
        for (int i = 0; i < 3; ++i)
            rig.space.getParticles()[i]->position = vtypes::Vector3(10.0f * i, 20, 99);
    }
    // The reference points into the recorded calls and is valid only until the next draw clears
    // them. At least one call must have been made.
    const recording::Call& draw() {
        render.system.calls.clear();
        rig.emitter->draw(vtypes::Vector2(100, 200));
        return render.system.calls.back();
    }
};

TEST_F(EmitterDraw, QuadsInOneCall) {
    rig.emitter->setProperty("blend_mode", "add");
    const recording::Call& call = draw();
    const auto& calls = render.system.calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].name, "bindTexture");
    EXPECT_EQ(calls[1].name, "setTextureBlendMode");
    EXPECT_EQ(calls[1].op, 2);
    EXPECT_EQ(calls[2].name, "setTextureColorMode");
    EXPECT_EQ(call.name, "renderColoredTextured");
    EXPECT_EQ(call.op, 1);
    // Three particles of two triangles each, all in a single call.
    ASSERT_EQ(call.coloredTextured.size(), 18u);
    // Half extents 4 x 2 around (100, 220); corners c0 c1 c2 c1 c2 c3; z is not drawn.
    const float xs[6] = {96, 104, 96, 104, 96, 104};
    const float ys[6] = {218, 218, 222, 218, 222, 222};
    const float us[6] = {0, 1, 0, 1, 0, 1};
    const float vs[6] = {0, 0, 1, 0, 1, 1};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(call.coloredTextured[i].x, xs[i]);
        EXPECT_EQ(call.coloredTextured[i].y, ys[i]);
        EXPECT_EQ(call.coloredTextured[i].z, 0.0f);
        EXPECT_EQ(call.coloredTextured[i].u, us[i]);
        EXPECT_EQ(call.coloredTextured[i].v, vs[i]);
    }
    // The second particle is 10 further right: 100 + 10 - 4 = 106.
    EXPECT_EQ(call.coloredTextured[6].x, 106.0f);
}

TEST_F(EmitterDraw, RotationScaleAndOrder) {
    Particle& first = *rig.space.getParticles()[0];
    // Size and scale multiply: 8 * 0.5 * 2 / 2 = 4 wide and 4 * 1 * 2 / 2 = 4 high, so the turned
    // square covers the same area and only the order of its corners shows the rotation.
    first.angle = 90.0f;
    first.scale = 2.0f;
    first.size = vtypes::Vector2(0.5f, 1.0f);
    const recording::Call& call = draw();
    // Half extents 4 x 4 turned by 90 degrees about the screen's normal: c0 (-4, -4) -> (-4, 4).
    EXPECT_NEAR(call.coloredTextured[0].x, 96.0f, 1e-5f);
    EXPECT_NEAR(call.coloredTextured[0].y, 224.0f, 1e-5f);
    EXPECT_NEAR(call.coloredTextured[1].x, 96.0f, 1e-5f);  // c1 (4, -4) -> (-4, -4)
    EXPECT_NEAR(call.coloredTextured[1].y, 216.0f, 1e-5f);

    rig.emitter->setProperty("reverse_rendering", "1");
    EXPECT_EQ(draw().coloredTextured[0].x, 120.0f - 4.0f);  // the newest first
}

TEST_F(EmitterDraw, TransparentAndDeadParticlesCostNothing) {
    // One particle is fully transparent and one is past its life of 100, so six vertices remain
    // for the first.
    rig.space.getParticles()[1]->colour.a = 0;
    rig.space.getParticles()[2]->timer = 1000.0f;
    EXPECT_EQ(draw().coloredTextured.size(), 6u);

    rig.space.getParticles()[0]->colour = tarvo::Color(255, 128, 0, 255);
    render.system.calls.clear();
    rig.emitter->draw(vtypes::Vector2(), tarvo::Color(255, 255, 255, 127));
    // Tint and particle colour are multiplied and packed as alpha, red, green, blue: 7F from the
    // tint, then FF, 80 and 00 from the particle.
    EXPECT_EQ(render.system.calls.back().coloredTextured[0].color, 0x7FFF8000u);
    render.system.calls.clear();
    // With a transparent tint, or with no visible particle left, the emitter must return before it
    // sets any render state.
    rig.emitter->draw(vtypes::Vector2(), tarvo::Color(255, 255, 255, 0));
    rig.space.getParticles()[0]->colour.a = 0;
    rig.emitter->draw(vtypes::Vector2());
    EXPECT_TRUE(render.system.calls.empty());
}
