// The engine's video object playing a real Theora clip with a sound track in the test game's chapter
// "media": its speed under the fast time scale, holding inside a paused PausableObject, the script's
// pause and play going on from where it held, and stop then play starting again at frame 0.

#include <vorn/DebugUI.h>
#include <vorn/UI.h>
#include <vorn/testing/luatesting.h>
#include <vorn/testing/mediatesting.h>

#include <filesystem>

#include <qoz/directsound.h>
#include <qoz/sound.h>
#include <qoz/testing/fakedevice.h>
#include <tarvovideo/videotimer.h>
#include <videoplayer/TheoraTimer.h>
#include <videoplayer/TheoraVideoClip.h>
#include <vorn/testing/fixturefile.h>

#ifndef VORN_TEST_CLIPS
#define VORN_TEST_CLIPS "."
#endif

namespace {

using tarvovideo::AudioVideoTimer;
using vorn::testing::MediaTest;
using vorn::testing::scriptOutcome;

unsigned ticks = 0;
unsigned testTicks() { return ticks; }

// A video that tells which frame it showed last.
class ClipVideo : public VornVideoObject {
public:
    using VornVideoObject::VornVideoObject;
    unsigned shownFrame() const { return prevFrameNumber; }
};

class ClipTest : public MediaTest {
protected:
    void SetUp() override
    {
        MediaTest::SetUp();
        ticks = 1000;
        AudioVideoTimer::tickCount = &testTicks;
        // The clip as the video and, under an audio ending, as its sound track.
        const std::string folder = vorn::testing::fixturePath("game") + "/data/chapters/media/video/";
        for (const char* name : {"mediaclip_sound.ogv", "mediaclip_sound.ogg"})
            vorn::testing::copyFixtureFile(std::string(VORN_TEST_CLIPS) + "/sound.ogv", folder + name);
    }
    void TearDown() override
    {
        endTimeWarp();
        MediaTest::TearDown();
        AudioVideoTimer::tickCount = &AudioVideoTimer::systemTickCount;
    }

    // The overlay's time warp (Space held), slow with Ctrl.
    static void timeWarp(bool slow)
    {
        ui->getDebugUI()->timeWarp = true;
        ui->getDebugUI()->ctrlDown = slow;
    }
    static void endTimeWarp()
    {
        ui->getDebugUI()->timeWarp = false;
        ui->getDebugUI()->ctrlDown = false;
    }

    ClipVideo* video(tarvoui::Object* parent)
    {
        auto* object = new ClipVideo("clip", vtypes::Rectangle(0, 0, 32, 24));
        parent->attachAndRegisterChild(object);
        // The names resolve in the object's dataset, the chapter.
        try {
            EXPECT_TRUE(object->setProperty("audio", "mediaclip_sound.ogg"));
            EXPECT_TRUE(object->setProperty("video", "mediaclip_sound"));
            // Played once: the decoder's restart at the end of a pass, which runs ahead of the
            // picture, holds the clip's time for a frame.
            EXPECT_TRUE(object->setProperty("loop", "0"));
        } catch (const yktypes::exception& e) {
            ADD_FAILURE() << e.getMessage();
        }
        return object;
    }
    static qoz::testing::FakeDeviceBuffer* device(qoz::Player* player)
    {
        auto* devicePlayer = dynamic_cast<qoz::DirectSound_Player*>(player);
        return devicePlayer ? static_cast<qoz::testing::FakeDeviceBuffer*>(devicePlayer->getDeviceBuffer()) : nullptr;
    }
    // Waits (briefly) until the workers have the clip's next picture or its end.
    static void waitForDecoding(VornVideoObject* object)
    {
        TheoraVideoClip* clip = object->getClip();
        for (int i = 0; clip && i < 500; ++i) {
            if (clip->getReadyFrameCount() > 0 || clip->endOfFile)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // A frame of dt seconds of game and wall-clock time: the sound device plays on by as much at the
    // player's pitch while the player plays, then the tree updates and draws.
    void play(VornVideoObject* object, float dt)
    {
        waitForDecoding(object);
        ticks += unsigned(dt * 1000.0f + 0.5f);
        if (qoz::Player* player = object->getPlayer()) {
            const bool playing = player->isPlaying() && !player->isPaused();
            const float pitch = ClipTest::pitch(object);
            qoz::Buffer* sound = player->getBuffer();
            const unsigned frameBytes = unsigned(sound->getChannels() * sound->getBitsPerSample() / 8);
            if (qoz::testing::FakeDeviceBuffer* buffer = device(player); buffer && playing)
                buffer->advance(unsigned(dt * pitch * float(sound->getSampleRate())) * frameBytes);
            // The stream refills its ring now rather than at the update thread's next turn.
            qoz::manager->update(dt);
        }
        frame(dt);
        scene->draw();
    }
    void plays(VornVideoObject* object, int count, float dt = 0.1f)
    {
        for (int i = 0; i < count; ++i)
            play(object, dt);
    }
    static float clipTime(VornVideoObject* object) { return object->getClip()->getTimer()->getTime(); }
    static float pitch(VornVideoObject* object)
    {
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        return object->getPlayer()->getPitch();
    }
    std::string call(const std::string& function, VornVideoObject* object)
    {
        return scriptOutcome(function + "('" + std::string(object->getFullName().c_str()) + "') return 'done'");
    }
};

TEST_F(ClipTest, UnderTheFastTimeScaleAVideoWithSoundRunsAtFiveTimesItsSpeed)
{
    ClipVideo* object = video(scene);
    play(object, 0.0f);
    ASSERT_NE(object->getClip(), nullptr);
    ASSERT_NE(object->getPlayer(), nullptr) << "the clip's Vorbis track makes the video's sound";

    timeWarp(false);
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 5.0f);
    EXPECT_FLOAT_EQ(pitch(object), 5.0f);
    EXPECT_EQ(object->getProperty("speed"), "1.000000");

    // The asked speed is scaled too; the slow setting and the end of the time scale follow.
    ASSERT_TRUE(object->setProperty("speed", "2"));
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 10.0f);
    timeWarp(true);
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 0.4f);
    EXPECT_FLOAT_EQ(pitch(object), 0.4f);
    endTimeWarp();
    plays(object, 2);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 2.0f);
    EXPECT_FLOAT_EQ(pitch(object), 2.0f);
}

