// The manager: start-up and back-end choice, categories and gains, fire-and-forget playback, stop,
// suspend and resume, buffer modes and idle unloading, all with explicit update steps.

#include "qozfixture.h"

#include "yktypes/exceptions.h"

using namespace qoz;
using namespace qoz::testing;

namespace {

// Base of the tests below. wavSound creates its category only if it is missing, so a different
// mode passed for a second sound in the same test has no effect.
class ManagerTest : public QozTest {
protected:
    // A half-second 16-bit stereo WAV in a category of the given mode.
    Sound* wavSound(BufferMode mode, const std::string& name = "beep")
    {
        // 44100 frames of 4 bytes make 176400 bytes per second, so 88200 bytes last half a second.
        write(name + ".wav", wavFile(2, 44100, 16, rampData(88200)));
        if (!manager->hasCategory("cat"))
            manager->createCategory("cat", mode, Disk);
        return manager->createSound(name + ".wav", "cat");
    }
};

} // namespace

// Covers the silent type, a type that no branch handles, and a DirectSound manager that gets no
// device. The last one stays a DirectSound manager that is not enabled, because the fallback
// depends on a missing manager and not on a missing device.
TEST_F(ManagerTest, InitChoosesTheBackEnd)
{
    initWithDevice(Disabled, nullptr, 0.01f, "", nullptr);
    EXPECT_EQ(getSystemName(), "Disabled");
    EXPECT_TRUE(log.has("Initializing QOZ."));
    EXPECT_TRUE(log.has("Audio is disabled."));
    EXPECT_FALSE(log.has("Audio system created: "));
    EXPECT_FALSE(manager->isUpdateThreadRunning());
    destroy();

    log.reset();
    // 7 matches no branch, and the destroy above left no manager, so the fallback with its two
    // warnings runs.
    initWithDevice(7, nullptr, 0.01f, "", nullptr);
    EXPECT_EQ(getSystemName(), "Disabled");
    EXPECT_TRUE(log.has("WARNING: Could not create given audio system!"));
    EXPECT_TRUE(log.has("WARNING: Audio is disabled."));
    destroy();
    EXPECT_EQ(manager, nullptr);

    log.reset();
    initWithDevice(Default, nullptr, 0.01f, "", [] { return std::unique_ptr<SoundDevice>(); });
    EXPECT_EQ(getSystemName(), "DirectSound");
    EXPECT_FALSE(manager->isEnabled());
    EXPECT_TRUE(log.has("ERROR: Could not create device!"));
    EXPECT_TRUE(log.has("Audio system created: DirectSound"));
    EXPECT_FALSE(manager->isUpdateThreadRunning());
}

// Without a device, sounds, buffers and players still exist and can be called as usual; the buffer
// just never receives samples.
TEST_F(ManagerTest, DisabledManagerPlaysNothingAndDecodesNothing)
{
    initWithDevice(Default, nullptr, 0.01f, "", nullptr);
    Sound* sound = wavSound(LoadNow);
    ASSERT_NE(sound, nullptr);
    EXPECT_FALSE(sound->getBuffer()->isLoaded());
    EXPECT_EQ(sound->getBuffer()->getStream().getSize(), 0);
    manager->play("beep", 0.0f, 1.0f);
    EXPECT_FALSE(manager->_isAnyPlaying("beep"));
    // Preparing marks the buffer as loaded even though it holds 0 bytes.
    sound->getBuffer()->prepare();
    EXPECT_TRUE(sound->getBuffer()->isLoaded());
    EXPECT_EQ(sound->getBuffer()->getStream().getSize(), 0);
    // The fire-and-forget player is released by the next update instead of piling up.
    EXPECT_EQ(manager->_managedPlayers().size(), 1u);
    manager->update(0.01f);
    EXPECT_EQ(manager->_managedPlayers().size(), 0u);
    EXPECT_EQ(manager->_players().size(), 0u);
}

