// The software mixer, checked frame for frame through its pull function: no device involved.

#include "openal/softwaremixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace qoz {
namespace {

// The tests build SoftwareMixer without a rate and expect 44100 Hz buffers to come out one input
// frame per output frame, so this has to equal the mixer's default output rate.
constexpr int kMixRate = 44100;
const PcmFormat kStereo16{2, kMixRate, 16};

// Creates a buffer and fills it through lock and unlock. It hands the buffer back as a
// MixerBuffer, or null when the mixer refuses the format or size.
std::unique_ptr<MixerBuffer> makeBuffer(SoftwareMixer& mixer, const PcmFormat& format, const void* data,
                                        unsigned size) {
    std::unique_ptr<DeviceBuffer> created = mixer.createBuffer(format, size);
    auto* buffer = dynamic_cast<MixerBuffer*>(created.get());
    if (!buffer)
        return nullptr;
    // Ownership is given up only after the cast has succeeded; on the early return above, the base
    // pointer still owns the object and frees it. From here to the return the raw pointer is the
    // sole handle.
    created.release();
    LockedRegions regions;
    EXPECT_TRUE(buffer->lock(0, size, regions));
    // A lock of the whole buffer from offset 0 cannot wrap, so the first region holds all of it
    // and the second needs no copy.
    std::memcpy(regions.first, data, regions.firstBytes);
    buffer->unlock(regions);
    return std::unique_ptr<MixerBuffer>(buffer);
}

// Stereo frames whose left and right samples tell the frame apart: left = 10 x frame, right = -left.
std::vector<int16_t> ramp(int frames) {
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // 10 x frame fits 16 bits up to frame 3276 (32760); a longer ramp would wrap and its
        // frames would no longer be told apart.
        samples.push_back(int16_t(10 * i));
        samples.push_back(int16_t(-10 * i));
    }
    return samples;
}

std::unique_ptr<MixerBuffer> rampBuffer(SoftwareMixer& mixer, int frames) {
    std::vector<int16_t> samples = ramp(frames);
    // The size is in bytes: 100 frames are 200 samples and 400 bytes. With 4 bytes to a frame, the
    // tests write cursor positions as frame x 4.
    return makeBuffer(mixer, kStereo16, samples.data(), unsigned(samples.size() * 2));
}

std::vector<int16_t> pull(SoftwareMixer& mixer, int frames) {
    // The block starts out as 12345 rather than 0, so a mix that leaves frames unwritten fails the
    // silence checks instead of passing by luck.
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    mixer.mix(out.data(), frames);
    return out;
}

TEST(SoftwareMixer_Create, RefusesUnsupportedFormatsAndSizes) {
    struct Case {
        PcmFormat format;
        unsigned size;
    } cases[] = {
        {kStereo16, 0},
        {kStereo16, 3},                                 // less than one frame
        {kStereo16, SoftwareMixer::kMaxBufferSize + 1}, // absurd
        {kStereo16, 0xFFFFFFFFu},
        {{0, kMixRate, 16}, 64},
        {{3, kMixRate, 16}, 64},
        {{2, kMixRate, 24}, 64},
        {{2, kMixRate, 0}, 64},
        {{2, 0, 16}, 64},
        {{2, -8000, 16}, 64},
        {{2, int(SoftwareMixer::kMaxFrequency) + 1, 16}, 64},
    };
    // Each case must be refused by a null return alone. Both sides of the range are tried for
    // channels, sample rate and size, including a size near the top of unsigned.
    SoftwareMixer mixer;
    for (const Case& c : cases)
        EXPECT_EQ(mixer.createBuffer(c.format, c.size), nullptr)
            << c.format.channels << " ch " << c.format.bitsPerSample << " bit " << c.format.sampleRate << " Hz, "
            << c.size << " bytes";
}

