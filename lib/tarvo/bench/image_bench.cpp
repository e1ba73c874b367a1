// Image decoding and pixel conversion against the raw libraries on the same input.

#include <benchmark/benchmark.h>
#include <libyuv.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "../tests/imagefixtures.h"
#include "tarvo/image.h"
#include "yktypes/memorystream.h"

using tarvo::Image;
using namespace imagefixtures;

namespace {

// Width and height of every picture that is encoded for the decoders. `Jpt_ref` also uses it as
// the size of both decoded halves, so the JPEG and its mask must keep this one size.
constexpr int side = 2048;

// A picture with smooth areas and some noise, so that the codecs do realistic work.
Bytes picture(int width, int height, int channels) {
    Bytes out = gradient(width, height, channels);
    // The fixed seed gives the same noise on every run, so timings from different runs are for the
    // same bytes.
    std::uint32_t seed = 12345;
    for (std::size_t i = 0; i < out.size(); ++i) {
        // The unsigned product wraps modulo 2^32, which is the step a linear congruential
        // generator needs.
        seed = seed * 1103515245u + 12345u;
        // Takes bits 16 to 18, as the low bits of such a generator repeat after short periods. The
        // noise is 0 to 7 (the first byte gets 4), and the sum wraps in a byte: 252 + 7 is stored
        // as 3.
        out[i] = std::uint8_t(out[i] + ((seed >> 16) & 7));
    }
    return out;
}

const Bytes& rgbaPng() {
    // Encoded on the first call and kept for the whole process. The benchmarks call this before
    // their timing loops, so the encoding is not measured.
    static const Bytes png = encodePng8(side, side, 4, picture(side, side, 4));
    return png;
}

const Bytes& palettePng() {
    static const Bytes png = [] {
        PngSpec spec;
        spec.width = side;
        spec.height = side;
        spec.colorType = PNG_COLOR_TYPE_PALETTE;
        // One channel, so each byte is a palette index. Noise can produce any byte value, hence
        // the full 256 entries below.
        spec.pixels = picture(side, side, 1);
        for (int i = 0; i < 256; ++i) {
            spec.palette.push_back({png_byte(i), png_byte(255 - i), png_byte(i * 7)});
            // Alpha climbs by 2 from 0 at entry 0 to 254 at entry 127, then stays 255, so the
            // palette has transparent, partly transparent and opaque colours.
            spec.paletteAlpha.push_back(png_byte(i < 128 ? i * 2 : 255));
        }
        return encodePng(spec);
    }();
    return png;
}

const Bytes& greyPng() {
    static const Bytes png = encodePng8(side, side, 1, picture(side, side, 1));
    return png;
}

const Bytes& colourJpeg() {
    static const Bytes jpeg = [] {
        JpegSpec spec;
        spec.width = side;
        spec.height = side;
        spec.quality = 90;
        spec.subsampled = true;
        spec.pixels = picture(side, side, 3);
        return encodeJpeg(spec);
    }();
    return jpeg;
}

// The raw libpng decode: the same transforms as the loader, from memory into one buffer.
struct MemoryReader {
    // The next unread byte, not owned. The read callback moves it forward and lowers `left` by the
    // same amount, so the two always describe the rest of the file.
    const std::uint8_t* data;
    std::size_t left;
};

// Returns a malloc'd buffer of rows without padding, which the caller releases with std::free;
// `channelsOut` is the channel count after the transforms.
std::uint8_t* rawPng(const Bytes& file, int& channelsOut) {
    MemoryReader reader{file.data(), file.size()};
    // With no error handlers given, libpng prints its message and longjmps to the setjmp below.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Any libpng error from here on lands in this branch and ends the process, so no half-decoded
    // picture is ever timed.
    if (setjmp(png_jmpbuf(png))) {
        std::abort();
    }
    // `reader` is a local that libpng holds by pointer, which works because all reading ends
    // before this function returns. The callback must deliver exactly `n` bytes or fail; png_error
    // does not return, so the copy never runs past the input.
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t n) {
        MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(p));
        if (n > r->left) {
            png_error(p, "short");
        }
        std::memcpy(out, r->data, n);
        r->data += n;
        r->left -= n;
    });
    png_read_info(png, info);
    // The pass count it returns is not needed, because png_read_image goes through all the passes
    // itself.
    png_set_interlace_handling(png);
    const int colorType = png_get_color_type(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (png_get_bit_depth(png, info) == 16) {
        png_set_strip_16(png);
    }
    // Must follow the transform requests and precede the size queries: it updates the row size and
    // channel count to those of the output. For a 2048-wide palette picture with transparency, a
    // row grows from 2048 bytes of indices to 8192 bytes of RGBA.
    png_read_update_info(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    channelsOut = png_get_channels(png, info);
    std::uint8_t* pixels = static_cast<std::uint8_t*>(std::malloc(rowBytes * height));
    png_bytep* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = pixels + y * rowBytes;
    }
    png_read_image(png, rows);
    // Only the table of row pointers goes; the pixels they pointed into are the result.
    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return pixels;
}

