#include "yktypes/random.h"

#include <atomic>
#include <cstdint>

namespace yktypes {

namespace {

// Linear congruential generator of the classic C library: the high 15 bits of a 32-bit state.
constexpr std::uint32_t multiplier = 214013u;
constexpr std::uint32_t increment = 2531011u;
std::atomic<std::uint32_t> state{1u};

} // namespace

void seedRandom(unsigned int seed) { state.store(seed, std::memory_order_relaxed); }

int randomInt() {
    std::uint32_t current = state.load(std::memory_order_relaxed);
    std::uint32_t next;
    do {
        next = current * multiplier + increment;
    } while (!state.compare_exchange_weak(current, next, std::memory_order_relaxed));
    return static_cast<int>((next >> 16) & 0x7FFFu);
}

} // namespace yktypes
