#pragma once

// Rounding of floats to whole numbers, the environment, and the CRC-32 checksum.

#include <cstddef>
#include <cstdint>

#include "yktypes/ystr.h"

namespace yktypes {

// Largest whole number not above x.
float floorToFloat(float x);
// The ToInt forms give int's nearer end for a whole number beyond its range, and 0 for NaN.
// Smallest whole number not below x.
int ceilToInt(float x);
// x rounded half up: floor(x + 0.5).
int roundToInt(float x);
// x rounded toward zero, as a conversion to int does where the result fits.
int truncToInt(double x);

// The value of an environment variable as UTF-8; the empty text when it is not set.
ystr getEnvironmentVariable(const ystr& name);

// CRC-32 (ISO-HDLC, as zlib and PNG): reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final complement.
std::uint32_t crc32(const void* bytes, std::size_t count);
// Builds the lookup table; crc32 calls it on first use.
void crc32BuildTable();

} // namespace yktypes
