// The DirectSound manager on the OpenAL device, end to end: sounds decoded by the library, played by
// its players, mixed and rendered by OpenAL Soft's loopback device.

#include "openal/openaldevice.h"

#include "../qozfixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qoz::testing {
namespace {

class OpenALManagerTest : public QozTest {
protected:
    // A DirectSound manager over a loopback device; no update thread, the test steps it.
    OpenALDevice* loopbackManager() {
        qoz::destroy();
        OpenALDevice* opened = nullptr;
        manager = new DirectSound_AudioManager(nullptr, 0.01f, "", [&opened] {
            std::unique_ptr<OpenALDevice> device = OpenALDevice::openLoopback(44100);
            opened = device.get();
            return std::unique_ptr<SoundDevice>(std::move(device));
        });
        return opened;
    }

    // Renders frames through OpenAL and returns them as 16-bit samples.
    std::vector<int16_t> render(OpenALDevice& device, int frames) {
        std::vector<float> out(size_t(frames) * 2);
        EXPECT_TRUE(device.renderLoopback(out.data(), frames));
        std::vector<int16_t> samples;
        for (float v : out)
            samples.push_back(int16_t(std::lround(v * 32768.0f)));
        return samples;
    }
};

std::vector<int16_t> asSamples(const std::string& bytes) {
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

TEST_F(OpenALManagerTest, PlaysASoundThroughOpenALAndPlaysItAgainAfterItsEnd) {
    OpenALDevice* device = loopbackManager();
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(manager->isEnabled());
    EXPECT_TRUE(log.has("DirectSound device caps: { maxSampleRate = 200000 }"));

    const std::string data = rampData(4 * 3000, 5);
    write("ramp.wav", wavFile(2, 44100, 16, data));
    manager->createCategory("fx", LoadNow, Disk);
    ASSERT_NE(manager->createSound("ramp.wav", "fx"), nullptr);
    Player* player = manager->createPlayer("ramp");
    ASSERT_NE(player, nullptr);
    const std::vector<int16_t> expected = asSamples(data);

    for (int round = 0; round < 2; ++round) {
        player->play(0.0f, false);
        EXPECT_TRUE(player->isPlaying());
        // The sound comes out once the chunks OpenAL already had queued have played.
        std::vector<int16_t> heard = render(*device, 2 * OpenALDevice::kQueueLength * OpenALDevice::kChunkFrames);
        const size_t start = size_t(std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; }) - heard.begin());
        ASSERT_LE(start, size_t(OpenALDevice::kQueueLength * OpenALDevice::kChunkFrames * 2)) << "round " << round;
        ASSERT_EQ(std::vector<int16_t>(heard.begin() + long(start), heard.begin() + long(start) + 6000), expected)
            << "round " << round;
        for (size_t i = start + 6000; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], 0) << "round " << round << " sample " << i;
        // Its natural end stopped it and put the cursor back to the start.
        steps(1);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->getSamplePosition(), 0);
    }

    // Half the gain plays at -752 hundredths of a decibel.
    player->setGain(0.5f);
    player->play(0.0f, false);
    std::vector<int16_t> heard = render(*device, 2 * OpenALDevice::kQueueLength * OpenALDevice::kChunkFrames);
    const auto start = std::find_if(heard.begin(), heard.end(), [](int16_t s) { return s != 0; });
    ASSERT_GE(heard.end() - start, 6000);
    const double amplitude = std::pow(10.0, -752 / 2000.0);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(start[long(i)], expected[i] * amplitude, 1.0) << i;
    manager->destroyPlayer(player);
}

TEST_F(OpenALManagerTest, MissingDeviceLeavesTheManagerDisabled) {
    initWithDevice(Default, nullptr, 0.01f, "", [] { return createOpenALDevice("No such output device"); });
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->getSystemName(), "DirectSound");
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_TRUE(log.has("ERROR: Could not create device!"));
    EXPECT_FALSE(manager->isUpdateThreadRunning());
}

} // namespace
} // namespace qoz::testing
