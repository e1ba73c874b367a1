// Drawing 200 cached labels a frame: drawText (key, hash, cache lookup, atlas check, the draw calls)
// against handing the same prebuilt vertex arrays straight to the render system.
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"

#include "recordingrendersystem.h"
#include "yktypes/exceptions.h"
#include "yktypes/testing/silencedstdout.h"

#include <benchmark/benchmark.h>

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

private:
    void consume(const tarvo::TexturedVertex* v, int n)
    {
        for (int i = 0; i < n; ++i)
            sum += v[i].x + v[i].u;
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

// A renderer of its own with DejaVu Sans and the labels, drawn through the null render system.
struct DrawSetup {
    NullRenderSystem renderSystem;
    std::unique_ptr<merok::Renderer> renderer;
    std::vector<Label> labels;

    DrawSetup()
    {
        CurrentRenderSystem current(renderSystem);
        {
            SilencedStdout quiet;
            renderSystem.create(tarvo::RenderSystem::Options{});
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
        {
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
    }

    ~DrawSetup()
    {
        CurrentRenderSystem current(renderSystem);
        SilencedStdout quiet;
        renderer.reset();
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
    merok::Renderer& r = *setup.renderer;
    for (auto _ : state) {
        for (const Label& label : setup.labels)
            r.drawText("DejaVu", label.text, merok::Alignment::Left, merok::Alignment::Center, label.color,
                       label.rect, vtypes::Vector2());
    }
    state.counters["limit"] = 1.5;
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabels_ours)->Name("DrawCachedLabels/ours");

void BM_DrawCachedLabels_ref(benchmark::State& state)
{
    DrawSetup& setup = drawSetup();
    CurrentRenderSystem current(setup.renderSystem);
    for (auto _ : state) {
        for (const Label& label : setup.labels) {
            for (const merok::RenderSequence& sequence : label.prebuilt.shadow)
                drawDirect(sequence, sequence.color);
            for (const merok::RenderSequence& sequence : label.prebuilt.border)
                drawDirect(sequence, sequence.color);
            for (const merok::RenderSequence& sequence : label.prebuilt.text)
                drawDirect(sequence, label.color);
        }
    }
    state.SetItemsProcessed(state.iterations() * labelCount);
}
BENCHMARK(BM_DrawCachedLabels_ref)->Name("DrawCachedLabels/ref");

} // namespace
