// Clip timing, frame selection, dropping, looping and seek requests, driven by a codec-free clip.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "fakeclip.h"
#include "videoplayer/TheoraException.h"

namespace {

// A 10 s clip at 1 frame a second whose decoding has wrapped once (restarted) when looping.
struct TenSecondClip : FakeClip {
    TenSecondClip(bool looping) : FakeClip(TheoraOutputMode::Rgb, 4, 8, 4, 1.0f, 10)
    {
        load(nullptr);
        autoRestart = looping;
        restarted = looping;
    }
};

}  // namespace

TEST(TheoraVideoClip, StopsAtTheEndWithoutLooping)
{
    TenSecondClip clip(false);
    clip.getTimer()->seek(9.9f);
    clip.update(0.5f);
    EXPECT_FLOAT_EQ(clip.getTimer()->getTime(), 10.0f);
    clip.update(0.5f);
    EXPECT_FLOAT_EQ(clip.getTimer()->getTime(), 10.0f);
    EXPECT_EQ(clip.playbackIteration, 0);
}

TEST(TheoraVideoClip, WrapsTheTimeWhenLooping)
{
    struct Case {
        float delta;
        int passes;
    } cases[] = {{0.5f, 1}, {20.5f, 3}};
    for (const Case& c : cases) {
        TenSecondClip clip(true);
        clip.getTimer()->seek(9.9f);
        clip.update(c.delta);
        EXPECT_NEAR(clip.getTimer()->getTime(), 0.4f, 1e-4) << c.delta;
        EXPECT_EQ(clip.playbackIteration, c.passes) << c.delta;
    }
    // Before decoding has wrapped, a looping clip waits at the end.
    TenSecondClip clip(true);
    clip.restarted = false;
    clip.getTimer()->seek(9.9f);
    clip.update(0.5f);
    EXPECT_FLOAT_EQ(clip.getTimer()->getTime(), 10.0f);
}

TEST(TheoraVideoClip, WithoutAUsableDurationTimeJustRuns)
{
    for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()}) {
        TenSecondClip clip(true);
        clip.setDuration(duration);
        clip.getTimer()->seek(5.0f);
        clip.update(1e6f);
        EXPECT_FLOAT_EQ(clip.getTimer()->getTime(), 5.0f + 1e6f) << duration;
        EXPECT_EQ(clip.playbackIteration, 0) << duration;
    }
}

TEST(TheoraVideoClip, SpeedZeroHoldsTheClip)
{
    for (bool looping : {false, true}) {
        TenSecondClip clip(looping);
        clip.getTimer()->setSpeed(0.0f);
        clip.getTimer()->seek(12.0f);  // beyond the end, as after a seek to the end and a speed change
        clip.update(0.5f);
        EXPECT_FLOAT_EQ(clip.getTimer()->getTime(), 12.0f);
        EXPECT_TRUE(clip.isTimerStopped());
    }
}

TEST(TheoraVideoClip, SeekRequestsAreClampedToTheClip)
{
    TenSecondClip clip(false);
    struct Case {
        float time;
        int frame;
    } cases[] = {{-1.0f, 0}, {1.99f, 1}, {30.0f, 10}, {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        clip.firstFrameDisplayed = true;
        clip.endOfFile = true;
        clip.seek(c.time);
        EXPECT_EQ(clip.seekFrame, c.frame) << c.time;
        EXPECT_FALSE(clip.firstFrameDisplayed);
        EXPECT_FALSE(clip.endOfFile);
    }
    // A pending seek hides the queue.
    clip.decodeNextFrame();
    EXPECT_EQ(clip.getNextFrame(), nullptr);
    EXPECT_EQ(clip.getReadyFrameCount(), 0);
}

TEST(TheoraVideoClip, DropsLateFramesButKeepsTheNewest)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4, 8, 4, 10.0f, 100);
    clip.load(nullptr);
    for (int i = 0; i < 4; ++i) clip.decodeNextFrame();
    clip.getTimer()->seek(5.0f);
    TheoraVideoFrame* frame = clip.getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameNumber, 3u);
    EXPECT_EQ(clip.getNumDroppedFrames(), 3);

    TheoraMutex::ScopeLock lock(clip.getFrameQueue()->getMutex());
    EXPECT_EQ(clip.dropOutdatedFrames(9.0f), 0);  // one ready frame left
}

TEST(TheoraVideoClip, ShowsTheFirstFrameAtOnceAndLaterOnesOnTime)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4, 8, 4, 10.0f, 100);
    clip.load(nullptr);
    clip.nextFrame = 5;  // due at 0.5 s
    clip.decodeNextFrame();
    clip.decodeNextFrame();
    TheoraVideoFrame* first = clip.getNextFrame();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->frameNumber, 5u);
    clip.popFrame();
    EXPECT_EQ(clip.getNextFrame(), nullptr);  // frame 6 is due at 0.6 s
    clip.update(0.6f);
    ASSERT_NE(clip.getNextFrame(), nullptr);
    EXPECT_EQ(clip.getNextFrame()->frameNumber, 6u);
    EXPECT_EQ(clip.getNumDisplayedFrames(), 1);
}

