// Drawing 200 cached labels a frame: drawText (key, hash, cache lookup, atlas check, the draw calls)
// against handing the same prebuilt vertex arrays straight to a render system that draws nothing;
// and the same labels drawn through the OpenGL render system on Mesa's software rasteriser against
// their glyph quads drawn by direct OpenGL in one call, in the render system's stream format and the
// way a lean engine draws them. The OpenGL runs end with glFinish, so the rasterising is measured too.
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"

#include "glbench.h"
#include "recordingrendersystem.h"
#include "rendersystems/opengl/glfunctions.h"
#include "rendersystems/opengl/glrendersystem.h"
#include "rendersystems/opengl/gltexture.h"
#include "tarvo/tarvo.h"
#include "tarvo/window.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/silencedstdout.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using yktypes::testing::SilencedStdout;

const char* const labelFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int labelCount = 200;

struct Label {
    ystr text;
    vtypes::Rectangle rect;
    tarvo::Color color;
    merok::RenderText prebuilt;
};

// A render system that draws nothing and keeps nothing, so that both sides pay only for what they
// hand it (its textures keep their pixels in memory, as the recording system's do).
class NullRenderSystem : public recording::RecordingRenderSystem {
public:
    void setTextureColorMode(tarvo::ColorMode, float) override {}
    void bindTexture(tarvo::Texture* texture) override { bound = texture; }
    void renderTexturedTinted(tarvo::RenderOperation, const tarvo::TexturedVertex* v, int n,
                              const tarvo::Color&) override
    {
        consume(v, n);
    }
    void renderTextured(tarvo::RenderOperation, const tarvo::TexturedVertex* v, int n) override { consume(v, n); }

    // The vertices are read, as a device upload reads them.
    float sum = 0.0f;
    long long vertices = 0;

private:
    void consume(const tarvo::TexturedVertex* v, int n)
    {
        for (int i = 0; i < n; ++i)
            sum += v[i].x + v[i].u;
        vertices += n;
        benchmark::DoNotOptimize(sum);
    }
};

// Makes a render system current for the life of a scope (the layout benchmarks have their own).
class CurrentRenderSystem {
public:
    explicit CurrentRenderSystem(tarvo::RenderSystem& system) : previous(tarvo::renderSystem)
    {
        tarvo::renderSystem = &system;
    }
    ~CurrentRenderSystem() { tarvo::renderSystem = previous; }

private:
    tarvo::RenderSystem* previous;
};

// A renderer of its own with DejaVu Sans and the labels; the render system is current while it
// builds them (the font atlases are its textures). Each label's glyph quads are prebuilt, then the
// label is drawn once through drawText, which fills the text cache.
struct Labels {
    std::unique_ptr<merok::Renderer> renderer;
    std::vector<Label> labels;

    Labels()
    {
        {
            SilencedStdout quiet;
            try {
                merokttf::getLibrary();
            } catch (const yktypes::exception&) {
                merokttf::init();
            }
            renderer = std::make_unique<merok::Renderer>();
            renderer->registerFont(new merokttf::FontTtf(labelFontFile, "DejaVu", 18.0f, 1.0f, 22.0f), true);
        }
        for (int i = 0; i < labelCount; ++i) {
            Label label;
            const char* effect = i % 3 == 0 ? "[s]" : i % 3 == 1 ? "[b:dark_blue]" : "";
            label.text = ystr::format("%sItem %d: [c:yellow]%d[/c] coins", effect, i, i * 37 % 1000);
            label.rect = vtypes::Rectangle(10.0f + (i % 4) * 200.0f, 10.0f + (i / 4) * 12.0f, 190.0f, 24.0f);
            label.color = tarvo::Color(255, 255, 255, 200);
            labels.push_back(label);
        }
        merok::Renderer& r = *renderer;
        SilencedStdout quiet;
        for (Label& label : labels) {
            ystr stripped = label.text;
            const yarray<merok::FormatTag> tags = r.prepareFormatting("DejaVu", stripped, label.color);
            const yarray<merok::RenderLine> lines = r.buildRenderLines(
                stripped, tags, merok::Alignment::Left, merok::Alignment::Center, label.rect, vtypes::Vector2());
            label.prebuilt = r.buildRenderSequences(lines, tags, label.rect);
            r.drawText("DejaVu", label.text, merok::Alignment::Left, merok::Alignment::Center, label.color,
                       label.rect, vtypes::Vector2()); // fills the text cache
        }
    }

