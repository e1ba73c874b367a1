// Video objects of a dataset playing their clips frame by frame while the decoding threads work: the
// clock with and without sound (silent back end and a scripted sound device), "PlaybackDone", speed,
// pausing and looping.

#include "videotesting.h"

#include <qoz/audiomanager.h>
#include <qoz/directsound.h>
#include <qoz/player.h>
#include <qoz/sound.h>
#include <qoz/testing/fakedevice.h>
#include <qoz/testing/soundfiles.h>
#include <tarvoui/texture.h>
#include <videoplayer/TheoraFrameQueue.h>
#include <videoplayer/TheoraVideoClip.h>
#include <yktypes/testing/logcapture.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

using tarvovideo::AudioVideoTimer;
using tarvovideo::VideoObject;
using tarvovideo::VideoTimer;

namespace {

unsigned ticks = 0;
unsigned testTicks() { return ticks; }

constexpr int kRate = 44100;  // the scripted device's sounds: mono 16-bit

class PlaybackTest : public tarvovideo::testing::VideoTest {
protected:
    void SetUp() override
    {
        VideoTest::SetUp();
        ticks = 1000;
        AudioVideoTimer::tickCount = &testTicks;
        addVideo("clip.ogv", "clip.ogv");
    }
    void TearDown() override
    {
        VideoTest::TearDown();
        AudioVideoTimer::tickCount = &AudioVideoTimer::systemTickCount;
    }

    // The audio manager over a sound device whose play cursor the test moves; no update thread.
    void scriptedAudio()
    {
        qoz::destroy();
        qoz::manager = new qoz::DirectSound_AudioManager(nullptr, 0.01f, "", [] {
            return std::unique_ptr<qoz::SoundDevice>(new qoz::testing::FakeDevice());
        });
    }
    void writeSound(const std::string& name, float seconds)
    {
        dir.write("video/" + name, qoz::testing::wavFile(1, kRate, 16, std::string(size_t(seconds * kRate) * 2, '\0')));
    }
    // A clip that plays once with a 3-second sound, started and run for half a second.
    VideoObject* startClipWithSound()
    {
        scriptedAudio();
        writeSound("clip.wav", 3.0f);
        VideoObject* object = video(loadScene(
            R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.wav" loop="0"/>)"));
        play(object, 0.0f);
        for (int i = 0; i < 5; ++i)
            play(object, 0.1f);
        return object;
    }
    static qoz::testing::FakeDeviceBuffer* device(qoz::Player* player)
    {
        auto* devicePlayer = dynamic_cast<qoz::DirectSound_Player*>(player);
        return devicePlayer ? static_cast<qoz::testing::FakeDeviceBuffer*>(devicePlayer->getDeviceBuffer()) : nullptr;
    }

    // Waits until the workers have decoded the pictures due at the clip's time (or its end), as a run
    // on a fixed clock does: the bound only ends a wait for a decoder that never delivers.
    static void waitForDecoding(VideoObject* object)
    {
        if (TheoraVideoClip* clip = object->getClip())
            clip->waitForDueFrames(30.0f);
    }
    // A frame of dt seconds of game and wall-clock time, the sound device playing on by as much.
    void play(VideoObject* object, float dt)
    {
        waitForDecoding(object);
        ticks += unsigned(dt * 1000.0f + 0.5f);
        frame(dt, [&] {
            if (qoz::Player* player = object->getPlayer()) {
                if (qoz::testing::FakeDeviceBuffer* buffer = device(player))
                    buffer->advance(unsigned(dt * kRate) * 2);
                qoz::manager->update(dt);
            }
        });
    }
    static float soundPosition(qoz::Player* player)
    {
        return float(player->getSamplePosition()) / float(kRate);
    }
    // The frames written into the video's two textures.
    static int uploads(VideoObject* object)
    {
        int writes = 0;
        for (tarvoui::Texture* texture : {object->getVideoTexture(), object->getNextVideoTexture()})
            writes += static_cast<recording::RecordingTexture*>(texture->getTexture())->regionWrites;
        return writes;
    }
};

TEST_F(PlaybackTest, OnTheSilentBackEndAVideoWithSoundRunsOnItsOwnClockAndEndsOnce)
{
    qoz::initWithDevice(qoz::Disabled, nullptr, 0.01f, "", nullptr);
    writeSound("clip.wav", 2.5f);
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.wav" loop="0"/>)");
    VideoObject* object = video(scene);
    int done = 0;
    count(object, "PlaybackDone", done);

