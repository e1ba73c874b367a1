/*
 * Supplies elapsed time in milliseconds from two independent sources. A Timer measures from its
 * own construction, by the monotonic nanosecond clock or, if that cannot be read then, by
 * steady_clock ticks. The global tick count follows steady_clock until the fixed clock is switched
 * on, after which it moves only through stepFixedClock.
 */
#include <tarvo/timer.h>

#include <atomic>
#include <chrono>
#include <ctime>

#include <yktypes/log.h>

#include "tarvolog.h"

namespace tarvo {

namespace {

bool readMonotonicNanoseconds(int64_t& out) {
    timespec ts;
    if (clock_gettime(CLOCK_MONOTONIC, &ts) != 0) {
        return false;
    }
    out = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    return true;
}

int64_t tickMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct FixedClock {
    std::atomic<bool> on{false};
    std::atomic<int64_t> startMilliseconds{0};
    std::atomic<int64_t> steppedMicroseconds{0};
};

FixedClock fixedClock;

}  // namespace

std::uint32_t getTickCount() {
    if (fixedClock.on.load())
        return static_cast<std::uint32_t>(fixedClock.startMilliseconds.load() +
                                          fixedClock.steppedMicroseconds.load() / 1000);
    return static_cast<std::uint32_t>(tickMilliseconds());
}

void setFixedClock(bool fixed) {
    if (fixed == fixedClock.on.load())
        return;
    // When switching on, the start and step are stored before the flag, so a reader that sees the
    // clock on finds its values ready.
    fixedClock.startMilliseconds = tickMilliseconds();
    fixedClock.steppedMicroseconds = 0;
    fixedClock.on = fixed;
}

bool hasFixedClock() {
    return fixedClock.on.load();
}

void stepFixedClock(double seconds) {
    // Microseconds keep fractions: three steps of 1/60 s add 16667 each, 50001 in all, which reads
    // as 50 ms.
    if (fixedClock.on.load() && seconds > 0.0)
        fixedClock.steppedMicroseconds += static_cast<int64_t>(seconds * 1000000.0 + 0.5);
}

Timer::Timer() {
    if (readMonotonicNanoseconds(counterStart)) {
        performanceCounter = true;
        frequency = 1000000000;
        resolution = 1.0 / static_cast<double>(frequency);
        return;
    }
    yktypes::Log::warn(kLogTag, "Performance timer not available, multimedia timer will be used instead!");
    tickStart = tickMilliseconds();
    frequency = 1000;
    resolution = 0.001;
}

double Timer::getTime() const {
    int64_t now = 0;
    if (performanceCounter && readMonotonicNanoseconds(now)) {
        // Nanoseconds become milliseconds: a difference of 2500000 gives 2.5.
        return static_cast<double>(now - counterStart) * 1000.0 / static_cast<double>(frequency);
    }
    return static_cast<double>(tickMilliseconds() - tickStart);
}

}  // namespace tarvo