TEST(SoftwareMixer_Create, NewBufferIsSilentStoppedAtFullVolumeAndItsOwnRate) {
    SoftwareMixer mixer;
    const PcmFormat formats[] = {{1, 8000, 8}, {2, 22050, 8}, {1, 11025, 16}, {2, 96000, 16}};
    for (const PcmFormat& format : formats) {
        // 4001 bytes is not a whole number of frames for the formats with 2 or 4 bytes to a frame,
        // yet getSize must report the size asked for, not one rounded to frames.
        std::unique_ptr<DeviceBuffer> buffer = mixer.createBuffer(format, 4001);
        ASSERT_NE(buffer, nullptr);
        EXPECT_EQ(buffer->getSize(), 4001u);
        EXPECT_FALSE(buffer->isPlaying());
        EXPECT_EQ(buffer->getCurrentPosition(), 0u);
        EXPECT_EQ(buffer->getFrequency(), unsigned(format.sampleRate));
        // Silence depends on the format: an 8-bit buffer must start out filled with 128, since a
        // byte of 0 would play as -32768.
        buffer->play(true);
        for (int16_t sample : pull(mixer, 3000))
            ASSERT_EQ(sample, 0) << format.bitsPerSample << " bit";
        buffer->stop();
    }
}

TEST(SoftwareMixer_Mix, PlaysEachFormatFrameForFrameAtItsOwnRate) {
    SoftwareMixer mixer;
    std::vector<int16_t> stereo = ramp(600);
    auto s16 = makeBuffer(mixer, kStereo16, stereo.data(), 2400);
    s16->play(false);
    // Pulling exactly 600 frames takes this buffer to its end, so it adds nothing to the later
    // pulls although it is still alive. The same holds for the mono buffer below.
    std::vector<int16_t> out = pull(mixer, 600);
    EXPECT_EQ(out, stereo);

    const int16_t mono[] = {-32768, -1, 0, 1, 32767};
    auto m16 = makeBuffer(mixer, {1, kMixRate, 16}, mono, sizeof mono);
    m16->play(false);
    out = pull(mixer, 5);
    // Each mono sample goes to both channels at full level, and the extremes -32768 and 32767 must
    // pass unchanged.
    EXPECT_EQ(out, (std::vector<int16_t>{-32768, -32768, -1, -1, 0, 0, 1, 1, 32767, 32767}));

    // Unsigned 8-bit samples centre on 128 and scale by 256.
    const uint8_t s8[] = {64, 255, 128, 129};
    auto stereo8 = makeBuffer(mixer, {2, kMixRate, 8}, s8, sizeof s8);
    stereo8->play(false);
    const uint8_t m8[] = {100, 200};
    auto mono8 = makeBuffer(mixer, {1, kMixRate, 8}, m8, sizeof m8);
    mono8->play(false);
    // Both play at once: the mix is their sum.
    out = pull(mixer, 2);
    // First frame, left: 64 gives -16384 and the mono 100 gives -7168, together -23552. Second
    // frame, right: 129 gives 256 and the mono 200 gives 18432, together 18688. No sum reaches the
    // 16-bit limits, so clipping plays no part here.
    EXPECT_EQ(out, (std::vector<int16_t>{-64 * 256 - 28 * 256, 127 * 256 - 28 * 256, 72 * 256, 256 + 72 * 256}));
}

TEST(SoftwareMixer_Mix, SumClipsAtSixteenBits) {
    SoftwareMixer mixer;
    const int16_t loud[] = {30000, -30000};
    auto a = makeBuffer(mixer, kStereo16, loud, 4);
    auto b = makeBuffer(mixer, kStereo16, loud, 4);
    a->play(true);
    b->play(true);
    // The sums are 60000 and -60000. They must stop at the limits; plain 16-bit wrapping would
    // turn 60000 into -5536 and flip the sign.
    EXPECT_EQ(pull(mixer, 1), (std::vector<int16_t>{32767, -32768}));
}

