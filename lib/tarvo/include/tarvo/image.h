#pragma once
// Decoded pixel blocks in memory, the pixel formats shared with textures, and the
// PNG, JPEG and JPT loaders.

#include <cstddef>
#include <cstdint>

#include "tarvo/color.h"
#include "yktypes/containers.h"
#include "yktypes/stream.h"
#include "yktypes/ystr.h"

namespace tarvo {

class Image {
public:
    // Pixel formats, named by their byte order in memory (first byte first). X is a filler
    // byte that carries nothing. 0 is "no format"; where a wanted format is asked for, it
    // means the file's own.
    enum Format {
        NoFormat = 0,
        RGBA = 1,
        ARGB = 2,
        BGRA = 3,
        ABGR = 4,
        RGBX = 5,
        XRGB = 6,
        BGRX = 7,
        XBGR = 8,
        RGB = 9,
        BGR = 10,
        Alpha = 11,
        Greyscale = 12,
        Compressed = 13,  // opaque data; its size is `compressedSize`
    };

    // Largest side and pixel count a loader accepts from a file header.
    static constexpr int maxSide = 16384;
    static constexpr std::int64_t maxPixels = std::int64_t(1) << 26;

    // Rows of `width` pixels, top row first, without padding. Allocated with std::malloc and
    // owned by the image: `destroy` frees it. Whoever takes the buffer over (textures do) sets
    // `data` to null before destroying the record and frees the buffer with std::free later.
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    Format format = NoFormat;
    int dataFormat = 0;      // sub-format of non-pixel data; 0 for everything the loaders make
    int compressedSize = 0;  // byte size of `data` when `dataFormat` is set

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // A new record; with `pixels`, a copy of width x height x bytes-per-pixel bytes (no buffer
    // when that is 0), otherwise `data` stays null. Null only when memory runs out.
    static Image* create(int width, int height, const void* pixels, Format format);
    // A new RGBA image filled with the colour.
    static Image* createFilled(int width, int height, const Color& color);
    // Frees `data` and the record; null is allowed.
    static void destroy(Image* image);

    // Decode by the name's extension (".png", ".jpg", ".jpeg", ".jpt", then `imageLoaders`);
    // null when the file is not an image this code can decode. Opening a missing file throws
    // the stream layer's `yktypes::_file_could_not_open`. With a wanted format other than
    // NoFormat the image is converted to it when needed; a failed conversion keeps the
    // decoded format.
    static Image* createFromResource(const ystr& name);
    static Image* createFromResource(const ystr& name, Format format);
    static Image* createFromFile(const ystr& name);
    static Image* createFromFile(const ystr& name, Format format);
    static Image* createFromStream(yktypes::StreamBase& stream, const ystr& logicalExtension);
    static Image* createFromStream(yktypes::StreamBase& stream, const ystr& logicalExtension,
                                   Format format);

    // Bytes per pixel of a format; 0 for NoFormat, Compressed and any other value.
    static int getFormatBpp(int format);
    // Whether pixels of `from` must be converted to be used as `to`.
    static bool needsConversion(Format from, Format to);

    // Pixel operations on raw buffers described by their arguments.
    static bool setPixel(int x, int y, const Color& color, std::uint8_t* data, int width,
                         int height, Format format);
    static bool fillRect(int x, int y, int w, int h, const Color& color, std::uint8_t* data,
                         int width, int height, Format format);
    static bool write(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* src,
                      int srcWidth, int srcHeight, Format srcFormat, std::uint8_t* dst,
                      int dstWidth, int dstHeight, Format dstFormat);
    static bool writeStretch(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                             const std::uint8_t* src, int srcWidth, int srcHeight,
                             Format srcFormat, std::uint8_t* dst, int dstWidth, int dstHeight,
                             Format dstFormat);
    // Converts width x height pixels into *dst; when *dst is null a buffer is allocated with
    // std::malloc (and freed again when the conversion fails).
    static bool convertToFormat(int width, int height, const std::uint8_t* src, Format srcFormat,
                                std::uint8_t** dst, Format dstFormat, bool warnIfSame);

    // `write` of the whole of `src` to (0, 0) of this image.
    bool writeImage(const Image& src);

    // Decoders, reading from the stream's current position; null on every failure.
    // `size` is the byte count of the encoded data; they never read past it.
    static Image* loadPng(yktypes::StreamBase& stream, int size);
    static Image* loadJpg(yktypes::StreamBase& stream, int size);
    static Image* loadJpt(yktypes::StreamBase& stream);

private:
    Image() = default;
    ~Image();
};

// Decodes a stream into a new image, or null.
using ImageLoader = Image* (*)(yktypes::StreamBase& stream);

// Extra loaders by lower-case extension with its dot (".tga"). The built-in formats are not
// in it; it starts empty. Register before any background decoding starts.
extern ymap<ystr, ImageLoader> imageLoaders;

}  // namespace tarvo
