// The script namespace sound: scheduled and immediate plays, queries, volumes, suspension with the
// window's focus and background sounds, on the test game's scene media.hall with the scripted sound
// device; and the argument checks of every function.

#include <vorn/testing/mediatesting.h>
#include <vorn/testing/scenetesting.h>

#include <gmock/gmock.h>
#include <qoz/sound.h>
#include <vorn/objects/LoopSound.h>

using namespace vorn;

namespace {

using vorn::testing::SceneTest;
using vorn::testing::scriptOutcome;
using vorn::testing::scriptResult;
using vorn::testing::scriptResults;
using Results = std::vector<std::string>;

// Runs short scripts against the booted test game and compares what they return with what the
// engine holds: the pending plays, the looping sound records and the sound manager itself. Each
// test starts with the scripted sound device installed but no scene entered, so tests that use
// bare sound names call enterHall() first. Plays are scheduled, so a test advances frames() before
// it expects a sound to be heard.
class SoundScriptTest : public SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        vorn::testing::useScriptedSoundDevice();
    }
    // Bare names need a scene of the chapter: after this call 'chime' stands for 'media.chime'.
    void enterHall() { switchTo("media.hall"); }
    // Takes the full name with its chapter prefix. It asks the manager what really plays, whereas
    // the script's sound.isPlaying also answers true for a play that is still pending.
    static bool anyPlaying(const ystr& name)
    {
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        return qoz::manager->_isAnyPlaying(name);
    }
};

TEST_F(SoundScriptTest, APlayIsPendingUntilItStartsOnALaterFrame)
{
    enterHall();
    // Both calls run in one script, before any frame, so the true from isPlaying comes from the
    // pending entry alone; the manager plays nothing yet.
    EXPECT_EQ(scriptResults("sound.play('chime') return sound.isPlaying('chime'), sound.exists('chime')"),
              (Results{"true", "true"}));
    EXPECT_FALSE(anyPlaying("media.chime"));
    ASSERT_EQ(pendingSoundPlays().size(), 1u);
    EXPECT_EQ(pendingSoundPlays()[0], "media.chime");
    frames(3);
    EXPECT_TRUE(pendingSoundPlays().empty());
    EXPECT_TRUE(anyPlaying("media.chime"));
    EXPECT_EQ(scriptResult("return sound.isPlaying('media.chime')"), "true");
}

TEST_F(SoundScriptTest, AStopInTheSameFrameDoesNotCancelTheScheduledPlay)
{
    enterHall();
    // The stop finds no started sound to act on and leaves the pending entry alone, so the play
    // still starts in the frames below.
    scriptResult("sound.play('chime') sound.stop('chime')");
    frames(3);
    EXPECT_TRUE(anyPlaying("media.chime"));
    // Now the sound really plays, and a stop with fade time 0 takes effect within the call, with
    // no frame in between.
    scriptResult("sound.stop('chime', 0)");
    EXPECT_FALSE(anyPlaying("media.chime"));
}

TEST_F(SoundScriptTest, ANameWithQuotesAndPercentSignsPlays)
{
    enterHall();
    {
        // The inner block ends the lock before the script and the frames below use the manager.
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        qoz::manager->_createSound("data/chapters/media/audio/fx/chime.wav", "fx", "media.it's \"%s\" \\ ");
    }
    scriptResult("sound.play([[it's \"%s\" \\ chime]], 0.5)");
    frames(3);
    EXPECT_TRUE(anyPlaying("media.it's \"%s\" \\ chime"));
    EXPECT_TRUE(pendingSoundPlays().empty());
    EXPECT_FALSE(ui()->isErrorShown());
}

// A fade time that is not finite reaches the scheduled play as it is, as it would the immediate one: the
// play's statement once read "nan" and "inf" as names.
TEST_F(SoundScriptTest, AScheduledPlayTakesAFadeTimeThatIsNotFinite)
{
    enterHall();
    // In Lua these divisions raise no error; they give not-a-number, infinity and minus infinity.
    for (const char* fade : {"0/0", "1/0", "-1/0"}) {
        // The stop ends the sound left from the previous round, so the check below can only be met
        // by this round's play.
        scriptResult(std::string("sound.stop('chime', 0) sound.play('chime', ") + fade + ")");
        frames(3);
        EXPECT_TRUE(pendingSoundPlays().empty()) << fade;
        EXPECT_TRUE(anyPlaying("media.chime")) << fade;
        EXPECT_FALSE(ui()->isErrorShown()) << fade;
    }
}

