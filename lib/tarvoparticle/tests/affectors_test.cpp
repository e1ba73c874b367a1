// Each affector's update on a few particles, against the formulas worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "tarvoparticle/affectors.h"
#include "tarvoparticle/space.h"
#include "testing.h"

using namespace tarvoparticle;
using particletesting::LogCapture;
using particletesting::peekRandom;

namespace {
namespace affectorstest {

// The ratio of timer to life is what the colour, scale and size affectors work from; everything
// else keeps its default.
Particle at(float timer, float life) {
    Particle p;
    p.timer = timer;
    p.life = life;
    return p;
}

Particle placed(float x, float y, float z) {
    Particle p;
    p.position = vtypes::Vector3(x, y, z);
    return p;
}

// Runs one update in a space at `spacePosition`; returns the movement.
vtypes::Vector3 run(Affector& affector, Particle& particle, float dt, vtypes::Vector3 spacePosition = {}) {
    // This space is gone when run returns, while the affector was told to use it. A test that
    // calls the affector outside run has to set a living space first, as the drawing test does.
    Space space("s");
    space.setPosition(spacePosition);
    affector.setSpace(&space);
    vtypes::Vector3 movement;
    affector.update(particle, dt, movement);
    return movement;
}

// How many random values an update used.
int drawsDuring(const std::function<void()>& update) {
    // Relies on peekRandom leaving the generator so that the update draws these same values. The
    // next value after the update then shows how many were used: if it equals sequence[1], one was
    // drawn. The result is -1 if four or more were used.
    const std::vector<int> sequence = peekRandom(77, 4);
    update();
    const int next = yktypes::randomInt();
    for (int i = 0; i < 4; ++i)
        if (sequence[i] == next)
            return i;
    return -1;
}

// The default runs from opaque to transparent white. Halfway, 255 * 0.5 = 127.5 is cut to 127 in
// both terms, so a colour channel adds up to 254 (FE) and alpha to 127 (7F). Rounding after the
// sum would give FF for the colour.
TEST(Affectors, ColorChangerTruncatesEachTerm) {
    Affectors::ColorChanger changer("c");
    const std::pair<Particle, const char*> cases[] = {
        {at(0.5f, 1.0f), "FEFEFE7F"},  // each half truncated to 127 before the sum
        {at(0.0f, 1.0f), "FFFFFFFF"},  {at(0.0f, 0.0f), "FFFFFF00"},  // a life of 0 is at its end
        {at(3.0f, 1.0f), "FFFFFF00"},  {at(-1.0f, 1.0f), "FFFFFFFF"}};
    for (auto [particle, expected] : cases) {
        run(changer, particle, 0.1f);
        EXPECT_EQ(particle.colour.hex(), expected) << particle.timer << "/" << particle.life;
    }
    // One value has the 0x prefix and no alpha, the other the reverse; the missing alpha is read
    // as FF.
    changer.setProperty("start_color", "0x102030");
    changer.setProperty("end_color", "FF00FF80");
    EXPECT_EQ(changer.getProperty("start_color"), "102030FF");
    Particle quarter = at(0.25f, 1.0f);
    run(changer, quarter, 0.1f);
    // 0x10*0.75=12, 0xFF*0.25=63 -> 75; 0x20*0.75=24; 0x30*0.75=36, 63 -> 99; 255*0.75=191, 128*0.25=32 -> 223.
    EXPECT_EQ(quarter.colour.hex(), ystr::format("%02X%02X%02X%02X", 75, 24, 99, 223));
}

TEST(Affectors, ScalerAndResizerInterpolateOverLife) {
    Affectors::Scaler scaler("s");
    Affectors::Resizer resizer("r");
    resizer.setProperty("start_size", "2,4");
    resizer.setProperty("end_size", "0,8");
    Particle p = at(0.25f, 1.0f);
    run(scaler, p, 0.1f);
    run(resizer, p, 0.1f);
    EXPECT_FLOAT_EQ(p.scale, 0.75f);
    EXPECT_FLOAT_EQ(p.size.x, 1.5f);
    EXPECT_FLOAT_EQ(p.size.y, 5.0f);
    // A negative life counts as finished, so both affectors give their end values.
    Particle dead = at(0.0f, -1.0f);
    run(scaler, dead, 0.1f);
    run(resizer, dead, 0.1f);
    EXPECT_EQ(dead.scale, 0.0f);
    EXPECT_EQ(dead.size, vtypes::Vector2(0, 8));
}

TEST(Affectors, RotatorAndLinearForceUseTheRandomFactor) {
    Affectors::Rotator rotator("r");
    rotator.setProperty("rotation_speed", "90");
    rotator.setProperty("randomness", "2");
    Particle p;
    // A single number for randomness is a fixed factor and must use no random value: 90 * 2 * 0.5
    // = 90 degrees.
    EXPECT_EQ(drawsDuring([&] { run(rotator, p, 0.5f); }), 0);
    EXPECT_FLOAT_EQ(p.angle, 90.0f);

    Affectors::LinearForce force("f");
    force.setProperty("randomness", "0.5;1.5");
    // Has to stand directly before the run, whose update is expected to draw this very value. The
    // range 0.5;1.5 turns it into 0.5 plus a fraction of the width 1.
    const int value = peekRandom(3, 1)[0];
    Particle q;
    q.direction = vtypes::Vector3(1, 0, 0);
    const vtypes::Vector3 movement = run(force, q, 0.5f);
    const float r = 0.5f + static_cast<float>(value) / 32768.0f;
    EXPECT_FLOAT_EQ(q.direction.y, -1.0f * (r * 0.5f));
    EXPECT_EQ(q.direction.x, 1.0f);
    EXPECT_EQ(movement.x + movement.y + movement.z, 0.0f);  // velocity only
    EXPECT_EQ(drawsDuring([&] { run(force, q, 0.5f); }), 1);
}

TEST(Affectors, ForceFieldPushesInsideItsRadius) {
    Affectors::ForceField field("f");
    field.setProperty("position", "1,0,0");
    field.setProperty("direction", "0,0,2");
    const vtypes::Vector3 spaceAt(10, 0, 0);

    // The field's centre is the space's position plus its own, (11, 0, 0). At distance 5 of a
    // reach of 10 the strength is 1 - 5 / 10, and the expected movement comes to 0.25.
    Particle half = placed(16, 0, 0);  // 5 from the centre (11, 0, 0): f = 0.5
    const vtypes::Vector3 m = run(field, half, 0.5f, spaceAt);
    EXPECT_FLOAT_EQ(m.z, 2.0f * (0.5f * 1.0f * 0.5f * 0.5f));
    EXPECT_EQ(half.position.x, 16.0f);  // the space applies the movement

    field.setProperty("randomness", "1;2");
    // At distance 10, exactly on the rim, the push is zero but a random value is still drawn.
    // Beyond it, at 10.5, the update leaves before drawing. The draw counts fix this boundary,
    // which the movement alone could not show.
    Particle rim = placed(21, 0, 0);
    EXPECT_EQ(drawsDuring([&] { EXPECT_EQ(run(field, rim, 0.5f, spaceAt).z, 0.0f); }), 1);
    Particle outside = placed(21.5f, 0, 0);
    EXPECT_EQ(drawsDuring([&] { EXPECT_EQ(run(field, outside, 0.5f, spaceAt).z, 0.0f); }), 0);

    field.setProperty("randomness", "1");
    field.setProperty("direction", "0,0,0");
    EXPECT_EQ(run(field, half, 0.5f, spaceAt).z, 0.0f);
}

TEST(Affectors, AttractorPullsTowardsItsCentre) {
    Affectors::Attractor attractor("a");
    attractor.setProperty("force", "2");
    // The pull is 2 * 0.5 squared * 0.5 = 0.25 along +y, towards the centre. Exponent 2 is the
    // default here.
    Particle p = placed(0, 5, 0);  // 5 from the space's origin at (0, 10, 0)
    const vtypes::Vector3 m = run(attractor, p, 0.5f, vtypes::Vector3(0, 10, 0));
    EXPECT_FLOAT_EQ(m.y, 2.0f * 1.0f * std::pow(0.5f, 2.0f) * 0.5f);
    EXPECT_EQ(m.x, 0.0f);

    // With exponent 1 the distance factor is plain 0.5, and the negative force pushes away: -1 *
    // 0.5 * 0.5 = -0.25.
    attractor.setProperty("exponent", "1");
    attractor.setProperty("force", "-1");
    EXPECT_FLOAT_EQ(run(attractor, p, 0.5f, vtypes::Vector3(0, 10, 0)).y, -0.25f);

    attractor.setProperty("randomness", "0;1");
    // q is the squared distance to the centre: 0.1 * 0.1 twice is about 0.02. Particles nearer
    // than that, or out of reach, are skipped without a random draw.
    Particle close = placed(0.1f, 0.1f, 0.0f);  // q just above 0.02 in floats: still pulled
    EXPECT_NE(run(attractor, close, 1.0f).x, 0.0f);
    close = placed(0.14f, 0, 0);  // q = 0.0196: left alone
    Particle far = placed(0, 20, 0);
    EXPECT_EQ(drawsDuring([&] { EXPECT_EQ(run(attractor, close, 1.0f).x, 0.0f); }), 0);
    EXPECT_EQ(drawsDuring([&] { EXPECT_EQ(run(attractor, far, 1.0f).y, 0.0f); }), 0);
}

TEST(Affectors, RevolutorTurnsAboutItsAxis) {
    Affectors::Revolutor revolutor("r");
    Particle p = placed(1, 0, 0);  // rel = (1, 0, 0), radius 10
    const float dt = 0.1f;
    // Comes to 0.9 * -360 * 0.1 = -32.4 degrees: the turn gets slower with the distance from the
    // axis.
    const float degrees = (1.0f - 1.0f / 10.0f) * 1.0f * 1.0f * -360.0f * dt;
    const double radians = degrees * 0.017453292519943295;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    // First column of the rotation about (0, 1, 0): (c, 0, -s).
    vtypes::Vector3 m = run(revolutor, p, dt);
    // The movement is the rotated offset minus the old one, hence c - 1. The sine of the negative
    // angle is negative, so -s is positive.
    EXPECT_FLOAT_EQ(m.x, c - 1.0f);
    EXPECT_NEAR(m.y, 0.0f, 1e-7f);
    EXPECT_FLOAT_EQ(m.z, -s);
    EXPECT_GT(m.z, 0.0f);

    // The other direction flips the sign of the angle, which changes the sine but not the cosine;
    // only z needs checking.
    revolutor.setProperty("clockwise", "0");
    EXPECT_EQ(revolutor.getProperty("clockwise"), "0");
    m = run(revolutor, p, dt);
    EXPECT_FLOAT_EQ(m.z, s);

    revolutor.setProperty("randomness", "1;2");
    // Unlike the force field, the revolutor draws nothing for a particle exactly on the rim.
    Particle rim = placed(10, 0, 0);
    EXPECT_EQ(drawsDuring([&] { EXPECT_EQ(run(revolutor, rim, dt).x, 0.0f); }), 0);
}

TEST(Affectors, CallbackAffectorKeepsUnknownPropertiesAndCallsBack) {
    LogCapture log;
    Affectors::CallbackAffector affector("cb");
    Particle p = placed(1, 2, 3);
    EXPECT_EQ(run(affector, p, 1.0f).x, 0.0f);
    // An unknown property is stored and reported as set, with a warning. The randomness property
    // is known, so it does not add to the custom ones.
    EXPECT_TRUE(affector.setProperty("colour_key", "red"));
    EXPECT_TRUE(log.has("WARNING: Affector property 'colour_key' does not exist in 'cb'!"));
    EXPECT_EQ(affector.getProperty("colour_key"), "red");
    EXPECT_TRUE(affector.setProperty("randomness", "3"));
    EXPECT_EQ(affector.getCustomProperties().size(), 1u);

    affector.setUpdateCallback([](Affectors::CallbackAffector* self, Particle* particle, float dt,
                                  vtypes::Vector3* movement) {
        movement->x += dt * self->randomFactor();
        particle->angle = 45.0f;
    });
    // The fixed factor 3 times the step of 0.5 gives 1.5. The callback changes the movement and
    // the particle directly.
    EXPECT_EQ(run(affector, p, 0.5f).x, 1.5f);
    EXPECT_EQ(p.angle, 45.0f);
}

TEST(Affectors, ForceFieldDrawsCirclesOfItsForce) {
    recording::ScopedRenderSystem render;
    // init fills the circle tables that the drawing reads. The destroy at the end clears the
    // factories again, so that another init in this process does not throw.
    tarvoparticle::init();
    Affectors::ForceField field("f");
    field.setProperty("position", "1,2,3");
    field.setProperty("direction", "0,0,2");
    Particle p;
    run(field, p, 0.1f, vtypes::Vector3(10, 0, 0));  // the draw uses the space of the last update
    Space space("s");
    space.setPosition(vtypes::Vector3(10, 0, 0));
    field.setSpace(&space);
    field.draw();

    const auto& calls = render.system.calls;
    // Three circles of 91 points, one per plane, and a line of two points for the direction. The
    // centre is (11, 2, 3) and the radius is the direction's length, 2.
    ASSERT_EQ(calls.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(calls[i].name, "renderColored");
        EXPECT_EQ(calls[i].op, 5);
        EXPECT_EQ(calls[i].colored.size(), i < 3 ? 91u : 2u);
    }
    const tarvo::ColoredVertex first = calls[0].colored.front();
    EXPECT_FLOAT_EQ(first.x, 11.0f);
    EXPECT_FLOAT_EQ(first.y, 4.0f);  // C + 2 * (sin 0, cos 0, 0)
    EXPECT_EQ(first.color, 0xFFFFFFFFu);
    const tarvo::ColoredVertex last = calls[0].colored.back();
    // The circle ends at 6.28 and not at a full turn, so the last point is close to the first but
    // not equal.
    EXPECT_NEAR(last.x, 11.0f + 2.0f * std::sin(6.28), 1e-5);
    EXPECT_NEAR(last.y, 2.0f + 2.0f * std::cos(6.28), 1e-5);
    EXPECT_NE(calls[0].colored[1].x, first.x);
    EXPECT_FLOAT_EQ(calls[2].colored.front().x, 13.0f);  // XZ circle starts at (cos 0, 0, sin 0)
    // The line ends at the centre plus the direction: 3 + 2 = 5.
    EXPECT_FLOAT_EQ(calls[3].colored[1].z, 5.0f);

    render.system.calls.clear();
    field.setProperty("direction", "0,0,0");
    // No run comes before this draw, so it still uses the space set above.
    field.draw();
    EXPECT_FLOAT_EQ(render.system.calls[1].colored[40].y, 2.0f);  // collapsed to the centre
    tarvoparticle::destroy();
}

}  // namespace affectorstest
}  // namespace
