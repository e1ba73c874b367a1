// Output layouts of a 1024x512 double-width picture (512x512 shown) against libyuv's colour conversion
// with its plain alpha copy, and against copying the output bytes.

#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include "videoplayer/TheoraPixelTransform.h"

namespace {
namespace conversionbench {

// Times each listed output layout on one synthetic picture and sets it beside two yardsticks. A
// static object registers the runs during start-up, in pairs whose names differ only in the ending
// "/ours" or "/ref". Each run builds its own buffers before the timed loop, so allocation and
// filling stay out of the measurement.
constexpr int pictureWidth = 1024, pictureHeight = 512, shownWidth = 512;

struct Picture {
    Picture() : y(pictureWidth * pictureHeight), u(pictureWidth / 2 * pictureHeight / 2), v(u.size())
    {
        // Since 1024 * 7 is a multiple of 256, row r starts at r mod 256: the pattern moves on by
        // one per row and reaches values below 16 and above 235, where alpha is clamped.
        for (std::size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 7 + i / 1024);
        for (std::size_t i = 0; i < u.size(); ++i) u[i] = uint8_t(i * 3), v[i] = uint8_t(i * 5 + 1);
    }
    // The result points into this picture's vectors, so the picture must outlive it. Width is 512
    // but the luma stride 1024, which leaves columns 512 to 1023 for the alpha modes to read.
    TheoraPixelTransform transform(uint8_t* out)
    {
        TheoraPixelTransform t;
        t.y = y.data(), t.u = u.data(), t.v = v.data();
        t.yStride = pictureWidth, t.uStride = t.vStride = pictureWidth / 2;
        t.out = out, t.w = shownWidth, t.h = pictureHeight;
        return t;
    }
    // Declaration order matters: v is sized from u, so u must be constructed first.
    std::vector<uint8_t> y, u, v;
};

void ours(benchmark::State& state, TheoraOutputMode mode, double limit)
{
    Picture picture;
    // Sized for four bytes per pixel, 1048576 in all; narrower layouts fill only the front.
    std::vector<uint8_t> out(std::size_t(shownWidth) * pictureHeight * 4, 255);
    TheoraPixelTransform t = picture.transform(out.data());
    for (auto _ : state) {
        theoraConvertPicture(mode, t);
        benchmark::DoNotOptimize(out.data());
    }
    if (limit > 0) state.counters["limit"] = limit;
}

// libyuv's own conversion plus its (unmapped) copy of the right half's luma into alpha.
void libyuvReference(benchmark::State& state)
{
    Picture picture;
    std::vector<uint8_t> out(std::size_t(shownWidth) * pictureHeight * 4);
    for (auto _ : state) {
        libyuv::I420ToARGB(picture.y.data(), pictureWidth, picture.u.data(), pictureWidth / 2, picture.v.data(),
                           pictureWidth / 2, out.data(), shownWidth * 4, shownWidth, pictureHeight);
        // Must follow the colour conversion, which writes alpha as well and would overwrite this
        // result.
        libyuv::ARGBCopyYToAlpha(picture.y.data() + shownWidth, pictureWidth, out.data(), shownWidth * 4, shownWidth,
                                 pictureHeight);
        benchmark::DoNotOptimize(out.data());
    }
}

void copyReference(benchmark::State& state, int bytesPerPixel)
{
    std::vector<uint8_t> in(std::size_t(shownWidth) * pictureHeight * bytesPerPixel, 1);
    std::vector<uint8_t> out(in.size());
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), in.size());
        benchmark::DoNotOptimize(out.data());
    }
}

struct Registration {
    Registration()
    {
        struct Mode {
            const char* name;
            TheoraOutputMode mode;
            int bytesPerPixel;
        } modes[] = {
            {"Bgra", TheoraOutputMode::Bgra, 4},     {"Grey", TheoraOutputMode::Grey, 1},
            {"Grey3", TheoraOutputMode::Grey3, 3},   {"Grey3a", TheoraOutputMode::Grey3a, 4},
            {"Xgrey3", TheoraOutputMode::Xgrey3, 4}, {"Yuv", TheoraOutputMode::Yuv, 3},
            {"Yuva", TheoraOutputMode::Yuva, 4},     {"Ayuv", TheoraOutputMode::Ayuv, 4},
        };
        for (const Mode& m : modes) {
            std::string name = std::string("Convert1024x512/") + m.name;
            benchmark::RegisterBenchmark((name + "/ours").c_str(), ours, m.mode, 2.0);
            // The same reference serves every layout, so even one-byte Grey is set against a full
            // four-byte conversion with alpha.
            benchmark::RegisterBenchmark((name + "/ref").c_str(), libyuvReference);
            std::string copy = std::string("Convert1024x512VsCopy/") + m.name;
            benchmark::RegisterBenchmark((copy + "/ours").c_str(), ours, m.mode, 0.0);
            // Copies as many bytes as the layout produces: 262144 for Grey, 786432 for Yuv.
            benchmark::RegisterBenchmark((copy + "/ref").c_str(), copyReference, m.bytesPerPixel);
        }
    }
} registration;

}  // namespace conversionbench
}  // namespace