    play(object, 0.0f);
    ASSERT_NE(object->getClip(), nullptr);
    auto* timer = dynamic_cast<AudioVideoTimer*>(object->getTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isAudioDisabled());
    EXPECT_EQ(object->getSound()->getCategory()->getName(), "video");
    for (int i = 1; i <= 15; ++i) {
        play(object, 0.1f);
        EXPECT_NEAR(timer->getTime(), i * 0.1f, 1e-4f);
        EXPECT_EQ(object->getProperty("state"), "playing");
    }
    for (int i = 0; i < 15; ++i)
        play(object, 0.1f);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(object->getProperty("state"), "stopped");
    EXPECT_TRUE(object->isClipDone());
    EXPECT_GE(uploads(object), 10);
}

TEST_F(PlaybackTest, FollowsItsSoundAndEndsOnlyOnceTheSoundHasEnded)
{
    scriptedAudio();
    writeSound("clip.wav", 3.0f);
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.wav" loop="0"/>)");
    VideoObject* object = video(scene);
    int done = 0;
    count(object, "PlaybackDone", done);
    play(object, 0.0f);
    ASSERT_NE(dynamic_cast<AudioVideoTimer*>(object->getTimer()), nullptr);
    qoz::Player* player = object->getPlayer();
    ASSERT_TRUE(player->isPlaying());
    EXPECT_EQ(object->getSound()->getCategory()->getName(), "video");
    EXPECT_EQ(object->getSound()->getCategory()->getBufferMode(), qoz::Streamed);
    EXPECT_EQ(object->getSound()->getCategory()->getSourceMode(), qoz::Ram);

    for (int i = 0; i < 15; ++i) {
        play(object, 0.1f);
        EXPECT_NEAR(object->getClip()->getTimer()->getTime(), soundPosition(player), 0.01f) << i;
    }
    // The picture ends at 2 s, its sound at 3 s.
    for (int i = 0; i < 12; ++i)
        play(object, 0.1f);
    EXPECT_TRUE(object->getClip()->isDone());
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(done, 0);
    for (int i = 0; i < 20 && player->isPlaying(); ++i) {
        EXPECT_EQ(done, 0);
        play(object, 0.1f);
    }
    EXPECT_FALSE(player->isPlaying());
    play(object, 0.1f);
    EXPECT_EQ(done, 1);
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_EQ(done, 1);
}

TEST_F(PlaybackTest, SoundFollowsSpeedAndPausesWithTheObject)
{
    scriptedAudio();
    writeSound("clip.wav", 3.0f);
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.wav" speed="2"/>)");
    VideoObject* object = video(scene);
    play(object, 0.0f);
    qoz::Player* player = object->getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_FLOAT_EQ(player->getPitch(), 2.0f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 2.0f);
    object->setProperty("speed", "0.5");
    play(object, 0.1f);
    EXPECT_FLOAT_EQ(player->getPitch(), 0.5f);

    // A transparent object counts as paused: its sound pauses without a fade and its time stands still.
    object->setAlpha(0);
    play(object, 0.1f);
    EXPECT_TRUE(object->isPaused());
    EXPECT_TRUE(player->isPaused());
    EXPECT_EQ(player->getFadeSpeed(), 0.0f);
    const float held = object->getClip()->getTimer()->getTime();
    for (int i = 0; i < 3; ++i)
        play(object, 0.1f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getTime(), held);
    object->setAlpha(255);
    play(object, 0.1f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_FALSE(object->isPaused());
}

