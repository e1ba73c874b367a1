// The OpenGL render system against direct OpenGL on Mesa's software rasteriser: 10,000 textured
// quads one call each (and against one batched call, the limit), a game-like loop of 500 frames of
// 10,000 moving sprites with present (mean frame against direct OpenGL with the render system's
// stream format and against a lean engine's, and the slowest 1 % against the median), and a
// 2048 x 2048 texture upload against glTexImage2D. Runs of single draws end with glFinish, so the
// rasterising is measured too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "glbench.h"

namespace {

constexpr int kQuads = 10000;
constexpr int kSide = 256;
constexpr int kWidth = 800, kHeight = 600;  // the window; the single-draw runs use its top-left corner
constexpr int kFrames = 500;

glbench::Device& device = glbench::device();
using glbench::RawQuads;


bool start(benchmark::State& state) {
    if (!device.use(kWidth, kHeight)) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    device.system->setViewport(vtypes::Rectangle(0, 0, kSide, kSide));
    device.system->setOrthoProjection(vtypes::Rectangle(0, 0, kSide, kSide));
    device.system->setTextureBlendMode(tarvo::BlendMode::Default);
    device.system->bindTexture(device.texture);
    return true;
}

vtypes::Rectangle quadRect(int i) {
    return vtypes::Rectangle(float((i * 7) % (kSide - 8)), float((i * 13) % (kSide - 8)), 8, 8);
}

// The render system batches the quads itself, so both references face the same drawing. False when
// there is no context.
bool drawQuads(benchmark::State& state) {
    if (!start(state)) return false;
    const vtypes::Rectangle uv(0, 0, 1, 1);
    const long long calls = device.system->getDrawCallCount();
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) device.system->drawTexturedRect(quadRect(i), uv);
        device.system->flush();
        tarvo::gl::Finish();
    }
    state.counters["calls"] = double(device.system->getDrawCallCount() - calls) / double(state.iterations());
    device.leave();
    return true;
}

void BM_Quads_Ours(benchmark::State& state) {
    if (drawQuads(state)) state.counters["limit"] = 1.3;
}

// A sprite of the frame loop: 8 x 8 pixels, moving with the frame number.
vtypes::Rectangle spriteRect(int i, int frame) {
    return vtypes::Rectangle(float((i * 7 + frame * 3) % (kWidth - 8)), float((i * 13 + frame) % (kHeight - 8)), 8, 8);
}

// One frame of the loop as a program would write it by hand: the moving sprites into one buffer of the
// right size (specified once), one draw call, present.
void rawSprites(int frame) {
    tarvo::gl::Clear(GL_COLOR_BUFFER_BIT);
    auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, RawQuads::quadBytes * kQuads,
                                                              GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    for (int i = 0; i < kQuads; ++i) RawQuads::write(out + i * RawQuads::quadBytes, spriteRect(i, frame), kWidth, kHeight);
    tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
    tarvo::gl::DrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
    device.window->flushFrame();
}

void rawQuads(benchmark::State& state, bool batched) {
    if (!start(state)) return;
    device.system->flush();
    {
        RawQuads raw;
        const vtypes::Rectangle uv(0, 0, 1, 1);
        for (auto _ : state)
            raw.frame(kQuads, quadRect, [&uv](int) { return uv; }, kSide, kSide, batched);
    }
    device.leave();
}

void BM_Quads_Ref(benchmark::State& state) { rawQuads(state, false); }
void BM_QuadsBatched_Ref(benchmark::State& state) { rawQuads(state, true); }

void BM_QuadsBatched_Ours(benchmark::State& state) {
    if (drawQuads(state)) state.counters["limit"] = 1.2;
}

// The frame loop: `kFrames` frames after a few to warm up, each timed on its own (clear, the
// sprites, present). Presenting an offscreen surface waits for nothing, where a window's present
// waits for the picture on the software rasteriser; each frame ends with glFinish so that its time
// is that of its own picture. Returns the frame times in milliseconds.
template <typename Frame>
std::vector<double> traceFrames(Frame frame) {
    device.system->setViewport(vtypes::Rectangle(0, 0, kWidth, kHeight));
    device.system->setOrthoProjection(vtypes::Rectangle(0, 0, kWidth, kHeight));
    device.system->bindTexture(device.texture);
    device.system->presentFrame();
    for (int f = 0; f < 10; ++f) frame(f);
    tarvo::gl::Finish();
    std::vector<double> times;
    times.reserve(kFrames);
    for (int f = 0; f < kFrames; ++f) {
        const auto begin = std::chrono::steady_clock::now();
        frame(f);
        tarvo::gl::Finish();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - begin;
        times.push_back(took.count());
    }
    return times;
}

struct FrameStats {
    double mean, median, slowestPercent, slowest;
};

FrameStats frameStats(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    return {std::accumulate(times.begin(), times.end(), 0.0) / double(n), times[n / 2], times[n - 1 - n / 100],
            times[n - 1]};
}

void oursSprites(int frame) {
    tarvo::OpenGL_RenderSystem& system = *device.system;
    system.clear(true, false);
    const vtypes::Rectangle uv(0, 0, 1, 1);
    for (int i = 0; i < kQuads; ++i) system.drawTexturedRect(spriteRect(i, frame), uv);
    system.presentFrame();
}

std::vector<double> traceOurs() { return traceFrames(oursSprites); }

