// The OpenAL device with its mixing thread, playing in real time into OpenAL Soft's wave file writer
// (a configuration the test writes: 16-bit stereo, no dither, no limiter).

#include "openal/openaldevice.h"

#include "yktypes/testing/tempdir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qoz {
namespace {

constexpr int kRate = 44100;

// Polls until the condition holds; false after 20 seconds.
bool waitFor(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::unique_ptr<DeviceBuffer> filled(SoundDevice& device, const std::vector<int16_t>& samples) {
    const unsigned size = unsigned(samples.size() * 2);
    std::unique_ptr<DeviceBuffer> buffer = device.createBuffer({2, kRate, 16}, size);
    LockedRegions regions;
    EXPECT_TRUE(buffer->lock(0, size, regions));
    std::memcpy(regions.first, samples.data(), regions.firstBytes);
    buffer->unlock(regions);
    return buffer;
}

// The samples of the "data" chunk of a 16-bit WAV file.
std::vector<int16_t> waveSamples(const std::string& path) {
    const std::string bytes = yktypes::testing::slurp(path);
    std::vector<int16_t> samples;
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            const size_t count = std::min<size_t>(size, bytes.size() - at - 8) / 2;
            samples.resize(count);
            std::memcpy(samples.data(), bytes.data() + at + 8, count * 2);
            break;
        }
        at += 8 + size + (size & 1);
    }
    return samples;
}

TEST(OpenALDevice_Thread, PlaysInRealTimeIntoTheWaveWriter) {
    // OpenAL Soft reads its back end and configuration when the process first opens a device: this
    // test's binary opens none before.
    yktypes::testing::TempDir dir;
    const std::string wavePath = dir.path + "/output.wav";
    dir.write("alsoft.conf", "[general]\ndrivers = wave\nchannels = stereo\nsample-type = int16\nfrequency = 44100\n"
                             "dither = false\noutput-limiter = false\n[wave]\nfile = " + wavePath + "\n");
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (dir.path + "/alsoft.conf").c_str(), 1);

    // A second with no silent frame, so gaps and repeats show.
    std::vector<int16_t> pattern;
    for (int i = 0; i < kRate; ++i) {
        pattern.push_back(int16_t(1000 + i % 777));
        pattern.push_back(int16_t(-2000 - i % 555));
    }
    {
        std::unique_ptr<OpenALDevice> device = OpenALDevice::open("Wave File Writer", kRate);
        ASSERT_NE(device, nullptr);
        // A silent looping probe: its cursor tells how far the thread has mixed.
        std::unique_ptr<DeviceBuffer> probe = device->createBuffer({2, kRate, 16}, 4 * kRate);
        probe->setVolume(-10000);
        probe->play(true);
        auto mixedFrames = [&] { return probe->getCurrentPosition() / 4; };

        std::unique_ptr<DeviceBuffer> sound = filled(*device, pattern);
        sound->play(false);

        // Stopped once it has begun, the cursor holds while the thread goes on mixing.
        ASSERT_TRUE(waitFor([&] { return sound->getCurrentPosition() > 0; }));
        sound->stop();
        ASSERT_GT(sound->getCurrentPosition(), 0u);
        const unsigned held = sound->getCurrentPosition();
        const unsigned since = mixedFrames();
        ASSERT_TRUE(waitFor([&] { return (mixedFrames() + kRate - since) % kRate > 3 * OpenALDevice::kChunkFrames; }));
        EXPECT_EQ(sound->getCurrentPosition(), held);

        // Resumed, it plays to its natural end, stops by itself and rewinds.
        sound->play(false);
        ASSERT_TRUE(waitFor([&] { return !sound->isPlaying(); }));
        EXPECT_EQ(sound->getCurrentPosition(), 0u);

        // Once the whole queue has gone round again, OpenAL has taken every chunk with the sound in it.
        const unsigned ended = mixedFrames();
        ASSERT_TRUE(waitFor([&] {
            return (mixedFrames() + kRate - ended) % kRate > (OpenALDevice::kQueueLength + 1) * OpenALDevice::kChunkFrames;
        }));
    }

    // The file holds the pattern whole and in order; silent frames (before, after, during the stop, or
    // where the queue ran dry on a busy machine) are dropped before comparing.
    const std::vector<int16_t> written = waveSamples(wavePath);
    std::vector<int16_t> heard;
    for (size_t i = 0; i + 1 < written.size(); i += 2) {
        if (written[i] != 0 || written[i + 1] != 0) {
            heard.push_back(written[i]);
            heard.push_back(written[i + 1]);
        }
    }
    ASSERT_EQ(heard.size(), pattern.size());
    EXPECT_EQ(heard, pattern);
}

} // namespace
} // namespace qoz
