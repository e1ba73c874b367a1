#pragma once
// What the OpenGL benchmarks share: one OpenGL render system and window on SDL's offscreen driver,
// quads drawn by direct OpenGL with the render system's own shaders, stream format and texture (the
// reference the render system and the libraries drawing through it are measured against), and quads
// drawn the way a lean 2D engine draws them.
// Benchmarks that include this see the library's internal headers (its src folder).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platformservices.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"

namespace glbench {

constexpr int kStride = 32;              // the render system's stream vertex
constexpr uint32_t kSampled = 1u << 16;  // its state word for "default colour mode, textured"

// One OpenGL render system and window for all benchmarks of a binary, made on first use; the
// library's globals point at them only while a benchmark runs (other benchmarks of the binary install
// their own). `texture` is a 32 x 32 managed texture.
struct Device {
    tarvo::OpenGL_RenderSystem* system = nullptr;
    tarvo::Window* window = nullptr;
    tarvo::Texture* texture = nullptr;
    tarvo::RenderSystem* savedSystem = nullptr;
    tarvo::Window* savedWindow = nullptr;

    bool open(int width, int height) {
        if (system) return true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        enter();
        tarvo::renderSystem = system = new tarvo::OpenGL_RenderSystem();
        system->create(tarvo::RenderSystem::Options());
        system->setVSync(false);
        tarvo::window = window = tarvo::detail::newPlatformWindow();
        if (!window->create(width, height, false, "bench", tarvo::Window::Options())) return false;
        system->attachWindow(window);
        std::vector<uint8_t> pixels(32 * 32 * 4, 200);
        texture = system->newTexture(false);
        texture->createFromData(32, 32, pixels.data(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        return true;
    }
    // What a benchmark does first: opens the device on first use, else points the globals at it.
    // False when there is no OpenGL context.
    bool use(int width, int height) {
        if (system) {
            enter();
            return true;
        }
        return open(width, height);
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

inline Device& device() {
    static Device instance;
    return instance;
}

// Direct OpenGL: the quads' clip-space vertices are written into an unsynchronised stream buffer, one
// draw call per quad (or one for all), with whatever texture is bound.
struct RawQuads {
    static constexpr int kMaxQuads = 10000;
    static constexpr GLsizeiptr quadBytes = 4 * kStride;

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
        for (int q = 0; q < kMaxQuads && q * 4 + 3 < 65536; ++q)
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

    // The four corners of a quad as clip-space stream vertices for a projection of width x height
    // units from the top-left corner, with texture coordinates from uv.
    static void write(char* out, const vtypes::Rectangle& r, float width, float height,
                      const vtypes::Rectangle& uv = vtypes::Rectangle(0, 0, 1, 1)) {
        const float corners[4][4] = {{r.x, r.y, uv.x, uv.y},
                                     {r.x + r.w, r.y, uv.x + uv.w, uv.y},
                                     {r.x, r.y + r.h, uv.x, uv.y + uv.h},
                                     {r.x + r.w, r.y + r.h, uv.x + uv.w, uv.y + uv.h}};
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

    // `count` quads, quad i at rect(i) with texture coordinates uv(i), one draw call each or one for
    // all, then glFinish.
    template <typename RectOf, typename UvOf>
    void frame(int count, RectOf rect, UvOf uv, float width, float height, bool batched) {
        tarvo::gl::BufferData(GL_ARRAY_BUFFER, quadBytes * count, nullptr, GL_STREAM_DRAW);
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        if (batched) {
            auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, quadBytes * count, access));
            for (int i = 0; i < count; ++i) write(out + i * quadBytes, rect(i), width, height, uv(i));
            tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
            tarvo::gl::DrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
        } else {
            for (int i = 0; i < count; ++i) {
                auto* out = static_cast<char*>(tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, quadBytes * i, quadBytes, access));
                write(out, rect(i), width, height, uv(i));
                tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
                tarvo::gl::DrawArrays(GL_TRIANGLE_STRIP, i * 4, 4);
            }
        }
        tarvo::gl::Finish();
    }
};

// Direct OpenGL written the way a lean 2D engine draws sprites and glyphs: a vertex is a position in
// pixels (two floats), texture coordinates and a colour of normalised bytes (20 bytes); the
// projection is a uniform, and the fragment shader modulates the texture by the colour (for an
// alpha-only texture such as a glyph atlas it takes the colour and multiplies the alphas). Quads
// share one static index buffer (for up to kMaxQuads); triangle lists may be longer, up to the
// vertex capacity given. Draws with whatever texture and sampler are bound; the program and
// vertex array are the current ones while the object lives.
struct LeanQuads {
    struct Vertex {
        float x, y, u, v;
        uint32_t color;  // bytes red, green, blue, alpha
    };
    static constexpr int kMaxQuads = 16384;

    GLuint program = 0, array = 0, buffer = 0, indices = 0;
    GLint savedArray = 0, savedProgram = 0;

    LeanQuads(float width, float height, bool alphaOnly, int vertexCapacity = 4 * kMaxQuads) {
        static const char* const vertexSource = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texCoord;
layout(location = 2) in vec4 vertexColor;
uniform vec4 projection;
out vec2 uv;
out vec4 color;
void main() {
    gl_Position = vec4(position * projection.xy + projection.zw, 0.0, 1.0);
    uv = texCoord;
    color = vertexColor;
}
)";
        static const char* const modulate = R"(#version 330 core
in vec2 uv;
in vec4 color;
out vec4 fragColor;
uniform sampler2D sampler;
void main() { fragColor = texture(sampler, uv) * color; }
)";
        static const char* const alphaMap = R"(#version 330 core
in vec2 uv;
in vec4 color;
out vec4 fragColor;
uniform sampler2D sampler;
void main() { fragColor = vec4(color.rgb, texture(sampler, uv).a * color.a); }
)";
        tarvo::gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedArray);
        tarvo::gl::GetIntegerv(GL_CURRENT_PROGRAM, &savedProgram);
        program = tarvo::OpenGL_RenderSystem::linkProgram(vertexSource, alphaOnly ? alphaMap : modulate);
        tarvo::gl::UseProgram(program);
        tarvo::gl::Uniform1i(tarvo::gl::GetUniformLocation(program, "sampler"), 0);
        tarvo::gl::Uniform4f(tarvo::gl::GetUniformLocation(program, "projection"), 2 / width, -2 / height, -1, 1);
        tarvo::gl::GenVertexArrays(1, &array);
        tarvo::gl::BindVertexArray(array);
        tarvo::gl::GenBuffers(1, &buffer);
        tarvo::gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
        tarvo::gl::BufferData(GL_ARRAY_BUFFER, GLsizeiptr(sizeof(Vertex)) * std::max(vertexCapacity, 4 * kMaxQuads), nullptr, GL_STREAM_DRAW);
        const GLsizei stride = sizeof(Vertex);
        tarvo::gl::EnableVertexAttribArray(0);
        tarvo::gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        tarvo::gl::EnableVertexAttribArray(1);
        tarvo::gl::VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8));
        tarvo::gl::EnableVertexAttribArray(2);
        tarvo::gl::VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
        std::vector<uint16_t> list;
        for (int q = 0; q < kMaxQuads; ++q)
            for (int k : {0, 1, 2, 1, 3, 2}) list.push_back(uint16_t(q * 4 + k));
        tarvo::gl::GenBuffers(1, &indices);
        tarvo::gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        tarvo::gl::BufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(list.size() * 2), list.data(), GL_STATIC_DRAW);
    }
    ~LeanQuads() {
        tarvo::gl::BindVertexArray(GLuint(savedArray));
        tarvo::gl::UseProgram(GLuint(savedProgram));
        tarvo::gl::DeleteVertexArrays(1, &array);
        tarvo::gl::DeleteBuffers(1, &buffer);
        tarvo::gl::DeleteBuffers(1, &indices);
        tarvo::gl::DeleteProgram(program);
    }

    // Room for `count` vertices at the start of the buffer, mapped without waiting: the frames that
    // use it end with glFinish, so nothing still reads the previous ones.
    Vertex* map(int count) {
        const GLbitfield access = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT;
        return static_cast<Vertex*>(
            tarvo::gl::MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(Vertex)) * count, access));
    }
    // Draws the first `count` mapped quads (four vertices each: top-left, top-right, bottom-left,
    // bottom-right).
    void drawQuads(int count) {
        tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
        tarvo::gl::DrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT, nullptr);
    }
    // Draws the first `count` mapped vertices as a triangle list.
    void drawTriangles(int count) {
        tarvo::gl::UnmapBuffer(GL_ARRAY_BUFFER);
        tarvo::gl::DrawArrays(GL_TRIANGLES, 0, count);
    }

    static void quad(Vertex* out, const vtypes::Rectangle& r, const vtypes::Rectangle& uv, uint32_t color) {
        out[0] = {r.x, r.y, uv.x, uv.y, color};
        out[1] = {r.x + r.w, r.y, uv.x + uv.w, uv.y, color};
        out[2] = {r.x, r.y + r.h, uv.x, uv.y + uv.h, color};
        out[3] = {r.x + r.w, r.y + r.h, uv.x + uv.w, uv.y + uv.h, color};
    }
};

}  // namespace glbench
