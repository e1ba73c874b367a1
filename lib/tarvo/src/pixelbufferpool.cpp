/*
 * Recycles large malloc blocks between picture decodes. A `DecodingInto` object points the current
 * thread at a pool, and `pixels::allocate` and `pixels::release` then go through that pool's
 * `take` and `giveBack`; on other threads they use malloc and free. One mutex guards the kept list
 * and its byte total, and buffers to be freed are collected under it but freed after it is let go.
 */
#include "pixelbufferpool.h"

#include <malloc.h>

#include <cstdlib>

namespace tarvo {

using ScopeLock = yktypes::Mutex::ScopeLock;

namespace {

// Null means that this thread uses plain malloc and free.
thread_local PixelBufferPool* decodingPool = nullptr;

void freeAll(const std::vector<std::uint8_t*>& buffers) {
    for (std::uint8_t* buffer : buffers)
        std::free(buffer);
}

}  // namespace

PixelBufferPool::~PixelBufferPool() { clear(); }

std::uint8_t* PixelBufferPool::take(std::size_t bytes) {
    if (bytes >= kSmallest) {
        ScopeLock guard(&mutex);
        size_t best = kept.size();
        for (size_t i = 0; i < kept.size(); ++i) {
            // Of the blocks that fit, the smallest wins, unless it wastes too much: for 1 MiB a
            // 1.5 MiB block will do, a 3 MiB one will not.
            const size_t size = kept[i].size;
            if (size >= bytes && size / 2 <= bytes && (best == kept.size() || size < kept[best].size))
                best = i;
        }
        if (best < kept.size()) {
            std::uint8_t* buffer = kept[best].buffer;
            bytesKept -= kept[best].size;
            kept.erase(kept.begin() + std::ptrdiff_t(best));
            return buffer;
        }
    }
    // malloc(0) may return null, which would look like running out of memory.
    return static_cast<std::uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
}

void PixelBufferPool::giveBack(std::uint8_t* buffer) {
    if (!buffer)
        return;
    // The whole block can be written: what a later `take` asks for is compared with all of it.
    const size_t size = malloc_usable_size(buffer);
    std::vector<std::uint8_t*> freed;
    {
        ScopeLock guard(&mutex);
        // A block below `kSmallest` could never be handed out again, as `take` searches just for
        // requests of at least that size.
        if (size < kSmallest || size > limit) {
            freed.push_back(buffer);
        } else {
            kept.push_back({buffer, size});
            bytesKept += size;
            // With a limit of 64 MiB and blocks of 30 and 30 kept, adding 20 makes 80, so the
            // oldest 30 goes and 50 stay.
            trim(freed);
        }
    }
    freeAll(freed);
}

void PixelBufferPool::clear() {
    std::vector<std::uint8_t*> freed;
    {
        ScopeLock guard(&mutex);
        for (const Kept& entry : kept)
            freed.push_back(entry.buffer);
        kept.clear();
        bytesKept = 0;
    }
    freeAll(freed);
}

void PixelBufferPool::setLimit(std::size_t bytes) {
    std::vector<std::uint8_t*> freed;
    {
        ScopeLock guard(&mutex);
        limit = bytes;
        trim(freed);
    }
    freeAll(freed);
}

std::size_t PixelBufferPool::getLimit() const {
    ScopeLock guard(&mutex);
    return limit;
}

std::size_t PixelBufferPool::getBytesKept() const {
    ScopeLock guard(&mutex);
    return bytesKept;
}

int PixelBufferPool::getBuffersKept() const {
    ScopeLock guard(&mutex);
    return int(kept.size());
}

void PixelBufferPool::trim(std::vector<std::uint8_t*>& freed) {
    size_t oldest = 0;
    // `bytesKept` must equal the sum of the kept sizes; it then reaches 0 with the last entry,
    // which stops the loop inside the list.
    while (bytesKept > limit) {
        freed.push_back(kept[oldest].buffer);
        bytesKept -= kept[oldest].size;
        ++oldest;
    }
    kept.erase(kept.begin(), kept.begin() + std::ptrdiff_t(oldest));
}

DecodingInto::DecodingInto(PixelBufferPool& pool) { decodingPool = &pool; }

// Sets null, not an earlier pool, so the end of a nested object would also end the outer one's
// effect.
DecodingInto::~DecodingInto() { decodingPool = nullptr; }

namespace pixels {

std::uint8_t* allocate(std::size_t bytes) {
    if (decodingPool)
        return decodingPool->take(bytes);
    return static_cast<std::uint8_t*>(std::malloc(bytes > 0 ? bytes : 1));
}

// Both routes deal in malloc blocks, so a buffer may be dropped with a pool set or without,
// however it was allocated.
void release(std::uint8_t* buffer) {
    if (decodingPool)
        decodingPool->giveBack(buffer);
    else
        std::free(buffer);
}

}  // namespace pixels

}  // namespace tarvo