TEST(SoftwareMixer_Volume, FollowsTheDecibelLaw) {
    // Volumes are hundredths of a decibel of attenuation: -600 is -6 dB, a factor of 10^-0.3 or
    // about 0.501, which takes 32767 to about 16422. The bottom value, -10000, is expected to be
    // full silence.
    const int volumes[] = {0, -1, -100, -600, -752, -2000, -5000, -9999, -10000};
    SoftwareMixer mixer;
    const int16_t full[] = {32767, -32768, 1000, -7};
    auto buffer = makeBuffer(mixer, kStereo16, full, sizeof full);
    for (int volume : volumes) {
        ASSERT_TRUE(buffer->setVolume(volume));
        EXPECT_EQ(buffer->getVolume(), volume);
        buffer->setCurrentPosition(0);
        // The two frames pulled in each round run the buffer to its end and stop it, so it has to
        // be started again for the next volume.
        buffer->play(false);
        std::vector<int16_t> out = pull(mixer, 2);
        const double amplitude = volume == -10000 ? 0.0 : std::pow(10.0, volume / 2000.0);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[size_t(i)], std::lround(full[i] * amplitude), 1) << "volume " << volume << " sample " << i;
    }
    // Values just outside -10000 to 0 are refused rather than clamped, and the last accepted
    // volume stays in force.
    EXPECT_FALSE(buffer->setVolume(1));
    EXPECT_FALSE(buffer->setVolume(-10001));
    EXPECT_EQ(buffer->getVolume(), -10000);
}

TEST(SoftwareMixer_Volume, SilentBufferStillAdvancesAndEnds) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 100);
    buffer->setVolume(-10000);
    buffer->play(false);
    pull(mixer, 40);
    // 40 frames of 4 bytes. A mixer that skipped muted buffers altogether would leave the cursor
    // at 0, and the sound would never end.
    EXPECT_EQ(buffer->getCurrentPosition(), 160u);
    EXPECT_TRUE(buffer->isPlaying());
    pull(mixer, 60);
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_EQ(buffer->getCurrentPosition(), 0u);
}

TEST(SoftwareMixer_Frequency, InterpolatesLinearlyAtTheRateRatio) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 400);
    // Half the output rate: every second output frame lies halfway between two input frames.
    ASSERT_TRUE(buffer->setFrequency(kMixRate / 2));
    buffer->play(false);
    std::vector<int16_t> out = pull(mixer, 100);
    for (int i = 0; i < 100; ++i) {
        // Output frame i reads input position i / 2, so the value is 10 x i / 2 = 5i. That is
        // always a whole number, which allows an exact comparison.
        EXPECT_EQ(out[size_t(i) * 2], 5 * i) << i;
        EXPECT_EQ(out[size_t(i) * 2 + 1], -5 * i) << i;
    }
    // 100 output frames at half rate use 50 input frames. The changes of frequency below carry on
    // from this cursor without a rewind.
    EXPECT_EQ(buffer->getCurrentPosition(), 50u * 4);

    // Three quarters of the output rate from frame 50 on: fractions of 0, .75, .5, .25.
    buffer->setFrequency(kMixRate * 3 / 4);
    out = pull(mixer, 8);
    // The second value comes from position 50.75, which is 507.5, so the tolerance of 1 accepts
    // rounding either way.
    const int expected[] = {500, 507, 515, 522, 530, 537, 545, 552}; // 10 x (50 + 0.75 i), rounded
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[size_t(i) * 2], expected[i], 1) << i;
    // Eight steps of 0.75 make 6 whole frames, leaving no fraction in the cursor. The exact values
    // expected at double rate rely on that.
    EXPECT_EQ(buffer->getCurrentPosition(), 56u * 4);

    // Twice the rate skips every other frame; the cursor advances two frames per output frame.
    buffer->setFrequency(kMixRate * 2);
    out = pull(mixer, 10);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(out[size_t(i) * 2], 10 * (56 + 2 * i)) << i;
    EXPECT_EQ(buffer->getCurrentPosition(), 76u * 4);
}