std::vector<double> traceRef() {
    device.system->flush();
    RawQuads raw;
    tarvo::gl::BufferData(GL_ARRAY_BUFFER, RawQuads::quadBytes * kQuads, nullptr, GL_STREAM_DRAW);
    return traceFrames(rawSprites);
}

// The same frames drawn the lean way (glbench::LeanQuads): what the render system's vertex format
// and shaders cost on the rasteriser shows against these.
std::vector<double> traceLean() {
    device.system->flush();
    glbench::LeanQuads lean(kWidth, kHeight, false);
    const vtypes::Rectangle uv(0, 0, 1, 1);
    return traceFrames([&lean, &uv](int frame) {
        tarvo::gl::Clear(GL_COLOR_BUFFER_BIT);
        glbench::LeanQuads::Vertex* out = lean.map(kQuads * 4);
        for (int i = 0; i < kQuads; ++i) glbench::LeanQuads::quad(out + 4 * i, spriteRect(i, frame), uv, 0xFFFFFFFFu);
        lean.drawQuads(kQuads);
        device.window->flushFrame();
    });
}

// Runs one trace, untimed, then reports the statistic `pick` chooses as the time of every
// iteration: each timed iteration holds the processor for exactly that long, so the pair's times
// (the ones bench-ratios compares) are the statistics. The counters show the whole distribution.
void runTrace(benchmark::State& state, std::vector<double> (*trace)(), double FrameStats::*pick, double limit) {
    if (!start(state)) return;
    const FrameStats stats = frameStats(trace());
    const std::chrono::duration<double, std::milli> hold(stats.*pick);
    for (auto _ : state) {
        const auto end = std::chrono::steady_clock::now() + hold;
        while (std::chrono::steady_clock::now() < end) {
        }
    }
    device.leave();
    state.counters["mean_ms"] = stats.mean;
    state.counters["median_ms"] = stats.median;
    state.counters["p99_ms"] = stats.slowestPercent;
    state.counters["max_ms"] = stats.slowest;
    if (limit > 0) state.counters["limit"] = limit;
}

// The mean frame against direct OpenGL's.
void BM_Frames_Ours(benchmark::State& state) { runTrace(state, traceOurs, &FrameStats::mean, 1.2); }
void BM_Frames_Ref(benchmark::State& state) { runTrace(state, traceRef, &FrameStats::mean, 0); }
void BM_FramesLean_Ours(benchmark::State& state) { runTrace(state, traceOurs, &FrameStats::mean, 1.1); }
void BM_FramesLean_Ref(benchmark::State& state) { runTrace(state, traceLean, &FrameStats::mean, 0); }

// The slowest 1 % of the render system's frames against its median frame.
void BM_SlowestFrames_Ours(benchmark::State& state) {
    runTrace(state, traceOurs, &FrameStats::slowestPercent, 2.0);
}
void BM_SlowestFrames_Ref(benchmark::State& state) { runTrace(state, traceOurs, &FrameStats::median, 0); }

std::vector<uint8_t>& uploadPixels() {
    static std::vector<uint8_t> pixels(size_t(2048) * 2048 * 4, 0x5A);
    return pixels;
}

void BM_Upload2048_Ours(benchmark::State& state) {
    if (!start(state)) return;
    for (auto _ : state) {
        tarvo::Texture* texture = device.system->newTexture(false);
        texture->createFromData(2048, 2048, uploadPixels().data(), tarvo::Image::BGRA, tarvo::Texture::Volatile);
        tarvo::gl::Finish();
        delete texture;
    }
    state.counters["limit"] = 1.2;
    device.leave();
}

void BM_Upload2048_Ref(benchmark::State& state) {
    if (!start(state)) return;
    for (auto _ : state) {
        GLuint name = 0;
        tarvo::gl::GenTextures(1, &name);
        tarvo::gl::ActiveTexture(GL_TEXTURE1);
        tarvo::gl::BindTexture(GL_TEXTURE_2D, name);
        tarvo::gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        tarvo::gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2048, 2048, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                              uploadPixels().data());
        tarvo::gl::Finish();
        tarvo::gl::DeleteTextures(1, &name);
        tarvo::gl::ActiveTexture(GL_TEXTURE0);
    }
    device.leave();
}

}  // namespace

BENCHMARK(BM_Quads_Ours)->Name("GL/Quads10kOneCallEach/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Quads_Ref)->Name("GL/Quads10kOneCallEach/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsBatched_Ours)->Name("GL/Quads10kAgainstOneCall/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuadsBatched_Ref)->Name("GL/Quads10kAgainstOneCall/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frames_Ours)->Name("GL/Frames500x10kSpritesMean/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frames_Ref)->Name("GL/Frames500x10kSpritesMean/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesLean_Ours)->Name("GL/Frames500x10kSpritesMeanAgainstLeanEngine/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramesLean_Ref)->Name("GL/Frames500x10kSpritesMeanAgainstLeanEngine/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowestFrames_Ours)->Name("GL/Frames500x10kSpritesSlowest1PercentAgainstMedian/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowestFrames_Ref)->Name("GL/Frames500x10kSpritesSlowest1PercentAgainstMedian/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload2048_Ours)->Name("GL/Upload2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload2048_Ref)->Name("GL/Upload2048/ref")->Unit(benchmark::kMillisecond);