TEST_F(SoundScriptTest, DuringTheLoadingScreenAPlayWaitsForItsEnd)
{
    enterHall();
    ui()->onBeginInGameLoading("media.hall", "media.hall", "fade");
    // The third argument asks for an immediate play, yet the loading screen holds even that back.
    // Scripts already see it as playing, as they do a scheduled one.
    scriptResult("sound.play('chime', 0, true)");
    EXPECT_FALSE(anyPlaying("media.chime"));
    EXPECT_EQ(scriptResult("return sound.isPlaying('chime')"), "true");
    ui()->onFinishInGameLoading();
    frames(3);
    EXPECT_TRUE(anyPlaying("media.chime"));
    EXPECT_TRUE(pendingSoundPlays().empty());
}

TEST_F(SoundScriptTest, AnImmediatePlayOfAnUnknownSoundOnlyWarns)
{
    enterHall();
    // Being immediate, the play looks the name up inside the call, so the warning is logged
    // without a frame. The script is not interrupted and reaches its return.
    EXPECT_EQ(scriptOutcome("sound.play('nothing', 0, true) return 'went on'"), "went on");
    EXPECT_TRUE(log.contains("Audio Manager: Sound 'media.nothing' does not exist!"));
}

TEST_F(SoundScriptTest, WithAudioDisabledNothingIsPending)
{
    enterHall();
    qoz::init(qoz::Disabled);
    qoz::manager->createCategory("fx", qoz::UnloadWhenIdle, qoz::Disk);
    EXPECT_EQ(scriptResult("return sound.isEnabled()"), "false");
    // With audio enabled the same script answers true, because the play is pending; here the play
    // is dropped instead of being kept for later.
    EXPECT_EQ(scriptResult("sound.play('chime') return sound.isPlaying('chime')"), "false");
    EXPECT_TRUE(pendingSoundPlays().empty());
    vorn::testing::useScriptedSoundDevice();
    EXPECT_EQ(scriptResult("return sound.isEnabled()"), "true");
}

TEST_F(SoundScriptTest, VolumesOfTheMasterAndTheCategories)
{
    // 'master' is accepted as a category name and reaches the same value as the master volume
    // functions, in both directions. The volumes used are exact in binary, so their six-decimal
    // text can be compared literally.
    EXPECT_EQ(scriptResults("sound.setMasterVolume(0.25) return sound.getMasterVolume(), "
                            "sound.getCategoryVolume('master')"),
              (Results{"0.250000", "0.250000"}));
    EXPECT_EQ(scriptResult("sound.setCategoryVolume('master', 0.5) return sound.getMasterVolume()"), "0.500000");
    EXPECT_EQ(scriptResult("sound.setCategoryVolume('music', 0.75) return sound.getCategoryVolume('music')"), "0.750000");
    // The gain is the last master volume, 0.5; setting music to 0.75 in between did not touch it.
    EXPECT_FLOAT_EQ(qoz::manager->getGlobalGain(), 0.5f);
    // The manager's text, after the place it was raised.
    EXPECT_THAT(scriptOutcome("sound.setCategoryVolume('nope', 1)"),
                ::testing::EndsWith("] Audio Manager: Category 'nope' does not exist!"));
    EXPECT_THAT(scriptOutcome("return sound.getCategoryVolume('nope')"),
                ::testing::EndsWith("] Audio Manager: Category 'nope' does not exist!"));
}