TEST_F(ClipTest, FastTimeScaleMovesTheSoundedClipFiveTimesAsFarAsTheGameTime)
{
    ClipVideo* object = video(scene);
    play(object, 0.0f);
    ASSERT_NE(object->getPlayer(), nullptr);
    timeWarp(false);
    play(object, 0.0f);
    play(object, 1.0f / 60.0f);  // the player takes the new pitch
    const float start = clipTime(object);
    const unsigned startFrame = object->shownFrame();
    // At 60 frames a second the sound moves less than the sync's gap in a frame, and the picture
    // follows it: 0.3 s of game time are 1.5 s of the clip.
    plays(object, 18, 1.0f / 60.0f);
    EXPECT_NEAR(clipTime(object) - start, 1.5f, 0.1f);
    EXPECT_GE(object->shownFrame(), startFrame + 13);
}

TEST_F(ClipTest, InsideAPausedPausableObjectTheVideoHoldsWithItsSoundAndGoesOnAfter)
{
    auto* pausable = new PausableObject("pausable", vtypes::Rectangle(0, 0, 50, 50));
    scene->attachAndRegisterChild(pausable);
    ClipVideo* inside = video(pausable);
    plays(inside, 3);
    ASSERT_NE(inside->getPlayer(), nullptr);
    const float before = clipTime(inside);
    EXPECT_GT(before, 0.1f);

    session.paused = true;
    play(inside, 0.1f);
    EXPECT_TRUE(inside->isPaused());
    const float held = clipTime(inside);
    const unsigned heldFrame = inside->shownFrame();
    plays(inside, 5);
    EXPECT_FLOAT_EQ(clipTime(inside), held);
    EXPECT_EQ(inside->shownFrame(), heldFrame);
    EXPECT_TRUE(inside->getPlayer()->isPaused());

    session.paused = false;
    plays(inside, 3);
    EXPECT_FALSE(inside->isPaused());
    EXPECT_GT(clipTime(inside), held + 0.15f);
    EXPECT_LT(clipTime(inside), held + 0.5f) << "the time goes on from where it held";
}

TEST_F(ClipTest, ScriptPauseHoldsTheClipAndPlayGoesOnFromThere)
{
    ClipVideo* object = video(scene);
    plays(object, 4);
    ASSERT_NE(object->getPlayer(), nullptr);

    EXPECT_EQ(call("object.VideoObject.pause", object), "done");
    play(object, 0.1f);
    const float held = clipTime(object);
    const unsigned heldFrame = object->shownFrame();
    plays(object, 5);
    EXPECT_FLOAT_EQ(clipTime(object), held);
    EXPECT_EQ(object->shownFrame(), heldFrame);

    EXPECT_EQ(call("object.VideoObject.play", object), "done");
    plays(object, 3);
    EXPECT_GT(clipTime(object), held + 0.15f);
    EXPECT_LT(clipTime(object), held + 0.5f) << "play goes on, it does not start over";
    EXPECT_GT(object->shownFrame(), heldFrame);
}

TEST_F(ClipTest, StopThenPlayStartsAgainAtFrameZero)
{
    ClipVideo* object = video(scene);
    plays(object, 8);
    ASSERT_NE(object->getPlayer(), nullptr);
    ASSERT_GE(object->shownFrame(), 5u);

    EXPECT_EQ(call("object.VideoObject.stop", object), "done");
    plays(object, 3);
    EXPECT_NEAR(clipTime(object), 0.0f, 1e-3f);

    EXPECT_EQ(call("object.VideoObject.play", object), "done");
    play(object, 0.0f);
    EXPECT_EQ(object->shownFrame(), 0u);
    plays(object, 3);
    EXPECT_GT(clipTime(object), 0.15f);
    EXPECT_LT(clipTime(object), 0.5f);
    EXPECT_GE(object->shownFrame(), 1u);
}

} // namespace
