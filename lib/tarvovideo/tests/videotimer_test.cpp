// The bridge's timers: the object's pause as the workers see it, and the sound-following timer on the
// silent back end and on a scripted sound device whose play cursor the test moves, with a tick count
// the test sets.

#include "tarvovideo/videotimer.h"

#include <qoz/audiomanager.h>
#include <qoz/directsound.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/sound.h>
#include <qoz/testing/fakedevice.h>
#include <qoz/testing/soundfiles.h>
#include <yktypes/testing/tempdir.h>

#include <gtest/gtest.h>

#include <memory>

using tarvovideo::AudioVideoTimer;
using tarvovideo::VideoTimer;

namespace {

unsigned timerTicks = 0;
unsigned testTimerTicks() { return timerTicks; }

constexpr int kTimerRate = 8000;  // mono 16-bit: 16,000 bytes a second

class TimerTest : public ::testing::Test {
protected:
    TimerTest() : cwd(dir.path)
    {
        timerTicks = 5000;
        AudioVideoTimer::tickCount = &testTimerTicks;
    }
    ~TimerTest() override
    {
        if (qoz::manager && player)
            qoz::manager->destroyPlayer(player);
        qoz::destroy();
        AudioVideoTimer::tickCount = &AudioVideoTimer::systemTickCount;
    }

    // A sound of the given length on the silent back end or on the scripted device.
    void makePlayer(bool silent, float seconds = 4.0f)
    {
        if (silent) {
            qoz::initWithDevice(qoz::Disabled, nullptr, 0.01f, "", nullptr);
        } else {
            qoz::manager = new qoz::DirectSound_AudioManager(nullptr, 0.01f, "", [] {
                return std::unique_ptr<qoz::SoundDevice>(new qoz::testing::FakeDevice());
            });
        }
        qoz::manager->createCategory("video", qoz::LoadNow, qoz::Disk);
        dir.write("sound.wav", qoz::testing::wavFile(1, kTimerRate, 16, std::string(size_t(seconds * kTimerRate) * 2, '\0')));
        qoz::Sound* sound = qoz::manager->createSound("sound.wav", "video");
        ASSERT_NE(sound, nullptr);
        player = qoz::manager->createPlayer(sound->getName());
    }
    qoz::testing::FakeDeviceBuffer* device()
    {
        return static_cast<qoz::testing::FakeDeviceBuffer*>(static_cast<qoz::DirectSound_Player*>(player)->getDeviceBuffer());
    }
    // The sound plays on by the given seconds.
    void playSound(float seconds) { device()->advance(unsigned(seconds * kTimerRate) * 2); }
    // Wall-clock and frame time move on together.
    static void step(AudioVideoTimer& timer, int milliseconds)
    {
        timerTicks += unsigned(milliseconds);
        timer.update(float(milliseconds) / 1000.0f);
    }

    yktypes::testing::TempDir dir;
    yktypes::testing::WorkingDir cwd;
    qoz::Player* player = nullptr;
};

TEST(VideoTimer, StandsStillWhileItsObjectIsPaused)
{
    VideoTimer timer(nullptr);
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.5f);
    timer.setObjectPaused(true);
    EXPECT_TRUE(timer.isPaused());
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.5f);
    timer.setObjectPaused(false);
    timer.pause();
    EXPECT_TRUE(timer.isPaused());
    timer.play();
    timer.setSpeed(2.0f);
    timer.update(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 1.5f);
}

TEST_F(TimerTest, WithoutAudioTheVideoRunsOnItsOwnClockAtItsSpeedBehindTheOffsetFromEachSeek)
{
    makePlayer(true);
    AudioVideoTimer timer(nullptr, player, 0.25f);
    EXPECT_TRUE(timer.isAudioDisabled());
    for (int i = 0; i < 10; ++i)
        step(timer, 100);
    EXPECT_NEAR(timer.getTime(), 0.75f, 1e-4f);
    timer.setSpeed(2.0f);
    for (int i = 0; i < 5; ++i)
        step(timer, 100);
    EXPECT_NEAR(timer.getTime(), 1.75f, 1e-4f);
    EXPECT_FALSE(player->isPlaying());
    // A seek (a wrap, a stop) moves the clock, which goes on from there.
    timer.seek(0.5f);
    EXPECT_FLOAT_EQ(timer.getTime(), 0.5f);
    step(timer, 100);
    EXPECT_NEAR(timer.getTime(), 0.7f, 1e-4f);
}

