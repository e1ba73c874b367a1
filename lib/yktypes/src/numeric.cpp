#include "yktypes/numeric.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace yktypes {

namespace {

// True when x converts to a 32-bit int without overflow (NaN fails).
bool fitsInt(double x) { return x > -2147483649.0 && x < 2147483648.0; }

int clampToInt(double x) {
    if (std::isnan(x))
        return 0;
    return x < 0 ? INT32_MIN : INT32_MAX;
}

// floor through a truncating conversion, for values inside the int range.
int floorInt(double x) {
    int t = static_cast<int>(x);
    return (x > 0 || x == t) ? t : t - 1;
}

// Slicing-by-16 tables; table[0] is the classic byte-at-a-time table.
std::uint32_t table[16][256];
std::once_flag tableBuilt;

void buildTables() {
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[0][i] = c;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (int t = 1; t < 16; ++t)
            table[t][i] = (table[t - 1][i] >> 8) ^ table[0][table[t - 1][i] & 0xFF];
}

std::uint32_t load32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

float floorToFloat(float x) {
    if (!fitsInt(x))
        return std::floor(x);
    return static_cast<float>(floorInt(x));
}

int ceilToInt(float x) {
    if (!fitsInt(x))
        return clampToInt(x);
    int t = static_cast<int>(x);
    return (x < 0 || x == static_cast<float>(t)) ? t : t + 1;
}

int roundToInt(float x) {
    double y = static_cast<double>(x) + 0.5;
    if (!fitsInt(y))
        return clampToInt(y);
    return floorInt(y);
}

int truncToInt(double x) {
    if (!fitsInt(x))
        return clampToInt(x);
    return static_cast<int>(x);
}

ystr getEnvironmentVariable(const ystr& name) {
    const char* value = std::getenv(name.c_str());
    return value ? ystr(value) : ystr();
}

namespace {

#if defined(__x86_64__)
// Carry-less multiplication folds 64 bytes a step into four 128-bit remainders, then into one, then
// reduces it to the 32-bit CRC (Barrett reduction). The constants are powers of x modulo the
// reflected CRC-32 polynomial.
#define YKTYPES_CLMUL __attribute__((target("pclmul,sse4.1")))

YKTYPES_CLMUL inline __m128i loadBlock(const unsigned char* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// x moved forward by the distance the constants k (low and high halves) stand for, plus next.
YKTYPES_CLMUL inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x11), _mm_clmulepi64_si128(x, k, 0x00)), next);
}

// Takes and returns the running (not yet inverted) CRC; `count` is a multiple of 16, at least 64.
YKTYPES_CLMUL std::uint32_t crc32Folded(const unsigned char* p, std::size_t count, std::uint32_t crc) {
    const __m128i k1k2 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);  // 512 bits on
    const __m128i k3k4 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);  // 128 bits on
    const __m128i k5 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i poly = _mm_set_epi64x(0x01f7011641, 0x01db710641);  // the polynomial and its Barrett quotient

    __m128i x1 = _mm_xor_si128(loadBlock(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
    __m128i x2 = loadBlock(p + 16), x3 = loadBlock(p + 32), x4 = loadBlock(p + 48);
    p += 64;
    count -= 64;
    for (; count >= 64; count -= 64, p += 64) {
        x1 = fold(x1, k1k2, loadBlock(p));
        x2 = fold(x2, k1k2, loadBlock(p + 16));
        x3 = fold(x3, k1k2, loadBlock(p + 32));
        x4 = fold(x4, k1k2, loadBlock(p + 48));
    }
    x1 = fold(fold(fold(x1, k3k4, x2), k3k4, x3), k3k4, x4);
    for (; count >= 16; count -= 16, p += 16)
        x1 = fold(x1, k3k4, loadBlock(p));

    // 128 bits to 64, then to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k3k4, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k5, 0x00), _mm_srli_si128(x1, 4));
    __m128i q = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), poly, 0x10);
    q = _mm_clmulepi64_si128(_mm_and_si128(q, low32), poly, 0x00);
    return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, q), 1));
}

bool haveCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

} // namespace

void crc32BuildTable() { std::call_once(tableBuilt, buildTables); }

std::uint32_t crc32(const void* bytes, std::size_t count) {
    crc32BuildTable();
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = 0xFFFFFFFFu;
#if defined(__x86_64__)
    if (count >= 64 && haveCarrylessMultiply()) {
        const std::size_t folded = count & ~std::size_t(15);
        crc = crc32Folded(p, folded, crc);
        p += folded;
        count -= folded;
    }
#endif
    // Sixteen bytes a step: the same result as one table step per byte.
    for (; count >= 16; count -= 16, p += 16) {
        std::uint32_t a = crc ^ load32(p), b = load32(p + 4), c = load32(p + 8), d = load32(p + 12);
        crc = table[15][a & 0xFF] ^ table[14][(a >> 8) & 0xFF] ^ table[13][(a >> 16) & 0xFF] ^ table[12][a >> 24] ^
              table[11][b & 0xFF] ^ table[10][(b >> 8) & 0xFF] ^ table[9][(b >> 16) & 0xFF] ^ table[8][b >> 24] ^
              table[7][c & 0xFF] ^ table[6][(c >> 8) & 0xFF] ^ table[5][(c >> 16) & 0xFF] ^ table[4][c >> 24] ^
              table[3][d & 0xFF] ^ table[2][(d >> 8) & 0xFF] ^ table[1][(d >> 16) & 0xFF] ^ table[0][d >> 24];
    }
    for (; count > 0; --count, ++p)
        crc = (crc >> 8) ^ table[0][(crc ^ *p) & 0xFF];
    return ~crc;
}

} // namespace yktypes
