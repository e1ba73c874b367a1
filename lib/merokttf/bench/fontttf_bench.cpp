// First use of 3,000 CJK code points: our fonts (FreeType rendering, coverage copy, cell placement
// and atlas writes) against a bare FreeType load-and-render loop over the same face and size.
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"

#include "recordingrendersystem.h"
#include "yktypes/memorystream.h"
#include "yktypes/stream.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <benchmark/benchmark.h>

#include <ext/stdio_filebuf.h>
#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>

namespace {

const char* const fontFile = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";
constexpr float pixelHeight = 24.0f;
// The codes run from 0x4E00 to 0x59B7, at the start of the CJK Unified Ideographs block.
constexpr unsigned int firstCode = 0x4E00;
constexpr unsigned int codeCount = 3000;

// The log writes to standard output, where the benchmark's own report goes. The report keeps the
// original output; the log lines go to /dev/null.
struct QuietLog {
    // Owns the duplicate of the original standard output and closes it when destroyed.
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> report;
    // Stays null when the redirection failed, which tells the destructor that there is nothing to
    // restore.
    std::streambuf* original = nullptr;
    QuietLog()
    {
        // Duplicated first, because dup2 below replaces the descriptor and the original output
        // would be out of reach.
        int reportFd = dup(STDOUT_FILENO);
        int null = open("/dev/null", O_WRONLY);
        if (reportFd < 0 || null < 0)
            return;
        // Text still buffered must reach the original output before the descriptor changes.
        std::cout.flush();
        dup2(null, STDOUT_FILENO);
        close(null);
        report = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(reportFd, std::ios::out);
        original = std::cout.rdbuf(report.get());
    }
    ~QuietLog()
    {
        if (original) {
            std::cout.flush();
            // std::cout outlives this object, so it must stop using `report` before that member is
            // destroyed.
            std::cout.rdbuf(original);
        }
    }
} quietLog;

// Reads the file once, on the first call, and hands both benchmarks the same bytes.
yktypes::Stream& fontBytes()
{
    static yktypes::Stream data;
    if (data.getDataSize() == 0) {
        yktypes::File file(fontFile, yktypes::FileBase::READ);
        data.writeFromStream(file);
    }
    // A font reads from the stream's current position to its end, so each caller must start at the
    // beginning.
    data.seek(0, yktypes::StreamBase::START);
    return data;
}

void FirstUseOfCjkOurs(benchmark::State& state)
{
    recording::ScopedRenderSystem renderSystem;
    merokttf::init();
    for (auto _ : state) {
        state.PauseTiming();
        // A new font for each iteration, because glyphs stay in the atlases once rendered and a
        // second pass would measure mere lookups. Loading, which renders the ASCII range, is kept
        // out of the timing.
        auto font = std::make_unique<merokttf::FontTtf>(fontBytes(), "cjk", pixelHeight, 1.0f, 0.0f, 4.0f);
        state.ResumeTiming();
        for (unsigned int code = firstCode; code < firstCode + codeCount; ++code)
            benchmark::DoNotOptimize(font->hasCharacter(code));
        state.PauseTiming();
        font.reset();
        state.ResumeTiming();
    }
    merokttf::destroy();
    state.counters["limit"] = 1.3;
}

void FirstUseOfCjkRef(benchmark::State& state)
{
    FT_Library library;
    FT_Init_FreeType(&library);
    yktypes::Stream& data = fontBytes();
    for (auto _ : state) {
        state.PauseTiming();
        FT_Face face;
        // FreeType does not copy the bytes. The static stream outlives the face, as it must.
        FT_New_Memory_Face(library, data.getBuffer(), data.getDataSize(), 0, &face);
        // The height is in 26.6 fixed point: 24 x 64 = 1536. A width of 0 follows the height.
        FT_Size_RequestRec request{FT_SIZE_REQUEST_TYPE_REAL_DIM, 0, long(pixelHeight) * 64, 0, 0};
        FT_Request_Size(face, &request);
        state.ResumeTiming();
        for (unsigned int code = firstCode; code < firstCode + codeCount; ++code) {
            // Index 0 means that the face has no glyph for the code.
            FT_UInt index = FT_Get_Char_Index(face, code);
            if (index && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                face->glyph->format != FT_GLYPH_FORMAT_BITMAP)
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
        state.PauseTiming();
        FT_Done_Face(face);
        state.ResumeTiming();
    }
    FT_Done_FreeType(library);
}

} // namespace

BENCHMARK(FirstUseOfCjkOurs)->Name("FontTtf/FirstUseOf3000Cjk/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(FirstUseOfCjkRef)->Name("FontTtf/FirstUseOf3000Cjk/ref")->Unit(benchmark::kMillisecond);