TEST(TheoraVideoClip, FramesOfTheNextPassWaitForTheWrap)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4, 8, 4, 10.0f, 3);  // 0.3 s
    clip.load(nullptr);
    clip.setAutoRestart(true);
    for (int i = 0; i < 4; ++i) clip.decodeNextFrame();  // frames 0 1 2, then 0 of the second pass
    clip.getTimer()->seek(0.25f);
    TheoraVideoFrame* frame = clip.getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameNumber, 2u);
    clip.popFrame();
    EXPECT_EQ(clip.getNextFrame(), nullptr);
    clip.update(0.1f);  // wraps to 0.05 s of the second pass
    EXPECT_EQ(clip.playbackIteration, 1);
    frame = clip.getNextFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->frameNumber, 0u);
    EXPECT_EQ(frame->iteration, 1);
}

TEST(TheoraVideoClip, IsDoneOnceTheLastFrameIsTaken)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4, 8, 4, 10.0f, 2);
    clip.load(nullptr);
    clip.decodeNextFrame();
    clip.decodeNextFrame();
    EXPECT_TRUE(clip.endOfFile);
    EXPECT_FALSE(clip.isDone());
    clip.getTimer()->seek(1.0f);
    ASSERT_NE(clip.getNextFrame(), nullptr);
    clip.popFrame();
    EXPECT_TRUE(clip.isDone());
}

// What an owner on a fixed clock waits for: the pictures due at the clip's time, that is a ready frame
// due later, or the end of the decoding, or a queue with no frame left to decode into.
TEST(TheoraVideoClip, HasItsDueFramesOnceAFrameDueLaterIsReady)
{
    FakeClip clip(TheoraOutputMode::Rgb, 4, 8, 4, 10.0f, 6);  // 0.6 s
    clip.load(nullptr);
    clip.getTimer()->seek(0.15f);
    EXPECT_FALSE(clip.hasDueFrames());  // nothing decoded
    clip.decodeNextFrame();             // frame 0, from 0 s
    clip.decodeNextFrame();             // frame 1, from 0.1 s
    EXPECT_FALSE(clip.hasDueFrames());  // frame 2 (0.2 s) may still be the one due
    clip.decodeNextFrame();
    EXPECT_TRUE(clip.hasDueFrames());
    clip.waitForDueFrames(10.0f);  // returns at once
    clip.getTimer()->seek(0.35f);
    EXPECT_FALSE(clip.hasDueFrames());
    clip.decodeNextFrame();  // frame 3: the queue of four is full
    EXPECT_TRUE(clip.hasDueFrames());
    clip.getFrameQueue()->clear();
    EXPECT_FALSE(clip.hasDueFrames());
    clip.endOfFile = true;
    EXPECT_TRUE(clip.hasDueFrames());
    clip.endOfFile = false;
    clip.seek(0.0f);  // a seek not carried out yet
    EXPECT_FALSE(clip.hasDueFrames());
}

TEST(TheoraVideoClip, WaitForCacheRestoresTheTimer)
{
    for (bool paused : {false, true}) {
        FakeClip clip(TheoraOutputMode::Rgb, 8);
        clip.load(nullptr);
        if (paused) clip.getTimer()->pause();
        clip.decodeNextFrame();
        clip.decodeNextFrame();
        clip.waitForCache(0.25f, 0.5f);  // two of eight are ready
        clip.waitForCache(1.0f, 0.05f);  // gives up
        EXPECT_EQ(clip.getTimer()->isPaused(), paused);
        EXPECT_FALSE(clip.waitingForCache);
        EXPECT_FALSE(clip.isTimeHeld());
    }
}

TEST(TheoraVideoClip, RefusesAnUndefinedOutputMode)
{
    try {
        FakeClip clip(TheoraOutputMode::TH_UNDEFINED, 4, 8, 4, 10.0f, 100, "bad.ogv");
        FAIL() << "no error";
    } catch (const _TheoraGenericException& e) {
        EXPECT_EQ(e.getFullErrorString(), "[TheoraVideoClip.cpp:310] - Invalid output mode: TH_UNDEFINED for video: bad.ogv");
    }
}

TEST(TheoraVideoClip, ChangingTheOutputModeResizesTheFrames)
{
    FakeClip clip(TheoraOutputMode::Grey, 3, 8, 4);
    clip.load(nullptr);
    EXPECT_EQ(clip.getFrameQueue()->getFrames().front()->getBufferSize(), 32u);
    clip.setOutputMode(TheoraOutputMode::Bgrx);
    EXPECT_EQ(clip.getFrameQueue()->getSize(), 3);
    EXPECT_EQ(clip.getFrameQueue()->getFrames().front()->getBufferSize(), 128u);
    EXPECT_EQ(clip.getOutputMode(), TheoraOutputMode::Bgrx);
}