TEST(SoftwareMixer_Frequency, EveryFormatFollowsTheInterpolatedSignal) {
    // Pitch 1.37 over a few thousand frames of noise: every path of the resampler, long runs and short,
    // against linear interpolation done here in double precision.
    const PcmFormat formats[] = {{1, kMixRate, 8}, {2, kMixRate, 8}, {1, kMixRate, 16}, {2, kMixRate, 16}};
    // 60417 / 44100 is exactly 1.37.
    const unsigned frequency = 60417;
    for (const PcmFormat& format : formats) {
        const int frames = 3001;
        std::vector<uint8_t> bytes(size_t(frames) * size_t(format.blockAlign()));
        // The fixed seed gives the same noise on every run, so a failure can be reproduced.
        uint32_t state = 99;
        for (uint8_t& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        // Reads one sample of the source on the mixer's 16-bit scale. For mono, std::min maps both
        // output channels to channel 0. The 16-bit samples are copied out with memcpy because the
        // storage is an array of bytes.
        auto sample = [&](int frame, int channel) {
            const int index = frame * format.channels + std::min(channel, format.channels - 1);
            if (format.bitsPerSample == 8)
                return (int(bytes[size_t(index)]) - 128) * 256.0;
            int16_t s;
            std::memcpy(&s, &bytes[size_t(index) * 2], 2);
            return double(s);
        };
        SoftwareMixer mixer;
        auto buffer = makeBuffer(mixer, format, bytes.data(), unsigned(bytes.size()));
        ASSERT_TRUE(buffer->setVolume(-300));
        ASSERT_TRUE(buffer->setFrequency(frequency));
        buffer->play(true);
        // Uneven pulls, so runs start at every phase.
        std::vector<int16_t> out;
        // The pulls add up to 4054 output frames, or about 5554 input frames, so the 3001-frame
        // loop crosses its end once.
        for (int n : {1, 7, 3, 501, 9, 2000, 33, 1500}) {
            std::vector<int16_t> part = pull(mixer, n);
            out.insert(out.end(), part.begin(), part.end());
        }
        const double gain = std::pow(10.0, -300 / 2000.0);
        const double ratio = double(frequency) / kMixRate;
        for (size_t k = 0; k < out.size() / 2; ++k) {
            // The position is worked out afresh from k instead of being summed step by step, so
            // drift in the mixer's own cursor shows up. Past the end it wraps: k = 2191 gives
            // 3001.67, which becomes 0.67.
            const double at = std::fmod(double(k) * ratio, frames);
            const int f = int(at);
            const double t = at - f;
            for (int ch = 0; ch < 2; ++ch) {
                // The buffer loops, so the frame after the last one is frame 0.
                const double a = sample(f, ch), b = sample((f + 1) % frames, ch);
                ASSERT_NEAR(out[k * 2 + size_t(ch)], (a + (b - a) * t) * gain, 4.0)
                    << format.channels << " ch " << format.bitsPerSample << " bit, frame " << k << " channel " << ch;
            }
        }
    }
}

TEST(SoftwareMixer_Frequency, AcceptsOneHertzToTheMaximum) {
    SoftwareMixer mixer;
    unsigned maxRate = 0;
    ASSERT_TRUE(mixer.getMaxSampleRate(maxRate));
    EXPECT_EQ(maxRate, SoftwareMixer::kMaxFrequency);
    auto buffer = rampBuffer(mixer, 16);
    EXPECT_FALSE(buffer->setFrequency(0));
    EXPECT_FALSE(buffer->setFrequency(maxRate + 1));
    // The two refused calls must leave the original rate in place.
    EXPECT_EQ(buffer->getFrequency(), unsigned(kMixRate));
    EXPECT_TRUE(buffer->setFrequency(maxRate));
    EXPECT_TRUE(buffer->setFrequency(1));
    EXPECT_EQ(buffer->getFrequency(), 1u);
    // At 1 Hz a second of output moves the cursor by one frame.
    buffer->play(true);
    pull(mixer, kMixRate);
    // The cursor moves 1/44100 of a frame per output frame. If that step were rounded down even
    // slightly, 44100 of them would fall short of a whole frame and the position would still read
    // 0.
    EXPECT_EQ(buffer->getCurrentPosition(), 4u);
}

TEST(SoftwareMixer_Looping, WrapsAtTheEndWithoutAGap) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 100);
    buffer->play(true);
    std::vector<int16_t> out = pull(mixer, 250);
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(out[size_t(i) * 2], 10 * (i % 100)) << i;
    EXPECT_TRUE(buffer->isPlaying());
    EXPECT_EQ(buffer->getCurrentPosition(), 50u * 4);

    // Resampled across the end, the last frame leans toward the first.
    buffer->setCurrentPosition(98 * 4);
    buffer->setFrequency(kMixRate / 2);
    out = pull(mixer, 6);
    // The positions are 98, 98.5, 99, 99.5, 0 and 0.5. At 99.5 the value is halfway from 990 to
    // frame 0, hence 495; holding the last frame would give 990.
    const int expected[] = {980, 985, 990, 495, 0, 5};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[size_t(i) * 2], expected[i]) << i;
    EXPECT_EQ(buffer->getCurrentPosition(), 1u * 4);
}

