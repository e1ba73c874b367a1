#pragma once
// Row converters between the pixel formats of tarvo::Image, shared by the image operations
// and the loaders.

#include <cstddef>
#include <cstdint>

#include "tarvo/image.h"

namespace tarvo {
namespace pixels {

// Converts `count` pixels from `src` in one format to `dst` in another.
using RowConverter = void (*)(const std::uint8_t* src, std::uint8_t* dst, std::size_t count);

// The converter for a pair of formats, or null when the pair has no conversion
// (either side NoFormat, Compressed or out of range).
RowConverter rowConverter(int from, int to);

// Logs "Conversion from %d BPP to %d BPP is not supported!".
void logUnsupported(int fromBpp, int toBpp);

// a x b x c in size_t; false when any factor is negative or the product overflows.
bool byteSize(std::int64_t a, std::int64_t b, std::int64_t c, std::size_t& out);

}  // namespace pixels
}  // namespace tarvo
