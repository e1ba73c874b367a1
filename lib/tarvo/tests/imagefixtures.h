/*
 * Produces encoded pictures in memory, so image tests need no files on disk. A caller fills a spec
 * with size, format and raw pixels, and the matching encoder drives libpng or libjpeg into a byte
 * vector. One JPEG and one PNG result can then be joined into a single container. The gradient
 * helper supplies 8-bit pixels with a known value at each position, to compare with after
 * decoding.
 */
#pragma once
// Encoders for small PNG, JPEG and JPT fixtures in memory, shared by the image tests and
// benchmarks.

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>


namespace imagefixtures {

using Bytes = std::vector<std::uint8_t>;

// pixels starts empty, so even the default 1 x 1 picture needs it filled: encodePng throws when
// there are fewer bytes than the rows need. Extra bytes are ignored.
struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    Bytes pixels;                  // rows as libpng expects them (packed, big-endian 16-bit)
    std::vector<png_color> palette;
    Bytes paletteAlpha;            // tRNS for palettes
    // Read only when paletteAlpha is empty.
    bool hasTransparentColor = false;
    png_color_16 transparentColor{};  // tRNS for grey and RGB
};

inline Bytes encodePng(const PngSpec& spec) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, so both structs are freed before the error
    // becomes a C++ exception.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG fixture could not be written");
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            // The io pointer is the address of out, so each piece libpng writes is appended to the
            // result.
            Bytes* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colorType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), int(spec.palette.size()));
    }
    // A palette's tRNS lists alpha from entry 0 on; palette entries past its end stay opaque.
    if (!spec.paletteAlpha.empty()) {
        png_set_tRNS(png, info, spec.paletteAlpha.data(), int(spec.paletteAlpha.size()), nullptr);
    } else if (spec.hasTransparentColor) {
        png_color_16 colour = spec.transparentColor;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    // Packed row size from the header: 10 pixels of 1 bit take 2 bytes, 3 RGB pixels of 16 bits
    // take 18.
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if (spec.pixels.size() < rowBytes * spec.height) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("PNG fixture has too few pixel bytes");
    }
    std::vector<png_bytep> rows(spec.height);
    for (int y = 0; y < spec.height; ++y) {
        rows[y] = const_cast<png_bytep>(spec.pixels.data() + y * rowBytes);
    }
    // With every row at hand, libpng makes the seven Adam7 passes itself when the picture is
    // interlaced.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit PNG of 1 (grey), 2 (grey + alpha), 3 (RGB) or 4 (RGBA) channels.
inline Bytes encodePng8(int width, int height, int channels, const Bytes& pixels, bool interlaced = false) {
    // Indexed by the channel count, which must be 1 to 4; the leading 0 only fills index 0.
    static const int types[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                PNG_COLOR_TYPE_RGBA};
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colorType = types[channels];
    spec.interlaced = interlaced;
    spec.pixels = pixels;
    return encodePng(spec);
}

// pixels must hold width * height * components bytes, rows top to bottom without padding;
// encodeJpeg relies on that.
struct JpegSpec {
    int width = 8;
    int height = 8;
    int components = 3;  // 3 (RGB) or 1 (grey)
    bool progressive = false;
    int quality = 95;
    bool subsampled = false;  // 4:2:0 chroma, as most encoders write
    Bytes pixels;
};

inline Bytes encodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    // Set before jpeg_create_compress, which may already report through it. The standard handler
    // exits the process on a fatal error, so nothing is thrown as in encodePng.
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer, libjpeg allocates the output and leaves it to the caller, hence
    // the copy into out and the free at the end.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = spec.width;
    cinfo.image_height = spec.height;
    cinfo.input_components = spec.components;
    cinfo.in_color_space = spec.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Needs the input colour space set above, and resets quality and sampling, so those are set
    // after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, spec.quality, TRUE);
    // The colour defaults sample luma 2 x 2 against 1 x 1 for chroma; lowering component 0 to 1 x
    // 1 gives all components full resolution.
    if (!spec.subsampled) {
        // No chroma subsampling, so flat 8 x 8 blocks decode to almost their own colour.
        cinfo.comp_info[0].h_samp_factor = 1;
        cinfo.comp_info[0].v_samp_factor = 1;
    }
    if (spec.progressive) {
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    const std::size_t stride = std::size_t(spec.width) * spec.components;
    // jpeg_write_scanlines advances next_scanline, which is both the loop counter and the row
    // index.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(spec.pixels.data() + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

// Writes the low byte first: 300 (0x12C) becomes 2C 01 00 00.
inline void appendUint32(Bytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(std::uint8_t(value >> (8 * i)));
    }
}

// A ".jpt" file: 4 ignored bytes, the JPEG's length and bytes, the PNG's length and bytes.
inline Bytes makeJpt(const Bytes& jpeg, const Bytes& png) {
    Bytes out;
    appendUint32(out, 0x2054504A);
    // With a 300-byte JPEG and a 200-byte PNG, the JPEG starts at offset 8, the PNG's length at
    // 308 and the PNG at 312, 512 bytes in all.
    appendUint32(out, std::uint32_t(jpeg.size()));
    out.insert(out.end(), jpeg.begin(), jpeg.end());
    appendUint32(out, std::uint32_t(png.size()));
    out.insert(out.end(), png.begin(), png.end());
    return out;
}

// A smooth, deterministic test picture of `channels` bytes per pixel.
inline Bytes gradient(int width, int height, int channels) {
    Bytes out(std::size_t(width) * height * channels);
    std::size_t i = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                // Pixel (2, 1) gets 5, 46 and 87 in its first three channels. Sums past 255 wrap
                // to 0, so larger pictures contain sharp steps.
                out[i++] = std::uint8_t((x * (c + 1) + y * (3 - c % 3) + c * 40) & 0xFF);
            }
        }
    }
    return out;
}

}  // namespace imagefixtures