TEST_F(SoundScriptTest, SuspendAndResumeOnlyWithTheFocus)
{
    // The first value tells whether the call was accepted, the second the state after it, since
    // the calls run from left to right.
    EXPECT_EQ(scriptResults("return sound.suspend(), sound.isSuspended()"), (Results{"true", "true"}));
    EXPECT_EQ(scriptResults("return sound.resume(), sound.isSuspended()"), (Results{"true", "false"}));
    tarvo::window->dispatchFocusChange(false);
    // The UI suspends audio while the window has no focus; scripts change nothing meanwhile.
    EXPECT_EQ(scriptResults("return sound.resume(), sound.isSuspended()"), (Results{"false", "true"}));
    // False means refused, not "not suspended": audio is suspended at this point, by the lost
    // focus.
    EXPECT_EQ(scriptResult("return sound.suspend()"), "false");
    // Regaining the focus resumes audio by itself; no script call is needed.
    tarvo::window->dispatchFocusChange(true);
    EXPECT_EQ(scriptResult("return sound.isSuspended()"), "false");
}

TEST_F(SoundScriptTest, DurationsOfSoundsAndTheUnknownOne)
{
    enterHall();
    // Results arrive as text, hence the conversion, and the tolerance allows for small differences
    // in length. The bare and the prefixed name both work.
    EXPECT_NEAR(std::stof(scriptResult("return sound.getDuration('chime')")), 0.25f, 0.01f);
    EXPECT_NEAR(std::stof(scriptResult("return sound.getDuration('media.forest')")), 0.5f, 0.01f);
    EXPECT_THAT(scriptOutcome("return sound.getDuration('nope')"),
                ::testing::EndsWith("] Audio Manager: Sound 'media.nope' does not exist!"));
}

TEST_F(SoundScriptTest, BackgroundSoundsOfTheActiveScene)
{
    enterHall();
    EXPECT_EQ(scriptResult("return sound.removeBackgroundSound('rain')"), "0");
    // rawget reads the name stored in the returned table itself, bypassing any __index metamethod.
    const std::string reference = scriptResult("return rawget(sound.addBackgroundSound('forest'), '__name')");
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // the rest of the generated name is left open.
    EXPECT_EQ(reference.rfind("media.LoopSound", 0), 0u) << reference;
    scriptResult("sound.addBackgroundSound('media.rain')");
    EXPECT_EQ(scriptResults("return sound.getBackgroundSounds()"), (Results{"media.forest", "media.rain"}));
    // The script's list is complete before this frame; the playing records are looked at only
    // after it.
    frames(1);
    ASSERT_EQ(loopSoundList().size(), 2u);
    EXPECT_EQ(loopSoundList()[0]->soundName, "media.forest");

    EXPECT_EQ(scriptResult("return sound.removeBackgroundSound('forest')"), "1");
    EXPECT_EQ(scriptResults("return sound.getBackgroundSounds()"), (Results{"media.rain"}));
    // Removal takes the sound off the script's list at once, but its record stays at index 0,
    // without an owner and stopping.
    EXPECT_EQ(loopSoundList()[0]->owner, nullptr);
    EXPECT_EQ(loopSoundList()[0]->state, PlayingLoopSound::Stopping);
}

TEST_F(SoundScriptTest, WithoutAnActiveSceneNamesStayBareAndThereAreNoBackgroundSounds)
{
    EXPECT_EQ(scriptResult("return sound.exists('forest')"), "false");
    // Adding raises an error without a chapter, while removing and listing just answer with
    // nothing.
    EXPECT_EQ(scriptOutcome("sound.addBackgroundSound('forest')"), "Unable to add background sound, no chapter loaded!");
    EXPECT_EQ(scriptResult("return sound.removeBackgroundSound('forest')"), "0");
    // select('#') counts the returned values, so 0 means no value at all, which a single nil would
    // not give.
    EXPECT_EQ(scriptResult("return select('#', sound.getBackgroundSounds())"), "0");
}

