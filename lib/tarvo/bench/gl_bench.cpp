// The OpenGL render system against direct OpenGL on Mesa's software rasteriser: 10,000 textured
// quads one call each (and against one batched call, the limit), a game-like loop of 500 frames of
// 10,000 moving sprites with present (mean frame, and the slowest 1 % against the median), and a
// 2048 x 2048 texture upload against glTexImage2D. Runs of single draws end with glFinish, so the
// rasterising is measured too.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "platformservices.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"

namespace {

constexpr int kQuads = 10000;
constexpr int kSide = 256;
constexpr int kWidth = 800, kHeight = 600;  // the window; the single-draw runs use its top-left corner
constexpr int kFrames = 500;
constexpr int kStride = 32;                   // the render system's stream vertex
constexpr uint32_t kSampled = 1u << 16;       // its state word for "default colour mode, textured"

// One OpenGL render system and window for all benchmarks, made on first use; the library's globals
// point at them only while a benchmark runs (other benchmarks of this binary install their own).
struct Device {
    tarvo::OpenGL_RenderSystem* system = nullptr;
    tarvo::Window* window = nullptr;
    tarvo::Texture* texture = nullptr;
    tarvo::RenderSystem* savedSystem = nullptr;
    tarvo::Window* savedWindow = nullptr;

    bool open() {
        if (system) return true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        enter();
        tarvo::renderSystem = system = new tarvo::OpenGL_RenderSystem();
        system->create(tarvo::RenderSystem::Options());
        system->setVSync(false);
        tarvo::window = window = tarvo::detail::newPlatformWindow();
        if (!window->create(kWidth, kHeight, false, "bench", tarvo::Window::Options())) return false;
        system->attachWindow(window);
        std::vector<uint8_t> pixels(32 * 32 * 4, 200);
        texture = system->newTexture(false);
        texture->createFromData(32, 32, pixels.data(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        return true;
    }
    void enter() {
        savedSystem = tarvo::renderSystem;
        savedWindow = tarvo::window;
        tarvo::renderSystem = system;
        tarvo::window = window;
    }
    void leave() {
        tarvo::renderSystem = savedSystem;
        tarvo::window = savedWindow;
    }
};

Device device;

bool start(benchmark::State& state) {
    const bool opened = device.system != nullptr;
    if (!device.open()) {
        state.SkipWithError("no OpenGL context");
        return false;
    }
    if (opened) device.enter();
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

// Direct OpenGL with the render system's shaders and texture: the quads' clip-space vertices are
// written into an unsynchronised stream buffer, one draw call per quad (or one for all).
struct RawQuads {
    GLuint array = 0, buffer = 0, indices = 0;
    GLint savedArray = 0;

    RawQuads() {
        tarvo::gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedArray);
        tarvo::gl::GenVertexArrays(1, &array);
        tarvo::gl::BindVertexArray(array);
        tarvo::gl::GenBuffers(1, &buffer);
        tarvo::gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
        tarvo::gl::EnableVertexAttribArray(0);
        tarvo::gl::VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, kStride, nullptr);
        tarvo::gl::EnableVertexAttribArray(1);
        tarvo::gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, reinterpret_cast<void*>(16));
        tarvo::gl::EnableVertexAttribArray(2);
        tarvo::gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kStride, reinterpret_cast<void*>(20));
        tarvo::gl::EnableVertexAttribArray(3);
        tarvo::gl::VertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, kStride, reinterpret_cast<void*>(28));
        std::vector<uint16_t> list;
        for (int q = 0; q < 10000 && q * 4 + 3 < 65536; ++q)
            for (int k : {0, 1, 2, 1, 2, 3}) list.push_back(uint16_t(q * 4 + k));
        tarvo::gl::GenBuffers(1, &indices);
        tarvo::gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        tarvo::gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.size() * 2), list.data(), GL_STATIC_DRAW);
    }
    ~RawQuads() {
        tarvo::gl::BindVertexArray(GLuint(savedArray));
        tarvo::gl::DeleteVertexArrays(1, &array);
        tarvo::gl::DeleteBuffers(1, &buffer);
        tarvo::gl::DeleteBuffers(1, &indices);
    }

    // The four corners of a quad as clip-space stream vertices, for the render system's projection
    // of the whole window (the window is `kWidth` x `kHeight`; the single-draw runs draw into its
    // top-left `kSide` square through a viewport of that size).
    static void write(char* out, const vtypes::Rectangle& r, float width, float height) {
        const float corners[4][4] = {{r.x, r.y, 0, 0}, {r.x + r.w, r.y, 1, 0}, {r.x, r.y + r.h, 0, 1},
                                     {r.x + r.w, r.y + r.h, 1, 1}};
        for (const auto& c : corners) {
            const float position[4] = {2 * c[0] / width - 1, 1 - 2 * c[1] / height, 0, 1};
            const uint32_t white = 0xFFFFFFFFu;
            std::memcpy(out, position, 16);
            std::memcpy(out + 16, &white, 4);
            std::memcpy(out + 20, &c[2], 8);
            std::memcpy(out + 28, &kSampled, 4);
            out += kStride;
        }
    }

    static constexpr GLsizeiptr quadBytes = 4 * kStride;

    void frame(bool batched) {
        tarvo::gl::BufferData(GL_ARRAY_BUFFER, quadBytes * kQuads, nullptr, GL_STREAM_DRAW);
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (batched) {
            auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, quadBytes * kQuads, access));
            for (int i = 0; i < kQuads; ++i) write(out + i * quadBytes, quadRect(i), kSide, kSide);
            tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
            tarvo::gl::DrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        } else {
            for (int i = 0; i < kQuads; ++i) {
                auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, quadBytes * i, quadBytes, access));
                write(out, quadRect(i), kSide, kSide);
                tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
                tarvo::gl::DrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
            }
        }
        tarvo::gl::Finish();
    }

    // One frame of the loop as a program would write it by hand: the moving sprites into one buffer
    // of the right size (specified once), one draw call, present.
    void sprites(int frame) {
        tarvo::gl::Clear(GL_COLOR_BUFFER_BIT);
        auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, quadBytes * kQuads,
                                                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        for (int i = 0; i < kQuads; ++i) write(out + i * quadBytes, spriteRect(i, frame), kWidth, kHeight);
        tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
        tarvo::gl::DrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        device.window->flushFrame();
    }
};

void rawQuads(benchmark::State& state, bool batched) {
    if (!start(state)) return;
    device.system->flush();
    {
        RawQuads raw;
        for (auto _ : state) raw.frame(batched);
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
    return traceFrames([&raw](int frame) { raw.sprites(frame); });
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
BENCHMARK(BM_SlowestFrames_Ours)->Name("GL/Frames500x10kSpritesSlowest1PercentAgainstMedian/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SlowestFrames_Ref)->Name("GL/Frames500x10kSpritesSlowest1PercentAgainstMedian/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload2048_Ours)->Name("GL/Upload2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload2048_Ref)->Name("GL/Upload2048/ref")->Unit(benchmark::kMillisecond);