TEST_F(PlaybackTest, WithoutSoundSpeedScalesTheClock)
{
    tarvoui::Dataset* scene =
        loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" speed="0.5" loop="0"/>)");
    VideoObject* object = video(scene);
    play(object, 0.0f);
    ASSERT_NE(object->getTimer(), nullptr);
    EXPECT_EQ(dynamic_cast<AudioVideoTimer*>(object->getTimer()), nullptr);
    for (int i = 0; i < 10; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(object->getClip()->getTimer()->getTime(), 0.5f, 1e-4f);
    object->setProperty("speed", "2");
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(object->getClip()->getTimer()->getTime(), 1.5f, 1e-4f);
    object->setSpeed(1.0f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getSpeed(), 1.0f);
}

// A looping video raises "PlaybackDone" once per pass, and a seek back is no pass. So does one whose
// sound cannot be heard (muted: the silent back end; or no sound device): its own clock goes on from
// each wrap and seek, not from where it was before them.
TEST_F(PlaybackTest, LoopingRaisesPlaybackDoneAtEachWrapButNotForASeek)
{
    enum Sound { None, Muted, NoDevice };
    for (const Sound sound : {None, Muted, NoDevice}) {
        SCOPED_TRACE(sound == None ? "no sound" : sound == Muted ? "muted" : "no sound device");
        if (sound == Muted)
            qoz::initWithDevice(qoz::Disabled, nullptr, 0.01f, "", nullptr);
        else if (sound == NoDevice)
            qoz::initWithDevice(qoz::Default, nullptr, 0.01f, "", [] { return std::unique_ptr<qoz::SoundDevice>(); });
        if (sound != None)
            writeSound("clip.wav", 2.0f);
        tarvoui::Dataset* scene = loadScene(std::string(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip")") +
                                            (sound != None ? R"( audio="clip.wav"/>)" : "/>"));
        VideoObject* object = video(scene);
        int done = 0;
        count(object, "PlaybackDone", done);
        // Frames until the given number of raises (the decoding threads may lag on a busy machine).
        auto playUntil = [&](int raises) {
            int frames = 0;
            for (; frames < 100 && done < raises; ++frames)
                play(object, 0.1f);
            return frames;
        };
        play(object, 0.0f);
        EXPECT_EQ(dynamic_cast<AudioVideoTimer*>(object->getTimer()) != nullptr, sound != None);
        EXPECT_GE(playUntil(1), 19);  // the 2 s clip wrapped
        EXPECT_EQ(done, 1);
        for (int i = 0; i < 10; ++i)
            play(object, 0.1f);
        EXPECT_EQ(done, 1);
        // A second after the wrap (less while the decoding threads held the clip).
        EXPECT_LT(object->getClip()->getTimer()->getTime(), 1.2f);
        // Back to an earlier frame by a seek: not an end.
        object->setProperty("time", "0.2");
        for (int i = 0; i < 5; ++i)
            play(object, 0.1f);
        EXPECT_EQ(done, 1);
        EXPECT_GE(playUntil(2), 10);
        EXPECT_EQ(done, 2);
        for (int i = 0; i < 5; ++i)
            play(object, 0.1f);
        EXPECT_EQ(done, 2);
        EXPECT_FALSE(object->isClipDone());
        delete scene;
        qoz::destroy();
    }
}

