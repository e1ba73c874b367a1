// Looping sounds on a booted test game: LoopSound objects in a chapter's tree, their shared records,
// fades, pause, transitions, chapter changes and teardown, on the scripted sound device.

#include <vorn/testing/mediatesting.h>

#include <cmath>
#include <thread>

#include <qoz/sound.h>
#include <tarvo/valuetext.h>
#include <tarvoui/dataset.h>
#include <vorn/core/Transitions.h>
#include <vorn/objects/LoopSound.h>
#include <vorn/ui/UI.h>

using namespace vorn;

namespace {

using vorn::testing::eventually;
using vorn::testing::MediaTest;

// Helpers for putting LoopSound objects into the test chapter and taking them out again. The tests
// drive time with frame(dt) and look at the shared PlayingLoopSound record, which an object
// reaches through its entry and which can outlive that object.
class LoopSoundTest : public MediaTest {
protected:
    // A LoopSound of the chapter, attached to the scene object when attach is set.
    LoopSound* loop(const ystr& soundName, bool attach = true)
    {
        // A generated name lets one test register several objects in the same chapter without a
        // clash.
        auto* object = new LoopSound(tarvo::generateName("LoopSound"), vtypes::Rectangle());
        chapter->registerObjects(object);
        // The name is set before the object is attached, because attaching without a sound name
        // does not activate it.
        object->setProperty("sound", soundName);
        if (attach)
            scene->attachChild(object);
        return object;
    }
    // Detaches the object before the chapter destroys it. The pointer is dead afterwards, so a
    // test that goes on to watch the fade must take the record from entry beforehand.
    void destroy(LoopSound* object)
    {
        if (object->getParent())
            object->getParent()->detachChild(object);
        chapter->destroyObjects(object);
    }
    // Needs a record: entry is null until a frame has started the sound, and becomes null again
    // when fadeOutAll releases it.
    static float gainOf(LoopSound* object) { return object->entry->player->getGain(); }
};

TEST_F(LoopSoundTest, StartsOnlyOnceAttachedWithASoundName)
{
    LoopSound* sound = loop("forest", false);
    frame();
    EXPECT_FALSE(sound->isActive());
    EXPECT_EQ(sound->entry, nullptr);
    EXPECT_TRUE(loopSoundList().empty());

    // Attaching activates the object at once, but the record is made by the next frame. A frame of
    // no length is enough for that and leaves the gain at its starting value.
    scene->attachChild(sound);
    EXPECT_TRUE(sound->isActive());
    frame(0.0f);
    ASSERT_NE(sound->entry, nullptr);
    EXPECT_EQ(sound->entry->soundName, "media.forest");
    EXPECT_EQ(sound->getQualifiedSoundName(), "media.forest");
    EXPECT_EQ(sound->getProperty("category"), "ambient");
    // A streamed sound starts at once, at gain 0, and fades in over fadeInTime (0.5 s).
    EXPECT_TRUE(sound->entry->player->isPlaying());
    EXPECT_FLOAT_EQ(gainOf(sound), 0.0f);
    // 0.25 s of a 0.5 s fade gives gain 0.5; the second quarter second completes it.
    frame(0.25f);
    EXPECT_NEAR(gainOf(sound), 0.5f, 1e-4f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(gainOf(sound), 1.0f);
}

TEST_F(LoopSoundTest, WithoutASoundNameAttachingDoesNotActivate)
{
    LoopSound* silent = loop("");
    frame();
    EXPECT_FALSE(silent->isActive());
    EXPECT_TRUE(loopSoundList().empty());
}

TEST_F(LoopSoundTest, FadePropertiesReadAndWriteBothTimes)
{
    LoopSound* sound = loop("forest", false);
    // fadeTime writes both times, so it has to come before the single ones or it would overwrite
    // them.
    sound->setProperty("fadeTime", "2");
    EXPECT_FLOAT_EQ(sound->fadeInTime, 2.0f);
    EXPECT_FLOAT_EQ(sound->fadeOutTime, 2.0f);
    sound->setProperty("fadeInTime", "1");
    sound->setProperty("fadeOutTime", "3");
    // With 1 and 3 set singly, fadeTime reads 2, which is neither of the two.
    EXPECT_EQ(sound->getProperty("fadeTime"), "2.000000");
    EXPECT_EQ(sound->getProperty("fadeInTime"), "1.000000");
    sound->setProperty("pausable", "true");
    EXPECT_EQ(sound->getProperty("pausable"), "1");
    EXPECT_EQ(sound->getProperty("gain"), "1.000000");
    EXPECT_EQ(sound->getProperty("sound"), "forest");
    // No record yet: no category.
    EXPECT_EQ(sound->getProperty("category"), "");
    // Other names are the object's.
    EXPECT_TRUE(sound->setProperty("x", "5"));
    EXPECT_EQ(sound->getProperty("x"), "5.000000");
    EXPECT_EQ(sound->getClassName(), "LoopSound");
    const tarvoui::PropertyDescriptions list = sound->getPropertyDescriptions();
    const std::vector<std::string> own = {"sound", "fadeTime", "fadeInTime", "fadeOutTime", "pausable", "gain"};
    ASSERT_GE(list.size(), own.size());
    // The object's own names are looked up from the end of the list: the last six entries, in this
    // order, after whatever is inherited.
    for (size_t i = 0; i < own.size(); ++i)
        EXPECT_EQ(list[int(list.size() - own.size() + i)].name, own[i]);
}

// Follows one record through fade in, release, partial fade out and takeover. The player must stay
// the same throughout, since a new one would restart the sound and be heard as a gap.
TEST_F(LoopSoundTest, ASecondObjectTakesTheFadingRecordOverWithoutAGap)
{
    LoopSound* first = loop("forest");
    first->setProperty("fadeTime", "0.5");
    // 0.6 s of frames covers the 0.5 s fade, so the record stands at full gain before it is
    // released.
    frames(6, 0.1f);
    // Record and player are remembered here because first is destroyed below while both live on.
    PlayingLoopSound* record = first->entry;
    qoz::Player* player = record->player;
    ASSERT_FLOAT_EQ(player->getGain(), 1.0f);

    destroy(first);
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_EQ(record->state, PlayingLoopSound::Stopping);
    frame(0.1f);  // the frame of the stop is not counted
    EXPECT_FLOAT_EQ(player->getGain(), 1.0f);
    frame(0.1f);
    frame(0.1f);
    const float dipped = player->getGain();
    // Two counted frames of 0.1 s out of a 0.5 s fade take away 0.2 / 0.5 = 0.4, leaving 0.6.
    EXPECT_NEAR(dipped, 0.6f, 1e-4f);

    LoopSound* second = loop("forest");
    frame(0.0f);
    // The new object finds the ownerless record of the same sound and adopts it, so the list still
    // has one entry.
    EXPECT_EQ(second->entry, record);
    EXPECT_EQ(record->player, player);
    EXPECT_EQ(record->owner, second);
    EXPECT_EQ(record->state, PlayingLoopSound::Playing);
    EXPECT_EQ(loopSoundList().size(), 1u);
    // The gain climbs from where it had dipped to, not from 0. With the default fade in of 0.5 s
    // it needs 0.4 * 0.5 = 0.2 s for the rest, which these four frames cover.
    frame(0.1f);
    EXPECT_GT(player->getGain(), dipped);
    frames(3, 0.1f);
    EXPECT_FLOAT_EQ(player->getGain(), 1.0f);
}

TEST_F(LoopSoundTest, AReleasedRecordIsDestroyedOnceSilent)
{
    LoopSound* sound = loop("forest");
    sound->setProperty("fadeTime", "0.2");
    frames(3, 0.1f);
    destroy(sound);
    // The first frame after the release is not counted, and the other two make up the 0.2 s fade.
    // With two frames the record would still be at half gain.
    frames(3, 0.1f);
    EXPECT_TRUE(loopSoundList().empty());
    // The test holds the manager's mutex while it reads the player list.
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    EXPECT_TRUE(qoz::manager->_players().empty());
}

TEST_F(LoopSoundTest, PausableSoundsFollowThePauseOthersKeepPlaying)
{
    LoopSound* pausable = loop("forest");
    pausable->setProperty("pausable", "1");
    // Without a fade in, both sounds reach full gain in the frame of no length below, so later
    // changes come from the pause alone.
    pausable->setProperty("fadeInTime", "0");
    LoopSound* steady = loop("rain");
    steady->setProperty("fadeInTime", "0");
    frame(0.0f);
    ASSERT_FLOAT_EQ(gainOf(pausable), 1.0f);

    setSessionPaused(true);
    frame(0.25f);
    // The pause fades at 2 per second whatever the object's fade times are: 0.25 s takes 0.5 off,
    // and half a second reaches silence.
    EXPECT_NEAR(gainOf(pausable), 0.5f, 1e-4f);
    frame(0.25f);
    EXPECT_FLOAT_EQ(gainOf(pausable), 0.0f);
    EXPECT_FLOAT_EQ(gainOf(steady), 1.0f);
    // Setting the gain while paused keeps the sound silent.
    pausable->setProperty("gain", "0.8");
    frame(0.25f);
    EXPECT_FLOAT_EQ(gainOf(pausable), 0.0f);

    setSessionPaused(false);
    // The gain set during the pause becomes the target once the pause ends: 0.8 at 2 per second
    // needs 0.4 s, within the 0.5 s given here.
    frames(2, 0.25f);
    EXPECT_FLOAT_EQ(gainOf(pausable), 0.8f);
    EXPECT_TRUE(pausable->entry->player->isPlaying());
}

TEST_F(LoopSoundTest, SettingTheGainFadesAtSpeedTwo)
{
    LoopSound* sound = loop("forest");
    sound->setProperty("fadeInTime", "0");
    frame(0.0f);
    sound->setProperty("gain", "0.2");
    frame(0.2f);
    // From 1.0 towards 0.2 at 2 per second: each 0.2 s frame moves the gain by 0.4, to 0.6 and
    // then to 0.2.
    EXPECT_NEAR(gainOf(sound), 0.6f, 1e-4f);
    frame(0.2f);
    EXPECT_NEAR(gainOf(sound), 0.2f, 1e-4f);
    // Gains stay within [0, 1].
    sound->setProperty("gain", "7");
    // The target is clamped and stored by setProperty itself, so it can be read without a frame in
    // between.
    EXPECT_FLOAT_EQ(sound->entry->targetGain, 1.0f);
    sound->setProperty("gain", "-3");
    EXPECT_FLOAT_EQ(sound->entry->targetGain, 0.0f);
}

// A transition that keeps running until the test ends it.
class RunningTransition : public TransitionManager {
public:
    bool update(float) override { return true; }
};

TEST_F(LoopSoundTest, DuringATransitionAFadingSoundHoldsItsGain)
{
    // The session is given a plain pointer to this local object, so it has to be cleared before
    // the test returns.
    RunningTransition transition;
    LoopSound* sound = loop("forest");
    sound->setProperty("fadeTime", "1");
    // Has to follow fadeTime, which sets both times: fade in 0 for an immediate start, fade out
    // left at 1 s.
    sound->setProperty("fadeInTime", "0");
    frame(0.0f);
    PlayingLoopSound* record = sound->entry;
    destroy(sound);
    frame(0.1f);
    frame(0.1f);
    // The frame of the stop is not counted, so the two frames give 0.1 s of a 1 s fade.
    ASSERT_NEAR(record->player->getGain(), 0.9f, 1e-4f);

    session().pendingTransition = &transition;
    // Without the hold these frames would bring the gain down to 0.6.
    frames(3, 0.1f);
    EXPECT_NEAR(record->player->getGain(), 0.9f, 1e-4f);
    // Fading up is not held.
    LoopSound* rising = loop("rain");
    frame(0.25f);
    EXPECT_NEAR(gainOf(rising), 0.5f, 1e-4f);
    session().pendingTransition = nullptr;
    frame(0.1f);
    // Continues from the held 0.9. Time spent in the transition, including the 0.25 s frame for
    // the rising sound, is not made up afterwards.
    EXPECT_NEAR(record->player->getGain(), 0.8f, 1e-4f);
}

TEST_F(LoopSoundTest, ChangingTheSoundAfterTheStartDoesNotChangeWhatPlays)
{
    LoopSound* sound = loop("forest");
    frame(0.1f);
    PlayingLoopSound* record = sound->entry;
    // The name is read when the record is made. A new name on a running object neither restarts
    // the sound nor adds a second record.
    sound->setProperty("sound", "rain");
    frames(2, 0.1f);
    EXPECT_EQ(sound->entry, record);
    EXPECT_EQ(record->soundName, "media.forest");
    EXPECT_EQ(loopSoundList().size(), 1u);
}

TEST_F(LoopSoundTest, ZeroFadeTimesChangeAtOnceEvenInFramesWithoutTime)
{
    // A window without focus runs frames of dt 0.
    LoopSound* sound = loop("forest");
    sound->setProperty("fadeTime", "0");
    frame(0.0f);
    PlayingLoopSound* record = sound->entry;
    EXPECT_FLOAT_EQ(record->player->getGain(), 1.0f);

    destroy(sound);
    // Two frames are needed even with a fade time of 0: the one of the stop does not count, the
    // next one finds the record silent and removes it.
    frame(0.0f);
    frame(0.0f);
    EXPECT_TRUE(loopSoundList().empty());

    // A fading record in frames without time holds its gain, no NaN.
    LoopSound* slow = loop("rain");
    frame(0.0f);
    frames(3, 0.0f);
    const float gain = gainOf(slow);
    EXPECT_FALSE(std::isnan(gain));
    EXPECT_FLOAT_EQ(gain, 0.0f);
    frame(0.25f);
    EXPECT_NEAR(gainOf(slow), 0.5f, 1e-4f);
}

TEST_F(LoopSoundTest, LeavingAChapterWithoutFadeDestroysOnlyItsSounds)
{
    {
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        // The same audio file is registered a second time under the prefix "other.", which gives
        // the test a sound that does not belong to the chapter named media.
        qoz::manager->_createSound("data/chapters/media/audio/ambient/rain.ogg", "ambient", "other.");
    }
    LoopSound* here = loop("forest");
    LoopSound* elsewhere = loop("other.rain");
    frame(0.1f);
    ASSERT_EQ(loopSoundList().size(), 2u);
    PlayingLoopSound* kept = elsewhere->entry;

    // Both objects are registered in the same chapter, so what decides is the sound's name:
    // "other.rain" stays. A fade time of 0 destroys the other record within the call, with no
    // frame needed.
    PlayingLoopSound::fadeOutAll(chapter, 0.0f);
    ASSERT_EQ(loopSoundList().size(), 1u);
    EXPECT_EQ(loopSoundList()[0], kept);
    EXPECT_EQ(here->entry, nullptr);
    EXPECT_TRUE(kept->player->isPlaying());
    // The object lives on, silent; its destruction releases nothing.
    destroy(here);
    EXPECT_EQ(loopSoundList().size(), 1u);
}

// The forest record is at full gain when fadeOutAll comes, the rain record still on its way up.
// The first is released from its object, the second keeps its owner and goes on playing.
TEST_F(LoopSoundTest, FadingOutAllLeavesRecordsThatAreStillFading)
{
    LoopSound* steady = loop("forest");
    steady->setProperty("fadeInTime", "0");
    frame(0.0f);
    LoopSound* fading = loop("rain");
    frame(0.1f);
    PlayingLoopSound* steadyRecord = steady->entry;

    PlayingLoopSound::fadeOutAll(chapter, 1.0f);
    EXPECT_EQ(steady->entry, nullptr);
    EXPECT_EQ(steadyRecord->owner, nullptr);
    EXPECT_EQ(steadyRecord->state, PlayingLoopSound::Stopping);
    EXPECT_NE(fading->entry, nullptr);
    EXPECT_EQ(fading->entry->state, PlayingLoopSound::Playing);
}

TEST_F(LoopSoundTest, UnloadingTheChapterStopsItsSounds)
{
    loop("forest");
    frame(0.1f);
    ASSERT_EQ(loopSoundList().size(), 1u);
    // No frame follows: unloading itself must clear the list.
    chapter->unload();
    EXPECT_TRUE(loopSoundList().empty());
}

TEST_F(LoopSoundTest, AnUnknownSoundGoesToTheErrorScreenAndTheObjectStaysSilent)
{
    LoopSound* sound = loop("nothing");
    frame(0.1f);
    EXPECT_EQ(sound->entry, nullptr);
    EXPECT_TRUE(loopSoundList().empty());
    EXPECT_TRUE(log.contains("Audio Manager: Sound 'media.nothing' does not exist!"));
    // Further frames must not try the missing sound again, or the log would fill with one error
    // per frame.
    frames(3, 0.1f);
    EXPECT_EQ(log.countContaining("does not exist"), 1);
}

TEST_F(LoopSoundTest, ReleasingWhatIsNotListedOnlyLogs)
{
    PlayingLoopSound::release(nullptr, 0.5f);
    EXPECT_TRUE(log.hasLine("ERROR: Error relieving ownership of a LoopSound object, entry argument is NULL!"));

    LoopSound* sound = loop("forest");
    frame(0.1f);
    PlayingLoopSound* record = sound->entry;
    // Takes the record out by hand to reach the error path. There, release changes nothing and the
    // object remains the owner.
    loopSoundList().remove(record);
    PlayingLoopSound::release(record, 0.5f);
    EXPECT_TRUE(log.hasLine("ERROR: Error relieving ownership of a LoopSound object, 'media.forest' not found in list "
                            "of playing LoopSounds!"));
    EXPECT_EQ(record->owner, sound);
    // Put back, so that the list again holds the record its object still points to when the
    // fixture is torn down.
    loopSoundList().push_back(record);
}

TEST_F(LoopSoundTest, ADecodedSoundStartsOnTheStarterThread)
{
    LoopSound* sound = loop("chime");
    sound->setProperty("fadeTime", "0");
    frame(0.0f);
    ASSERT_NE(sound->entry, nullptr);
    qoz::Player* player = sound->entry->player;
    EXPECT_EQ(sound->getProperty("category"), "fx");
    // The start happens on another thread at a moment the test cannot fix, so it polls for it. A
    // streamed sound, by contrast, plays right after the frame.
    EXPECT_TRUE(eventually([&] { return player->isPlaying(); }));
    frame(0.0f);
    EXPECT_FLOAT_EQ(player->getGain(), 1.0f);
    EXPECT_TRUE(player->isLooping());

    // Released while still queued: the record waits for the start, then stops and goes.
    destroy(sound);
    LoopSound* again = loop("bell");
    again->setProperty("fadeTime", "0");
    frame(0.0f);
    destroy(again);
    frames(3, 0.0f);
    EXPECT_TRUE(loopSoundList().empty());
    EXPECT_TRUE(loopSoundStartQueue().empty());
}

// An object attached during loading keeps its wish to play: once loading has finished, the next
// frame starts it without its being attached again.
TEST_F(LoopSoundTest, WhileLoadingTheStartWaits)
{
    ui()->onBeginLoading("media");
    LoopSound* sound = loop("forest");
    frame(0.1f);
    EXPECT_EQ(sound->entry, nullptr);
    ui()->onFinishLoading("media");
    frame(0.1f);
    EXPECT_NE(sound->entry, nullptr);
}

TEST_F(LoopSoundTest, TeardownWithPlayersStillQueuedEndsCleanly)
{
    // Every start takes 30 ms: teardown begins with most of the players still queued. What the starter
    // has not started when told to stop is destroyed unstarted; the objects die later with their chapter.
    chapter->unload();
    vorn::testing::useScriptedSoundDevice(30);
    chapter->load();
    // The chapter was unloaded to swap the device, so the fixture's scene is made anew; loop()
    // attaches to it.
    scene = new tarvoui::Object("scene", vtypes::Rectangle(0.0f, 0.0f, 100.0f, 100.0f));
    chapter->registerObjects(scene);
    for (int i = 0; i < 4; ++i)
        loop(i % 2 ? "chime" : "bell");
    frame(0.0f);
    // Four records for two sound names: an object does not share a record that another object
    // owns. Takeover is for records without an owner.
    ASSERT_EQ(loopSoundList().size(), 4u);
    // Checked straight after the frame: with 30 ms per start, the last of the four is still
    // waiting when the test looks.
    EXPECT_TRUE(PlayingLoopSound::isStartQueued(loopSoundList().back()->player));

    stop();
    chapter = nullptr;  // gone with the framework
    EXPECT_TRUE(loopSoundList().empty());
    EXPECT_TRUE(loopSoundStartQueue().empty());
    EXPECT_FALSE(loopSoundStarterThread().isRunning());
}

} // namespace