TEST(SoftwareMixer_Looping, NaturalEndStopsAndRewinds) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 100);
    buffer->setCurrentPosition(60 * 4);
    buffer->play(false);
    std::vector<int16_t> out = pull(mixer, 50);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(out[size_t(i) * 2], 10 * (60 + i)) << i;
    // This index counts samples, not frames: the 40 frames left after frame 60 fill samples 0 to
    // 79, and the rest must be silence.
    for (size_t i = 80; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_EQ(buffer->getCurrentPosition(), 0u);

    // Played again, it starts from the beginning.
    buffer->play(false);
    out = pull(mixer, 3);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 0, 10, -10, 20, -20}));

    // A looping buffer switched to non-looping while it plays ends at its next end.
    buffer->play(true);
    // The cursor stands at frame 3 and play does not rewind a buffer that is already playing. 147
    // more frames reach 150, which is frame 50 of the second round. After the switch, 49 frames
    // lead to frame 99 and one more to the end.
    pull(mixer, 147);
    EXPECT_TRUE(buffer->isPlaying());
    buffer->play(false);
    pull(mixer, 49);
    EXPECT_TRUE(buffer->isPlaying());
    pull(mixer, 1);
    EXPECT_FALSE(buffer->isPlaying());
}

TEST(SoftwareMixer_Lock, HandsOutOneOrTwoRegions) {
    SoftwareMixer mixer;
    std::unique_ptr<DeviceBuffer> buffer = mixer.createBuffer(kStereo16, 1000);
    // Locks the whole buffer once to learn where its memory starts. The cases below compare region
    // pointers with this address, so they also check that the storage does not move between locks.
    auto* base = [&] {
        LockedRegions whole;
        EXPECT_TRUE(buffer->lock(0, 1000, whole));
        EXPECT_EQ(whole.second, nullptr);
        EXPECT_EQ(whole.secondBytes, 0u);
        buffer->unlock(whole);
        return static_cast<uint8_t*>(whole.first);
    }();
    // The first two numbers are the request, the other three the regions expected. Locking 300
    // bytes at 900 gives the last 100 bytes and then 200 from the start. Offsets need not fall on
    // a frame.
    struct Case {
        unsigned offset, bytes;
        unsigned firstOffset, firstBytes, secondBytes;
    } cases[] = {
        {0, 1, 0, 1, 0}, {400, 600, 400, 600, 0}, {900, 300, 900, 100, 200}, {999, 1000, 999, 1, 999}, {1, 1000, 1, 999, 1},
    };
    for (const Case& c : cases) {
        LockedRegions regions;
        ASSERT_TRUE(buffer->lock(c.offset, c.bytes, regions)) << c.offset << "+" << c.bytes;
        EXPECT_EQ(regions.first, base + c.firstOffset);
        EXPECT_EQ(regions.firstBytes, c.firstBytes);
        EXPECT_EQ(regions.second, c.secondBytes ? base : nullptr);
        EXPECT_EQ(regions.secondBytes, c.secondBytes);
        buffer->unlock(regions);
    }
    // Refused are an offset at or past the end, a length of zero, and a length greater than the
    // buffer, which would make the regions overlap.
    const unsigned refused[][2] = {{1000, 1}, {5000, 4}, {0, 0}, {0, 1001}, {500, 1001}};
    for (const auto& r : refused) {
        LockedRegions regions;
        // Set beforehand so that the check for null proves a failed lock clears the regions and
        // leaves no stale pointer.
        regions.first = base;
        EXPECT_FALSE(buffer->lock(r[0], r[1], regions)) << r[0] << "+" << r[1];
        EXPECT_EQ(regions.first, nullptr);
        EXPECT_EQ(regions.firstBytes + regions.secondBytes, 0u);
    }
}

