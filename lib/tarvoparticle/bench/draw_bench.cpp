// Building the vertices of 50,000 particles of one emitter, with and without rotation, against a raw
// loop writing the same vertices from plain structs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "recordingrendersystem.h"
#include "yktypes/testing/silencedstdout.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"

namespace {

constexpr int kParticles = 50000;

// Takes the vertices without copying them: only their building is measured.
class CountingRenderSystem : public recording::RecordingRenderSystem {
public:
    void renderColoredTextured(tarvo::RenderOperation, const tarvo::ColoredTexturedVertex* v, int n) override {
        benchmark::DoNotOptimize(v);
        vertices += n;
    }
    long vertices = 0;
};

void drawOurs(benchmark::State& state, const char* angle) {
    yktypes::testing::SilencedStdout quiet;  // the log writes every line to standard output
    CountingRenderSystem system;
    tarvo::renderSystem = &system;
    system.create(tarvo::RenderSystem::Options{});
    {
        tarvo::Texture* texture = system.make();
        texture->createFilled(16, 8, tarvo::Color(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        tarvoparticle::Space space("bench");
        tarvoparticle::Emitter* emitter = new tarvoparticle::Emitter("e");
        space.addEmitter(emitter);
        emitter->setTexture(texture);
        emitter->setProperty("limit", ystr(kParticles));
        emitter->setProperty("emission_rate", "10000000");
        emitter->setProperty("life", "1000000");
        emitter->setProperty("type", "Box");
        emitter->setProperty("dimensions", "800,600,0");
        emitter->setProperty("angle", angle);
        emitter->setProperty("scale", "0.5;2");
        space.update(0.1f);
        for (auto _ : state)
            emitter->draw(vtypes::Vector2(400, 300));
        if (system.vertices / std::max<long>(1, state.iterations()) != kParticles * 6)
            state.SkipWithError("not every particle was drawn");
    }
    system.destroy();
    tarvo::renderSystem = nullptr;
    state.counters["limit"] = 1.5;
}

// The fields of a particle, in a plain array.
struct Plain {
    float timer, life;
    float x, y, z;
    float dx, dy, dz;
    float sx, sy, scale, angle;
    unsigned char r, g, b, a;
};

void drawRef(benchmark::State& state, bool rotated) {
    std::vector<Plain> particles(kParticles);
    for (int i = 0; i < kParticles; ++i)
        particles[i] = Plain{0, 1000000, float(i % 800), float(i % 600), 0, 0, 0, 0, 1, 1, 0.5f + (i % 7) * 0.2f,
                             rotated ? 10.0f + float(i * 7919 % 34000) / 100.0f : 0.0f, 255, 255, 255, 255};
    std::vector<tarvo::ColoredTexturedVertex> vertices(kParticles * 6);
    const float width = 16, height = 8, ox = 400, oy = 300;
    benchmark::DoNotOptimize(particles.data());
    for (auto _ : state) {
        tarvo::ColoredTexturedVertex* out = vertices.data();
        for (const Plain& p : particles) {
            if (!(p.timer < p.life) || p.a == 0)
                continue;
            const float hw = p.sx * width * p.scale * 0.5f, hh = p.sy * height * p.scale * 0.5f;
            float x[4] = {-hw, hw, -hw, hw}, y[4] = {-hh, -hh, hh, hh};
            if (p.angle != 0.0f) {
                const double radians = p.angle * 0.017453292519943295;
                const float s = float(std::sin(radians)), c = float(std::cos(radians));
                for (int i = 0; i < 4; ++i) {
                    const float rx = c * x[i] + s * y[i];
                    y[i] = -s * x[i] + c * y[i];
                    x[i] = rx;
                }
            }
            const std::uint32_t colour = std::uint32_t(p.a) << 24 | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
            for (int corner : {0, 1, 2, 1, 2, 3}) {
                out->x = x[corner] + p.x + ox;
                out->y = y[corner] + p.y + oy;
                out->z = 0;
                out->color = colour;
                ++out;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}

void BM_Vertices_ours(benchmark::State& state) { drawOurs(state, "0"); }
void BM_Vertices_ref(benchmark::State& state) { drawRef(state, false); }
void BM_RotatedVertices_ours(benchmark::State& state) { drawOurs(state, "10;350"); }
void BM_RotatedVertices_ref(benchmark::State& state) { drawRef(state, true); }

}  // namespace

BENCHMARK(BM_Vertices_ours)->Name("Vertices50k/ours");
BENCHMARK(BM_Vertices_ref)->Name("Vertices50k/ref");
BENCHMARK(BM_RotatedVertices_ours)->Name("RotatedVertices50k/ours");
BENCHMARK(BM_RotatedVertices_ref)->Name("RotatedVertices50k/ref");