// The raw libjpeg-turbo decode: RGB output, one scanline at a time.
std::uint8_t* rawJpeg(const std::uint8_t* data, std::size_t size) {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errors;
    // The error manager is set before jpeg_create_decompress, which may already report through it.
    // The standard one exits the process on a fatal error, so no error return is checked below.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    // Has to come after jpeg_read_header, which sets the default output space, and before
    // jpeg_start_decompress, which fixes it.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // The output size is known only once decompression has started; 2048 pixels give a stride of
    // 6144 bytes.
    const std::size_t stride = std::size_t(cinfo.output_width) * 3;
    std::uint8_t* pixels = static_cast<std::uint8_t*>(std::malloc(stride * cinfo.output_height));
    // jpeg_read_scanlines advances `output_scanline`, which both ends the loop and places the next
    // row.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels;
}

// Times one loader on a file held in memory. The loaded image is destroyed within the loop, so
// allocation and release count here just as malloc and free do in the raw decoders.
void decodeOurs(benchmark::State& state, const Bytes& file, Image* (*load)(yktypes::StreamBase&, int),
                double limit) {
    yktypes::Stream stream(file.data(), int(file.size()));
    for (auto _ : state) {
        // Loading moves the stream's position, so each pass starts again from the beginning.
        stream.seek(0, yktypes::StreamBase::START);
        Image* image = load(stream, int(file.size()));
        benchmark::DoNotOptimize(image->data);
        Image::destroy(image);
    }
    state.counters["limit"] = limit;
}

