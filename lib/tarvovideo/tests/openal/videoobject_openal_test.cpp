// A video object whose Ogg Vorbis sound plays through OpenAL Soft (its null back end plays in real time
// without a sound card), with the audio update thread and the decoding threads running: the game loop
// here runs in real time too.

#include "videotesting.h"

#include <qoz/audiomanager.h>
#include <qoz/player.h>
#include <qoz/testing/soundfiles.h>
#include <videoplayer/TheoraVideoClip.h>

#include <chrono>
#include <cmath>

using tarvovideo::AudioVideoTimer;
using tarvovideo::VideoObject;

namespace {

class OpenALVideoTest : public tarvovideo::testing::VideoTest {};

TEST_F(OpenALVideoTest, TheVideoFollowsItsSoundAndEndsAfterIt)
{
    qoz::init(qoz::Default);
    ASSERT_TRUE(qoz::manager->isEnabled()) << "OpenAL Soft's null device did not open";
    addVideo("clip.ogv", "clip.ogv");
    dir.write("video/clip.ogg", qoz::testing::oggFile(2, 44100, 44100 * 22 / 10));
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.ogg" loop="0"/>)");
    VideoObject* object = video(scene);
    int done = 0;
    count(object, "PlaybackDone", done);

    frame(0.0f);
    auto* timer = dynamic_cast<AudioVideoTimer*>(object->getTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(timer->isAudioDisabled());
    qoz::Player* player = object->getPlayer();
    ASSERT_TRUE(player->isPlaying());

    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    Clock::time_point last = start;
    float worstGap = 0.0f;
    bool soundEnded = false;
    int doneWhilePlaying = 0;
    while (Clock::now() - start < std::chrono::seconds(6) && done == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
        const Clock::time_point now = Clock::now();
        const float dt = std::chrono::duration<float>(now - last).count();
        last = now;
        const bool playing = player->isPlaying();
        frame(dt);
        if (playing && done > 0)
            ++doneWhilePlaying;
        soundEnded = soundEnded || !player->isPlaying();
        // Once under way, the picture stays with the sound until the picture ends.
        const float position = float(player->getSamplePosition()) / 44100.0f;
        const float elapsed = std::chrono::duration<float>(now - start).count();
        if (player->isPlaying() && elapsed > 0.3f && elapsed < 1.8f)
            worstGap = std::max(worstGap, std::fabs(timer->getTime() - position));
    }
    EXPECT_LT(worstGap, 0.25f);
    EXPECT_TRUE(soundEnded);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(doneWhilePlaying, 0);
    EXPECT_GE(std::chrono::duration<float>(Clock::now() - start).count(), 2.1f);
}

}  // namespace
