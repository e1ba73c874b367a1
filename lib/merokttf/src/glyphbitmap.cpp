/*
 * Turns the bitmap of a FreeType glyph slot into tightly packed 8-bit coverage, whatever pixel
 * mode and row layout it arrives in. The copy is first cut to the caller's limits, then the source
 * layout is checked against the full bitmap width, and finally each row is converted by its pixel
 * mode.
 */
#include "glyphbitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace merokttf {

namespace {

// Bytes a row of `width` pixels takes in the given pixel mode; 0 for modes we do not read.
size_t rowBytes(unsigned char pixelMode, unsigned width)
{
    // Partly filled bytes count as whole ones: 10 mono pixels take (10 + 7) / 8 = 2 bytes.
    switch (pixelMode) {
    case FT_PIXEL_MODE_MONO:  return (width + 7) / 8;
    case FT_PIXEL_MODE_GRAY2: return (width + 3) / 4;
    case FT_PIXEL_MODE_GRAY4: return (width + 1) / 2;
    case FT_PIXEL_MODE_GRAY:  return width;
    case FT_PIXEL_MODE_BGRA:  return size_t(width) * 4;
    default:                  return 0;
    }
}

// Packed samples of `bits` bits each, most significant first, scaled from 0..2^bits-1 to 0..255.
void unpackRow(const unsigned char* src, unsigned char* dst, unsigned width, unsigned bits)
{
    const unsigned perByte = 8 / bits;
    const unsigned mask = (1u << bits) - 1;
    // The division is exact for 1, 2 and 4 bits, giving 255, 85 and 17, so the largest sample
    // becomes exactly 255.
    const unsigned scale = 255 / mask;
    for (unsigned x = 0; x < width; ++x) {
        // With 2 bits, pixel 5 is the second sample of byte 1: the shift is 8 - 2 * (1 + 1) = 4.
        unsigned shift = 8 - bits * (x % perByte + 1);
        dst[x] = static_cast<unsigned char>(((src[x / perByte] >> shift) & mask) * scale);
    }
}

} // namespace

bool copyGlyphCoverage(const FT_Bitmap& bitmap, std::vector<unsigned char>& out, unsigned maxWidth,
                       unsigned maxRows)
{
    out.clear();
    const unsigned rows = std::min(bitmap.rows, maxRows);
    const unsigned width = std::min(bitmap.width, maxWidth);
    // A blank glyph is a success with an empty result, unlike the unreadable bitmaps refused
    // below.
    if (width == 0 || rows == 0)
        return true;
    // Measured on the uncut width, because the pitch describes whole source rows.
    const size_t needed = rowBytes(bitmap.pixel_mode, bitmap.width);
    const size_t stride = size_t(std::abs(bitmap.pitch));
    if (needed == 0 || stride < needed || !bitmap.buffer)
        return false;

    out.resize(size_t(width) * rows);
    const unsigned grays = bitmap.num_grays;
    for (unsigned y = 0; y < rows; ++y) {
        // A negative pitch stores the bottom row first.
        const unsigned char* src = bitmap.buffer + stride * (bitmap.pitch >= 0 ? y : bitmap.rows - 1 - y);
        unsigned char* dst = out.data() + size_t(width) * y;
        switch (bitmap.pixel_mode) {
        case FT_PIXEL_MODE_MONO:  unpackRow(src, dst, width, 1); break;
        case FT_PIXEL_MODE_GRAY2: unpackRow(src, dst, width, 2); break;
        case FT_PIXEL_MODE_GRAY4: unpackRow(src, dst, width, 4); break;
        case FT_PIXEL_MODE_GRAY:
            // Fewer than two levels cannot be scaled, as the divisor below would be zero or wrap
            // around, so such rows are copied like full 256-level ones.
            if (grays < 2 || grays == 256) {
                std::memcpy(dst, src, width);
            } else {
                for (unsigned x = 0; x < width; ++x) {
                    // Samples above the top level are clamped. With 17 levels, 8 becomes 8 * 255 /
                    // 16 = 127, and 20 is taken as 16 and becomes 255.
                    unsigned v = src[x] >= grays - 1 ? grays - 1 : src[x];
                    dst[x] = static_cast<unsigned char>(v * 255 / (grays - 1));
                }
            }
            break;
        case FT_PIXEL_MODE_BGRA:
            for (unsigned x = 0; x < width; ++x)
                dst[x] = src[x * 4 + 3];
            break;
        }
    }
    return true;
}

} // namespace merokttf
