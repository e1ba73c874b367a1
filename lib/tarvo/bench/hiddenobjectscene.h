#pragma once
// A hidden-object frame as a game draws it, on the OpenGL bench device (1024 x 768): a full-screen
// background, 2,000 image boxes of 64 x 64 from five pictures at fixed random places (200 of them
// moving with the frame number), a label of 100 characters from an alpha-only glyph page, and 20
// particle systems of 100 particles, each with its own picture. `drawOurs` draws it through the
// render system the way the objects do (a texture bind, the modes and a strip per box, a triangle
// list per label and per particle system); `LeanFrame` draws the same pixels by direct OpenGL the
// way a lean engine does, from a texture of its own for each picture, one draw call per texture change.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "glbench.h"

namespace hiddenobject {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kPictures = 5, kPictureSide = 64;
constexpr int kBoxes = 2000, kMoving = 200;
constexpr int kCharacters = 100, kGlyphPage = 256, kGlyphW = 10, kGlyphH = 16;
constexpr int kParticleSystems = 20, kParticles = 100, kParticleSide = 16;

struct Box {
    float x, y;
    int picture;
};

// A picture of the scene: RGBA pixels, or alpha alone for the glyph page.
struct Pixels {
    int width = 0, height = 0;
    bool alphaOnly = false;
    std::vector<uint8_t> bytes;
};

inline Pixels backgroundPixels() {
    Pixels made{kWidth, kHeight, false, std::vector<uint8_t>(size_t(kWidth) * kHeight * 4)};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &made.bytes[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(x / 4), p[1] = uint8_t(y / 3), p[2] = uint8_t((x + y) / 8), p[3] = 255;
        }
    return made;
}

inline Pixels picturePixels(int i) {
    Pixels made{kPictureSide, kPictureSide, false, std::vector<uint8_t>(size_t(kPictureSide) * kPictureSide * 4)};
    for (int y = 0; y < kPictureSide; ++y)
        for (int x = 0; x < kPictureSide; ++x) {
            uint8_t* p = &made.bytes[(size_t(y) * kPictureSide + x) * 4];
            const int dx = x - 32, dy = y - 32;
            p[0] = uint8_t(40 * i + x), p[1] = uint8_t(255 - 30 * i - y), p[2] = uint8_t(x * y);
            p[3] = dx * dx + dy * dy < 30 * 30 ? 255 : (dx * dx + dy * dy < 32 * 32 ? 128 : 0);
        }
    return made;
}

inline Pixels glyphPixels() {
    Pixels made{kGlyphPage, kGlyphPage, true, std::vector<uint8_t>(size_t(kGlyphPage) * kGlyphPage)};
    for (size_t i = 0; i < made.bytes.size(); ++i)
        made.bytes[i] = uint8_t((i * 37 + i / kGlyphPage * 11) % 7 < 3 ? 255 : 0);
    return made;
}

inline Pixels particlePixels(int i) {
    Pixels made{kParticleSide, kParticleSide, false, std::vector<uint8_t>(size_t(kParticleSide) * kParticleSide * 4)};
    for (int p = 0; p < kParticleSide * kParticleSide; ++p) {
        const int dx = p % kParticleSide - 8, dy = p / kParticleSide - 8;
        made.bytes[size_t(p) * 4 + 0] = 255;
        made.bytes[size_t(p) * 4 + 1] = uint8_t(200 - i * 5);
        made.bytes[size_t(p) * 4 + 2] = uint8_t(i * 10);
        made.bytes[size_t(p) * 4 + 3] = uint8_t(std::max(0, 255 - (dx * dx + dy * dy) * 4));
    }
    return made;
}

struct Scene {
    tarvo::Texture* background = nullptr;
    tarvo::Texture* pictures[kPictures] = {};
    tarvo::Texture* glyphs = nullptr;
    tarvo::Texture* particleTextures[kParticleSystems] = {};
    std::vector<Box> boxes;

