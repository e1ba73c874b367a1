// Pixel buffers of decoded pictures kept for the next decode. The first write to fresh memory costs a
// page fault a page, which on some machines costs more than decoding a small picture; a buffer that a
// texture gave back after its upload (or after its load was discarded) is mapped already.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "yktypes/mutex.h"

namespace tarvo {

class PixelBufferPool {
public:
    // Smaller buffers are left to malloc, which serves them from memory it keeps anyway.
    static constexpr std::size_t kSmallest = std::size_t(64) << 10;
    // The most the pool keeps by default: 64 MiB, the pictures of a scene or two.
    static constexpr std::size_t kDefaultLimit = std::size_t(64) << 20;

    PixelBufferPool() = default;
    PixelBufferPool(const PixelBufferPool&) = delete;
    PixelBufferPool& operator=(const PixelBufferPool&) = delete;
    ~PixelBufferPool();

    // A buffer of at least `bytes`, allocated with std::malloc: the smallest kept one that fits and is
    // at most twice as large, otherwise a fresh one. Null when memory runs out.
    std::uint8_t* take(std::size_t bytes);
    // Keeps a buffer allocated with std::malloc for a later `take`; the oldest kept buffers are freed
    // as far as the limit needs. A buffer that is too small, or alone larger than the limit, is freed.
    // Null is ignored.
    void giveBack(std::uint8_t* buffer);
    // Frees every kept buffer.
    void clear();

    // Lowering the limit frees the oldest kept buffers beyond it.
    void setLimit(std::size_t bytes);
    std::size_t getLimit() const;
    std::size_t getBytesKept() const;
    int getBuffersKept() const;

private:
    struct Kept {
        std::uint8_t* buffer;
        std::size_t size;
    };

    // Under `mutex`: moves the oldest kept buffers to `freed` until at most `limit` bytes are kept.
    void trim(std::vector<std::uint8_t*>& freed);

    mutable yktypes::Mutex mutex{"TARVO pixel buffers"};
    std::vector<Kept> kept;  // oldest first
    std::size_t bytesKept = 0;
    std::size_t limit = kDefaultLimit;
};

// While one lives, the image decoders on its thread take their pixel buffers from the pool (and give
// back the ones they drop). Not nested.
class DecodingInto {
public:
    explicit DecodingInto(PixelBufferPool& pool);
    DecodingInto(const DecodingInto&) = delete;
    DecodingInto& operator=(const DecodingInto&) = delete;
    ~DecodingInto();
};

namespace pixels {

// A buffer for decoded pixels: from the pool the calling thread decodes into, otherwise std::malloc.
std::uint8_t* allocate(std::size_t bytes);
// Drops a buffer `allocate` gave: back to that pool, otherwise std::free. Null is ignored.
void release(std::uint8_t* buffer);

}  // namespace pixels

}  // namespace tarvo
