// The OpenAL device end to end, through OpenAL Soft's loopback device (no thread, no sound card), its
// null back end, and a name no back end knows.

#include "openal/openaldevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace qoz {
namespace {

constexpr int kRate = 44100;

// A second of 16-bit stereo: two tones on the two channels.
std::vector<int16_t> tones() {
    std::vector<int16_t> samples;
    for (int i = 0; i < kRate; ++i) {
        samples.push_back(int16_t(std::lround(20000 * std::sin(i * 0.031))));
        samples.push_back(int16_t(std::lround(-12000 * std::sin(i * 0.0071))));
    }
    return samples;
}

std::unique_ptr<DeviceBuffer> filled(SoundDevice& device, const PcmFormat& format, const void* data, unsigned size) {
    std::unique_ptr<DeviceBuffer> buffer = device.createBuffer(format, size);
    if (!buffer)
        return nullptr;
    LockedRegions regions;
    EXPECT_TRUE(buffer->lock(0, size, regions));
    std::memcpy(regions.first, data, regions.firstBytes);
    buffer->unlock(regions);
    return buffer;
}

// The same voices on any device: a tone looping at pitch 1.37 and -6 dB, and an 8-bit mono click train.
std::vector<std::unique_ptr<DeviceBuffer>> startVoices(SoundDevice& device) {
    std::vector<std::unique_ptr<DeviceBuffer>> voices;
    const std::vector<int16_t> wave = tones();
    voices.push_back(filled(device, {2, kRate, 16}, wave.data(), unsigned(wave.size() * 2)));
    voices.back()->setVolume(-600);
    voices.back()->setFrequency(unsigned(kRate * 1.37));
    voices.back()->play(true);
    std::vector<uint8_t> clicks(3000, 128);
    for (size_t i = 0; i < clicks.size(); i += 300)
        clicks[i] = 250;
    voices.push_back(filled(device, {1, 22050, 8}, clicks.data(), unsigned(clicks.size())));
    voices.back()->play(false);
    return voices;
}

TEST(OpenALDevice_Loopback, PlaysWhatTheMixerRenders) {
    std::unique_ptr<OpenALDevice> device = OpenALDevice::openLoopback(kRate);
    ASSERT_NE(device, nullptr);
    auto voices = startVoices(*device);

    SoftwareMixer reference(kRate);
    auto expectedVoices = startVoices(reference);

    constexpr int kFrames = 20000;
    std::vector<float> rendered(size_t(kFrames) * 2);
    ASSERT_TRUE(device->renderLoopback(rendered.data(), kFrames));
    std::vector<int16_t> expected(size_t(kFrames) * 2);
    reference.mix(expected.data(), kFrames);

    double energy = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NEAR(rendered[i] * 32768.0f, float(expected[i]), 1.0f) << "sample " << i;
        energy += std::abs(expected[i]);
    }
    EXPECT_GT(energy / double(expected.size()), 1000.0);
    // The mixer runs ahead of OpenAL by the queue, never behind.
    EXPECT_FALSE(voices[1]->isPlaying());
    EXPECT_GE(voices[0]->getCurrentPosition(), expectedVoices[0]->getCurrentPosition());
}

TEST(OpenALDevice_Open, NullOutputOpensByNameAndPlays) {
    // ALSOFT_DRIVERS=null: OpenAL Soft's null back end, which consumes sound in real time.
    std::unique_ptr<OpenALDevice> device = OpenALDevice::open("No Output", kRate);
    ASSERT_NE(device, nullptr);
    const std::vector<int16_t> wave = tones();
    auto buffer = filled(*device, {2, kRate, 16}, wave.data(), 4 * 2205);
    buffer->play(false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (buffer->isPlaying() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(buffer->isPlaying());
}

TEST(OpenALDevice_Open, UnknownDeviceFails) {
    EXPECT_EQ(OpenALDevice::open("No such output device"), nullptr);
    EXPECT_EQ(createOpenALDevice("No such output device"), nullptr);
}

TEST(OpenALDevice_Loopback, CreatesBuffersLikeTheMixer) {
    std::unique_ptr<OpenALDevice> device = OpenALDevice::openLoopback(kRate);
    ASSERT_NE(device, nullptr);
    unsigned maxRate = 0;
    EXPECT_TRUE(device->getMaxSampleRate(maxRate));
    EXPECT_EQ(maxRate, SoftwareMixer::kMaxFrequency);
    EXPECT_EQ(device->createBuffer({2, kRate, 16}, 0), nullptr);
    EXPECT_EQ(device->createBuffer({6, kRate, 16}, 4096), nullptr);
    EXPECT_NE(device->createBuffer({2, kRate, 16}, 4096), nullptr);
}

} // namespace
} // namespace qoz
