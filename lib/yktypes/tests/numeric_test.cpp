/*
 * Checks rounding, CRC-32 and environment lookups against tables of known results and, for the
 * CRC, against a plain bit-by-bit calculation. The cases sit where shortcuts go wrong: halves,
 * negative numbers, the ends of int and unaligned buffers.
 */
#include "yktypes/numeric.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

TEST(Rounding, EdgeCases) {
    // Halves round upwards: 2.5 gives 3 and -2.5 gives -2. The value 0.49999997f is the trap for
    // adding 0.5 and flooring, because that float sum rounds to 1.0 and the answer would be 1
    // instead of 0.
    struct { float x; float floor; int ceil; int round; } cases[] = {
        {-0.5f, -1.0f, 0, 0},   {1.7f, 1.0f, 2, 2},     {-2.0f, -2.0f, -2, -2}, {1.2f, 1.0f, 2, 1},
        {-1.2f, -2.0f, -1, -1}, {3.0f, 3.0f, 3, 3},     {2.5f, 2.0f, 3, 3},     {-2.5f, -3.0f, -2, -2},
        {-2.6f, -3.0f, -2, -3}, {0.49f, 0.0f, 1, 0},    {0.0f, 0.0f, 0, 0},     {0.49999997f, 0.0f, 1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(yktypes::floorToFloat(c.x), c.floor) << c.x;
        EXPECT_EQ(yktypes::ceilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(yktypes::roundToInt(c.x), c.round) << c.x;
    }
}

// Toward zero, and beyond int's range its nearer end rather than what the machine's conversion leaves.
TEST(Rounding, TruncationStopsAtIntsEnds) {
    const double inf = std::numeric_limits<double>::infinity();
    // 2147483647.9 and -2147483648.9 are still in range once the fraction is cut off, the values
    // after them are not. NaN has no nearer end and gives 0.
    struct { double x; int trunc; } cases[] = {
        {2.9, 2},          {-2.9, -2},        {0.0, 0},
        {2147483647.0, INT_MAX}, {2147483647.9, INT_MAX}, {2147483648.0, INT_MAX}, {1e10, INT_MAX}, {inf, INT_MAX},
        {-2147483648.0, INT_MIN}, {-2147483648.9, INT_MIN}, {-2147483649.0, INT_MIN}, {-1e10, INT_MIN}, {-inf, INT_MIN},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(yktypes::truncToInt(c.x), c.trunc) << c.x;
    // A float centre of 2147483647 holds 2^31.
    EXPECT_EQ(yktypes::truncToInt(2147483647.0f), INT_MAX);
}

TEST(Crc32, StandardCheckValues) {
    EXPECT_EQ(yktypes::crc32("", 0), 0u);
    EXPECT_EQ(yktypes::crc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(yktypes::crc32("The quick brown fox jumps over the lazy dog", 43), 0x414FA339u);
}

TEST(Crc32, WholeBufferEqualsTheBytewiseDefinition) {
    // Lengths around the 16- and 64-byte steps, from unaligned starts too.
    std::vector<unsigned char> data(1003);
    // 131 is odd, so 256 neighbouring bytes are all different and a swapped or skipped block
    // changes the sum.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<unsigned char>(i * 131 + 7);
    // Start 3 with length 1000 ends exactly at the 1003 bytes of the vector; longer cases need a
    // larger buffer.
    for (std::size_t start : {0u, 3u}) {
        for (std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 79u, 80u, 127u, 128u, 143u, 1000u}) {
            const unsigned char* bytes = data.data() + start;
            // The reference works from the lowest bit up: start with all ones, shift right, xor
            // the polynomial when a one falls out, and invert at the end.
            std::uint32_t crc = 0xFFFFFFFFu;
            for (std::size_t i = 0; i < length; ++i) {
                crc ^= bytes[i];
                for (int k = 0; k < 8; ++k)
                    crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
            }
            EXPECT_EQ(yktypes::crc32(bytes, length), ~crc) << start << " " << length;
        }
    }
}

TEST(Environment, ReadsVariablesAsUtf8) {
    // A variable that is not set reads as an empty string, not as an error.
    EXPECT_EQ(yktypes::getEnvironmentVariable("VORN_TEST_SURELY_NOT_SET_123"), "");
    ::setenv("VORN_TEST_ENV_VALUE", "caf\xC3\xA9", 1);
    EXPECT_EQ(yktypes::getEnvironmentVariable("VORN_TEST_ENV_VALUE"), "caf\xC3\xA9");
    ::unsetenv("VORN_TEST_ENV_VALUE");
}

} // namespace