TEST_F(PlaybackTest, PauseFollowsVisibilityAlphaAndTheThreshold)
{
    tarvoui::Dataset* scene = loadScene(R"(
        <Object type="ColoredQuad" name="parent" rect="0,0,64,64">
          <Object type="VideoObject" name="video" rect="0,0,32,24" video="clip"/>
        </Object>)");
    VideoObject* object = video(scene);
    tarvoui::Object* parent = scene->getObject("parent");
    object->createClip(false);
    struct Case {
        int threshold;
        bool visible;
        int alpha;
        bool parentVisible;
        bool paused;
    } const cases[] = {
        {0, true, 255, true, false},  {0, true, 1, true, false},    {0, false, 255, true, true},
        {0, true, 0, true, true},     {0, true, 255, false, true},  {-1, false, 0, false, false},
        {100, true, 99, true, true},  {100, true, 100, true, false}, {100, false, 255, true, true},
        {100, true, 255, false, false},  // with a threshold only the object's own visibility counts
    };
    for (const Case& c : cases) {
        object->setProperty("alpha_pause_treshold", ystr(c.threshold));
        object->setVisible(c.visible);
        object->setAlpha((unsigned char)c.alpha);
        parent->setVisible(c.parentVisible);
        EXPECT_EQ(object->isPaused(), c.paused)
            << c.threshold << " " << c.visible << " " << c.alpha << " " << c.parentVisible;
    }
}

TEST_F(PlaybackTest, HiddenObjectsPauseUnlessTheThresholdIsNegative)
{
    tarvoui::Dataset* scene =
        loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" loop="0"/>)");
    VideoObject* object = video(scene);
    play(object, 0.0f);
    object->setVisible(false);
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getTime(), 0.0f);
    EXPECT_TRUE(object->getTimer()->isPaused());

    // Never paused: it runs and takes its frames in the update, as nothing draws it.
    object->setProperty("alpha_pause_treshold", "-1");
    const int before = uploads(object);
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(object->getClip()->getTimer()->getTime(), 0.5f, 1e-4f);
    EXPECT_GT(uploads(object), before);
}

TEST_F(PlaybackTest, StopRewindsAndHolds)
{
    tarvoui::Dataset* scene =
        loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" loop="0"/>)");
    VideoObject* object = video(scene);
    play(object, 0.0f);
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    object->stop();
    EXPECT_EQ(object->getProperty("state"), "paused");
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_FLOAT_EQ(object->getClip()->getTimer()->getTime(), 0.0f);
    object->setProperty("state", "playing");
    for (int i = 0; i < 3; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(object->getClip()->getTimer()->getTime(), 0.3f, 1e-4f);
}

TEST_F(PlaybackTest, SoundCategoryComesFromItsFolderWhenTheManagerHasOne)
{
    scriptedAudio();
    qoz::manager->createCategory("music", qoz::LoadNow, qoz::Disk);
    writeSound("music/a.wav", 1.0f);
    writeSound("sfx/b.wav", 1.0f);
    tarvoui::Dataset* scene = loadScene(R"(
        <Object type="VideoObject" name="a" rect="0,0,32,24" video="clip" audio="music/a.wav"/>
        <Object type="VideoObject" name="b" rect="0,0,32,24" video="clip" audio="sfx/b.wav"/>)");
    video(scene, "a")->createClip(false);
    video(scene, "b")->createClip(false);
    EXPECT_EQ(video(scene, "a")->getSound()->getCategory()->getName(), "music");
    EXPECT_EQ(video(scene, "b")->getSound()->getCategory()->getName(), "video");
}

