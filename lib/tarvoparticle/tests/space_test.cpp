// Space steps: fixed steps, pre-update, ageing and retiring, drawing, and their limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <limits>

#include "tarvoparticle/affectors.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "testing.h"

using namespace tarvoparticle;
using particletesting::LogCapture;

namespace {

// A space with one long-lived particle and an affector that records the step of every update.
struct SteppedSpace {
    Space space{"s"};
    Affectors::CallbackAffector recorder{"recorder"};
    std::vector<float> steps;

    SteppedSpace() {
        space.addAffector(&recorder);
        Particle* particle = new Particle;
        particle->life = 1000.0f;
        space.addNewParticle(particle, 0.0f);
        recorder.setUpdateCallback([this](Affectors::CallbackAffector*, Particle*, float dt, vtypes::Vector3*) {
            steps.push_back(dt);
        });
    }
    // Steps taken by one update call.
    std::vector<float> update(float dt) {
        steps.clear();
        space.update(dt);
        return steps;
    }
};

}  // namespace

TEST(Space, FixedStepsCarryTheRemainder) {
    SteppedSpace s;
    s.space.setProperty("fixed_time_step", "0.1");
    const size_t expected[] = {2, 3, 2, 3};
    for (size_t n : expected) {
        const std::vector<float> steps = s.update(0.25f);
        EXPECT_EQ(steps.size(), n);
        for (float dt : steps)
            EXPECT_EQ(dt, 0.1f);
    }
    SteppedSpace free;
    EXPECT_EQ(free.update(0.016f), std::vector<float>{0.016f});
}

TEST(Space, PreUpdateRunsOnTheFirstStepAndAfterReset) {
    SteppedSpace tenth;
    tenth.space.setProperty("pre_update", "0.1");
    EXPECT_EQ(tenth.update(0.02f), (std::vector<float>{0.05f, 0.02f}));  // no remainder step
    EXPECT_EQ(tenth.update(0.02f), std::vector<float>{0.02f});

    SteppedSpace one;
    one.space.setProperty("pre_update", "1");
    std::vector<float> steps = one.update(0.02f);
    ASSERT_EQ(steps.size(), 12u);  // ten steps of 0.05, fmodf(1, 0.05) just under 0.05, then the step itself
    EXPECT_EQ(steps[9], 0.05f);
    EXPECT_EQ(steps[10], std::fmod(1.0f, 0.05f));
    EXPECT_LT(steps[10], 0.05f);
    EXPECT_EQ(steps[11], 0.02f);

    Particle* extra = new Particle;
    extra->life = 1000.0f;
    one.space.addNewParticle(extra, 0.0f);
    one.space.reset();
    EXPECT_TRUE(one.space.getParticles().empty());
    EXPECT_FALSE(one.space.isPreUpdated());

    SteppedSpace none;
    EXPECT_EQ(none.update(0.02f).size(), 1u);
}

TEST(Space, StepsAndPreUpdateAreCapped) {
    LogCapture log;
    SteppedSpace tiny;
    tiny.space.setProperty("fixed_time_step", "0.000001");
    EXPECT_EQ(tiny.update(1.0f).size(), static_cast<size_t>(Space::kMaxStepsPerUpdate));
    EXPECT_EQ(tiny.update(1.0f).size(), static_cast<size_t>(Space::kMaxStepsPerUpdate));
    int warnings = 0;
    for (const ystr& line : log.lines)
        warnings += line.startsWith("WARNING: Space 's': more than 100 steps");
    EXPECT_EQ(warnings, 1);

    SteppedSpace longPre;
    longPre.space.setProperty("pre_update", "1e9");
    EXPECT_EQ(longPre.space.getPreUpdate(), Space::kMaxPreUpdate);
    EXPECT_EQ(longPre.update(0.02f).size(), 102u);  // 100 steps of 0.05, fmodf(10, 0.05) and the step itself

    SteppedSpace odd;
    odd.space.setProperty("fixed_time_step", "0.1");
    EXPECT_TRUE(odd.update(-5.0f).empty());
    EXPECT_TRUE(odd.update(std::numeric_limits<float>::infinity()).size() <= 100u);
    EXPECT_EQ(odd.update(0.1f).size(), 1u);  // the accumulator recovered
}

