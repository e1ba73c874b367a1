// The plain timer and the sound packet queue.

#include <vector>

#include <gtest/gtest.h>

#include "videoplayer/TheoraAudioInterface.h"
#include "videoplayer/TheoraAudioPacketQueue.h"
#include "videoplayer/TheoraTimer.h"

// Worked through: 0.25 s at speed 1 gives 0.25, the paused second adds nothing, and 0.5 s at speed
// 2 adds 1.0, so the time reads 1.25.
TEST(TheoraTimer, AdvancesBySpeedUnlessPaused)
{
    TheoraTimer timer;
    timer.update(0.25f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.25f);
    timer.pause();
    timer.update(1.0f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.25f);
    EXPECT_TRUE(timer.isPaused());
    timer.play();
    timer.setSpeed(2.0f);
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 1.25f);
    // Stopping keeps both the time and the speed, and does not count as a pause.
    timer.stop();
    EXPECT_FLOAT_EQ(timer.getTime(), 1.25f);
    EXPECT_FLOAT_EQ(timer.getSpeed(), 2.0f);
    EXPECT_FALSE(timer.isPaused());
    timer.seek(7.0f);
    EXPECT_FLOAT_EQ(timer.getTime(), 7.0f);
}

namespace {

// Sets the inherited channel count and rate directly, so the queue can be tested without an audio
// decoder.
class PacketQueue : public TheoraAudioPacketQueue {
public:
    PacketQueue(int channels, int rate)
    {
        numAudioChannels = channels;
        audioFrequency = rate;
    }
};

class Sink : public TheoraAudioInterface {
public:
    // Copies the samples, so the test can check them after the flush whatever becomes of the
    // packets.
    void insertData(float* samples, int count) override { received.insert(received.end(), samples, samples + count); }
    std::vector<float> received;
};

}  // namespace

TEST(TheoraAudioPacketQueue, InterleavesScalesAndMeasuresPackets)
{
    PacketQueue queue(2, 44100);
    std::vector<float> left(1000, 0.5f), right(1000, -1.0f);
    left[1] = 0.25f;
    float* channels[] = {left.data(), right.data()};
    queue.addAudioPacket(channels, 1000, 1.0f);
    queue.addAudioPacket(channels, 1000, 0.5f);
    // Two packets of 1000 samples for 2 channels make 4000 values; a second takes 44100 * 2 =
    // 88200 of them.
    EXPECT_FLOAT_EQ(queue.getAudioPacketQueueLength(), 4000.0f / 88200.0f);

    const TheoraAudioPacket* first = queue.getFirstPacket();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->numSamples, 2000);
    // Left and right alternate, so left[1] lands at index 2.
    EXPECT_EQ(std::vector<float>(first->pcm, first->pcm + 4), (std::vector<float>{0.5f, -1.0f, 0.25f, -1.0f}));
    const TheoraAudioPacket* second = first->next;
    EXPECT_EQ(std::vector<float>(second->pcm, second->pcm + 4), (std::vector<float>{0.25f, -0.5f, 0.125f, -0.5f}));

    Sink sink;
    queue.flushAudioPackets(&sink);
    EXPECT_EQ(queue.getFirstPacket(), nullptr);
    ASSERT_EQ(sink.received.size(), 4000u);
    EXPECT_FLOAT_EQ(sink.received[2], 0.25f);
    // Index 2002 is left[1] of the second packet, behind the first packet's 2000 values: 0.25 *
    // 0.5 = 0.125.
    EXPECT_FLOAT_EQ(sink.received[2002], 0.125f);
    EXPECT_FLOAT_EQ(queue.getAudioPacketQueueLength(), 0.0f);
}

TEST(TheoraAudioPacketQueue, RefusesImpossiblePackets)
{
    PacketQueue queue(2, 44100);
    float sample = 0;
    float* channels[] = {&sample, &sample};
    // 2^29 samples for 2 channels are 2^30 floats, or 4 GiB. Each channel holds a single float
    // here, so the refusal has to come before any sample is read.
    EXPECT_THROW(queue.addAudioPacket(channels, 1 << 29, 1.0f), std::bad_alloc);
    EXPECT_EQ(queue.getFirstPacket(), nullptr);
}