    void drawAll()
    {
        for (const Label& label : labels)
            renderer->drawText("DejaVu", label.text, merok::Alignment::Left, merok::Alignment::Center, label.color,
                               label.rect, vtypes::Vector2());
    }

    ~Labels()
    {
        SilencedStdout quiet;
        renderer.reset();
    }
};

// The labels drawn through the null render system.
struct DrawSetup {
    NullRenderSystem renderSystem;
    std::unique_ptr<Labels> labels;

    DrawSetup()
    {
        CurrentRenderSystem current(renderSystem);
        {
            SilencedStdout quiet;
            renderSystem.create(tarvo::RenderSystem::Options{});
        }
        labels = std::make_unique<Labels>();
    }

    ~DrawSetup()
    {
        CurrentRenderSystem current(renderSystem);
        labels.reset();
        SilencedStdout quiet;
        renderSystem.destroy();
    }
};

DrawSetup& drawSetup()
{
    static DrawSetup instance;
    return instance;
}

void drawDirect(const merok::RenderSequence& sequence, const tarvo::Color& color)
{
    tarvo::RenderSystem* system = tarvo::renderSystem;
    system->bindTexture(sequence.texture);
    system->setTextureColorMode(tarvo::ColorMode::AlphaMap, 1.0f);
    system->renderTexturedTinted(tarvo::RenderOperation::TriangleList, sequence.vertices.data(),
                                 static_cast<int>(sequence.vertices.size()), color);
    system->setTextureColorMode(tarvo::ColorMode::Default, 1.0f);
}

void BM_DrawCachedLabels_ours(benchmark::State& state)
{
    DrawSetup& setup = drawSetup();
    CurrentRenderSystem current(setup.renderSystem);
    const long long vertices = setup.renderSystem.vertices;
    for (auto _ : state)
        setup.labels->drawAll();
    state.counters["vertices"] = double(setup.renderSystem.vertices - vertices) / double(state.iterations());
    state.counters["limit"] = 1.5;
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabels_ours)->Name("DrawCachedLabels/ours");

void BM_DrawCachedLabels_ref(benchmark::State& state)
{
    DrawSetup& setup = drawSetup();
    CurrentRenderSystem current(setup.renderSystem);
    const long long vertices = setup.renderSystem.vertices;
    for (auto _ : state) {
        for (const Label& label : setup.labels->labels) {
            for (const merok::RenderSequence& sequence : label.prebuilt.shadow)
                drawDirect(sequence, sequence.color);
            for (const merok::RenderSequence& sequence : label.prebuilt.border)
                drawDirect(sequence, sequence.color);
            for (const merok::RenderSequence& sequence : label.prebuilt.text)
                drawDirect(sequence, label.color);
        }
    }
    state.counters["vertices"] = double(setup.renderSystem.vertices - vertices) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabels_ref)->Name("DrawCachedLabels/ref");

constexpr int glWidth = 820, glHeight = 620;

// The OpenGL render system on an offscreen window, and the labels built with it. The library's
// globals point at it only while its benchmarks run.
struct GlSetup {
    tarvo::OpenGL_RenderSystem* system = nullptr;
    tarvo::Window* window = nullptr;
    std::unique_ptr<Labels> labels;

    GlSetup()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        tarvo::RenderSystem* previousSystem = tarvo::renderSystem;
        tarvo::Window* previousWindow = tarvo::window;
        tarvo::renderSystem = nullptr;
        tarvo::window = nullptr;
        try {
            SilencedStdout quiet;
            tarvo::createRenderSystem();
            tarvo::createWindow();
            system = dynamic_cast<tarvo::OpenGL_RenderSystem*>(tarvo::renderSystem);
            window = tarvo::window;
            if (system && system->create(tarvo::RenderSystem::Options{}) &&
                window->create(glWidth, glHeight, false, "labels", tarvo::Window::Options())) {
                system->setVSync(false);
                system->attachWindow(window);
                system->setOrthoProjection(vtypes::Rectangle(0, 0, glWidth, glHeight));
            } else {
                system = nullptr;
            }
        } catch (const yktypes::exception&) {
            system = nullptr;
        }
        if (system)
            labels = std::make_unique<Labels>();
        tarvo::renderSystem = previousSystem;
        tarvo::window = previousWindow;
    }
};

