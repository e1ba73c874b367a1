#pragma once
// Shared pieces of the particle tests: the library started for the test, log capture and a random
// sequence the tests can predict.

#include <gtest/gtest.h>

#include <vector>

#include "recordingrendersystem.h"
#include "tarvoparticle/emitter.h"
#include "tarvoparticle/space.h"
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

// A space "s" with one emitter "e" that draws with a white 4 x 4 texture of the render system.
struct TexturedSpace {
    explicit TexturedSpace(recording::RecordingRenderSystem& renderSystem) {
        tarvo::Texture* texture = renderSystem.make();
        texture->createFilled(4, 4, tarvo::Color(), tarvo::Image::RGBA, tarvo::Texture::Managed);
        space.addEmitter(emitter);
        emitter->setTexture(texture);
    }
    tarvoparticle::Space space{"s"};
    tarvoparticle::Emitter* emitter = new tarvoparticle::Emitter("e");  // the space owns it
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