TEST_F(ManagerTest, CategoriesKeepTheirModesAndUnknownNamesRaise)
{
    deviceManager();
    Category* fx = manager->createCategory("fx", UnloadWhenIdle, Disk);
    fx->setGain(0.3f);
    // Asking for an existing name with other modes returns the same category, and its first modes
    // and its gain stay.
    Category* again = manager->createCategory("fx", LoadNow, Ram);
    EXPECT_EQ(again, fx);
    EXPECT_EQ(again->getBufferMode(), UnloadWhenIdle);
    EXPECT_FLOAT_EQ(again->getGain(), 0.3f);
    try {
        manager->_getCategory("nope");
        FAIL();
    } catch (const yktypes::exception& e) {
        // The class name and number given to the exception are part of its message, so changing
        // them at the throw breaks this comparison.
        EXPECT_EQ(e.getMessage(), "[AudioManager:249] Audio Manager: Category 'nope' does not exist!");
    }
    try {
        manager->play("nope");
        FAIL();
    } catch (const yktypes::exception& e) {
        EXPECT_EQ(e.getMessage(), "[AudioManager:422] Audio Manager: Sound 'nope' does not exist!");
    }
    // x.wav is never written here: the category is looked up first, so its absence is what throws.
    EXPECT_THROW(manager->createSound("x.wav", "nope"), yktypes::exception);
}

// The expected volumes are hundredths of a decibel and fit 2500 * log10(global * category *
// player), cut to a whole number. A product above 1 gives 0, and a product of 0 gives the floor of
// -10000.
TEST_F(ManagerTest, GainsMultiplyIntoTheDeviceVolumeClamped)
{
    deviceManager();
    wavSound(LoadNow);
    Player* player = manager->createPlayer("beep");
    player->play();
    FakeDeviceBuffer* buffer = deviceBuffer(player);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->volume, 0);
    manager->setGlobalGain(2.0f);
    EXPECT_FLOAT_EQ(manager->getGlobalGain(), 2.0f);
    EXPECT_EQ(buffer->volume, 0);
    // 2.0 * 0.25 = 0.5 gives -752. The clamp works on the product and not on the global gain,
    // which would otherwise count as 1 and leave 0.25.
    manager->_getCategory("cat")->setGain(0.25f);
    EXPECT_EQ(buffer->volume, -752);
    // 2.0 * 0.25 * 0.02 = 0.01, whose logarithm is -2, hence -5000.
    player->setGain(0.02f);
    EXPECT_EQ(buffer->volume, -5000);
    manager->setGlobalGain(0.0f);
    EXPECT_EQ(buffer->volume, -10000);
    manager->destroyPlayer(player);
}

TEST_F(ManagerTest, FireAndForgetPlayersGoAwayAfterTheirSoundEnds)
{
    deviceManager();
    wavSound(LoadNow);
    manager->play("beep", 0.0f, 5.0f);
    ASSERT_EQ(manager->_managedPlayers().size(), 1u);
    Player* player = manager->_managedPlayers()[0];
    // The player's own gain is limited to 1, so the 5.0 passed to play is not kept; the global
    // gain in the test above does hold 2.0.
    EXPECT_FLOAT_EQ(player->getGain(), 1.0f);
    EXPECT_TRUE(manager->_isAnyPlaying("beep"));
    // getPlayers leaves out the managed players, while _players, checked at the end, must be empty
    // of them too.
    EXPECT_TRUE(manager->getPlayers().empty());
    steps(3);
    EXPECT_EQ(manager->_managedPlayers().size(), 1u);
    // Update steps do not move the fake device, so the test pushes it past the end by hand; the
    // next update then finds the sound finished and releases the player.
    deviceBuffer(player)->advance(88200 * 2);
    steps(1);
    EXPECT_TRUE(manager->_managedPlayers().empty());
    EXPECT_TRUE(manager->_players().empty());
}

TEST_F(ManagerTest, StopWithoutFadeLeavesCallersPlayersAlone)
{
    deviceManager();
    wavSound(LoadNow);
    Player* own = manager->createPlayer("beep");
    own->play(0.0f, true);
    manager->play("beep");
    {
        // The underscore method is called with the manager's mutex held, as its callers have to
        // do.
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        manager->_stop("beep", 0.0f);
    }
    EXPECT_TRUE(manager->_managedPlayers().empty());
    EXPECT_TRUE(own->isPlaying());
    {
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        // With a fade time the stop also reaches players made by the caller. isPlaying turns false
        // as soon as the fade begins; the device is checked only after the steps have run the fade
        // out.
        manager->_stop("beep", 0.5f);
    }
    EXPECT_FALSE(own->isPlaying());
    steps(50);
    EXPECT_FALSE(deviceBuffer(own)->isPlaying());
    manager->destroyPlayer(own);
}

