// Building the vertices of 50,000 particles of one emitter, with and without rotation, against a raw
// loop writing the same vertices from the same particles copied into plain structs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "recordingrendersystem.h"
#include "yktypes/testing/silencedstdout.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
#include "yktypes/random.h"

namespace {

// Times Emitter::draw against a hand-written vertex loop. Both sides get their particles from
// fill, which seeds the random generator first so that they start from the same positions, scales
// and angles. drawOurs points the global tarvo::renderSystem at a renderer that only counts
// vertices, then checks the count after the timed loop. drawRef copies the particles out of a
// space and times its own loop; its quad size and offset have to match those in drawOurs.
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

// The emitter both sides draw: 50,000 particles spread over a box, scaled and, with an angle, turned.
void fill(tarvoparticle::Space& space, tarvoparticle::Emitter* emitter, const char* angle) {
    yktypes::seedRandom(1);
    space.addEmitter(emitter);
    emitter->setProperty("limit", ystr(kParticles));
    // 0.1 s at 10,000,000 a second asks for 1,000,000 particles, twenty times the limit, so the
    // single update below can fill the emitter; the long life keeps them all drawable.
    emitter->setProperty("emission_rate", "10000000");
    emitter->setProperty("life", "1000000");
    emitter->setProperty("type", "Box");
    emitter->setProperty("dimensions", "800,600,0");
    emitter->setProperty("angle", angle);
    emitter->setProperty("scale", "0.5;2");
    space.update(0.1f);
}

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
        fill(space, emitter, angle);
        emitter->setTexture(texture);
        for (auto _ : state)
            emitter->draw(vtypes::Vector2(400, 300));
        // Six vertices a particle make 300,000 a draw. The counter belongs to this call's own
        // system, so it matches this call's iterations; max keeps the divisor from being zero.
        if (system.vertices / std::max<long>(1, state.iterations()) != kParticles * 6)
            state.SkipWithError("not every particle was drawn");
    }
    // The inner block has ended, so the space is gone before the renderer it drew through is
    // destroyed.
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

void drawRef(benchmark::State& state, const char* angle) {
    std::vector<Plain> particles;
    {
        yktypes::testing::SilencedStdout quiet;
        tarvoparticle::Space space("bench");
        fill(space, new tarvoparticle::Emitter("e"), angle);
        for (const tarvoparticle::Particle* p : space.getParticles())
            particles.push_back(Plain{p->timer, p->life, p->position.x, p->position.y, p->position.z, p->direction.x,
                                      p->direction.y, p->direction.z, p->size.x, p->size.y, p->scale, p->angle,
                                      p->colour.r, p->colour.g, p->colour.b, p->colour.a});
    }
    // Allocated once, outside the timing; each iteration writes again from the front.
    std::vector<tarvo::ColoredTexturedVertex> vertices(kParticles * 6);
    // Read at run time, as the emitter reads the texture size and the offset.
    float width = 16, height = 8, ox = 400, oy = 300;
    benchmark::DoNotOptimize(width);
    benchmark::DoNotOptimize(height);
    benchmark::DoNotOptimize(ox);
    benchmark::DoNotOptimize(oy);
    benchmark::DoNotOptimize(particles.data());
    for (auto _ : state) {
        tarvo::ColoredTexturedVertex* out = vertices.data();
        for (const Plain& p : particles) {
            if (!(p.timer < p.life) || p.a == 0)
                continue;
            // Half extents, as the quad is centred on the particle: size 1, width 16 and scale 2
            // give hw = 16, and height 8 gives hh = 8.
            const float hw = p.sx * width * p.scale * 0.5f, hh = p.sy * height * p.scale * 0.5f;
            float x[4] = {-hw, hw, -hw, hw}, y[4] = {-hh, -hh, hh, hh};
            if (p.angle != 0.0f) {
                const double radians = p.angle * 0.017453292519943295;
                const float s = float(std::sin(radians)), c = float(std::cos(radians));
                for (int i = 0; i < 4; ++i) {
                    // y[i] below still needs the old x[i], hence the temporary. At 90 degrees s =
                    // 1 and c = 0, so corner (16, -8) becomes (-8, -16).
                    const float rx = c * x[i] + s * y[i];
                    y[i] = -s * x[i] + c * y[i];
                    x[i] = rx;
                }
            }
            // Widened before shifting, since an alpha of 128 or more shifted by 24 would not fit a
            // signed int. Alpha 255, red 255, green 128, blue 0 pack to 0xFFFF8000.
            const std::uint32_t colour = std::uint32_t(p.a) << 24 | std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b;
            // Two triangles that share the edge between corners 1 and 2.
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
void BM_Vertices_ref(benchmark::State& state) { drawRef(state, "0"); }
// Angles from 10 to 350 leave out 0, so every particle takes the sine and cosine path.
void BM_RotatedVertices_ours(benchmark::State& state) { drawOurs(state, "10;350"); }
void BM_RotatedVertices_ref(benchmark::State& state) { drawRef(state, "10;350"); }

}  // namespace

BENCHMARK(BM_Vertices_ours)->Name("Vertices50k/ours");
BENCHMARK(BM_Vertices_ref)->Name("Vertices50k/ref");
BENCHMARK(BM_RotatedVertices_ours)->Name("RotatedVertices50k/ours");
BENCHMARK(BM_RotatedVertices_ref)->Name("RotatedVertices50k/ref");