GlSetup& glSetup()
{
    static GlSetup instance;
    return instance;
}

// Makes the OpenGL render system and its window current for a scope; false without a context.
class CurrentGl {
public:
    explicit CurrentGl(benchmark::State& state)
        : setup(glSetup()), previousSystem(tarvo::renderSystem), previousWindow(tarvo::window)
    {
        if (!setup.system) {
            state.SkipWithError("no OpenGL context");
            return;
        }
        tarvo::renderSystem = setup.system;
        tarvo::window = setup.window;
    }
    ~CurrentGl()
    {
        tarvo::renderSystem = previousSystem;
        tarvo::window = previousWindow;
    }
    explicit operator bool() const { return setup.system != nullptr; }

    GlSetup& setup;

private:
    tarvo::RenderSystem* previousSystem;
    tarvo::Window* previousWindow;
};

void drawCachedLabelsGl(benchmark::State& state, double limit)
{
    CurrentGl current(state);
    if (!current)
        return;
    tarvo::OpenGL_RenderSystem& system = *current.setup.system;
    const long long calls = system.getDrawCallCount();
    for (auto _ : state) {
        current.setup.labels->drawAll();
        system.flush();
        tarvo::gl::Finish();
    }
    state.counters["calls"] = double(system.getDrawCallCount() - calls) / double(state.iterations());
    state.counters["limit"] = limit;
    state.SetItemsProcessed(state.iterations() * labelCount);
}

void BM_DrawCachedLabelsGl_ours(benchmark::State& state)
{
    drawCachedLabelsGl(state, 1.5);
}
BENCHMARK(BM_DrawCachedLabelsGl_ours)->Name("DrawCachedLabelsOpenGL/ours")->Unit(benchmark::kMicrosecond);

// The glyph quads of every label, as drawText draws them (shadow, border, text; the effects' alpha
// scaled by the label's), in the render system's stream vertex layout: clip-space position, native
// colour, texture coordinates, the state word (colour mode, factor, sampled).
struct RawLabels {
    struct Vertex {
        float x, y, z, w;
        uint32_t color;
        float u, v;
        uint32_t state;
    };
    std::vector<Vertex> vertices;
    tarvo::Texture* atlas = nullptr;
    bool oneAtlas = true;

    explicit RawLabels(const std::vector<Label>& labels)
    {
        for (const Label& label : labels) {
            const unsigned alpha = label.color.a;
            for (const merok::RenderSequence& sequence : label.prebuilt.shadow) {
                tarvo::Color tint = sequence.color;
                tint.a = static_cast<unsigned char>(alpha * sequence.color.a / 255);
                add(sequence, tint);
            }
            for (const merok::RenderSequence& sequence : label.prebuilt.border) {
                tarvo::Color tint = sequence.color;
                tint.a = static_cast<unsigned char>(alpha * alpha * sequence.color.a / (255u * 255u));
                add(sequence, tint);
            }
            for (const merok::RenderSequence& sequence : label.prebuilt.text) {
                tarvo::Color tint = sequence.color;
                tint.a = label.color.a;
                add(sequence, tint);
            }
        }
    }

    // False, with the benchmark skipped, when the labels use more than one atlas.
    bool onOneAtlas(benchmark::State& state) const
    {
        if (!oneAtlas)
            state.SkipWithError("the labels use more than one atlas");
        return oneAtlas;
    }

    void add(const merok::RenderSequence& sequence, const tarvo::Color& tint)
    {
        if (sequence.vertices.empty() || !sequence.texture || tint.a == 0)
            return;
        if (atlas && sequence.texture != atlas)
            oneAtlas = false;
        atlas = sequence.texture;
        const uint32_t color = (uint32_t(tint.a) << 24) | (uint32_t(tint.r) << 16) | (uint32_t(tint.g) << 8) | tint.b;
        const uint32_t state = (sequence.texture->getFormat() == tarvo::Image::Alpha ? 3u : 0u) | (1u << 16);
        for (const tarvo::TexturedVertex& in : sequence.vertices)
            vertices.push_back({2 * in.x / glWidth - 1, 1 - 2 * in.y / glHeight, 0, 1, color, in.u, in.v, state});
    }
};

