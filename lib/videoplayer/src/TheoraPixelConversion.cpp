// Conversion of decoded Y'CbCr pictures into the output layouts. Colour layouts go through libyuv; the grey
// and Y'CbCr layouts and the alpha channel of double-width videos, which libyuv has no call for, are here.

#include <cstdint>
#include <cstring>

#include <libyuv.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "videoplayer/TheoraPixelTransform.h"

namespace {

struct ModeInfo {
    int bytesPerPixel;
    int alphaByte;  // -1 without alpha
};

const ModeInfo modeInfo[theoraOutputModeCount] = {
    {0, -1},                                          // TH_UNDEFINED
    {3, -1}, {4, 3}, {4, -1}, {4, 0}, {4, -1},        // Rgb Rgba Rgbx Argb Xrgb
    {3, -1}, {4, 3}, {4, -1}, {4, 0}, {4, -1},        // Bgr Bgra Bgrx Abgr Xbgr
    {1, -1}, {3, -1}, {4, 3}, {4, -1}, {4, 0}, {4, -1},  // Grey Grey3 Grey3a Grey3x Agrey3 Xgrey3
    {3, -1}, {4, 3}, {4, -1}, {4, 0}, {4, -1},        // Yuv Yuva Yuvx Ayuv Xyuv
};

const ModeInfo& infoOf(TheoraOutputMode mode)
{
    int index = int(mode);
    return modeInfo[index >= 0 && index < theoraOutputModeCount ? index : 0];
}

typedef int (*PlanarConversion)(const uint8_t*, int, const uint8_t*, int, const uint8_t*, int, uint8_t*, int, int,
                                int);

// libyuv names layouts by their order in a little-endian word: its ARGB is B G R A in memory.
enum ColourTarget { ToRaw, ToAbgr, ToBgra, ToRgb24, ToArgb, ToRgba, ColourTargetCount };

const PlanarConversion colourConversions[3][ColourTargetCount] = {
    {libyuv::I420ToRAW, libyuv::I420ToABGR, libyuv::I420ToBGRA, libyuv::I420ToRGB24, libyuv::I420ToARGB,
     libyuv::I420ToRGBA},
    {libyuv::I422ToRAW, libyuv::I422ToABGR, libyuv::I422ToBGRA, libyuv::I422ToRGB24, libyuv::I422ToARGB,
     libyuv::I422ToRGBA},
    {libyuv::I444ToRAW, libyuv::I444ToABGR, nullptr, libyuv::I444ToRGB24, libyuv::I444ToARGB, nullptr},
};

// Byte orders that libyuv has no 4:4:4 call for, made from its B G R A output.
const uint8_t shuffleToBgra[16] = {3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12};
const uint8_t shuffleToRgba[16] = {3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14};

ColourTarget colourTargetOf(TheoraOutputMode mode)
{
    switch (mode) {
    case TheoraOutputMode::Rgb: return ToRaw;
    case TheoraOutputMode::Rgba:
    case TheoraOutputMode::Rgbx: return ToAbgr;
    case TheoraOutputMode::Argb:
    case TheoraOutputMode::Xrgb: return ToBgra;
    case TheoraOutputMode::Bgr: return ToRgb24;
    case TheoraOutputMode::Bgra:
    case TheoraOutputMode::Bgrx: return ToArgb;
    default: return ToRgba;  // Abgr, Xbgr
    }
}

struct ChromaShift {
    int x;
    int y;
};

ChromaShift chromaShiftOf(TheoraChromaLayout layout)
{
    switch (layout) {
    case TheoraChromaLayout::Yuv422: return {1, 0};
    case TheoraChromaLayout::Yuv444: return {0, 0};
    default: return {1, 1};
    }
}

constexpr int chunkPixels = 512;

void convertColour(TheoraOutputMode mode, const TheoraPixelTransform& t, int bpp)
{
    int layout = int(t.chroma) >= 0 && int(t.chroma) <= 2 ? int(t.chroma) : 0;
    ColourTarget target = colourTargetOf(mode);
    int pitch = t.w * bpp;
    if (PlanarConversion convert = colourConversions[layout][target]) {
        convert(t.y, t.yStride, t.u, t.uStride, t.v, t.vStride, t.out, pitch, t.w, t.h);
        return;
    }
    // 4:4:4 into A R G B or A B G R: B G R A rows, reordered.
    const uint8_t* shuffle = target == ToBgra ? shuffleToBgra : shuffleToRgba;
    for (int r = 0; r < t.h; ++r) {
        uint8_t* row = t.out + std::size_t(r) * std::size_t(pitch);
        libyuv::I444ToARGB(t.y + std::ptrdiff_t(r) * t.yStride, 0, t.u + std::ptrdiff_t(r) * t.uStride, 0,
                           t.v + std::ptrdiff_t(r) * t.vStride, 0, row, 0, t.w, 1);
        libyuv::ARGBShuffle(row, 0, row, 0, shuffle, t.w, 1);
    }
}

struct AlphaTable {
    uint8_t value[256];
    AlphaTable()
    {
        for (int a = 0; a < 256; ++a) value[a] = uint8_t(a <= 16 ? 0 : a >= 235 ? 255 : (a - 16) * 255 / 219);
    }
};
const AlphaTable alphaTable;

#ifdef __SSE2__
// The alpha of 16 luma values: t = clamp(a - 16, 0, 219); t * 255 / 219 = t + t * 12 / 73, the division by 73
// exact through the multiplier 57457 / 2^22 for every value of t * 12 up to 2628.
inline __m128i alphaOf16(__m128i a)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i t = _mm_min_epu8(_mm_subs_epu8(a, _mm_set1_epi8(16)), _mm_set1_epi8(char(219)));
    __m128i lo = _mm_unpacklo_epi8(t, zero), hi = _mm_unpackhi_epi8(t, zero);
    const __m128i twelve = _mm_set1_epi16(12), magic = _mm_set1_epi16(short(57457));
    lo = _mm_add_epi16(lo, _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(lo, twelve), magic), 6));
    hi = _mm_add_epi16(hi, _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(hi, twelve), magic), 6));
    return _mm_packus_epi16(lo, hi);
}
#endif

