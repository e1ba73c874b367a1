#include <tarvo/timer.h>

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

}  // namespace

std::uint32_t getTickCount() {
    return static_cast<std::uint32_t>(tickMilliseconds());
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
        return static_cast<double>(now - counterStart) * 1000.0 / static_cast<double>(frequency);
    }
    return static_cast<double>(tickMilliseconds() - tickStart);
}

}  // namespace tarvo
