// A timed colour curve of 20,001 points against one of 2 points, over the same particles: the
// segment search must keep a long curve close to a short one.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "tarvoparticle/timedaffectors.h"

namespace {

constexpr int kParticles = 4096;

void runCurve(benchmark::State& state, int points) {
    using namespace tarvoparticle;
    Affectors::ColorChangerTimed curve("curve");
    std::string timings;
    for (int i = 0; i < points; ++i)
        timings += (i ? " " : "") + std::to_string(double(i) / (points - 1)) + ":" + (i % 2 ? "FF0000FF" : "00FF0080");
    curve.setTimings(timings);
    std::vector<Particle> particles(kParticles);
    for (int i = 0; i < kParticles; ++i) {
        particles[i].life = 1.0f;
        particles[i].timer = float((i * 2654435761u) % kParticles) / kParticles;  // scattered ratios
    }
    vtypes::Vector3 movement;
    for (auto _ : state) {
        for (Particle& particle : particles)
            curve.update(particle, 0.016f, movement);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kParticles);
}

void BM_TimedCurve_ours(benchmark::State& state) {
    runCurve(state, 20001);
    state.counters["limit"] = 16.0;  // a walk from the front is hundreds of times slower
}

void BM_TimedCurve_ref(benchmark::State& state) { runCurve(state, 2); }

}  // namespace

BENCHMARK(BM_TimedCurve_ours)->Name("TimedCurve20001Points/ours");
BENCHMARK(BM_TimedCurve_ref)->Name("TimedCurve20001Points/ref");