void BM_DrawCachedLabelsGl_ref(benchmark::State& state)
{
    CurrentGl current(state);
    if (!current)
        return;
    const RawLabels raw(current.setup.labels->labels);
    if (!raw.onOneAtlas(state))
        return;
    tarvo::OpenGL_RenderSystem& system = *current.setup.system;
    system.bindTexture(raw.atlas); // the sampler and texture the render system would use
    system.flush();
    namespace gl = tarvo::gl;
    GLint savedArray = 0;
    gl::GetIntegerv(GL_VERTEX_ARRAY_BINDING, &savedArray);
    GLuint array = 0, buffer = 0;
    gl::GenVertexArrays(1, &array);
    gl::BindVertexArray(array);
    gl::GenBuffers(1, &buffer);
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLsizeiptr bytes = GLsizeiptr(raw.vertices.size() * sizeof(RawLabels::Vertex));
    gl::BufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    const GLsizei stride = sizeof(RawLabels::Vertex);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(1);
    gl::VertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(16));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(20));
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribIPointer(3, 4, GL_UNSIGNED_BYTE, stride, reinterpret_cast<void*>(28));
    for (auto _ : state) {
        void* out = gl::MapBufferRange(GL_ARRAY_BUFFER, 0, bytes, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
        std::memcpy(out, raw.vertices.data(), size_t(bytes));
        gl::UnmapBuffer(GL_ARRAY_BUFFER);
        gl::DrawArrays(GL_TRIANGLES, 0, GLsizei(raw.vertices.size()));
        gl::Finish();
    }
    gl::BindVertexArray(GLuint(savedArray));
    gl::DeleteVertexArrays(1, &array);
    gl::DeleteBuffers(1, &buffer);
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabelsGl_ref)->Name("DrawCachedLabelsOpenGL/ref")->Unit(benchmark::kMicrosecond);

void BM_DrawCachedLabelsGlLean_ours(benchmark::State& state)
{
    drawCachedLabelsGl(state, 1.1);
}
BENCHMARK(BM_DrawCachedLabelsGlLean_ours)->Name("DrawCachedLabelsOpenGLAgainstLeanEngine/ours")->Unit(benchmark::kMicrosecond);

// The same glyph quads as glbench::LeanQuads vertices (pixel positions, byte colours red, green, blue,
// alpha) drawn with its alpha-map shader in one call.
void BM_DrawCachedLabelsGlLean_ref(benchmark::State& state)
{
    CurrentGl current(state);
    if (!current)
        return;
    const RawLabels raw(current.setup.labels->labels);
    if (!raw.onOneAtlas(state))
        return;
    std::vector<glbench::LeanQuads::Vertex> vertices;
    vertices.reserve(raw.vertices.size());
    for (const RawLabels::Vertex& in : raw.vertices) {
        const uint32_t c = in.color; // native: bytes blue, green, red, alpha
        const uint32_t rgba = ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16) | (c & 0xFF000000u);
        vertices.push_back({(in.x + 1) * glWidth / 2, (1 - in.y) * glHeight / 2, in.u, in.v, rgba});
    }
    tarvo::OpenGL_RenderSystem& system = *current.setup.system;
    system.bindTexture(raw.atlas); // the sampler and texture the render system would use
    system.flush();
    {
        const int count = int(vertices.size());
        glbench::LeanQuads lean(glWidth, glHeight, true, count);
        for (auto _ : state) {
            std::memcpy(lean.map(count), vertices.data(), vertices.size() * sizeof(glbench::LeanQuads::Vertex));
            lean.drawTriangles(count);
            tarvo::gl::Finish();
        }
    }
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabelsGlLean_ref)->Name("DrawCachedLabelsOpenGLAgainstLeanEngine/ref")->Unit(benchmark::kMicrosecond);

} // namespace