// A space whose one emitter spawns fast into tiny fixed steps under a pre-update, counting the moves
// of its one affector.
struct CountedBusySpace {
    Space space;
    Affectors::CallbackAffector counter{"counter"};
    std::int64_t moves = 0;

    CountedBusySpace(const char* name, const char* life) : space(name) {
        counter.setUpdateCallback([this](Affectors::CallbackAffector*, Particle*, float, vtypes::Vector3*) { ++moves; });
        space.addAffector(&counter);
        Emitter* emitter = new Emitter("e");
        space.addEmitter(emitter);
        for (const auto& [key, value] : {std::pair{"emission_rate", "10000000"}, {"limit", "10000"}, {"life", life}})
            emitter->setProperty(key, value);
        space.setProperty("fixed_time_step", "0.001");
        space.setProperty("pre_update", "10");
    }
};

TEST(Space, ParticlesSpawnedDeadCountAgainstTheWork) {
    // Born dead, they leave in the step that made them; before they were counted, an update of tiny
    // steps and a pre-update spawned and moved them without end.
    CountedBusySpace busy("dead", "0");
    Space& space = busy.space;
    std::int64_t& moves = busy.moves;
    space.update(0.016f);
    EXPECT_GT(moves, 0);
    EXPECT_LE(moves, Space::kWorkPerUpdate / 2 + 2 * 10000);
}

TEST(Space, AnUpdateStopsWhenItsWorkIsUsedUp) {
    // Pre-update, tiny fixed steps and a high limit multiply: 100 updates of 50 steps over 10,000
    // particles would move particles 50 million times in the first update alone.
    LogCapture log;
    CountedBusySpace busy("busy", "1000");
    Space& space = busy.space;
    std::int64_t& moves = busy.moves;

    const auto cuts = [&log] {
        int n = 0;
        for (const ystr& line : log.lines)
            n += line.startsWith("WARNING: Space 'busy': an update used up its budget");
        return n;
    };
    // A step costs a particle's ageing and its move by the one affector: two units each.
    const std::int64_t allowedMoves = Space::kWorkPerUpdate / 2 + 2 * 10000;  // the last step may overrun
    space.update(0.016f);
    EXPECT_LE(moves, allowedMoves);
    EXPECT_GT(moves, Space::kWorkPerUpdate / 4);
    EXPECT_EQ(cuts(), 1);

    moves = 0;
    space.update(0.005f);  // an ordinary update runs all its steps (five, give or take the remainder)
    EXPECT_GE(moves, 4 * 10000);
    EXPECT_LE(moves, 6 * 10000);

    space.reset();
    moves = 0;
    space.update(0.016f);
    EXPECT_LE(moves, allowedMoves);
    EXPECT_EQ(cuts(), 1) << "logged once per space";

    Space tooBusy("each");
    Affectors::CallbackAffector heavy("heavy");
    int steps = 0;
    heavy.setUpdateCallback([&steps](Affectors::CallbackAffector*, Particle*, float, vtypes::Vector3*) { ++steps; });
    tooBusy.addAffector(&heavy);
    Particle* particle = new Particle;
    particle->life = 1e9f;
    tooBusy.addNewParticle(particle, 0.0f);
    Space::WorkBudget spent;
    spent.left = 0;
    steps = 0;
    tooBusy.update(0.1f, spent);
    EXPECT_EQ(steps, 1) << "the first step of an update runs on a spent budget";
}

