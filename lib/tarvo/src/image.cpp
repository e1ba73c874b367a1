// Image records and the pixel operations on raw buffers: set, fill, write, stretch, convert.

#include "tarvo/image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "imagepixels.h"
#include "pixelbufferpool.h"
#include "tarvolog.h"
#include "yktypes/log.h"

namespace tarvo {

using pixels::byteSize;
using pixels::logUnsupported;
using pixels::rowConverter;

namespace {

// A range test, so it depends on the order of the enum: a format placed between RGBA and ABGR
// would count as having alpha.
bool hasAlpha(int format) { return format >= Image::RGBA && format <= Image::ABGR; }

// Offset of the alpha byte in the 4-byte formats that carry one.
int alphaOffset(int format) { return (format == Image::ARGB || format == Image::ABGR) ? 0 : 3; }

// Together with redBeforeBlue this identifies the byte order of a 4-byte format, with alpha and
// filler treated alike. ABGR and XBGR answer false to both.
bool fourthByteLast(int format) { return format == Image::RGBA || format == Image::BGRA ||
                                         format == Image::RGBX || format == Image::BGRX; }

bool redBeforeBlue(int format) { return format == Image::RGBA || format == Image::ARGB ||
                                        format == Image::RGBX || format == Image::XRGB; }

// Source rectangle checks shared by write and writeStretch: the origin lies inside the source
// and the rectangle ends inside it.
bool sourceRectInside(std::int64_t sx, std::int64_t sy, std::int64_t sw, std::int64_t sh,
                      int srcWidth, int srcHeight) {
    // The 64-bit parameters keep sx + sw from overflowing. Negative or zero sizes pass this test,
    // so write and writeStretch check for them separately.
    return sx >= 0 && sx < srcWidth && sy >= 0 && sy < srcHeight && sx + sw <= srcWidth &&
           sy + sh <= srcHeight;
}

// An Alpha source written into a 4-byte format with alpha: only the alpha bytes change.
void writeAlphaRows(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* src,
                    int srcWidth, std::uint8_t* dst, int dstWidth, int dstFormat) {
    // Expects a rectangle already clipped to both buffers. The offset shifts the start to the
    // first alpha byte, and steps of four then skip the colour: bytes 0, 4, 8 for ARGB and 3, 7,
    // 11 for RGBA.
    const int offset = alphaOffset(dstFormat);
    for (int row = 0; row < sh; ++row) {
        const std::uint8_t* s = src + (std::size_t(sy + row) * srcWidth + sx);
        std::uint8_t* d = dst + (std::size_t(dy + row) * dstWidth + dx) * 4 + offset;
        for (int i = 0; i < sw; ++i) {
            d[4 * i] = s[i];
        }
    }
}

}  // namespace

// The record owns its buffer and releases it with free, so whatever is stored in data must come
// from malloc.
Image::~Image() { std::free(data); }

// Copies the pixels, so the caller keeps its own buffer. With null pixels the result has its size
// and format but no data, which createFilled relies on to attach a buffer itself.
Image* Image::create(int width, int height, const void* pixels, Format format) {
    Image* image = new (std::nothrow) Image();
    if (!image) {
        return nullptr;
    }
    image->width = width;
    image->height = height;
    image->format = format;
    std::size_t bytes = 0;
    if (pixels && byteSize(width, height, getFormatBpp(format), bytes) && bytes > 0) {
        image->data = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (!image->data) {
            delete image;
            return nullptr;
        }
        std::memcpy(image->data, pixels, bytes);
    }
    return image;
}

// Makes an RGBA image. The size is checked before anything is allocated; a size of zero bytes
// gives an image without data, and a failed allocation gives null.
Image* Image::createFilled(int width, int height, const Color& color) {
    std::size_t bytes = 0;
    if (!byteSize(width, height, 4, bytes)) {
        return nullptr;
    }
    Image* image = create(width, height, nullptr, RGBA);
    if (!image) {
        return nullptr;
    }
    if (bytes > 0) {
        image->data = static_cast<std::uint8_t*>(std::malloc(bytes));
        if (!image->data) {
            // The record already exists at this point, so it has to be released before returning
            // null.
            destroy(image);
            return nullptr;
        }
        fillRect(0, 0, width, height, color, image->data, width, height, RGBA);
    }
    return image;
}

void Image::destroy(Image* image) { delete image; }

// Bytes per pixel, not bits. Formats without a fixed pixel size, Compressed among them, give 0,
// and callers use that to refuse per-pixel work.
int Image::getFormatBpp(int format) {
    switch (format) {
    case RGBA: case ARGB: case BGRA: case ABGR:
    case RGBX: case XRGB: case BGRX: case XBGR:
        return 4;
    case RGB: case BGR:
        return 3;
    case Alpha: case Greyscale:
        return 1;
    default:
        return 0;
    }
}

bool Image::needsConversion(Format from, Format to) {
    if (from == to) {
        return false;
    }
    const int bpp = getFormatBpp(from);
    if (bpp != getFormatBpp(to)) {
        return true;
    }
    if (bpp != 4) {
        return false;
    }
    if (fourthByteLast(from) != fourthByteLast(to) || redBeforeBlue(from) != redBeforeBlue(to)) {
        return true;
    }
    // Here both formats share one byte order and differ only in whether the fourth byte is alpha.
    // RGBA can be used as RGBX unchanged, but RGBX to RGBA needs a conversion because its filler
    // byte isn't a valid alpha.
    return hasAlpha(to);
}

bool Image::setPixel(int x, int y, const Color& color, std::uint8_t* data, int width, int height,
                     Format format) {
    if (x < 0 || x >= width || y < 0 || y >= height || !data) {
        return false;
    }
    // The colour is treated as a one-pixel RGBA row, so the row converters handle the target's
    // byte order. A null converter means the pair isn't supported.
    const pixels::RowConverter convert = rowConverter(RGBA, format);
    if (!convert) {
        logUnsupported(4, getFormatBpp(format));
        return false;
    }
    const std::uint8_t rgba[4] = {color.r, color.g, color.b, color.a};
    // Rows are packed without padding: pixel (2, 1) of a 10-wide RGB buffer starts at (10 + 2) * 3
    // = 36.
    convert(rgba, data + (std::size_t(y) * width + x) * getFormatBpp(format), 1);
    return true;
}

// Clips the rectangle to the buffer, encodes the colour once in the target format, fills the first
// row and then copies that row downwards.
bool Image::fillRect(int x, int y, int w, int h, const Color& color, std::uint8_t* data, int width,
                     int height, Format format) {
    if (x >= width || y >= height) {
        return false;
    }
    // Widened to 64 bits because adding a negative x or y to the size could overflow an int.
    std::int64_t fw = w, fh = h;
    if (x < 0) {
        // With x = -3 and w = 10, seven columns remain, starting at 0.
        fw += x;
        x = 0;
    }
    if (y < 0) {
        fh += y;
        y = 0;
    }
    fw = std::min<std::int64_t>(fw, width - x);
    fh = std::min<std::int64_t>(fh, height - y);
    // A rectangle that ends before the edge fails, but one that just touches it succeeds with
    // nothing drawn: x = -10 gives false for w = 5 and true for w = 10.
    if (fw < 0 || fh < 0) {
        return false;
    }
    if (fw == 0 || fh == 0) {
        return true;
    }
    if (!data) {
        return false;
    }

    const int bpp = getFormatBpp(format);
    std::uint8_t pixel[4] = {color.r, color.g, color.b, color.a};
    bool sameBytes = false;
    if (bpp == 1) {
        sameBytes = true;
    } else if (bpp == 3 || bpp == 4) {
        // When all bytes of a pixel are equal their order doesn't matter, so no conversion is
        // needed and memset can do the fill. Three-byte formats leave alpha out of the comparison.
        sameBytes = color.r == color.g && color.g == color.b && (bpp == 3 || color.b == color.a);
    }
    // RGB and RGBA already match the order of the pixel array.
    if (!sameBytes && format != RGB && format != RGBA) {
        std::uint8_t* out = pixel;
        const Format from = bpp == 3 ? RGB : RGBA;
        const std::uint8_t source[4] = {color.r, color.g, color.b, color.a};
        // The output pointer is set, so the result lands in the local pixel array and nothing is
        // allocated. The format warning is switched off.
        if (!convertToFormat(1, 1, source, from, &out, format, false)) {
            return false;
        }
    }

    const std::size_t rowBytes = std::size_t(fw) * bpp;
    const std::size_t stride = std::size_t(width) * bpp;
    std::uint8_t* first = data + std::size_t(y) * stride + std::size_t(x) * bpp;
    if (sameBytes) {
        // Equal only when the rectangle spans full rows, which then lie back to back and can be
        // filled as one block.
        if (rowBytes == stride) {
            std::memset(first, pixel[0], rowBytes * fh);
        } else {
            for (std::int64_t row = 0; row < fh; ++row) {
                std::memset(first + row * stride, pixel[0], rowBytes);
            }
        }
        return true;
    }
    // Builds the first row, the pattern that both branches below copy.
    for (std::int64_t i = 0; i < fw; ++i) {
        std::memcpy(first + i * bpp, pixel, bpp);
    }
    if (rowBytes == stride) {
        // Whole rows: one block after the first row, doubling what is already filled.
        std::size_t filled = rowBytes;
        // With 40-byte rows and a total of 200, the filled part grows 40, 80, 160, 200. A copy is
        // never longer than what is already filled, so source and destination don't overlap.
        const std::size_t total = rowBytes * fh;
        while (filled < total) {
            const std::size_t n = std::min(filled, total - filled);
            std::memcpy(first + filled, first, n);
            filled += n;
        }
    } else {
        // Starts at 1 since row 0 is the pattern; the bytes beside the rectangle stay untouched.
        for (std::int64_t row = 1; row < fh; ++row) {
            std::memcpy(first + row * stride, first, rowBytes);
        }
    }
    return true;
}

// Copies a rectangle without scaling and converts the format on the way. The source rectangle must
// lie inside the source or the call fails, while the destination is clipped and the source moved
// along with it.
bool Image::write(int sx, int sy, int sw, int sh, int dx, int dy, const std::uint8_t* src,
                  int srcWidth, int srcHeight, Format srcFormat, std::uint8_t* dst, int dstWidth,
                  int dstHeight, Format dstFormat) {
    if (!sourceRectInside(sx, sy, sw, sh, srcWidth, srcHeight)) {
        return false;
    }
    std::int64_t x0 = sx, y0 = sy, w = sw, h = sh, tx = dx, ty = dy;
    // What is cut off the left is skipped in the source too: sx = 2, sw = 10 and dx = -3 leave
    // seven columns read from x = 5 and written at 0.
    if (tx < 0) {
        x0 -= tx;
        w += tx;
        tx = 0;
    }
    if (ty < 0) {
        y0 -= ty;
        h += ty;
        ty = 0;
    }
    w = std::min<std::int64_t>(w, dstWidth - tx);
    h = std::min<std::int64_t>(h, dstHeight - ty);
    // Nothing left to draw counts as failure, unlike the empty case in fillRect.
    if (w <= 0 || h <= 0) {
        return false;
    }

    // An Alpha source has no colour to give. Targets with an alpha byte receive just that byte,
    // 4-byte targets without one succeed unchanged, 3-byte ones fail, and 1-byte ones go on to the
    // row converter.
    if (srcFormat == Alpha && dstFormat != Alpha) {
        const int dstBpp = getFormatBpp(dstFormat);
        if (hasAlpha(dstFormat)) {
            if (!src || !dst) {
                return false;
            }
            writeAlphaRows(int(x0), int(y0), int(w), int(h), int(tx), int(ty), src, srcWidth, dst,
                           dstWidth, dstFormat);
            return true;
        }
        if (dstBpp == 4) {
            return true;
        }
        if (dstBpp != 1) {
            return false;
        }
    }

    // Compressed data has no rows of pixels to address, so this pair returns before the converter
    // lookup and leaves both buffers alone.
    if (srcFormat == Compressed && dstFormat == Compressed) {
        return true;
    }
    const pixels::RowConverter convert = rowConverter(srcFormat, dstFormat);
    if (!convert) {
        logUnsupported(getFormatBpp(srcFormat), getFormatBpp(dstFormat));
        return false;
    }
    if (!src || !dst) {
        return false;
    }
    const std::size_t srcBpp = getFormatBpp(srcFormat);
    const std::size_t dstBpp = getFormatBpp(dstFormat);
    // Full rows of equal width are contiguous in both buffers, so one converter call covers all w
    // * h pixels.
    if (srcWidth == dstWidth && w == srcWidth && x0 == 0 && tx == 0) {
        convert(src + std::size_t(y0) * srcWidth * srcBpp, dst + std::size_t(ty) * dstWidth * dstBpp,
                std::size_t(w) * std::size_t(h));
        return true;
    }
    for (std::int64_t row = 0; row < h; ++row) {
        // Each buffer uses its own width and bytes per pixel, as the two may differ in both.
        convert(src + (std::size_t(y0 + row) * srcWidth + std::size_t(x0)) * srcBpp,
                dst + (std::size_t(ty + row) * dstWidth + std::size_t(tx)) * dstBpp, std::size_t(w));
    }
    return true;
}

namespace {

// Bilinear resampling of `channels` interleaved bytes per pixel, `stride` pixels per source
// row, from the source rectangle starting at (srcX, srcY) of size srcW x srcH (the neighbours
// are clamped to it) onto dw x dh destination pixels. (ox, oy) is the position, relative to the
// rectangle, that the first destination pixel samples; (stepX, stepY) the step per pixel.
void resample(const std::uint8_t* src, int stride, int srcBpp, int channelOffset, int channels,
              int srcX, int srcY, int srcW, int srcH, double ox, double oy, double stepX,
              double stepY, std::uint8_t* dst, int dstStride, int dstBpp, int dstChannelOffset,
              int dx, int dy, int dw, int dh) {
    // For each destination pixel, the whole part of its source position selects a pixel and the
    // fraction weighs it against the next one. Positions are never negative, so the int cast
    // rounds down. Two pixels 10 and 30 stretched to four use a step of 0.5 and give 10, 20, 30,
    // 30.
    for (int j = 0; j < dh; ++j) {
        const double py = oy + j * stepY;
        int y0 = int(py);
        double fy = py - y0;
        // A position on or past the end, which rounding can produce, takes the last row alone.
        if (y0 >= srcH) {
            y0 = srcH - 1;
            fy = 0.0;
        }
        // The last row becomes its own neighbour, so pixels outside the source rectangle never
        // blend in.
        const int y1 = std::min(y0 + 1, srcH - 1);
        // The channel offsets let the same loop treat whole pixels or a single byte of each, such
        // as alpha.
        const std::uint8_t* row0 = src + (std::size_t(srcY + y0) * stride + srcX) * srcBpp + channelOffset;
        const std::uint8_t* row1 = src + (std::size_t(srcY + y1) * stride + srcX) * srcBpp + channelOffset;
        std::uint8_t* out = dst + (std::size_t(dy + j) * dstStride + dx) * dstBpp + dstChannelOffset;
        for (int i = 0; i < dw; ++i) {
            const double px = ox + i * stepX;
            int x0 = int(px);
            double fx = px - x0;
            if (x0 >= srcW) {
                x0 = srcW - 1;
                fx = 0.0;
            }
            const int x1 = std::min(x0 + 1, srcW - 1);
            for (int c = 0; c < channels; ++c) {
                const double p00 = row0[x0 * srcBpp + c];
                double value;
                // With a zero fraction the neighbour has no weight, so these branches give the
                // full formula's result with fewer reads.
                if (fx == 0.0 && fy == 0.0) {
                    value = p00;
                } else if (fx == 0.0) {
                    value = p00 * (1.0 - fy) + row1[x0 * srcBpp + c] * fy;
                } else if (fy == 0.0) {
                    value = p00 * (1.0 - fx) + row0[x1 * srcBpp + c] * fx;
                } else {
                    const double p01 = row1[x0 * srcBpp + c];
                    const double p10 = row0[x1 * srcBpp + c];
                    const double p11 = row1[x1 * srcBpp + c];
                    value = (p00 * (1.0 - fy) + p01 * fy) * (1.0 - fx) + (p10 * (1.0 - fy) + p11 * fy) * fx;
                }
                // Fractions are cut off, not rounded. The limits come first because converting an
                // out-of-range double to a byte is undefined.
                out[i * dstBpp + c] = std::uint8_t(std::min(255.0, std::max(0.0, value)));
            }
        }
    }
}

}  // namespace

// Works out which part of the source is visible, then resamples it straight into the destination
// or, when the formats differ, through a converted temporary copy. Like write, it refuses a source
// rectangle that leaves the source.
bool Image::writeStretch(int sx, int sy, int sw, int sh, int dx, int dy, int dw, int dh,
                         const std::uint8_t* src, int srcWidth, int srcHeight, Format srcFormat,
                         std::uint8_t* dst, int dstWidth, int dstHeight, Format dstFormat) {
    if (!sourceRectInside(sx, sy, sw, sh, srcWidth, srcHeight) || sw <= 0 || sh <= 0 || dw <= 0 ||
        dh <= 0) {
        return false;
    }
    // Cut the destination rectangle to the destination and the source in proportion; the
    // source rectangle stays in real numbers so the scale does not change.
    const double scaleX = double(sw) / dw;
    const double scaleY = double(sh) / dh;
    double fsx = sx, fsy = sy;
    std::int64_t tx = dx, ty = dy, tw = dw, th = dh;
    if (tx < 0) {
        // With sw = 10, dw = 20 and dx = -5 the scale is 0.5, so the source start moves by 2.5 and
        // 15 columns remain.
        fsx -= tx * scaleX;
        tw += tx;
        tx = 0;
    }
    if (ty < 0) {
        fsy -= ty * scaleY;
        th += ty;
        ty = 0;
    }
    tw = std::min<std::int64_t>(tw, dstWidth - tx);
    th = std::min<std::int64_t>(th, dstHeight - ty);
    if (tw <= 0 || th <= 0) {
        return false;
    }
    // Without scaling a plain copy is exact. The original coordinates are passed on because write
    // does its own clipping.
    if (sw == dw && sh == dh) {
        return write(sx, sy, sw, sh, dx, dy, src, srcWidth, srcHeight, srcFormat, dst, dstWidth,
                     dstHeight, dstFormat);
    }
    if (!src || !dst) {
        return false;
    }

    // The part of the source that is read: whole pixels around the cut source rectangle.
    const int rx = std::clamp(int(std::floor(fsx)), sx, sx + sw - 1);
    const int ry = std::clamp(int(std::floor(fsy)), sy, sy + sh - 1);
    // The lower bound rx + 1 keeps at least one column. For a source of 10 columns from 0, a start
    // of 2.5 and 15 steps of 0.5 end at 10, so rx is 2 and rw is 8.
    const int rw = std::clamp(int(std::ceil(fsx + tw * scaleX)), rx + 1, sx + sw) - rx;
    const int rh = std::clamp(int(std::ceil(fsy + th * scaleY)), ry + 1, sy + sh) - ry;
    // The start relative to the whole-pixel rectangle, 0.5 in that case, keeps the subpixel shift
    // that rounding rx down would lose.
    const double ox = fsx - rx;
    const double oy = fsy - ry;

    const int dstBpp = getFormatBpp(dstFormat);
    // Same outcome per target as in write, but the single channel is resampled directly into the
    // alpha bytes.
    if (srcFormat == Alpha && dstFormat != Alpha && dstBpp != 1) {
        if (hasAlpha(dstFormat)) {
            resample(src, srcWidth, 1, 0, 1, rx, ry, rw, rh, ox, oy, scaleX, scaleY, dst, dstWidth,
                     4, alphaOffset(dstFormat), int(tx), int(ty), int(tw), int(th));
            return true;
        }
        return dstBpp == 4;
    }

    if (dstBpp == 0) {
        return false;
    }
    // No conversion implies equal pixel sizes, which is why dstBpp serves for the source as well.
    if (!needsConversion(srcFormat, dstFormat)) {
        resample(src, srcWidth, dstBpp, 0, dstBpp, rx, ry, rw, rh, ox, oy, scaleX, scaleY, dst,
                 dstWidth, dstBpp, 0, int(tx), int(ty), int(tw), int(th));
        return true;
    }
    std::size_t bytes = 0;
    // The temporary holds just the part that will be read, so a small cut from a large image
    // converts few pixels.
    if (!byteSize(rw, rh, dstBpp, bytes)) {
        return false;
    }
    std::uint8_t* temp = static_cast<std::uint8_t*>(std::malloc(bytes));
    if (!temp) {
        return false;
    }
    // The part lands at (0, 0) of a buffer rw pixels wide, so the resample call that follows uses
    // origin 0, 0 and stride rw.
    const bool converted = write(rx, ry, rw, rh, 0, 0, src, srcWidth, srcHeight, srcFormat, temp, rw,
                                 rh, dstFormat);
    if (converted) {
        resample(temp, rw, dstBpp, 0, dstBpp, 0, 0, rw, rh, ox, oy, scaleX, scaleY, dst, dstWidth,
                 dstBpp, 0, int(tx), int(ty), int(tw), int(th));
    }
    // Released whether or not the conversion worked.
    std::free(temp);
    return converted;
}

// Converts a whole image. If *dst is null a buffer is allocated and left to the caller; otherwise
// the caller's buffer is used and must hold width * height pixels of dstFormat.
bool Image::convertToFormat(int width, int height, const std::uint8_t* src, Format srcFormat,
                            std::uint8_t** dst, Format dstFormat, bool warnIfSame) {
    if (warnIfSame && srcFormat == dstFormat) {
        yktypes::Log::warn(kLogTag, "The source's and destination's formats are the same!");
        return false;
    }
    if (srcFormat == Compressed && dstFormat == Compressed) {
        return true;
    }
    const pixels::RowConverter convert = rowConverter(srcFormat, dstFormat);
    std::size_t count = 0;
    // With one byte per pixel the size is the pixel count, which the converter needs.
    if (!convert || !dst || !byteSize(width, height, 1, count)) {
        logUnsupported(getFormatBpp(srcFormat), getFormatBpp(dstFormat));
        return false;
    }
    // An empty image succeeds without allocating, so *dst can still be null after a true result.
    if (count == 0) {
        return true;
    }
    if (!src) {
        return false;
    }
    if (!*dst) {
        std::size_t bytes = 0;
        if (!byteSize(width, height, getFormatBpp(dstFormat), bytes)) {
            return false;
        }
        *dst = pixels::allocate(bytes);
        if (!*dst) {
            return false;
        }
    }
    // Rows have no padding, so the whole image is converted as one long row.
    convert(src, *dst, count);
    return true;
}

// Copies src to the top left corner, converted to this image's format and cropped to its size. A
// 100 x 50 source in a 64 x 64 image fills 64 x 50 pixels and leaves the last 14 rows as they
// were.
bool Image::writeImage(const Image& src) {
    if (!data || getFormatBpp(format) == 0) {
        return false;
    }
    return write(0, 0, src.width, src.height, 0, 0, src.data, src.width, src.height, src.format,
                 data, width, height, format);
}

}  // namespace tarvo
