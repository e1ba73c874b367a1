// A video object whose Ogg Vorbis sound plays through OpenAL Soft (its null back end plays in real time
// without a sound card), with the audio update thread and the decoding threads running: the game loop
// here runs in real time too, and only what holds at any speed is checked. On the fixed clock of a
// scripted run the same video keeps to its sound frame by frame.

#include "videotesting.h"

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/qoz.h>
#include <qoz/testing/soundfiles.h>
#include <tarvo/timer.h>
#include <videoplayer/TheoraVideoClip.h>
#include <yktypes/testing/scopedswitch.h>

#include <chrono>
#include <cmath>

using tarvovideo::AudioVideoTimer;
using tarvovideo::VideoObject;

namespace {

class OpenALVideoTest : public tarvovideo::testing::VideoTest {
protected:
    // A clip of a 2.2 s sound, its video object counting its PlaybackDone events into done.
    VideoObject* clipWithItsSound(int& done)
    {
        addVideo("clip.ogv", "clip.ogv");
        dir.write("video/clip.ogg", qoz::testing::oggFile(2, 44100, 44100 * 22 / 10));
        tarvoui::Dataset* scene = loadScene(
            R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.ogg" loop="0"/>)");
        VideoObject* object = video(scene);
        count(object, "PlaybackDone", done);
        return object;
    }
};

TEST_F(OpenALVideoTest, TheVideoFollowsItsSoundAndEndsAfterIt)
{
    qoz::init(qoz::Default);
    ASSERT_TRUE(qoz::manager->isEnabled()) << "OpenAL Soft's null device did not open";
    int done = 0;
    VideoObject* object = clipWithItsSound(done);

    frame(0.0f);
    auto* timer = dynamic_cast<AudioVideoTimer*>(object->getTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isAudioDisabled());
    qoz::Player* player = object->getPlayer();
    ASSERT_TRUE(player->isPlaying());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    bool soundEnded = false;
    int doneWhilePlaying = 0;
    // The bound only ends a run that would never end.
    while (Clock::now() - start < std::chrono::seconds(60) && done == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const Clock::time_point now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        frame(dt);
        // The end may come only once the sound has ended, which never plays again: read after the
        // frame, as the audio thread may end the sound at any moment of it.
        if (done > 0 && player->isPlaying())
            ++doneWhilePlaying;
        soundEnded = soundEnded || !player->isPlaying();
    }
    EXPECT_TRUE(soundEnded);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doneWhilePlaying, 0);
    EXPECT_GE(std::chrono::duration<float>(Clock::now() - start).count(), 2.1f);
}

// On the fixed clock of a scripted run (tarvo's ticks and the sound's mixer stepped after each frame),
// the picture keeps to the sound's position frame by frame, and ends after it, however fast the
// decoding threads and the machine are.
TEST_F(OpenALVideoTest, OnAFixedClockThePictureKeepsToItsSoundFrameByFrame)
{
    const yktypes::testing::ScopedSwitch tarvoClock(&tarvo::setFixedClock);
    const yktypes::testing::ScopedSwitch qozClock(&qoz::setFixedClock);
    qoz::init(qoz::Default);
    ASSERT_TRUE(qoz::manager->isEnabled());
    int done = 0;
    VideoObject* object = clipWithItsSound(done);

    const float step = 1.0f / 60.0f;
    const auto tick = [step] {
        tarvo::stepFixedClock(step);
        qoz::stepFixedClock(step);
    };
    frame(0.0f);
    tick();
    auto* timer = dynamic_cast<AudioVideoTimer*>(object->getTimer());
    ASSERT_NE(timer, nullptr);
    qoz::Player* player = object->getPlayer();
    ASSERT_TRUE(player->isPlaying());
    float worstGap = 0.0f;
    int frames = 0, doneWhilePlaying = 0;
    for (; frames < 600 && done == 0; ++frames) {
        const bool playing = player->isPlaying();
        frame(step);
        tick();
        if (playing && done > 0)
            ++doneWhilePlaying;
        const float position = float(player->getSamplePosition()) / 44100.0f;
        // The picture's two seconds end before the sound's 2.2.
        if (player->isPlaying() && position > 0.1f && position < 1.9f)
            worstGap = std::max(worstGap, std::fabs(timer->getTime() - position));
    }
    EXPECT_LT(worstGap, 2.0f * step);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doneWhilePlaying, 0);
    // The sound's 2.2 seconds, to the end of its last chunk of the ring.
    EXPECT_GE(frames, 132);
    EXPECT_LT(frames, 150);
    // The manager goes at the fixture's end, as in the other tests; the clocks at the test's.
}

}  // namespace