TEST(Space, DisabledSpacesFreezeHiddenOnesRun) {
    SteppedSpace s;
    s.space.setProperty("enabled", "0");
    EXPECT_TRUE(s.update(0.1f).empty());
    EXPECT_EQ(s.space.getParticles().front()->timer, 0.0f);
    s.space.setProperty("enabled", "1");
    s.space.setProperty("visible", "0");
    EXPECT_EQ(s.update(0.1f).size(), 1u);
    EXPECT_EQ(s.space.getParticles().front()->timer, 0.1f);
}

TEST(Space, DeadParticlesWaitBehindALiveOne) {
    Space space("s");
    const float lives[] = {10.0f, 0.1f, 0.1f};
    for (float life : lives) {
        Particle* p = new Particle;
        p->life = life;
        space.addNewParticle(p, 0.0f);
    }
    space.updateStep(0.2f);
    EXPECT_EQ(space.getParticles().size(), 3u);
    EXPECT_FALSE(space.getParticles()[1]->isAlive());

    Space front("f");
    for (float life : {0.1f, 10.0f}) {
        Particle* p = new Particle;
        p->life = life;
        front.addNewParticle(p, 0.0f);
    }
    front.updateStep(0.2f);
    EXPECT_EQ(front.getParticles().size(), 1u);
}

TEST(Space, NewParticlesMoveByTheirOffsetAndAgeFromTheNextStep) {
    Space space("s");
    space.setPosition(vtypes::Vector3(100, 0, 0));
    Affectors::LinearForce force("f");
    force.setProperty("direction", "0,10,0");
    space.addAffector(&force);
    Emitter* emitter = new Emitter("e");
    space.addEmitter(emitter);
    emitter->setProperty("emission_rate", "100");
    emitter->setProperty("direction", "1,0,0");
    emitter->setProperty("limit", "100");
    space.update(0.05f);
    ASSERT_EQ(space.getParticles().size(), 5u);
    const Particle* last = space.getParticles().back();
    EXPECT_EQ(last->timer, 0.0f);
    EXPECT_FLOAT_EQ(last->direction.y, 10.0f * 0.04f);       // the force, applied once with the offset
    EXPECT_FLOAT_EQ(last->position.x, 100.0f + 1.0f * 0.04f);  // space position + velocity * offset
    space.update(0.05f);
    EXPECT_FLOAT_EQ(last->timer, 0.05f);
}

TEST(Space, ParticlesDyingOnTheirFirstStepLeaveTheirEmitter) {
    Space space("s");
    Emitter* emitter = new Emitter("e");
    space.addEmitter(emitter);
    emitter->setProperty("life", "0");
    emitter->setProperty("emission_rate", "1000");
    emitter->setProperty("limit", "50");
    for (int i = 0; i < 5; ++i) {
        space.update(0.02f);  // every spawned particle is dead at once and deleted in the same step
        EXPECT_TRUE(space.getParticles().empty());
        EXPECT_TRUE(emitter->getParticles().empty());
    }
    space.draw(tarvo::Color(), vtypes::Vector2());
}

TEST(Space, DrawTintsOnlyWhenNotWhite) {
    recording::ScopedRenderSystem render;
    particletesting::TexturedSpace textured(render.system);
    Space& space = textured.space;
    textured.emitter->setProperty("emission_rate", "100");
    space.update(0.05f);

    space.draw(tarvo::Color(255, 255, 255, 0), vtypes::Vector2());
    EXPECT_EQ(render.system.countCalls("renderColoredTextured"), 0);
    space.draw(tarvo::Color(), vtypes::Vector2());
    ASSERT_EQ(render.system.countCalls("renderColoredTextured"), 1);
    EXPECT_EQ(render.system.calls.back().coloredTextured[0].color, 0xFFFFFFFFu);
    space.draw(tarvo::Color(255, 0, 255, 255), vtypes::Vector2());
    EXPECT_EQ(render.system.calls.back().coloredTextured[0].color, 0xFFFF00FFu);  // native ARGB
    space.setProperty("visible", "0");
    space.draw(tarvo::Color(), vtypes::Vector2());
    EXPECT_EQ(render.system.countCalls("renderColoredTextured"), 2);
}
