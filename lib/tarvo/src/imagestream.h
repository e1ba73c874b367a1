#pragma once
// The few stream reads the image decoders need.

#include <cstdint>

#include "yktypes/stream.h"

namespace tarvo {
namespace imagestream {

// Bytes between the stream's position and its end.
inline int remaining(yktypes::StreamBase& stream) {
    const int left = stream.getDataSize() - stream.getPosition();
    return left > 0 ? left : 0;
}

// Reads up to `count` bytes; returns how many arrived.
inline int read(yktypes::StreamBase& stream, void* buffer, int count) {
    if (count <= 0) {
        return 0;
    }
    const int got = stream.readData(buffer, 1, count);
    return got > 0 ? got : 0;
}

// An unsigned 32-bit little-endian integer; false when the stream ends first.
inline bool readUint32(yktypes::StreamBase& stream, std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (read(stream, bytes, 4) != 4) {
        return false;
    }
    value = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
            std::uint32_t(bytes[3]) << 24;
    return true;
}

}  // namespace imagestream
}  // namespace tarvo
