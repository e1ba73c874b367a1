// The OpenGL render system against direct OpenGL on Mesa's software rasteriser: 10,000 textured
// quads one call each (and against one batched call, the limit), and a 2048 x 2048 texture upload
// against glTexImage2D. Every run ends with glFinish, so the rasterising is measured too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platformservices.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"

namespace {

constexpr int kQuads = 10000;
constexpr int kSide = 256;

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
        if (!window->create(kSide, kSide, false, "bench", tarvo::Window::Options())) return false;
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
    for (auto _ : state) {
        for (int i = 0; i < kQuads; ++i) device.system->drawTexturedRect(quadRect(i), uv);
        device.system->flush();
        tarvo::gl::Finish();
    }
    device.leave();
    return true;
}

void BM_Quads_Ours(benchmark::State& state) {
    if (drawQuads(state)) state.counters["limit"] = 1.3;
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
        tarvo::gl::VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 28, nullptr);
        tarvo::gl::EnableVertexAttribArray(1);
        tarvo::gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, 28, reinterpret_cast<void*>(16));
        tarvo::gl::EnableVertexAttribArray(2);
        tarvo::gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 28, reinterpret_cast<void*>(20));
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

    static void write(float* out, int i) {
        const vtypes::Rectangle r = quadRect(i);
        const float corners[4][4] = {{r.x, r.y, 0, 0}, {r.x + r.w, r.y, 1, 0}, {r.x, r.y + r.h, 0, 1},
                                     {r.x + r.w, r.y + r.h, 1, 1}};
        for (const auto& c : corners) {
            out[0] = 2 * c[0] / kSide - 1;
            out[1] = 1 - 2 * c[1] / kSide;
            out[2] = 0;
            out[3] = 1;
            const uint32_t white = 0xFFFFFFFFu;
            std::memcpy(out + 4, &white, 4);
            out[5] = c[2];
            out[6] = c[3];
            out += 7;
        }
    }

    void frame(bool batched) {
        const GLsizeiptr quadBytes = 4 * 28;
        tarvo::gl::BufferData(GL_ARRAY_BUFFER, quadBytes * kQuads, nullptr, GL_STREAM_DRAW);
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (batched) {
            auto* out = static_cast<float*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, quadBytes * kQuads, access));
            for (int i = 0; i < kQuads; ++i) write(out + i * 28, i);
            tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
            tarvo::gl::DrawElements(GL_TRIANGLES, kQuads * 6, GL_UNSIGNED_SHORT, nullptr);
        } else {
            for (int i = 0; i < kQuads; ++i) {
                auto* out = static_cast<float*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, quadBytes * i, quadBytes, access));
                write(out, i);
                tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
                tarvo::gl::DrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
            }
        }
        tarvo::gl::Finish();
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

void BM_QuadsBatched_Ours(benchmark::State& state) { drawQuads(state); }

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
BENCHMARK(BM_Upload2048_Ours)->Name("GL/Upload2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Upload2048_Ref)->Name("GL/Upload2048/ref")->Unit(benchmark::kMillisecond);
