// JPEG decoding with libjpeg from a memory buffer, and the JPT container of a colour JPEG
// with an alpha PNG.

#include <cstdio>  // jpeglib.h needs FILE and size_t first
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "imagepixels.h"
#include "imagestream.h"
#include "pixelbufferpool.h"
#include "tarvo/image.h"
#include "tarvolog.h"
#include "yktypes/log.h"
#include "yktypes/memorystream.h"

namespace tarvo {

namespace {

// libjpeg's error manager with the way back out of a failed decode. Each decode has its own.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void logErrorAndLeave(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, text);
    try {
        yktypes::Log::error(kLogTag, text);
    } catch (...) {
        // The decode fails either way; a log that cannot write must not unwind through libjpeg.
    }
    std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
}

struct DecodedJpeg {
    std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
};

// Decompresses to RGB, or to RGBA with opaque alpha when `withAlpha` is set, one scanline at a time.
// Only plain data lives in this function, as libjpeg leaves it with longjmp on errors.
bool decodeJpeg(const std::uint8_t* input, std::size_t size, bool withAlpha, DecodedJpeg& out) {
    jpeg_decompress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = logErrorAndLeave;
    std::uint8_t* volatile buffer = nullptr;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        pixels::release(buffer);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, input, static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.image_width > JDIMENSION(Image::maxSide) || cinfo.image_height > JDIMENSION(Image::maxSide) ||
        std::int64_t(cinfo.image_width) * cinfo.image_height > Image::maxPixels) {
        yktypes::Log::errorf(kLogTag, "JPEG image of %ux%u pixels is too large",
                             unsigned(cinfo.image_width), unsigned(cinfo.image_height));
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    cinfo.out_color_space = withAlpha ? JCS_EXT_RGBA : JCS_RGB;
    jpeg_start_decompress(&cinfo);

    const int components = withAlpha ? 4 : 3;
    const std::size_t stride = std::size_t(cinfo.output_width) * components;
    std::size_t bytes = 0;
    if (cinfo.output_components != components || !pixels::byteSize(stride, cinfo.output_height, 1, bytes) ||
        !(buffer = pixels::allocate(bytes))) {
        yktypes::Log::error(kLogTag, "Cannot decode the JPEG image to RGB");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = buffer + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.pixels = buffer;
    out.width = int(cinfo.output_width);
    out.height = int(cinfo.output_height);
    return true;
}

// Sets the alpha of a JPT file's RGBA colour (opaque where it was decoded) from its alpha image
// where that covers it. `alpha` has one byte per pixel.
void applyAlpha(std::uint8_t* rgba, int width, int height, const std::uint8_t* alpha, int alphaWidth,
                int alphaHeight) {
    const int coveredWidth = std::min(width, alphaWidth);
    const int coveredHeight = std::min(height, alphaHeight);
    for (int y = 0; y < coveredHeight; ++y) {
        const std::uint8_t* a = alpha + std::size_t(y) * alphaWidth;
        std::uint8_t* d = rgba + std::size_t(y) * width * 4 + 3;
        for (int x = 0; x < coveredWidth; ++x) {
            d[4 * x] = a[x];
        }
    }
}

// Decodes the next `size` bytes of the stream as a JPEG. A memory stream's bytes are decoded where
// they lie; any other stream's are read into a buffer first.
bool decodeJpegPart(yktypes::StreamBase& stream, int size, bool withAlpha, DecodedJpeg& out) {
    const int wanted = std::min(size, imagestream::remaining(stream));
    if (auto* memory = dynamic_cast<yktypes::Stream*>(&stream)) {
        const std::uint8_t* input = memory->getBuffer() + memory->getPosition();
        const int got = std::max(wanted, 0);
        stream.seek(got, yktypes::StreamBase::CURRENT);
        return decodeJpeg(input, std::size_t(got), withAlpha, out);
    }
    std::uint8_t* input = static_cast<std::uint8_t*>(std::malloc(wanted > 0 ? std::size_t(wanted) : 1));
    if (!input) {
        return false;
    }
    const int got = imagestream::read(stream, input, wanted);
    const bool decoded = decodeJpeg(input, std::size_t(got), withAlpha, out);
    std::free(input);
    return decoded;
}

}  // namespace

Image* Image::loadJpg(yktypes::StreamBase& stream, int size) {
    DecodedJpeg jpeg;
    if (!decodeJpegPart(stream, size, false, jpeg)) {
        return nullptr;
    }
    Image* image = create(jpeg.width, jpeg.height, nullptr, RGB);
    if (!image) {
        pixels::release(jpeg.pixels);
        return nullptr;
    }
    image->data = jpeg.pixels;
    return image;
}

Image* Image::loadJpt(yktypes::StreamBase& stream) {
    std::uint32_t ignored = 0, length = 0;
    if (!imagestream::readUint32(stream, ignored) || !imagestream::readUint32(stream, length) ||
        length == 0 || length > std::uint32_t(imagestream::remaining(stream))) {
        yktypes::Log::error(kLogTag, "Invalid length of the JPT colour part");
        return nullptr;
    }
    // The colour is decoded straight into the RGBA result, opaque, and the alpha part is then written
    // over the area it covers: no RGB copy and no second pass over the whole picture.
    DecodedJpeg colour;
    if (!decodeJpegPart(stream, int(length), true, colour)) {
        return nullptr;
    }
    if (!imagestream::readUint32(stream, length) || length == 0 ||
        length > std::uint32_t(imagestream::remaining(stream))) {
        yktypes::Log::error(kLogTag, "Invalid length of the JPT alpha part");
        pixels::release(colour.pixels);
        return nullptr;
    }
    Image* alpha = loadPng(stream, int(length));
    // The alpha part is meant to be greyscale; any other PNG gives its red channel.
    if (alpha && alpha->format != Alpha) {
        std::uint8_t* bytes = nullptr;
        if (convertToFormat(alpha->width, alpha->height, alpha->data, alpha->format, &bytes, Alpha, false)) {
            pixels::release(alpha->data);
            alpha->data = bytes;
            alpha->format = Alpha;
        } else {
            destroy(alpha);
            alpha = nullptr;
        }
    }
    Image* result = alpha ? create(colour.width, colour.height, nullptr, RGBA) : nullptr;
    if (result) {
        applyAlpha(colour.pixels, colour.width, colour.height, alpha->data, alpha->width, alpha->height);
        result->data = colour.pixels;
    } else {
        pixels::release(colour.pixels);
    }
    destroy(alpha);
    return result;
}

}  // namespace tarvo
