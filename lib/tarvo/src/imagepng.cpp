// PNG decoding with libpng, reading through the program's streams.

#include <png.h>

#include <csetjmp>
#include <cstdlib>

#include "imagepixels.h"
#include "imagestream.h"
#include "pixelbufferpool.h"
#include "tarvo/image.h"
#include "tarvolog.h"
#include "yktypes/log.h"

namespace tarvo {

namespace {

// The stream and how many bytes of it belong to the PNG data.
struct PngSource {
    yktypes::StreamBase* stream;
    std::size_t left;
};

void readFromStream(png_structp png, png_bytep out, png_size_t count) {
    PngSource* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->left) {
        png_error(png, "Read past the end of the PNG data");
    }
    bool complete = false;
    try {
        complete = imagestream::read(*source->stream, out, int(count)) == int(count);
    } catch (...) {
        complete = false;
    }
    if (!complete) {
        png_error(png, "Unexpected end of the PNG data");
    }
    source->left -= count;
}

void logError(png_structp png, png_const_charp message) {
    try {
        yktypes::Log::error(kLogTag, message);
    } catch (...) {
        // The decode fails either way; a log that cannot write must not unwind through libpng.
    }
    png_longjmp(png, 1);
}

void logWarning(png_structp, png_const_charp message) {
    try {
        yktypes::Log::warn(kLogTag, message);
    } catch (...) {
    }
}

struct DecodedPng {
    std::uint8_t* pixels = nullptr;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int channels = 0;
};

// Decodes into 8-bit pixels of 1, 3 or 4 channels and a row length of width x channels:
// palettes become RGB, transparency chunks alpha channels, grey with alpha is reduced to grey,
// grey below 8 bits is widened to 8, and grey with a transparency chunk becomes full RGBA.
// Only plain data lives in this function, as libpng leaves it with longjmp on errors.
bool decodePng(yktypes::StreamBase& stream, std::size_t size, DecodedPng& out) {
    PngSource source{&stream, size};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, logError, logWarning);
    if (!png) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    std::uint8_t* volatile buffer = nullptr;
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        pixels::release(buffer);
        std::free(rows);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_read_fn(png, &source, readFromStream);
    png_set_user_limits(png, Image::maxSide, Image::maxSide);
    // No chunk can hold more than the whole file. libpng only warns about a length field that claims
    // more and reads on, so the chunks whose content it would allocate (text, profiles, suggested
    // palettes, Exif and every unknown chunk) are skipped unread: the decode uses none of them, and a
    // skipped chunk is read through a small fixed buffer, so a false length ends at the end of the data.
    // What is left is the image header, the palette, the transparency chunk and the image data.
    png_set_chunk_malloc_max(png, png_alloc_size_t(std::max<std::size_t>(size, 1)));
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (std::int64_t(width) * height > Image::maxPixels) {
        png_error(png, "PNG image is too large");
    }
    png_set_interlace_handling(png);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    } else if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_strip_alpha(png);
    } else if (colorType == PNG_COLOR_TYPE_GRAY) {
        if (depth < 8) {
            png_set_expand_gray_1_2_4_to_8(png);
        }
        if (transparency) {
            png_set_gray_to_rgb(png);
        }
    }
    if (transparency) {
        png_set_tRNS_to_alpha(png);
    }
    if (depth == 16) {
        png_set_strip_16(png);
    }
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const std::size_t rowBytes = png_get_rowbytes(png, info);
    if ((channels != 1 && channels != 3 && channels != 4) || png_get_bit_depth(png, info) != 8 ||
        rowBytes != std::size_t(width) * channels) {
        png_error(png, "Unsupported PNG pixel layout");
    }
    std::size_t bytes = 0;
    if (!pixels::byteSize(rowBytes, height, 1, bytes)) {
        png_error(png, "PNG image is too large");
    }
    buffer = pixels::allocate(bytes);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!buffer || !rows) {
        png_error(png, "Out of memory for the PNG image");
    }
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = buffer + y * rowBytes;
    }
    png_read_image(png, rows);

    std::free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    out.pixels = buffer;
    out.width = width;
    out.height = height;
    out.channels = channels;
    return true;
}

}  // namespace

Image* Image::loadPng(yktypes::StreamBase& stream, int size) {
    bool isPng = false;
    if (size >= 8) {
        std::uint8_t head[8] = {};
        const int got = imagestream::read(stream, head, 8);
        stream.seek(-got, yktypes::StreamBase::CURRENT);
        isPng = got == 8 && png_sig_cmp(head, 0, 8) == 0;
    }
    if (!isPng) {
        yktypes::Log::error(kLogTag, "Not a PNG file!");
        return nullptr;
    }

    DecodedPng png;
    if (!decodePng(stream, std::size_t(size), png)) {
        return nullptr;
    }
    const Format format = png.channels == 1 ? Alpha : png.channels == 3 ? RGB : RGBA;
    Image* image = create(int(png.width), int(png.height), nullptr, format);
    if (!image) {
        pixels::release(png.pixels);
        return nullptr;
    }
    image->data = png.pixels;
    return image;
}

}  // namespace tarvo