// Writes n four-byte pixels {y, u, v, 255} (or {255, y, u, v} with fillFirst); with alphaLuma the 255 is the
// alpha of that luma row instead. Chroma sample i serves pixel i << shiftX.
void mergeRow4(const uint8_t* y, const uint8_t* u, const uint8_t* v, int shiftX, bool fillFirst, uint8_t* out,
               int n, const uint8_t* alphaLuma = nullptr)
{
    int c = 0;
#ifdef __SSE2__
    const __m128i ff = _mm_set1_epi8(char(0xFF));
    for (; c + 16 <= n; c += 16) {
        __m128i yy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + c));
        __m128i uu, vv;
        if (shiftX) {
            __m128i u8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u + c / 2));
            __m128i v8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v + c / 2));
            uu = _mm_unpacklo_epi8(u8, u8);
            vv = _mm_unpacklo_epi8(v8, v8);
        } else {
            uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + c));
            vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + c));
        }
        __m128i fill = alphaLuma ? alphaOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(alphaLuma + c))) : ff;
        __m128i lowLo, lowHi, highLo, highHi;  // 16-bit halves of each pixel
        if (fillFirst) {
            lowLo = _mm_unpacklo_epi8(fill, yy);
            lowHi = _mm_unpackhi_epi8(fill, yy);
            highLo = _mm_unpacklo_epi8(uu, vv);
            highHi = _mm_unpackhi_epi8(uu, vv);
        } else {
            lowLo = _mm_unpacklo_epi8(yy, uu);
            lowHi = _mm_unpackhi_epi8(yy, uu);
            highLo = _mm_unpacklo_epi8(vv, fill);
            highHi = _mm_unpackhi_epi8(vv, fill);
        }
        __m128i* dst = reinterpret_cast<__m128i*>(out + c * 4);
        _mm_storeu_si128(dst + 0, _mm_unpacklo_epi16(lowLo, highLo));
        _mm_storeu_si128(dst + 1, _mm_unpackhi_epi16(lowLo, highLo));
        _mm_storeu_si128(dst + 2, _mm_unpacklo_epi16(lowHi, highHi));
        _mm_storeu_si128(dst + 3, _mm_unpackhi_epi16(lowHi, highHi));
    }