// Follows three players through a suspension: one looping, one fading out whose device has already
// ended, and one that is first played while suspended.
TEST_F(ManagerTest, SuspendPausesPlayersAndResumeContinuesThem)
{
    deviceManager();
    wavSound(LoadNow);
    Player* looping = manager->createPlayer("beep");
    looping->play(0.0f, true);
    deviceBuffer(looping)->advance(1000);
    Player* fading = manager->createPlayer("beep");
    fading->play();
    fading->stop(1.0f);
    deviceBuffer(fading)->stop(); // its device ended while the fade-out ran
    Player* idle = manager->createPlayer("beep");

    manager->suspendAudio();
    EXPECT_TRUE(manager->isSuspended());
    EXPECT_FALSE(deviceBuffer(looping)->isPlaying());
    EXPECT_EQ(fading->getFadeSpeed(), 0.0f);
    // A fire-and-forget play during the suspension is dropped and not kept for later.
    manager->play("beep");
    EXPECT_TRUE(manager->_managedPlayers().empty());
    idle->play(0.0f, true);
    idle->play(0.0f, false);
    // The two are looping and idle: the second play does not enter idle again, and fading has
    // nothing left to resume.
    EXPECT_EQ(manager->_suspendedPlayers().size(), 2u);
    // A play waiting for the resume counts as playing, and so does a player the suspension paused.
    EXPECT_TRUE(idle->isPlaying());
    EXPECT_TRUE(looping->isPlaying());
    EXPECT_FALSE(fading->isPlaying());
    steps(5); // nothing moves while suspended

    manager->resumeAudio();
    EXPECT_TRUE(manager->_suspendedPlayers().empty());
    EXPECT_TRUE(deviceBuffer(looping)->isPlaying());
    EXPECT_EQ(deviceBuffer(looping)->getCurrentPosition(), 1000u);
    // Of the two plays made while suspended, the first one, with looping on, is the one that
    // counts.
    EXPECT_TRUE(idle->isLooping());
    EXPECT_TRUE(idle->isPlaying());
    EXPECT_FALSE(fading->isPlaying());
    for (Player* p : {looping, fading, idle})
        manager->destroyPlayer(p);
}

TEST_F(ManagerTest, BufferModesDecideWhenDataIsHeld)
{
    deviceManager();
    // 8000 frames of one byte at 8000 Hz last exactly one second, the duration expected below.
    write("a.wav", wavFile(1, 8000, 8, rampData(8000)));
    manager->createCategory("now", LoadNow, Disk);
    manager->createCategory("onplay", LoadOnPlay, Disk);
    manager->createCategory("idle", UnloadWhenIdle, Ram);
    manager->createCategory("unused", UnloadWhenUnused, Disk);
    // One file can be registered four times because the prefix makes the names differ: now.a,
    // onplay.a, idle.a and unused.a.
    Buffer* now = manager->createSound("a.wav", "now", "now.")->getBuffer();
    Buffer* onPlay = manager->createSound("a.wav", "onplay", "onplay.")->getBuffer();
    Buffer* idle = manager->createSound("a.wav", "idle", "idle.")->getBuffer();
    Buffer* unused = manager->createSound("a.wav", "unused", "unused.")->getBuffer();
    EXPECT_TRUE(now->isLoaded());
    EXPECT_EQ(now->getStream().getSize(), 8000);
    EXPECT_FALSE(onPlay->isLoaded());
    EXPECT_FLOAT_EQ(onPlay->getDuration(), 1.0f); // the header is read without decoding
    EXPECT_FALSE(onPlay->isLoaded());

    Player* a = manager->createPlayer("onplay.a");
    Player* b = manager->createPlayer("idle.a");
    Player* c = manager->createPlayer("unused.a");
    for (Player* p : {a, b, c})
        p->play();
    EXPECT_TRUE(onPlay->isLoaded());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(deviceBuffer(a)->memory.data()), 8000), rampData(8000));

    // Idle unloading: not while a player holds the buffer, paused or playing.
    b->pause();
    // 61 seconds are longer than the idle limit measured below, so it is the paused player that
    // keeps the buffer loaded.
    steps(61, 1.0f);
    EXPECT_TRUE(idle->isLoaded());
    b->stop(); // the buffer has been idle for one step already
    // The step already counted and these 58 make 59 idle seconds, which is still too few; the
    // single step after them reaches 60 and unloads.
    steps(58, 1.0f);
    EXPECT_TRUE(idle->isLoaded());
    steps(1, 1.0f);
    EXPECT_FALSE(idle->isLoaded());
    b->play();
    EXPECT_TRUE(idle->isLoaded());
    b->stop();
    // clearMemory drops the idle buffer at once, without the 60-second wait.
    manager->clearMemory();
    EXPECT_FALSE(idle->isLoaded());

    EXPECT_TRUE(unused->isLoaded());
    // This mode unloads as soon as its only player stops, while LoadOnPlay below keeps its data
    // after the stop.
    c->stop();
    EXPECT_FALSE(unused->isLoaded());
    a->stop();
    EXPECT_TRUE(onPlay->isLoaded());
    for (Player* p : {a, b, c})
        manager->destroyPlayer(p);
}

