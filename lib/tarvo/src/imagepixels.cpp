/*
 * Converts rows of pixels from one format to another and computes buffer sizes. A table built at
 * compile time holds one function per pair of formats, and rowConverter looks a pair up in it.
 * Each function is an instance of convertRow, which picks its branch from the two layouts during
 * compilation. Where the processor has AVX2, four-byte output from three- or four-byte input is
 * done in groups of eight pixels first, and a plain loop finishes the row from the pixel where
 * that stopped.
 */
#include "imagepixels.h"

#include <cstring>
#include <limits>
#include <utility>

#include "tarvolog.h"
#include "yktypes/log.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define TARVO_PIXELS_AVX2 1
#endif

#if !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_LITTLE_ENDIAN__
#error "the 4-byte pixel converters assume a little-endian machine"
#endif

namespace tarvo {
namespace pixels {

namespace {

// Where each channel sits inside one pixel of a format. `fourth` is the byte that is neither
// red, green nor blue in a 4-byte format (alpha or filler).
struct Layout {
    int bpp;
    int r, g, b;
    int fourth;
    // True only when `fourth` holds real alpha. RGBA and RGBX have the same offsets and differ
    // only here, which decides whether that byte is copied or set to 255.
    bool alpha;
};

// A `bpp` of 0 marks a format that cannot be converted, and pick turns it into a null entry.
// One-byte formats give offset 0 for red, green and blue alike, so reading any channel yields
// their single byte.
constexpr Layout layoutOf(int format) {
    switch (format) {
    case Image::RGBA: return {4, 0, 1, 2, 3, true};
    case Image::ARGB: return {4, 1, 2, 3, 0, true};
    case Image::BGRA: return {4, 2, 1, 0, 3, true};
    case Image::ABGR: return {4, 3, 2, 1, 0, true};
    case Image::RGBX: return {4, 0, 1, 2, 3, false};
    case Image::XRGB: return {4, 1, 2, 3, 0, false};
    case Image::BGRX: return {4, 2, 1, 0, 3, false};
    case Image::XBGR: return {4, 3, 2, 1, 0, false};
    case Image::RGB: return {3, 0, 1, 2, -1, false};
    case Image::BGR: return {3, 2, 1, 0, -1, false};
    case Image::Alpha:
    case Image::Greyscale: return {1, 0, 0, 0, -1, false};
    default: return {0, 0, 0, 0, -1, false};
    }
}

// Serves as both the table's side and the range limit in rowConverter, so a format numbered above
// Compressed would be refused.
constexpr int formatCount = Image::Compressed + 1;

// Goes through memcpy because a pixel's address need not be a multiple of 4.
inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void store32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Moves byte `from` of a little-endian word to byte `to`.
template <int from, int to>
constexpr std::uint32_t moveByte(std::uint32_t v) {
    // The mask drops the neighbouring bytes, so results for different channels can be ORed
    // together. For example, moveByte<0, 2>(0x44332211) shifts left by 16 to 0x22110000 and keeps
    // 0x00110000.
    if constexpr (from == to) {
        return v & (0xFFu << (8 * to));
    } else if constexpr (from > to) {
        return (v >> (8 * (from - to))) & (0xFFu << (8 * to));
    } else {
        return (v << (8 * (to - from))) & (0xFFu << (8 * to));
    }
}

#if TARVO_PIXELS_AVX2
// Set once during static initialisation. A conversion that runs earlier, from another file's
// initialiser, sees false and takes the plain loop, with the same result.
const bool cpuHasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();

// A byte shuffle of 4-byte destination pixels from `F`; bytes that carry nothing in the source
// (filler, or alpha the source lacks) are zeroed by the shuffle and then set to 255.
template <int F, int T>
struct ShuffleMask {
    static constexpr Layout f = layoutOf(F);
    static constexpr Layout t = layoutOf(T);
    static constexpr bool copiesFourth = f.alpha && t.alpha;
    // Gives the source byte for one destination byte, counted from the start of the lane. From RGB
    // to BGRA, byte 0 of pixel 1 is blue: 3 + 2 = 5. The value -128 has its top bit set, which
    // makes the shuffle write zero.
    static constexpr char index(int pixel, int byte) {
        const int base = pixel * f.bpp;
        if (byte == t.r) return char(base + f.r);
        if (byte == t.g) return char(base + f.g);
        if (byte == t.b) return char(base + f.b);
        return copiesFourth ? char(base + f.fourth) : char(-128);
    }
    // ORed in after the shuffle, so it must be 0 for every byte that was copied and 0xFF only
    // where index gave -128.
    static constexpr char fill(int byte) { return (!copiesFourth && byte == t.fourth) ? char(-1) : char(0); }
};

// Converts whole groups of 8 pixels with AVX2 and returns how many pixels it did.
template <int F, int T>
__attribute__((target("avx2"))) std::size_t convertRowAvx2(const std::uint8_t* src, std::uint8_t* dst,
                                                            std::size_t count) {
    using M = ShuffleMask<F, T>;
    constexpr int srcBpp = layoutOf(F).bpp;
    // Each 128-bit lane holds 4 source pixels at its start and gives 4 destination pixels.
    const __m256i shuffle = _mm256_setr_epi8(
        M::index(0, 0), M::index(0, 1), M::index(0, 2), M::index(0, 3), M::index(1, 0), M::index(1, 1),
        M::index(1, 2), M::index(1, 3), M::index(2, 0), M::index(2, 1), M::index(2, 2), M::index(2, 3),
        M::index(3, 0), M::index(3, 1), M::index(3, 2), M::index(3, 3), M::index(0, 0), M::index(0, 1),
        M::index(0, 2), M::index(0, 3), M::index(1, 0), M::index(1, 1), M::index(1, 2), M::index(1, 3),
        M::index(2, 0), M::index(2, 1), M::index(2, 2), M::index(2, 3), M::index(3, 0), M::index(3, 1),
        M::index(3, 2), M::index(3, 3));
    const __m256i fill = _mm256_setr_epi8(
        M::fill(0), M::fill(1), M::fill(2), M::fill(3), M::fill(0), M::fill(1), M::fill(2), M::fill(3),
        M::fill(0), M::fill(1), M::fill(2), M::fill(3), M::fill(0), M::fill(1), M::fill(2), M::fill(3),
        M::fill(0), M::fill(1), M::fill(2), M::fill(3), M::fill(0), M::fill(1), M::fill(2), M::fill(3),
        M::fill(0), M::fill(1), M::fill(2), M::fill(3), M::fill(0), M::fill(1), M::fill(2), M::fill(3));
    std::size_t i = 0;
    if constexpr (srcBpp == 4) {
        for (; i + 8 <= count; i += 8) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + 4 * i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                                _mm256_or_si256(_mm256_shuffle_epi8(v, shuffle), fill));
        }
    } else {
        // Two 16-byte loads 12 bytes apart read 28 bytes for 24 used: stop while 4 spare bytes
        // of the row remain.
        for (; 3 * i + 28 <= 3 * count; i += 8) {
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 3 * i + 12));
            // The byte shuffle cannot move data across 128-bit lanes, so pixels 4 to 7 must start
            // the upper lane, just as pixels 0 to 3 start the lower one.
            const __m256i v = _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 4 * i),
                                _mm256_or_si256(_mm256_shuffle_epi8(v, shuffle), fill));
        }
    }
    // A multiple of 8, possibly 0; the caller must convert the rest. With three-byte input, 10
    // pixels (30 bytes) give 8, but 9 pixels (27 bytes) give 0 because one step reads 28.
    return i;
}
#endif