TEST_F(TimerTest, FollowsASoundThatMovesInHalfSecondSteps)
{
    makePlayer(false);
    AudioVideoTimer timer(nullptr, player, 0.0f);
    EXPECT_FALSE(timer.isAudioDisabled());
    step(timer, 0);
    ASSERT_TRUE(timer.isStarted());
    ASSERT_TRUE(player->isPlaying());
    float previous = timer.getTime();
    for (int ms = 50; ms <= 3000; ms += 50) {
        if (ms % 500 == 0)
            playSound(0.5f);
        step(timer, 50);
        const float now = timer.getTime();
        // No jumps and no steps back: the video stays within a tenth of a second behind the sound.
        EXPECT_GE(now, previous) << ms;
        EXPECT_LE(now - previous, 0.06f) << ms;
        EXPECT_NEAR(now, ms / 1000.0f, 0.11f) << ms;
        previous = now;
    }
}

TEST_F(TimerTest, AGapIsClosedOverAboutASecond)
{
    makePlayer(false);
    AudioVideoTimer timer(nullptr, player, 0.0f);
    step(timer, 0);
    for (int i = 0; i < 4; ++i)
        step(timer, 50);
    EXPECT_NEAR(timer.getTime(), 0.2f, 1e-4f);
    // The sound is found 0.6 s ahead: the video does not jump there.
    playSound(0.8f);
    step(timer, 50);
    EXPECT_LT(timer.getTime(), 0.3f);
    EXPECT_NEAR(timer.getPendingCorrection(), 0.57f, 0.005f);
    for (int i = 0; i < 10; ++i)
        step(timer, 50);
    EXPECT_GT(timer.getPendingCorrection(), 0.2f);  // half a second later, about half of it is left
    EXPECT_LT(timer.getPendingCorrection(), 0.35f);
    for (int i = 0; i < 12; ++i)
        step(timer, 50);
    EXPECT_EQ(timer.getPendingCorrection(), 0.0f);
    // The sound's position when it was found plus the wall-clock time since.
    EXPECT_NEAR(timer.getTime(), 0.8f + 22 * 0.05f, 0.01f);
}

TEST_F(TimerTest, SyncOffsetShowsTheVideoBehindTheSound)
{
    makePlayer(false);
    AudioVideoTimer timer(nullptr, player, 0.2f);
    step(timer, 0);
    for (int i = 0; i < 10; ++i) {
        playSound(0.05f);
        step(timer, 50);
    }
    EXPECT_NEAR(timer.getSyncedTime(), 0.5f, 1e-3f);
    EXPECT_NEAR(timer.getTime(), 0.3f, 1e-3f);
}

TEST_F(TimerTest, PausingTheVideoPausesTheSoundWithoutAFadeAndResumesIt)
{
    makePlayer(false);
    AudioVideoTimer timer(nullptr, player, 0.0f);
    step(timer, 0);
    for (int i = 0; i < 4; ++i) {
        playSound(0.05f);
        step(timer, 50);
    }
    timer.setObjectPaused(true);
    step(timer, 50);
    EXPECT_TRUE(player->isPaused());
    EXPECT_EQ(player->getFadeSpeed(), 0.0f);
    EXPECT_FALSE(device()->isPlaying());
    const float held = timer.getTime();
    for (int i = 0; i < 5; ++i)
        step(timer, 50);
    EXPECT_FLOAT_EQ(timer.getTime(), held);

    timer.setObjectPaused(false);
    step(timer, 50);
    EXPECT_FALSE(player->isPaused());
    EXPECT_TRUE(device()->isPlaying());
    playSound(0.05f);
    step(timer, 50);
    EXPECT_NEAR(timer.getTime(), 0.25f, 1e-3f);
}

TEST_F(TimerTest, AfterItsSoundEndsTheVideoTakesOneStepPerUpdate)
{
    makePlayer(false, 0.5f);
    AudioVideoTimer timer(nullptr, player, 0.0f);
    step(timer, 0);
    for (int i = 0; i < 10; ++i) {
        playSound(0.05f);
        step(timer, 50);
    }
    playSound(0.1f);  // past the end: the sound stops
    ASSERT_FALSE(player->isPlaying());
    const float ended = timer.getTime();
    timer.setSpeed(1.5f);
    for (int i = 0; i < 4; ++i)
        step(timer, 100);
    EXPECT_NEAR(timer.getTime(), ended + 4 * 0.15f, 1e-4f);
}

}  // namespace