// A header that claims gigabytes of samples gets only what the file really decodes to, in the buffer
// and in the device.
TEST_F(ManagerTest, DecodedSoundIsAsLongAsItsDataNotItsHeader)
{
    deviceManager();
    // The changed header claims 2^33 frames, or 32 GiB at 4 bytes each; the file holds 88200
    // frames, which are 352800 bytes and two seconds.
    write("huge.ogg", withLastGranule(oggFile(2, 44100, 44100 * 2), int64_t(1) << 33));
    manager->createCategory("now", LoadNow, Disk);
    Buffer* buffer = manager->createSound("huge.ogg", "now")->getBuffer();
    EXPECT_TRUE(buffer->isLoaded());
    EXPECT_NEAR(buffer->getSize(), 44100 * 2 * 4, 2048 * 4); // the last block untrimmed
    EXPECT_NEAR(buffer->getDuration(), 2.0f, 0.05f);
    // Staying under 4 MiB shows that memory was not reserved according to the header's claim.
    EXPECT_LT(buffer->getStream().getCapacity(), 4 << 20);
    Player* player = manager->createPlayer("huge");
    player->play();
    EXPECT_EQ(deviceBuffer(player)->getSize(), unsigned(buffer->getSize()));
    manager->destroyPlayer(player);
}

TEST_F(ManagerTest, StreamedReadsPadOrLoopAcrossTheEnd)
{
    deviceManager();
    const std::string data = rampData(1000);
    write("s.wav", wavFile(1, 8000, 8, data));
    write("empty.wav", wavFile(1, 8000, 8, ""));
    manager->createCategory("music", Streamed, Disk);
    manager->createSound("s.wav", "music");
    manager->createSound("empty.wav", "music");
    Player* player = manager->createPlayer("s");
    Buffer* buffer = player->getBuffer();
    // A streamed player gets a buffer of its own instead of the sound's, so its read position is
    // not shared through the sound.
    EXPECT_NE(buffer, manager->_getSound("s")->getBuffer());
    buffer->prepare();
    auto held = [buffer](int n) { return std::string(reinterpret_cast<char*>(buffer->getStream().getBuffer()), size_t(n)); };

    EXPECT_EQ(buffer->load(false, 600), 600);
    EXPECT_EQ(held(600), data.substr(0, 600));
    EXPECT_EQ(buffer->load(true, 600), 600); // 400 from the end, 200 from the beginning
    EXPECT_EQ(held(600), data.substr(600) + data.substr(0, 200));
    // The wrapped read stopped at byte 200, so 800 real bytes remain. Only those are counted in
    // the result, and the other 200 are filled with 0x80, the midpoint of unsigned 8-bit samples.
    EXPECT_EQ(buffer->load(false, 1000), 800);
    EXPECT_EQ(held(1000), data.substr(200) + std::string(200, '\x80')); // 8-bit silence

    // A looping read on a source that gives nothing fills silence instead of trying forever.
    Player* empty = manager->createPlayer("empty");
    empty->getBuffer()->prepare();
    // The result is 0 because no real bytes came, yet the buffer still has the full 4096 bytes
    // asked for.
    EXPECT_EQ(empty->getBuffer()->load(true, 4096), 0);
    EXPECT_EQ(empty->getBuffer()->getStream().getSize(), 4096);
    manager->destroyPlayer(empty);
    manager->destroyPlayer(player);
}
