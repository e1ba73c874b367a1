// Laying out 200 paragraphs in a wrapped rectangle, the caches emptied first: our layout (tag parsing,
// words with their advances, wrapping, alignment, storing the lines in the lines cache) against a
// minimal greedy wrapper over the same glyph advances of the same font.
#include "merok/renderer.h"
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"

#include "recordingrendersystem.h"
#include "yktypes/testing/silencedstdout.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using yktypes::testing::SilencedStdout;

const char* const fontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr float wrapWidth = 420.0f;
constexpr int paragraphCount = 200;

// The renderer with DejaVu Sans registered, made once and kept to the end of the run.
struct Setup {
    recording::RecordingRenderSystem renderSystem;
    merok::Font* font = nullptr;
    std::vector<ystr> paragraphs;

    Setup()
    {
        {
            SilencedStdout quiet;
            tarvo::renderSystem = &renderSystem;
            merok::init();
            merokttf::init();
            font = new merokttf::FontTtf(fontFile, "DejaVu", 18.0f, 1.0f, 22.0f);
            merok::renderer->registerFont(font, true);
        }
        // Paragraphs of 40 to 90 words of 1 to 11 letters, with some punctuation.
        std::mt19937 random(2024);
        const char letters[] = "etaoinshrdlucmfwypvbgkjqxzETAOINSHRDLU";
        for (int p = 0; p < paragraphCount; ++p) {
            ystr text;
            const int words = 40 + static_cast<int>(random() % 51);
            for (int w = 0; w < words; ++w) {
                if (w > 0)
                    text += ' ';
                const int length = 1 + static_cast<int>(random() % 11);
                for (int i = 0; i < length; ++i)
                    text += letters[random() % (sizeof(letters) - 1)];
                if (random() % 8 == 0)
                    text += random() % 2 ? ',' : '.';
            }
            paragraphs.push_back(text);
        }
    }
};

Setup& setup()
{
    static Setup instance;
    return instance;
}

// One wrapped line of the reference: its bytes and width.
struct GreedyLine {
    size_t start;
    size_t count;
    float width;
};

// The least a wrapper does: decode, add up advances, break at the last space that fits.
void greedyWrap(const merok::Font& font, const ystr& text, float maxWidth, std::vector<GreedyLine>& lines)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const size_t size = text.size();
    size_t lineStart = 0;
    size_t lastSpace = 0;
    float width = 0.0f;
    float widthAtSpace = 0.0f;
    size_t i = 0;
    while (i < size) {
        unsigned int c = bytes[i];
        size_t length = 1;
        if (c >= 0x80) {
            length = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            c &= length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07;
            for (size_t k = 1; k < length && i + k < size; ++k)
                c = (c << 6) | (bytes[i + k] & 0x3F);
        }
        const merok::CharacterDefinition* d = font.getCharacter(c);
        const float advance = d ? d->advance : 0.0f;
        if (c == ' ') {
            lastSpace = i;
            widthAtSpace = width;
        } else if (width + advance > maxWidth && lastSpace > lineStart) {
            lines.push_back({lineStart, lastSpace - lineStart, widthAtSpace});
            lineStart = lastSpace + 1;
            width -= widthAtSpace + font.getCharacter(' ')->advance;
        }
        width += advance;
        i += length;
    }
    lines.push_back({lineStart, size - lineStart, width});
}

void LayoutParagraphs_ours(benchmark::State& state)
{
    Setup& s = setup();
    const vtypes::Rectangle rect(0.0f, 0.0f, wrapWidth, 100000.0f);
    size_t lineCount = 0;
    for (auto _ : state) {
        // Emptying the caches logs how much they held; it is not part of the layout.
        state.PauseTiming();
        {
            SilencedStdout quiet;
            merok::renderer->clearCache();
        }
        state.ResumeTiming();
        lineCount = 0;
        for (const ystr& text : s.paragraphs) {
            yarray<merok::RenderLine> lines =
                merok::renderer->makeRenderLines("DejaVu", text, merok::Alignment::LeftWrapped, merok::Alignment::Top,
                                                 tarvo::Color(), rect, vtypes::Vector2());
            lineCount += lines.size();
            benchmark::DoNotOptimize(lines.data());
        }
    }
    state.counters["lines"] = static_cast<double>(lineCount);
    state.counters["limit"] = 3.0;
}

void LayoutParagraphs_ref(benchmark::State& state)
{
    Setup& s = setup();
    std::vector<GreedyLine> lines;
    size_t lineCount = 0;
    for (auto _ : state) {
        lineCount = 0;
        for (const ystr& text : s.paragraphs) {
            lines.clear();
            greedyWrap(*s.font, text, wrapWidth, lines);
            lineCount += lines.size();
            benchmark::DoNotOptimize(lines.data());
        }
    }
    state.counters["lines"] = static_cast<double>(lineCount);
}

} // namespace

BENCHMARK(LayoutParagraphs_ours)->Name("LayoutParagraphs/ours");
BENCHMARK(LayoutParagraphs_ref)->Name("LayoutParagraphs/ref");