TEST_F(PlaybackTest, AVideoWhoseSoundCannotBeMadeRunsOnThePlainTimer)
{
    scriptedAudio();
    yktypes::testing::LogCapture log("tarvovideo");
    tarvoui::Dataset* scene = loadScene(
        R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="missing.wav" loop="0"/>)");
    VideoObject* object = video(scene);
    play(object, 0.0f);
    ASSERT_NE(object->getTimer(), nullptr);
    EXPECT_EQ(dynamic_cast<AudioVideoTimer*>(object->getTimer()), nullptr);
    EXPECT_EQ(object->getPlayer(), nullptr);
    EXPECT_TRUE(log.contains("the video runs on its own clock"));
    for (int i = 0; i < 3; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(object->getClip()->getTimer()->getTime(), 0.3f, 1e-4f);
}

// A looping video whose sound is as long as its picture: one wrap per pass, the sound starting again
// with the picture each time, and no frame shown twice.
TEST_F(PlaybackTest, LoopingVideoWithSoundWrapsOncePerPassWithItsSoundRestarted)
{
    scriptedAudio();
    writeSound("clip.wav", 2.0f);
    tarvoui::Dataset* scene =
        loadScene(R"(<Object type="VideoObject" name="video" rect="0,0,32,24" video="clip" audio="clip.wav"/>)");
    VideoObject* object = video(scene);
    int done = 0;
    count(object, "PlaybackDone", done);
    play(object, 0.0f);
    qoz::Player* player = object->getPlayer();
    ASSERT_NE(player, nullptr);
    TheoraVideoClip* clip = object->getClip();
    for (int i = 0; i < 45; ++i)
        play(object, 0.1f);
    // 4.5 s: two passes done, half a second into the third.
    EXPECT_EQ(clip->playbackIteration, 2);
    EXPECT_EQ(done, 2);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(clip->getTimer()->getTime(), 0.5f, 0.15f);
    EXPECT_NEAR(soundPosition(player), clip->getTimer()->getTime(), 0.15f);
    EXPECT_LE(clip->getNumDisplayedFrames(), 46);
}

// Setting "time" and stopping move the sound with the picture, and neither is undone by the sound.
TEST_F(PlaybackTest, SeekAndStopMoveTheSoundWithThePicture)
{
    VideoObject* object = startClipWithSound();
    qoz::Player* player = object->getPlayer();
    ASSERT_NE(player, nullptr);
    TheoraTimer* timer = object->getClip()->getTimer();

    object->setProperty("time", "1.5");
    for (int i = 0; i < 3; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(timer->getTime(), 1.8f, 0.15f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(soundPosition(player), timer->getTime(), 0.1f);

    object->stop();
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_EQ(object->getProperty("state"), "paused");
    EXPECT_FLOAT_EQ(timer->getTime(), 0.0f);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->getSamplePosition(), 0);

    object->setProperty("state", "playing");
    for (int i = 0; i < 3; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(timer->getTime(), 0.3f, 0.15f);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_NEAR(soundPosition(player), timer->getTime(), 0.1f);
}

// While audio is suspended (the window lost focus) the picture holds with its sound, and both go on
// together on resume.
TEST_F(PlaybackTest, ThePictureHoldsWhileItsSoundIsSuspended)
{
    VideoObject* object = startClipWithSound();
    qoz::Player* player = object->getPlayer();
    ASSERT_NE(player, nullptr);
    TheoraTimer* timer = object->getClip()->getTimer();
    const float before = timer->getTime();

    qoz::manager->suspendAudio();
    for (int i = 0; i < 30; ++i)
        play(object, 0.1f);
    EXPECT_FLOAT_EQ(timer->getTime(), before);
    EXPECT_FALSE(object->getClip()->isDone());

    qoz::manager->resumeAudio();
    for (int i = 0; i < 5; ++i)
        play(object, 0.1f);
    EXPECT_NEAR(timer->getTime(), before + 0.5f, 0.15f);
    EXPECT_NEAR(soundPosition(player), timer->getTime(), 0.1f);
}

// Two video objects playing the same sound file both play with sound.
TEST_F(PlaybackTest, TwoVideosMayPlayTheSameSoundFile)
{
    scriptedAudio();
    writeSound("clip.wav", 3.0f);
    tarvoui::Dataset* scene = loadScene(R"(
        <Object type="VideoObject" name="a" rect="0,0,32,24" video="clip" audio="clip.wav"/>
        <Object type="VideoObject" name="b" rect="0,0,32,24" video="clip" audio="clip.wav"/>)");
    VideoObject* a = video(scene, "a");
    VideoObject* b = video(scene, "b");
    a->createClip(false);
    b->createClip(false);
    play(a, 0.0f);
    ASSERT_NE(a->getSound(), nullptr);
    ASSERT_NE(b->getSound(), nullptr);
    EXPECT_NE(a->getSound()->getName(), b->getSound()->getName());
    EXPECT_NE(dynamic_cast<AudioVideoTimer*>(b->getTimer()), nullptr);
    for (int i = 0; i < 3; ++i)
        play(a, 0.1f);
    EXPECT_TRUE(a->getPlayer()->isPlaying());
    EXPECT_TRUE(b->getPlayer()->isPlaying());

    // Each object's sound goes with its clip.
    b->destroyClip();
    EXPECT_TRUE(qoz::manager->hasSound(a->getSound()->getName()));
    EXPECT_EQ(qoz::manager->getSounds().size(), 1u);
}

// A video object that tells the number of the frame it took last.
class FrameSpy : public VideoObject {
public:
    using VideoObject::VideoObject;
    static tarvoui::Object* create(const ystr& name, vtypes::Rectangle rect) { return new FrameSpy(name, rect); }
    int taken() const { return int(prevFrameNumber); }
};

// The number of the frame of frames.ogv that the box draws (its grey tells it), -1 when it draws no
// picture or one without pixels (a texture that came back cleared).
int shownFrame(VideoObject* object)
{
    tarvoui::Image* image = object->getImage();
    if (!image || image != object->getVideoImage() || !image->getTexture())
        return -1;
    auto* texture = static_cast<recording::RecordingTexture*>(image->getTexture()->getTexture());
    if (!texture->device)
        return -1;
    // BGRX; video levels: luma 16 is black, 235 white.
    const int grey = texture->devicePixel(16, 16)[1];
    if (grey < 12)
        return -1;
    return int(std::lround((grey * 219.0 / 255.0 + 16.0 - 40.0) / 20.0));
}

// Each new frame goes into the texture not shown, which is then shown: after every step the box draws
// the frame it took last, so that none is shown twice or skipped by the turns of the two textures;
// through the clip's loop, after a device reset (both textures give up their pixels and are made
// again) and at the end of a clip that plays once, whose last frame stays.
TEST_F(PlaybackTest, TheBoxDrawsTheFrameItTookLast)
{
    tarvoui::registerObjectFactory("FrameSpy", &FrameSpy::create);
    addVideo("frames.ogv", "frames.ogv");
    for (const bool looping : {true, false}) {
        SCOPED_TRACE(looping ? "looping" : "once");
        tarvoui::Dataset* scene = loadScene(R"(<Object type="FrameSpy" name="video" rect="0,0,32,32" video="frames" loop=")" +
                                            std::string(looping ? "1" : "0") + R"("/>)");
        auto* object = static_cast<FrameSpy*>(video(scene));
        // The first draw makes the clip; then halfway between frames, so that each step of a frame's
        // length makes one frame due.
        play(object, 0.0f);
        play(object, 0.05f);
        std::vector<int> shown{shownFrame(object)}, taken{object->taken()};
        for (int step = 1; step < 24; ++step) {
            if (step == 5) {
                tarvo::renderSystem->unloadTextures();
                EXPECT_FALSE(object->getVideoTexture()->getTexture()->isLoaded());
            }
            play(object, 0.1f);
            shown.push_back(shownFrame(object));
            taken.push_back(object->taken());
        }
        EXPECT_EQ(shown, taken);
        // The clip's own pace (a frame late under load) is not what is checked here: only that it
        // moves on, through every frame, and that a clip played once ends on its last one.
        std::set<int> seen(taken.begin(), taken.end());
        EXPECT_EQ(seen.size(), 10u);
        for (int step = 1; step < 24; ++step) {
            const int moved = (taken[step] - taken[step - 1] + 10) % 10;
            EXPECT_LE(moved, 2) << "step " << step;
        }
        if (!looping)
            EXPECT_EQ(taken.back(), 9);
        delete scene;
    }
}

}  // namespace