// Reads `count` source pixels and writes `count` destination pixels; the two rows must not
// overlap. The branches are ordered: equal formats are taken first, so the later ones only see
// pairs that differ.
template <int F, int T>
void convertRow(const std::uint8_t* src, std::uint8_t* dst, std::size_t count) {
    constexpr Layout f = layoutOf(F);
    constexpr Layout t = layoutOf(T);
    if constexpr (F == T) {
        // A filler byte is carried over as it stands here, while conversions between different
        // four-byte formats set it to 255.
        std::memcpy(dst, src, count * f.bpp);
    } else if constexpr (f.bpp == 4 && t.bpp == 4) {
        std::size_t i = 0;
#if TARVO_PIXELS_AVX2
        if (cpuHasAvx2) {
            i = convertRowAvx2<F, T>(src, dst, count);
        }
#endif
        // One word per pixel: the compiler turns these shifts into vector code.
        for (; i < count; ++i) {
            const std::uint32_t v = load32(src + 4 * i);
            // Bytes 11 22 33 44 of an RGBA pixel load as 0x44332211. For BGRA, red moves up two
            // bytes, blue moves down two, and green and alpha stay, giving 0x44112233, stored as
            // 33 22 11 44.
            std::uint32_t out = moveByte<f.r, t.r>(v) | moveByte<f.g, t.g>(v) | moveByte<f.b, t.b>(v);
            if constexpr (f.alpha && t.alpha) {
                out |= moveByte<f.fourth, t.fourth>(v);
            } else {
                out |= 0xFFu << (8 * t.fourth);
            }
            store32(dst + 4 * i, out);
        }
    } else if constexpr (f.bpp == 3 && t.bpp == 4) {
        std::size_t i = 0;
#if TARVO_PIXELS_AVX2
        if (cpuHasAvx2) {
            i = convertRowAvx2<F, T>(src, dst, count);
        }
#endif
        for (; i < count; ++i) {
            const std::uint8_t* s = src + 3 * i;
            const std::uint32_t out = (std::uint32_t(s[f.r]) << (8 * t.r)) |
                                      (std::uint32_t(s[f.g]) << (8 * t.g)) |
                                      (std::uint32_t(s[f.b]) << (8 * t.b)) | (0xFFu << (8 * t.fourth));
            store32(dst + 4 * i, out);
        }
    } else if constexpr (f.bpp == 1 && t.bpp == 4) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = src[i];
            // The multiplication repeats the byte in three places, and the shift makes room when
            // the fourth byte comes first. For 0x7F, RGBA gets 0xFF7F7F7F and ARGB gets
            // 0x7F7F7FFF. An Alpha source is spread over the colours in the same way, and the
            // result is opaque.
            store32(dst + 4 * i, (v * 0x010101u) << (t.fourth == 0 ? 8 : 0) | (0xFFu << (8 * t.fourth)));
        }
    } else if constexpr (t.bpp == 1) {
        // Every format gives its red byte (a one-byte format its only byte).
        for (std::size_t i = 0; i < count; ++i) {
            // An Alpha destination takes red as well, not the source's alpha byte, and Greyscale
            // is not a weighted mix of the channels.
            dst[i] = src[f.bpp * i + f.r];
        }
    } else {
        // Into three bytes, from one, three or four.
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint8_t* s = src + f.bpp * i;
            std::uint8_t* d = dst + 3 * i;
            // A one-byte source has all three offsets at 0, so its byte is repeated; a fourth
            // source byte is dropped.
            d[t.r] = s[f.r];
            d[t.g] = s[f.g];
            d[t.b] = s[f.b];
        }
    }
}