#endif
    for (; c < n; ++c) {
        uint8_t* p = out + c * 4;
        uint8_t cb = u[c >> shiftX], cr = v[c >> shiftX];
        uint8_t fill = alphaLuma ? alphaTable.value[alphaLuma[c]] : 255;
        if (fillFirst) {
            p[0] = fill, p[1] = y[c], p[2] = cb, p[3] = cr;
        } else {
            p[0] = y[c], p[1] = cb, p[2] = cr, p[3] = fill;
        }
    }
}

// Grey and Y'CbCr layouts: grey is the Y'CbCr merge with the luma plane in place of both chroma planes.
void convertMerged(const TheoraPixelTransform& t, int bpp, bool grey, bool fillFirst, bool alpha)
{
    ChromaShift shift = grey ? ChromaShift{0, 0} : chromaShiftOf(t.chroma);
    std::size_t pitch = std::size_t(t.w) * std::size_t(bpp);
    uint8_t chunk[chunkPixels * 4];
    for (int r = 0; r < t.h; ++r) {
        const uint8_t* y = t.y + std::ptrdiff_t(r) * t.yStride;
        const uint8_t* u = grey ? y : t.u + std::ptrdiff_t(r >> shift.y) * t.uStride;
        const uint8_t* v = grey ? y : t.v + std::ptrdiff_t(r >> shift.y) * t.vStride;
        uint8_t* row = t.out + std::size_t(r) * pitch;
        if (bpp == 4) {
            mergeRow4(y, u, v, shift.x, fillFirst, row, t.w, alpha ? y + t.w : nullptr);
            continue;
        }
        // Three bytes: four-byte pixels in a small buffer, then libyuv drops the fourth byte.
        for (int c = 0; c < t.w; c += chunkPixels) {
            int n = t.w - c < chunkPixels ? t.w - c : chunkPixels;
            mergeRow4(y + c, u + (c >> shift.x), v + (c >> shift.x), shift.x, false, chunk, n);
            libyuv::ARGBToRGB24(chunk, 0, row + std::size_t(c) * 3, 0, n, 1);
        }
    }
}

// Alpha byte of each of n four-byte pixels from the luma row src.
void alphaRow(const uint8_t* src, uint8_t* out, int n, int alphaByte)
{
    if (alphaByte == 3) {
        // The alpha values in a small buffer, then libyuv puts them into the fourth bytes.
        uint8_t values[chunkPixels];
        for (int start = 0; start < n; start += chunkPixels) {
            int count = n - start < chunkPixels ? n - start : chunkPixels;
            int c = 0;
#ifdef __SSE2__
            for (; c + 16 <= count; c += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(values + c),
                                 alphaOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + start + c))));
#endif
            for (; c < count; ++c) values[c] = alphaTable.value[src[start + c]];
            libyuv::ARGBCopyYToAlpha(values, 0, out + std::size_t(start) * 4, 0, count, 1);
        }
        return;
    }
    int c = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i keep = _mm_set1_epi32(alphaByte == 3 ? 0x00FFFFFF : int(0xFFFFFF00));
    for (; c + 16 <= n; c += 16) {
        __m128i alpha = alphaOf16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c)));
        __m128i words[2];
        __m128i pixels[4];
        if (alphaByte == 3) {
            words[0] = _mm_unpacklo_epi8(zero, alpha);
            words[1] = _mm_unpackhi_epi8(zero, alpha);
            pixels[0] = _mm_unpacklo_epi16(zero, words[0]);
            pixels[1] = _mm_unpackhi_epi16(zero, words[0]);
            pixels[2] = _mm_unpacklo_epi16(zero, words[1]);
            pixels[3] = _mm_unpackhi_epi16(zero, words[1]);
        } else {
            words[0] = _mm_unpacklo_epi8(alpha, zero);
            words[1] = _mm_unpackhi_epi8(alpha, zero);
            pixels[0] = _mm_unpacklo_epi16(words[0], zero);
            pixels[1] = _mm_unpackhi_epi16(words[0], zero);
            pixels[2] = _mm_unpacklo_epi16(words[1], zero);
            pixels[3] = _mm_unpackhi_epi16(words[1], zero);
        }
        __m128i* dst = reinterpret_cast<__m128i*>(out + c * 4);
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(dst + i, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(dst + i), keep), pixels[i]));
    }
