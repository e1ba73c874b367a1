// One space step over 50,000 live particles with a colour changer, a scaler, a linear force and an
// attractor, against a hand-written loop over plain structs doing the same arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tarvoparticle/affectors.h"
#include "tarvoparticle/space.h"

namespace {

// Times Space::updateStep with four affectors against one loop that does their work inline. Both
// sides lay the particles out with startPosition and advance them by kStep. Forces are zero and
// lives very long, so the particles neither move nor die, and the load stays the same over all
// iterations. The constants in the reference loop repeat the affectors' defaults and the
// properties set on them, so a change to one side has to be made on the other.
constexpr int kParticles = 50000;
constexpr float kStep = 0.016f;

// A grid of 200 columns by 250 rows around the origin: i = 201 gives (-99, -124, 0). The farthest
// corner is about 160 from the centre.
vtypes::Vector3 startPosition(int i) {
    return vtypes::Vector3(static_cast<float>(i % 200) - 100.0f, static_cast<float>(i / 200) - 125.0f, 0.0f);
}

void BM_SpaceUpdate_ours(benchmark::State& state) {
    using namespace tarvoparticle;
    // The space does not own its affectors; declared before it, they are destroyed after it.
    Affectors::ColorChanger colour("colour");
    Affectors::Scaler scaler("scale");
    Affectors::LinearForce gravity("gravity");
    Affectors::Attractor attractor("attractor");
    // The default radius of 10 would leave most of the grid outside the pull.
    attractor.setProperty("radius", "1000");
    // No net force and no net pull: every step does the full arithmetic on particles that stay put,
    // so each iteration measures the same work however many run.
    gravity.setProperty("direction", "0,0,0");
    attractor.setProperty("force", "0");
    Space space("bench");
    space.addAffector(&colour);
    space.addAffector(&scaler);
    space.addAffector(&gravity);
    space.addAffector(&attractor);
    space.updateStep(0.0f);  // the first step's pre-update
    for (int i = 0; i < kParticles; ++i) {
        Particle* particle = new Particle;
        particle->life = 1.0e9f;
        particle->position = startPosition(i);
        space.addNewParticle(particle, 0.0f);
    }
    for (auto _ : state)
        space.updateStep(kStep);
    benchmark::DoNotOptimize(space.getParticles().front()->position);
    state.counters["limit"] = 2.0;
}

struct Plain {
    float timer = 0, life = 1.0e9f;
    float px = 0, py = 0, pz = 0;
    float dx = 0, dy = 0, dz = 0;
    float scale = 1;
    unsigned char r = 255, g = 255, b = 255, a = 255;
};

// Truncates before clamping, so 127.5 gives 127.
unsigned char channel(float value) {
    return static_cast<unsigned char>(std::clamp(static_cast<int>(value), 0, 255));
}

void BM_SpaceUpdate_ref(benchmark::State& state) {
    std::vector<Plain> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        const vtypes::Vector3 p = startPosition(i);
        particles[i].px = p.x;
        particles[i].py = p.y;
    }
    // Read at run time, as the affectors read their properties: no constant folding of pow(f, 2).
    float radius = 1000.0f, force = 0.0f, exponent = 2.0f, gravity = 0.0f, startScale = 1.0f, endScale = 0.0f;
    // The same fade as ColorChanger's defaults: white throughout, alpha from 255 to 0.
    unsigned char start[4] = {255, 255, 255, 255}, end[4] = {255, 255, 255, 0};
    benchmark::DoNotOptimize(start);
    benchmark::DoNotOptimize(end);
    benchmark::DoNotOptimize(startScale);
    benchmark::DoNotOptimize(endScale);
    benchmark::DoNotOptimize(radius);
    benchmark::DoNotOptimize(force);
    benchmark::DoNotOptimize(exponent);
    benchmark::DoNotOptimize(gravity);
    for (auto _ : state) {
        for (Plain& p : particles) {
            p.timer += kStep;
            if (!(p.timer < p.life))
                continue;
            float ratio = p.life <= 0 ? 1.0f : std::clamp(p.timer / p.life, 0.0f, 1.0f);
            const float keep = 1.0f - ratio;
            // Each part is truncated on its own: at ratio 0.5, 255 to 255 gives 127 + 127 = 254.
            // The sum is an int, so it cannot wrap before min.
            p.r = static_cast<unsigned char>(std::min(channel(start[0] * keep) + channel(end[0] * ratio), 255));
            p.g = static_cast<unsigned char>(std::min(channel(start[1] * keep) + channel(end[1] * ratio), 255));
            p.b = static_cast<unsigned char>(std::min(channel(start[2] * keep) + channel(end[2] * ratio), 255));
            p.a = static_cast<unsigned char>(std::min(channel(start[3] * keep) + channel(end[3] * ratio), 255));
            p.scale = startScale * keep + endScale * ratio;
            p.dy += gravity * (1.0f * kStep);
            float mx = 0, my = 0, mz = 0;
            const float ex = -p.px, ey = -p.py, ez = -p.pz;
            const float q = ex * ex + ey * ey + ez * ez;
            // The lower bound keeps the division by the distance away from zero; it skips only i =
            // 25100, which sits on the centre. Comparing squares needs no root for particles out
            // of range.
            if (q > 0.02f && q <= radius * radius) {
                // Falls from 1 at the centre to 0 at the radius: distance 100 gives 0.9, squared
                // to 0.81 below.
                float f = (radius - std::sqrt(q)) / radius;
                if (exponent == 2.0f)
                    f = f * f;
                else if (exponent != 1.0f)
                    f = std::pow(f, exponent);
                const float inv = 1.0f / std::sqrt(q);
                const float k = force * 1.0f * f * kStep;
                mx += ex * inv * k;
                my += ey * inv * k;
                mz += ez * inv * k;
            }
            // The pull is a displacement already scaled by the step, while the velocity still has
            // to be multiplied by it.
            p.px += mx + p.dx * kStep;
            p.py += my + p.dy * kStep;
            p.pz += mz + p.dz * kStep;
        }
        // Makes the compiler treat the particles' memory as read, so the stores of each iteration
        // are kept.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(particles.front().px);
}

}  // namespace

BENCHMARK(BM_SpaceUpdate_ours)->Name("SpaceUpdate50k/ours");
BENCHMARK(BM_SpaceUpdate_ref)->Name("SpaceUpdate50k/ref");