template <int F, int T>
constexpr RowConverter pick() {
    // The test must be `if constexpr`, so that convertRow is not instantiated for a format without
    // a layout.
    if constexpr (layoutOf(F).bpp == 0 || layoutOf(T).bpp == 0) {
        return nullptr;
    } else {
        return &convertRow<F, T>;
    }
}

template <std::size_t... I>
constexpr auto makeTable(std::index_sequence<I...>) {
    struct Table {
        RowConverter entries[formatCount * formatCount];
    };
    return Table{{pick<int(I / formatCount), int(I % formatCount)>()...}};
}

constexpr auto converters = makeTable(std::make_index_sequence<formatCount * formatCount>());

}  // namespace

RowConverter rowConverter(int from, int to) {
    // Rejects numbers outside the table before indexing. Pairs inside it can still yield null, so
    // callers must test the result before calling it.
    if (from < 0 || from >= formatCount || to < 0 || to >= formatCount) {
        return nullptr;
    }
    return converters.entries[from * formatCount + to];
}

void logUnsupported(int fromBpp, int toBpp) {
    yktypes::Log::errorf(kLogTag, "Conversion from %d BPP to %d BPP is not supported!", fromBpp, toBpp);
}

bool byteSize(std::int64_t a, std::int64_t b, std::int64_t c, std::size_t& out) {
    if (a < 0 || b < 0 || c < 0) {
        return false;
    }
    unsigned __int128 product = static_cast<unsigned __int128>(a) * static_cast<unsigned __int128>(b);
    product *= static_cast<unsigned __int128>(c);
    // The limit is half of size_t's range, so an accepted size also fits a signed type of the same
    // width. `out` is left untouched on failure. A zero factor succeeds with 0, and 1920 x 1080 x
    // 4 gives 8294400.
    if (product > std::numeric_limits<std::size_t>::max() / 2) {
        return false;
    }
    out = static_cast<std::size_t>(product);
    return true;
}

}  // namespace pixels
}  // namespace tarvo