TEST(SoftwareMixer_Lock, WrappedWriteIsPlayedInOrder) {
    // A ring of 8 frames: writing 4 frames from frame 6 fills frames 6, 7, 0 and 1.
    SoftwareMixer mixer;
    std::unique_ptr<DeviceBuffer> ring = mixer.createBuffer(kStereo16, 32);
    LockedRegions regions;
    ASSERT_TRUE(ring->lock(24, 16, regions));
    const int16_t data[] = {1, 1, 2, 2, 3, 3, 4, 4};
    std::memcpy(regions.first, data, regions.firstBytes);
    // The second region takes up the source where the first stopped. firstBytes counts bytes, so
    // the sample pointer is cast before the offset is added.
    std::memcpy(regions.second, reinterpret_cast<const uint8_t*>(data) + regions.firstBytes, regions.secondBytes);
    ring->unlock(regions);
    ring->setCurrentPosition(24);
    ring->play(true);
    std::vector<int16_t> out = pull(mixer, 5);
    // The fifth frame is frame 2 of the ring, which was never written and still holds the silence
    // it was created with.
    EXPECT_EQ(out, (std::vector<int16_t>{1, 1, 2, 2, 3, 3, 4, 4, 0, 0}));
}

TEST(SoftwareMixer_StopResume, StopKeepsThePosition) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 100);
    buffer->play(false);
    pull(mixer, 30);
    buffer->stop();
    EXPECT_FALSE(buffer->isPlaying());
    EXPECT_EQ(buffer->getCurrentPosition(), 30u * 4);
    for (int16_t sample : pull(mixer, 50))
        ASSERT_EQ(sample, 0);
    // Mixing while the buffer is stopped must not move its cursor, or the resumed sound below
    // would not start at frame 30 with 300.
    EXPECT_EQ(buffer->getCurrentPosition(), 30u * 4);
    buffer->play(false);
    std::vector<int16_t> out = pull(mixer, 3);
    EXPECT_EQ(out, (std::vector<int16_t>{300, -300, 310, -310, 320, -320}));
}

TEST(SoftwareMixer_Position, SetPositionTakesWholeFramesInsideTheBuffer) {
    SoftwareMixer mixer;
    auto buffer = rampBuffer(mixer, 100);
    EXPECT_TRUE(buffer->setCurrentPosition(43)); // inside frame 10
    EXPECT_EQ(buffer->getCurrentPosition(), 40u);
    EXPECT_TRUE(buffer->setCurrentPosition(399));
    EXPECT_EQ(buffer->getCurrentPosition(), 396u);
    EXPECT_FALSE(buffer->setCurrentPosition(400));
    EXPECT_FALSE(buffer->setCurrentPosition(0xFFFFFFFFu));
    EXPECT_EQ(buffer->getCurrentPosition(), 396u);
    // A trailing partial frame is never played.
    const int16_t data[] = {7, 7, 9};
    auto odd = makeBuffer(mixer, kStereo16, data, 6);
    // The 6 bytes hold one whole frame and half of another. Byte 4 lies inside the buffer but
    // begins the partial frame, so it is refused as a position.
    EXPECT_FALSE(odd->setCurrentPosition(4));
    odd->play(false);
    EXPECT_EQ(pull(mixer, 2), (std::vector<int16_t>{7, 7, 0, 0}));
}

TEST(SoftwareMixer_Lifetime, BuffersOutliveOrPrecedeTheMixer) {
    auto mixer = std::make_unique<SoftwareMixer>();
    auto kept = rampBuffer(*mixer, 10);
    {
        // Destroyed while playing, this buffer must drop out of the mix. If it were still counted,
        // the second frame pulled below would be 20, -20 instead of 10, -10.
        auto gone = rampBuffer(*mixer, 10);
        gone->play(true);
    }
    kept->play(true);
    EXPECT_EQ(pull(*mixer, 2), (std::vector<int16_t>{0, 0, 10, -10}));
    // The mixer goes first while the buffer is still playing. Querying and destroying the buffer
    // afterwards must not depend on the mixer being alive.
    mixer.reset();
    EXPECT_TRUE(kept->isPlaying());
    kept.reset();
}

} // namespace
} // namespace qoz