    // Makes the textures on the current render system (the bench device's) and the fixed places.
    void make() {
        place();
        auto texture = [](const Pixels& pixels) {
            tarvo::Texture* made = tarvo::renderSystem->newTexture(false);
            made->createFromData(pixels.width, pixels.height, pixels.bytes.data(),
                                 pixels.alphaOnly ? tarvo::Image::Alpha : tarvo::Image::RGBA, tarvo::Texture::Managed);
            return made;
        };
        background = texture(backgroundPixels());
        for (int i = 0; i < kPictures; ++i) pictures[i] = texture(picturePixels(i));
        glyphs = texture(glyphPixels());
        for (int i = 0; i < kParticleSystems; ++i) particleTextures[i] = texture(particlePixels(i));
    }

    // The fixed places alone (for the lean frame, which makes textures of its own).
    void place() {
        uint32_t seed = 12345u;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return seed >> 8;
        };
        boxes.clear();
        for (int i = 0; i < kBoxes; ++i)
            boxes.push_back({float(next() % (kWidth - kPictureSide)), float(next() % (kHeight - kPictureSide)),
                             int(next() % kPictures)});
    }

    void destroy() {
        delete background;
        for (tarvo::Texture*& texture : pictures) delete texture;
        delete glyphs;
        for (tarvo::Texture*& texture : particleTextures) delete texture;
        background = glyphs = nullptr;
    }

    // Where box i is in frame f: the first kMoving boxes move along a small circle.
    vtypes::Rectangle boxRect(int i, int frame) const {
        float x = boxes[size_t(i)].x, y = boxes[size_t(i)].y;
        if (i < kMoving) {
            x += std::floor(20.0f * std::cos(0.05f * float(frame + i)));
            y += std::floor(20.0f * std::sin(0.05f * float(frame + i)));
        }
        return vtypes::Rectangle(x, y, kPictureSide, kPictureSide);
    }
    static vtypes::Rectangle glyphRect(int c) {
        return vtypes::Rectangle(float(20 + (c % 50) * kGlyphW), float(700 + (c / 50) * kGlyphH), kGlyphW, kGlyphH);
    }
    static vtypes::Rectangle glyphUv(int c) {
        const int cell = (c * 7) % 400;
        return vtypes::Rectangle(float(cell % 25 * kGlyphW) / kGlyphPage, float(cell / 25 * kGlyphH) / kGlyphPage,
                                 float(kGlyphW) / kGlyphPage, float(kGlyphH) / kGlyphPage);
    }
    static vtypes::Rectangle particleRect(int system, int p, int frame) {
        const float cx = float(100 + (system % 5) * 200), cy = float(100 + (system / 5) * 150);
        const float angle = 0.37f * float(p) + 0.02f * float(frame);
        const float radius = float((p * 13) % 60);
        return vtypes::Rectangle(std::floor(cx + radius * std::cos(angle)), std::floor(cy + radius * std::sin(angle)),
                                 kParticleSide, kParticleSide);
    }
    static uint32_t particleColour(int p) {  // red, green, blue, alpha in bytes of memory order
        return 0x80000000u | uint32_t(255 - p) << 16 | uint32_t(128 + p) << 8 | 255u;
    }

    // The frame through the render system, as the objects draw it.
    void drawOurs(int frame) const {
        tarvo::RenderSystem* system = tarvo::renderSystem;
        system->clear(true, false);
        auto strip = [system](tarvo::Texture* texture, const vtypes::Rectangle& r) {
            const tarvo::TexturedVertex quad[4] = {{r.x, r.y, 0, 0, 0},
                                                   {r.x + r.w, r.y, 0, 1, 0},
                                                   {r.x, r.y + r.h, 0, 0, 1},
                                                   {r.x + r.w, r.y + r.h, 0, 1, 1}};
            system->bindTexture(texture);
            system->setTextureBlendMode(tarvo::BlendMode::Default);
            system->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
            system->renderTextured(tarvo::RenderOperation::TriangleStrip, quad, 4);
        };
        strip(background, vtypes::Rectangle(0, 0, kWidth, kHeight));
        for (int i = 0; i < kBoxes; ++i) strip(pictures[boxes[size_t(i)].picture], boxRect(i, frame));

        std::vector<tarvo::TexturedVertex> text;
        for (int c = 0; c < kCharacters; ++c) {
            const vtypes::Rectangle r = glyphRect(c), uv = glyphUv(c);
            const tarvo::TexturedVertex tl{r.x, r.y, 0, uv.x, uv.y}, tr{r.x + r.w, r.y, 0, uv.x + uv.w, uv.y},
                bl{r.x, r.y + r.h, 0, uv.x, uv.y + uv.h}, br{r.x + r.w, r.y + r.h, 0, uv.x + uv.w, uv.y + uv.h};
            text.insert(text.end(), {tl, tr, bl, tr, br, bl});
        }
        system->bindTexture(glyphs);
        system->setTextureColorMode(tarvo::ColorMode::AlphaMap, 1.0f);
        system->renderTexturedTinted(tarvo::RenderOperation::TriangleList, text.data(), int(text.size()),
                                     tarvo::Color(255, 255, 230, 255));
        system->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);