#endif
    for (; c < n; ++c) out[c * 4 + alphaByte] = alphaTable.value[src[c]];
}

}  // namespace

int theoraBytesPerPixel(TheoraOutputMode mode)
{
    return infoOf(mode).bytesPerPixel;
}

bool theoraIsAlphaMode(TheoraOutputMode mode)
{
    return infoOf(mode).alphaByte >= 0;
}

namespace {

void convertLayout(TheoraOutputMode mode, const TheoraPixelTransform& t, int bpp)
{
    switch (mode) {
    case TheoraOutputMode::Grey:
        libyuv::CopyPlane(t.y, t.yStride, t.out, t.w, t.w, t.h);
        break;
    case TheoraOutputMode::Grey3:
    case TheoraOutputMode::Grey3x:
        convertMerged(t, bpp, true, false, false);
        break;
    case TheoraOutputMode::Grey3a:
        convertMerged(t, bpp, true, false, true);
        break;
    case TheoraOutputMode::Xgrey3:
        convertMerged(t, bpp, true, true, false);
        break;
    case TheoraOutputMode::Agrey3:
        convertMerged(t, bpp, true, true, true);
        break;
    case TheoraOutputMode::Yuv:
    case TheoraOutputMode::Yuvx:
        convertMerged(t, bpp, false, false, false);
        break;
    case TheoraOutputMode::Yuva:
        convertMerged(t, bpp, false, false, true);
        break;
    case TheoraOutputMode::Xyuv:
        convertMerged(t, bpp, false, true, false);
        break;
    case TheoraOutputMode::Ayuv:
        convertMerged(t, bpp, false, true, true);
        break;
    default:
        convertColour(mode, t, bpp);
        break;
    }
}

// Colour layouts with alpha go in bands of rows, so the alpha pass finds the band's pixels still in the cache.
constexpr int alphaBandRows = 16;

}  // namespace

void theoraConvertPicture(TheoraOutputMode mode, const TheoraPixelTransform& t)
{
    const ModeInfo& info = infoOf(mode);
    if (info.bytesPerPixel == 0 || t.w <= 0 || t.h <= 0 || t.out == nullptr) return;
    // The grey and Y'CbCr layouts write their alpha as they go; the colour layouts get it afterwards.
    bool merged = int(mode) >= int(TheoraOutputMode::Grey);
    if (info.alphaByte < 0 || merged) {
        convertLayout(mode, t, info.bytesPerPixel);
        return;
    }
    ChromaShift shift = chromaShiftOf(t.chroma);
    std::size_t pitch = std::size_t(t.w) * 4;
    for (int top = 0; top < t.h; top += alphaBandRows) {
        TheoraPixelTransform band = t;
        band.h = t.h - top < alphaBandRows ? t.h - top : alphaBandRows;
        band.y = t.y + std::ptrdiff_t(top) * t.yStride;
        band.u = t.u + std::ptrdiff_t(top >> shift.y) * t.uStride;
        band.v = t.v + std::ptrdiff_t(top >> shift.y) * t.vStride;
        band.out = t.out + std::size_t(top) * pitch;
        convertLayout(mode, band, info.bytesPerPixel);
        for (int r = 0; r < band.h; ++r)
            alphaRow(band.y + std::ptrdiff_t(r) * t.yStride + t.w, band.out + std::size_t(r) * pitch, t.w,
                     info.alphaByte);
    }
}