void PngRgba_ours(benchmark::State& state) { decodeOurs(state, rgbaPng(), Image::loadPng, 1.10); }
void PngRgba_ref(benchmark::State& state) {
    const Bytes& file = rgbaPng();
    for (auto _ : state) {
        int channels = 0;
        std::uint8_t* pixels = rawPng(file, channels);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

void PngPalette_ours(benchmark::State& state) { decodeOurs(state, palettePng(), Image::loadPng, 1.10); }
void PngPalette_ref(benchmark::State& state) {
    const Bytes& file = palettePng();
    for (auto _ : state) {
        int channels = 0;
        std::uint8_t* pixels = rawPng(file, channels);
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

void Jpeg_ours(benchmark::State& state) { decodeOurs(state, colourJpeg(), Image::loadJpg, 1.10); }
void Jpeg_ref(benchmark::State& state) {
    const Bytes& file = colourJpeg();
    for (auto _ : state) {
        std::uint8_t* pixels = rawJpeg(file.data(), file.size());
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}

const Bytes& jptFile() {
    // Built from the same JPEG and grey PNG that `Jpt_ref` decodes separately, so both sides work
    // on the same compressed data.
    static const Bytes jpt = makeJpt(colourJpeg(), greyPng());
    return jpt;
}

void Jpt_ours(benchmark::State& state) {
    yktypes::Stream stream(jptFile().data(), int(jptFile().size()));
    for (auto _ : state) {
        stream.seek(0, yktypes::StreamBase::START);
        Image* image = Image::loadJpt(stream);
        benchmark::DoNotOptimize(image->data);
        Image::destroy(image);
    }
    state.counters["limit"] = 1.20;
}

// Does by hand what the combined format needs: decode the colours, decode the mask, then join them
// into RGBA in a third buffer, all inside the timed loop.
void Jpt_ref(benchmark::State& state) {
    const Bytes& jpeg = colourJpeg();
    const Bytes& mask = greyPng();
    for (auto _ : state) {
        std::uint8_t* rgb = rawJpeg(jpeg.data(), jpeg.size());
        int channels = 0;
        std::uint8_t* alpha = rawPng(mask, channels);
        std::uint8_t* rgba = static_cast<std::uint8_t*>(std::malloc(std::size_t(side) * side * 4));
        // Pixel 1, for example, takes rgb[3] to rgb[5] and alpha[1] and fills rgba[4] to rgba[7].
        // Indexing the mask by `i` relies on it decoding to one byte a pixel.
        for (std::size_t i = 0; i < std::size_t(side) * side; ++i) {
            rgba[4 * i + 0] = rgb[3 * i + 0];
            rgba[4 * i + 1] = rgb[3 * i + 1];
            rgba[4 * i + 2] = rgb[3 * i + 2];
            rgba[4 * i + 3] = alpha[i];
        }
        benchmark::DoNotOptimize(rgba);
        std::free(rgb);
        std::free(alpha);
        std::free(rgba);
    }
}

// 8 MB of source pixels.
constexpr int convertWidth = 2048;
constexpr int rgbaRows = 1024;  // 2048 x 1024 x 4
// The most whole rows that fit in 8 MB: 8,386,560 bytes, 2048 short of the RGBA source's
// 8,388,608.
constexpr int rgbRows = 1365;   // 2048 x 1365 x 3

struct Buffers {
    // The source is made as a single row of one-byte pixels, so its length can be given directly
    // in bytes whatever format it is then read as.
    Buffers(int srcBytes, int dstBytes) : src(picture(srcBytes, 1, 1)), dst(std::size_t(dstBytes)) {}
    Bytes src;
    Bytes dst;
};

// Our conversion of `rows` rows; `limit` 0 sets no limit (the pairs against memcpy).
void convertOurs(benchmark::State& state, Image::Format from, Image::Format to, int rows, double limit) {
    // The two sizes differ when the formats do: RGB to BGRX reads 3 bytes a pixel and writes 4.
    Buffers b(convertWidth * rows * Image::getFormatBpp(from), convertWidth * rows * Image::getFormatBpp(to));
    std::uint8_t* dst = b.dst.data();
    for (auto _ : state) {
        Image::convertToFormat(convertWidth, rows, b.src.data(), from, &dst, to, false);
        // Makes the compiler treat the written pixels as observed, so the work cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    if (limit > 0) {
        state.counters["limit"] = limit;
    }
    // Counts source bytes alone, as the reference sides do, so the throughputs of a pair compare
    // directly even where the output is larger.
    state.SetBytesProcessed(state.iterations() * b.src.size());
}

void copyRef(benchmark::State& state, int bytes) {
    Buffers b(bytes, bytes);
    for (auto _ : state) {
        std::memcpy(b.dst.data(), b.src.data(), b.src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.src.size());
}

void ConvertRgbaToBgra_ours(benchmark::State& state) { convertOurs(state, Image::RGBA, Image::BGRA, rgbaRows, 1.5); }
void ConvertRgbaToBgra_ref(benchmark::State& state) {
    Buffers b(convertWidth * rgbaRows * 4, convertWidth * rgbaRows * 4);
    for (auto _ : state) {
        // libyuv names formats by little-endian word, so its ABGR is R, G, B, A in memory and its
        // ARGB is B, G, R, A: the same swap as RGBA to BGRA.
        libyuv::ABGRToARGB(b.src.data(), convertWidth * 4, b.dst.data(), convertWidth * 4, convertWidth, rgbaRows);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.src.size());
}

void ConvertRgbToBgrx_ours(benchmark::State& state) { convertOurs(state, Image::RGB, Image::BGRX, rgbRows, 1.5); }
void ConvertRgbToBgrx_ref(benchmark::State& state) {
    Buffers b(convertWidth * rgbRows * 3, convertWidth * rgbRows * 4);
    for (auto _ : state) {
        // RAW is libyuv's name for R, G, B in memory order; the fourth output byte is filled with
        // 255.
        libyuv::RAWToARGB(b.src.data(), convertWidth * 3, b.dst.data(), convertWidth * 4, convertWidth, rgbRows);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * b.src.size());
}

// The same conversions against a plain copy of the 8 MB of source bytes.
void ConvertRgbaToBgraVsMemcpy_ours(benchmark::State& state) { convertOurs(state, Image::RGBA, Image::BGRA, rgbaRows, 0); }
void ConvertRgbaToBgraVsMemcpy_ref(benchmark::State& state) { copyRef(state, convertWidth * rgbaRows * 4); }
void ConvertRgbToBgrxVsMemcpy_ours(benchmark::State& state) { convertOurs(state, Image::RGB, Image::BGRX, rgbRows, 0); }
// Copies the 3-byte source only, while the conversion it is paired with writes 4 bytes a pixel, a
// third more than this.
void ConvertRgbToBgrxVsMemcpy_ref(benchmark::State& state) { copyRef(state, convertWidth * rgbRows * 3); }

}  // namespace

// The two sides of a pair share a name up to the final `ours` or `ref`, and use the same time unit
// so that their figures can be read side by side.
BENCHMARK(PngRgba_ours)->Name("ImagePngDecode/rgba2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngRgba_ref)->Name("ImagePngDecode/rgba2048/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(PngPalette_ours)->Name("ImagePngDecode/palette2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PngPalette_ref)->Name("ImagePngDecode/palette2048/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(Jpeg_ours)->Name("ImageJpegDecode/2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Jpeg_ref)->Name("ImageJpegDecode/2048/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(Jpt_ours)->Name("ImageJptDecode/2048/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Jpt_ref)->Name("ImageJptDecode/2048/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertRgbaToBgra_ours)->Name("ImageConvert/RGBAtoBGRA/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbaToBgra_ref)->Name("ImageConvert/RGBAtoBGRA/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbToBgrx_ours)->Name("ImageConvert/RGBtoBGRX/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbToBgrx_ref)->Name("ImageConvert/RGBtoBGRX/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbaToBgraVsMemcpy_ours)->Name("ImageConvertVsMemcpy/RGBAtoBGRA/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbaToBgraVsMemcpy_ref)->Name("ImageConvertVsMemcpy/RGBAtoBGRA/ref")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbToBgrxVsMemcpy_ours)->Name("ImageConvertVsMemcpy/RGBtoBGRX/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvertRgbToBgrxVsMemcpy_ref)->Name("ImageConvertVsMemcpy/RGBtoBGRX/ref")->Unit(benchmark::kMicrosecond);
