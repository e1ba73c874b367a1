#pragma once
// The millisecond clock the window uses for frame timing.

#include <cstdint>

namespace tarvo {

// Measures time since its construction from the system's monotonic clock. Times are kept as
// 64-bit counts and returned as doubles, so that steps stay exact in sessions of any length:
// compute differences in double and narrow only the difference to float.
class Timer {
public:
    Timer();

    // Milliseconds since construction.
    double getTime() const;

    float timeDelta = 0.0f;     // the last measured step in seconds, written by the window
    double lastTime = 0.0;      // milliseconds at the previous measurement, written by the window
    double currentTime = 0.0;   // milliseconds at the current measurement, written by the window
    int64_t frequency = 0;      // counts per second of the chosen source
    double resolution = 0.0;    // seconds per count
    int64_t tickStart = 0;      // millisecond tick at construction, when the fallback source is used
    bool performanceCounter = false;  // whether the high-resolution clock is used
    int64_t counterStart = 0;   // high-resolution count at construction
};

// The system's millisecond tick count: a monotonic clock that wraps around after 2^32 milliseconds
// (about 49.7 days), so that only differences taken in unsigned arithmetic are meaningful.
std::uint32_t getTickCount();

// A fixed clock, for runs that count their frames instead of timing them: while it is set, getTickCount
// answers the tick count of the moment it was set plus the time stepFixedClock stepped it by, so that
// whatever follows the tick count moves with the run's frames, however fast or slow the machine is.
// Readable from any thread; set and stepped by the thread that runs the frames.
void setFixedClock(bool fixed);
bool hasFixedClock();
void stepFixedClock(double seconds);

}  // namespace tarvo
