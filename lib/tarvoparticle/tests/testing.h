#pragma once
// Shared pieces of the particle tests: the library started for the test, log capture and a random
// sequence the tests can predict.

#include <gtest/gtest.h>

#include <vector>

#include "recordingrendersystem.h"
#include "tarvoparticle/tarvoparticle.h"
#include "yktypes/log.h"
#include "yktypes/random.h"

namespace particletesting {

// Collects the log lines of the library.
struct LogCapture {
    std::vector<ystr> lines;
    LogCapture() {
        yktypes::Log::setCallback([this](const ystr& tag, const ystr& message) {
            if (tag == "tarvoparticle")
                lines.push_back(message);
        });
    }
    ~LogCapture() { yktypes::Log::setCallback(nullptr); }
    bool has(const ystr& line) const {
        for (const ystr& l : lines)
            if (l == line)
                return true;
        return false;
    }
};

// A recording render system and the library, started and stopped around each test.
class ParticleTest : public ::testing::Test {
protected:
    void SetUp() override { tarvoparticle::init(); }
    void TearDown() override { tarvoparticle::destroy(); }

    recording::ScopedRenderSystem render;
};

// The random values the next n draws will give, without using them up.
inline std::vector<int> peekRandom(unsigned seed, int n) {
    yktypes::seedRandom(seed);
    std::vector<int> values;
    for (int i = 0; i < n; ++i)
        values.push_back(yktypes::randomInt());
    yktypes::seedRandom(seed);
    return values;
}

}  // namespace particletesting
