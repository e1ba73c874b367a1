#pragma once

// The one pseudo-random generator of the whole system: every random choice of the engine and its
// libraries draws from it, so a seed reproduces a run. Values are 15 bits wide (0 to 32767), so the
// arithmetic written for the classic C generator holds (value * n / 32768 picks one of n).

namespace yktypes {

constexpr int RANDOM_MAX = 32767;

// Restarts the sequence; the generator starts as if seeded with 1.
void seedRandom(unsigned int seed);

// Next value of the sequence, 0 to RANDOM_MAX. Safe to call from any thread.
int randomInt();

} // namespace yktypes
