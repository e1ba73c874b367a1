#include "yktypes/numeric.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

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

ystr getEnvironmentVariable(const ystr& name) {
    const char* value = std::getenv(name.c_str());
    return value ? ystr(value) : ystr();
}

void crc32BuildTable() { std::call_once(tableBuilt, buildTables); }

std::uint32_t crc32(const void* bytes, std::size_t count) {
    crc32BuildTable();
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = 0xFFFFFFFFu;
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