TEST_F(SoundScriptTest, LeavingTheChapterThroughAFadeFadesItsLoopingSoundsOverHalfTheTime)
{
    enterHall();
    scriptResult("sound.addBackgroundSound('forest')");
    // Ten frames of 0.1 s give the loop a second to start before the scene is left.
    frames(10, 0.1f);
    ASSERT_EQ(loopSoundList().size(), 1u);
    // Keep this pointer's use before the loop that finishes the transition: the unloading of the
    // chapter ends the record.
    PlayingLoopSound* record = loopSoundList()[0];
    switchScene("ch2.hall", "fade", 1.0f, "");
    EXPECT_EQ(record->owner, nullptr);
    EXPECT_EQ(record->state, PlayingLoopSound::Stopping);
    // The transition takes 1 s, so the sound gets 0.5 s, and going from gain 1 to 0 in that time
    // is a speed of 2 per second.
    EXPECT_FLOAT_EQ(record->fadeSpeed, 2.0f);
    // While the transition runs the gain holds; the chapter's unloading ends the record.
    frames(2);
    EXPECT_FLOAT_EQ(record->player->getGain(), 1.0f);
    // The limit of 600 frames, 60 s of game time, makes a transition that never ends fail the
    // checks below instead of hanging the test.
    for (int i = 0; i < 600 && (session().pendingTransition || ui()->isLoading()); ++i)
        frames(1, 0.1f);
    EXPECT_EQ(activeScene()->getFullName(), "ch2.hall");
    EXPECT_TRUE(loopSoundList().empty());
}

// ---- argument checks, after the position prefix ----

class SoundArgumentTest : public vorn::testing::ScriptTest {};

// The signature in a message depends on the call: an optional parameter loses its brackets once an
// argument is passed for it, so play('a', 'b') shows number bare but still [boolean]. Types are
// not converted, so the number 1 is refused where a string is expected. The row for getDuration
// has the wording of Lua's own argument errors.
const vorn::testing::ScriptCase kArgumentCases[] = {
    {"sound.play()", "Error calling sound.play(string, [number], [boolean]) with 0 arguments, function expects 1 to 3 "
                     "arguments)"},
    {"sound.play(1)", "Error calling sound.play(string, [number], [boolean]), passed argument 1 as a number, "
                      "expected string"},
    {"sound.play('a', 'b')", "Error calling sound.play(string, number, [boolean]), passed argument 2 as a string, "
                             "expected number"},
    {"sound.play('a', 1, 1)", "Error calling sound.play(string, number, boolean), passed argument 3 as a number, "
                              "expected boolean"},
    {"sound.stop()", "Error calling sound.stop(string, [number]) with 0 arguments, function expects 1 to 2 "
                     "arguments)"},
    {"sound.stop('a', {})", "Error calling sound.stop(string, number), passed argument 2 as a table, expected number"},
    {"sound.isPlaying()", "Error calling sound.isPlaying(string) with 0 arguments, function expects 1 arguments)"},
    {"sound.isPlaying(true)", "Error calling sound.isPlaying(string), passed argument 1 as a boolean, expected string"},
    {"sound.exists('a', 'b')", "Error calling sound.exists(string) with 2 arguments, function expects 1 arguments)"},
    {"sound.setMasterVolume('loud')", "Error calling sound.setMasterVolume(number), passed argument 1 as a string, "
                                      "expected number"},
    {"sound.setCategoryVolume('fx')", "Error calling sound.setCategoryVolume(string, number) with 1 arguments, "
                                      "function expects 2 arguments)"},
    {"sound.getCategoryVolume(1)", "Error calling sound.getCategoryVolume(string), passed argument 1 as a number, "
                                   "expected string"},
    {"sound.addBackgroundSound()", "Error calling sound.addBackgroundSound(string) with 0 arguments, function "
                                   "expects 1 arguments)"},
    {"sound.removeBackgroundSound({})", "Error calling sound.removeBackgroundSound(string), passed argument 1 as a "
                                        "table, expected string"},
    {"sound.getDuration()", "bad argument #1 to 'getDuration' (string expected, got no value)"},
};

INSTANTIATE_TEST_SUITE_P(Sound, SoundArgumentTest, ::testing::ValuesIn(kArgumentCases));

TEST_P(SoundArgumentTest, IsRefusedWithItsMessage)
{
    // Declared first, so it lives until after the script call and the comparison.
    vorn::testing::StackBalance balance(L);
    // The script is printed on failure because the generated test names carry only the row's
    // index.
    EXPECT_EQ(outcome(GetParam().code), GetParam().expected) << GetParam().code;
}

} // namespace