        std::vector<tarvo::ColoredTexturedVertex> particles;
        for (int s = 0; s < kParticleSystems; ++s) {
            particles.clear();
            for (int p = 0; p < kParticles; ++p) {
                const vtypes::Rectangle r = particleRect(s, p, frame);
                const uint32_t colour = system->getNativeColorUInt(
                    tarvo::Color(uint8_t(255), uint8_t(128 + p), uint8_t(255 - p), uint8_t(128)));
                const tarvo::ColoredTexturedVertex tl{r.x, r.y, 0, colour, 0, 0},
                    tr{r.x + r.w, r.y, 0, colour, 1, 0}, bl{r.x, r.y + r.h, 0, colour, 0, 1},
                    br{r.x + r.w, r.y + r.h, 0, colour, 1, 1};
                particles.insert(particles.end(), {tl, tr, bl, tr, br, bl});
            }
            system->bindTexture(particleTextures[s]);
            system->setTextureBlendMode(tarvo::BlendMode::Default);
            system->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
            system->renderColoredTextured(tarvo::RenderOperation::TriangleList, particles.data(),
                                          int(particles.size()));
        }
    }
};

// The same frame by direct OpenGL: a texture for each picture, stored as the render system stores a
// texture of its own on this driver and sampled as the scene's textures ask (linear filtering,
// clamped); every vertex of the frame written into one buffer, one draw call per texture change (a
// modulating program, and one taking the glyphs' alpha for the label).
struct LeanFrame {
    using Vertex = glbench::LeanQuads::Vertex;
    glbench::LeanQuads glyphQuads{float(kWidth), float(kHeight), true};
    glbench::LeanQuads quads{float(kWidth), float(kHeight), false, 4 * (1 + kBoxes + kCharacters + kParticleSystems * kParticles)};
    long long drawCalls = 0;
    GLint savedTexture = 0, savedSampler = 0;
    GLuint background = 0, pictures[kPictures] = {}, glyphs = 0, particleTextures[kParticleSystems] = {};

    // The render system's texture and sampler bindings are put back when the frames are done.
    LeanFrame() {
        tarvo::gl::GetIntegerv(GL_TEXTURE_BINDING_2D, &savedTexture);
        tarvo::gl::GetIntegerv(GL_SAMPLER_BINDING, &savedSampler);
        tarvo::gl::BindSampler(0, 0);
        background = upload(backgroundPixels());
        for (int i = 0; i < kPictures; ++i) pictures[i] = upload(picturePixels(i));
        glyphs = upload(glyphPixels());
        for (int i = 0; i < kParticleSystems; ++i) particleTextures[i] = upload(particlePixels(i));
    }
    ~LeanFrame() {
        tarvo::gl::BindTexture(GL_TEXTURE_2D, GLuint(savedTexture));
        tarvo::gl::BindSampler(0, GLuint(savedSampler));
        tarvo::gl::DeleteTextures(1, &background);
        tarvo::gl::DeleteTextures(kPictures, pictures);
        tarvo::gl::DeleteTextures(1, &glyphs);
        tarvo::gl::DeleteTextures(kParticleSystems, particleTextures);
    }

    // Alpha alone is read through a swizzle, four bytes a texel where the render system widens it.
    static GLuint upload(const Pixels& pixels) {
        using namespace tarvo;
        GLuint name = 0;
        gl::GenTextures(1, &name);
        gl::BindTexture(GL_TEXTURE_2D, name);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        gl::PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        gl::PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        if (pixels.alphaOnly) {
            const GLint swizzle[4] = {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};
            gl::TexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
            const bool wide = static_cast<OpenGL_RenderSystem*>(renderSystem)->widensSingleChannelTextures();
            gl::TexImage2D(GL_TEXTURE_2D, 0, wide ? GL_RGBA8 : GL_R8, pixels.width, pixels.height, 0, GL_RED,
                           GL_UNSIGNED_BYTE, pixels.bytes.data());
        } else {
            gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pixels.width, pixels.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                           pixels.bytes.data());
        }
        return name;
    }

    void draw(const Scene& scene, int frame) {
        using namespace tarvo;
        gl::Clear(GL_COLOR_BUFFER_BIT);
        const uint32_t white = 0xFFFFFFFFu;
        struct Run {
            GLuint texture;
            int first, quads;
        };
        std::vector<Run> runs;
        gl::BindBuffer(GL_ARRAY_BUFFER, quads.buffer);
        const int total = 1 + kBoxes + kParticleSystems * kParticles;
        Vertex* out = static_cast<Vertex*>(gl::MapBufferRange(
            GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(Vertex)) * 4 * total,
            GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        int written = 0;
        auto add = [&](GLuint name, const vtypes::Rectangle& r, const vtypes::Rectangle& uv, uint32_t colour) {
            if (runs.empty() || runs.back().texture != name) runs.push_back({name, written, 0});
            glbench::LeanQuads::quad(out + 4 * written, r, uv, colour);
            ++written;
            ++runs.back().quads;
        };
        const vtypes::Rectangle whole(0, 0, 1, 1);
        add(background, vtypes::Rectangle(0, 0, kWidth, kHeight), whole, white);
        for (int i = 0; i < kBoxes; ++i) add(pictures[scene.boxes[size_t(i)].picture], scene.boxRect(i, frame), whole, white);
        const int textRun = int(runs.size());
        for (int s = 0; s < kParticleSystems; ++s)
            for (int p = 0; p < kParticles; ++p)
                add(particleTextures[s], Scene::particleRect(s, p, frame), whole, Scene::particleColour(p));
        gl::UnmapBuffer(GL_ARRAY_BUFFER);

        gl::BindBuffer(GL_ARRAY_BUFFER, glyphQuads.buffer);
        Vertex* text = static_cast<Vertex*>(gl::MapBufferRange(GL_ARRAY_BUFFER, 0, GLsizeiptr(sizeof(Vertex)) * 4 * kCharacters,
                                                               GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
        for (int c = 0; c < kCharacters; ++c)
            glbench::LeanQuads::quad(text + 4 * c, Scene::glyphRect(c), Scene::glyphUv(c), 0xFFE6FFFFu);
        gl::UnmapBuffer(GL_ARRAY_BUFFER);

        auto drawRun = [this](const Run& run) {
            gl::BindTexture(GL_TEXTURE_2D, run.texture);
            gl::DrawElementsBaseVertex(GL_TRIANGLES, run.quads * 6, GL_UNSIGNED_SHORT, nullptr, run.first * 4);
            ++drawCalls;
        };
        gl::UseProgram(quads.program);
        gl::BindVertexArray(quads.array);
        for (int r = 0; r < textRun; ++r) drawRun(runs[size_t(r)]);
        gl::UseProgram(glyphQuads.program);
        gl::BindVertexArray(glyphQuads.array);
        drawRun({glyphs, 0, kCharacters});
        gl::UseProgram(quads.program);
        gl::BindVertexArray(quads.array);
        for (size_t r = size_t(textRun); r < runs.size(); ++r) drawRun(runs[r]);
    }
};

}  // namespace hiddenobject
