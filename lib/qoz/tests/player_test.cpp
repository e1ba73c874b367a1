// Players on the scripted device: fades counted in update steps, pause and resume, pitch and volume
// mapping, the sample position, and the streamed ring across the end of a file.

#include "qozfixture.h"

using namespace qoz;
using namespace qoz::testing;

namespace {

class PlayerTest : public QozTest {
protected:
    PlayerTest()
    {
        deviceManager();
        manager->createCategory("fx", LoadNow, Disk);
        manager->createCategory("music", Streamed, Disk);
    }
    ~PlayerTest() override
    {
        for (Player* player : manager->getPlayers())
            manager->destroyPlayer(player);
    }

    Player* player(const std::string& file, const char* category = "fx")
    {
        Sound* sound = manager->createSound(file, category);
        return manager->createPlayer(sound->getName());
    }
};

} // namespace

TEST_F(PlayerTest, FadesRunForTheirTimeInUpdateSteps)
{
    write("a.wav", wavFile(2, 44100, 16, rampData(441000)));
    Player* p = player("a.wav");
    p->play(2.0f);
    FakeDeviceBuffer* device = deviceBuffer(p);
    EXPECT_EQ(device->volume, -10000);
    steps(199);
    EXPECT_GT(p->getFadeSpeed(), 0.0f);
    EXPECT_LT(device->volume, 0);
    steps(1);
    EXPECT_EQ(p->getFadeSpeed(), 0.0f);
    EXPECT_EQ(device->volume, 0);

    p->stop(0.5f);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_TRUE(device->isPlaying());
    steps(49);
    EXPECT_TRUE(device->isPlaying());
    steps(1);
    EXPECT_FALSE(device->isPlaying());
    EXPECT_EQ(p->getSamplePosition(), 0);

    // Play during a fade-out without fade: full volume again, the sound goes on where it was.
    p->play();
    device->advance(4000);
    p->stop(1.0f);
    steps(10);
    p->play();
    EXPECT_EQ(device->volume, 0);
    EXPECT_EQ(device->getCurrentPosition(), 4000u);
    EXPECT_TRUE(p->isPlaying());
}

TEST_F(PlayerTest, PauseKeepsThePlaceAndTheLoopingState)
{
    write("a.wav", wavFile(2, 44100, 16, rampData(441000)));
    Player* p = player("a.wav");
    p->pause();
    EXPECT_TRUE(log.has("WARNING: Player cannot be paused, it's not playing: a"));
    p->play(0.0f, true);
    FakeDeviceBuffer* device = deviceBuffer(p);
    device->advance(40000);
    p->pause(1.0f);
    steps(99);
    device->advance(400);
    EXPECT_TRUE(device->isPlaying());
    steps(1);
    EXPECT_FALSE(device->isPlaying());
    EXPECT_TRUE(p->isPaused());
    EXPECT_EQ(p->getSamplePosition(), 40400 / 4);
    p->play(0.0f, false);
    EXPECT_TRUE(device->isPlaying());
    EXPECT_TRUE(device->looping);
    EXPECT_TRUE(p->isLooping());
    EXPECT_EQ(device->getCurrentPosition(), 40400u);
}

TEST_F(PlayerTest, PitchAndVolumeMapToTheDevice)
{
    write("a.wav", wavFile(2, 44100, 16, rampData(4410)));
    Player* p = player("a.wav");
    p->setPitch(2.0f); // before the first play: it reaches the device buffer when that is made
    p->play(0.0f, true);
    FakeDeviceBuffer* device = deviceBuffer(p);
    EXPECT_EQ(device->frequency, 88200u);
    p->setPitch(100.0f);
    EXPECT_EQ(device->frequency, 200000u);
    p->setPitch(250.0f);
    EXPECT_FLOAT_EQ(p->getPitch(), 100.0f);
    p->setPitch(0.0f);
    EXPECT_FLOAT_EQ(p->getPitch(), 0.01f);
    EXPECT_EQ(device->frequency, 441u);

    const struct {
        float gain;
        int volume;
    } volumes[] = {{1.0f, 0}, {0.5f, -752}, {0.1f, -2500}, {0.01f, -5000}, {0.0f, -10000}, {-1.0f, -10000}};
    for (const auto& v : volumes) {
        p->setGain(v.gain);
        EXPECT_EQ(device->volume, v.volume) << v.gain;
        EXPECT_EQ(DirectSound_Player::volumeFor(v.gain < 0 ? 0 : v.gain), v.volume);
    }
}

TEST_F(PlayerTest, EmptyOrUnlockableBuffersNeverStart)
{
    write("a.flac", "fLaC");
    Player* flac = player("a.flac");
    flac->play();
    EXPECT_FALSE(flac->isPlaying());
    EXPECT_EQ(static_cast<DirectSound_Player*>(flac)->getDeviceBuffer(), nullptr);

    write("b.wav", wavFile(1, 8000, 8, rampData(100)));
    Player* b = player("b.wav");
    device.lastBuffer = nullptr;
    b->play();
    b->stop();
    deviceBuffer(b)->failLocks = true;
    b->play();
    EXPECT_TRUE(log.has("ERROR: Cannot lock buffer for: b.wav"));
}

namespace {

// Plays a streamed player through the scripted device in slices, one update step after each, and
// returns what passed under the cursor.
std::string playThrough(FakeDeviceBuffer* device, int bytes, int slice = 6000)
{
    std::string heard;
    for (int done = 0; done < bytes && device->isPlaying(); done += slice) {
        device->advance(unsigned(std::min(slice, bytes - done)), &heard);
        manager->update(0.01f);
    }
    return heard;
}

} // namespace

TEST_F(PlayerTest, StreamedOggPlaysToItsEndThenStops)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 3)); // 529200 bytes: about two rings
    const std::string whole = decodedWhole("long.ogg");
    Player* p = player("long.ogg", "music");
    p->play();
    FakeDeviceBuffer* device = deviceBuffer(p);
    ASSERT_EQ(device->getSize(), 262144u);
    EXPECT_TRUE(device->looping); // the ring loops; the player stops it
    const std::string heard = playThrough(device, 900000);
    EXPECT_FALSE(p->isPlaying());
    ASSERT_GE(heard.size(), whole.size());
    EXPECT_EQ(heard.substr(0, whole.size()), whole);
    // It stops once the cursor has left the last chunk with data: what follows is silence.
    EXPECT_LT(heard.size(), whole.size() + 2 * 32768 + 6000);
    EXPECT_EQ(heard.substr(whole.size()), std::string(heard.size() - whole.size(), '\0'));
    EXPECT_EQ(p->getSamplePosition(), 0);
}

TEST_F(PlayerTest, StreamedOggLoopsWithoutGapAndRestartsAfterStop)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 2));
    const std::string whole = decodedWhole("long.ogg");
    Player* p = player("long.ogg", "music");
    p->play(0.0f, true);
    FakeDeviceBuffer* device = deviceBuffer(p);
    const std::string first = playThrough(device, 300000);
    EXPECT_EQ(p->getSamplePosition(), int(first.size() / 4));
    const std::string heard = first + playThrough(device, int(whole.size()) * 2 + 50000 - 300000);
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(heard, whole + whole + whole.substr(0, heard.size() - 2 * whole.size()));

    // Stop and play again: from the beginning of the file.
    p->stop();
    EXPECT_EQ(p->getSamplePosition(), 0);
    p->play(0.0f, false);
    const std::string again = playThrough(device, 100000);
    EXPECT_EQ(again, whole.substr(0, again.size()));
}

TEST_F(PlayerTest, StreamedPauseResumesAtTheSamePlaceInTheFile)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 3));
    const std::string whole = decodedWhole("long.ogg");
    Player* p = player("long.ogg", "music");
    p->play();
    FakeDeviceBuffer* device = deviceBuffer(p);
    std::string heard = playThrough(device, 300000);
    // Pause just after the cursor crossed into a new chunk, before an update step saw it.
    device->advance(32768 - unsigned(heard.size() % 32768) + 100, &heard);
    p->pause();
    EXPECT_EQ(p->getSamplePosition(), int(heard.size() / 4));
    p->play();
    heard += playThrough(device, 400000);
    EXPECT_EQ(heard.substr(0, whole.size()), whole);
}

TEST_F(PlayerTest, ShortStreamedSoundIsFollowedBySilenceAndStops)
{
    write("short.ogg", oggFile(1, 22050, 22050)); // 44100 bytes, within the first two chunks
    const std::string whole = decodedWhole("short.ogg");
    Player* p = player("short.ogg", "music");
    p->play();
    FakeDeviceBuffer* device = deviceBuffer(p);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(device->memory.data()), whole.size()), whole);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(device->memory.data()) + whole.size(), 262144 - whole.size()),
              std::string(262144 - whole.size(), '\0'));
    EXPECT_EQ(static_cast<DirectSound_Player*>(p)->getDataChunks(), 2);
    playThrough(device, 70000);
    EXPECT_FALSE(device->isPlaying());
    EXPECT_FALSE(p->getBuffer()->getSource()->isOpen());

    // Two players of one streamed sound read on their own.
    Player* q = manager->createPlayer("short");
    EXPECT_NE(q->getBuffer(), p->getBuffer());
    p->play();
    q->play();
    q->stop();
    EXPECT_TRUE(p->isPlaying());
}

// An update step that comes after the cursor has gone once round the ring cannot tell: the ring's
// chunks play again and the file goes on from where its decoding was.
TEST_F(PlayerTest, LateRefillReplaysTheRing)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 4));
    const std::string whole = decodedWhole("long.ogg");
    Player* p = player("long.ogg", "music");
    p->play();
    FakeDeviceBuffer* device = deviceBuffer(p);
    std::string heard;
    device->advance(262144 + 32768 + 100, &heard);
    manager->update(0.01f); // sees one chunk played
    heard += playThrough(device, 262144);
    EXPECT_EQ(heard.substr(0, 262144), whole.substr(0, 262144));
    EXPECT_EQ(heard.substr(262144, 32768), whole.substr(0, 32768));
    EXPECT_EQ(heard.substr(262144 + 32768, 262144 - 32768), whole.substr(32768, 262144 - 32768));
    EXPECT_EQ(heard.substr(2 * 262144, 32768), whole.substr(262144, 32768));
}

// Looping music passes 2 GB of streamed bytes after about three and a half hours.
TEST_F(PlayerTest, StreamedByteCountGoesPastTwoGigabytes)
{
    struct LongPlayer : Player {
        using Player::Player;
        bool _deviceIsPlaying() override { return true; }
        int _deviceUpdateStream() override { return 1 << 20; }
        int64_t& streamed() { return streamedBytes; }
    };
    write("long.ogg", oggFile(2, 44100, 44100));
    Sound* sound = manager->createSound("long.ogg", "music");
    LongPlayer p(sound);
    p.streamed() = (int64_t(1) << 31) - 1000;
    {
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        p._update(0.01f);
    }
    EXPECT_EQ(p.streamed(), (int64_t(1) << 31) - 1000 + (1 << 20));
    EXPECT_EQ(p.getSamplePosition(), 44100);  // the end of the file, not a wrapped count
}

// A video's sound starts again where its picture was sought to, streamed or decoded whole.
TEST_F(PlayerTest, PlayFromStartsAtTheGivenPosition)
{
    write("long.ogg", oggFile(2, 44100, 44100 * 3));
    const std::string whole = decodedWhole("long.ogg");
    Player* streamed = player("long.ogg", "music");
    streamed->play();
    playThrough(deviceBuffer(streamed), 50000);
    streamed->playFrom(1.0f);
    EXPECT_TRUE(streamed->isPlaying());
    EXPECT_EQ(streamed->getSamplePosition(), 44100);
    const std::string heard = playThrough(deviceBuffer(streamed), 100000);
    EXPECT_EQ(heard, whole.substr(176400, heard.size()));
    EXPECT_EQ(streamed->getSamplePosition(), 44100 + 25000);

    write("a.wav", wavFile(2, 44100, 16, rampData(441000)));
    Player* decoded = player("a.wav");
    decoded->playFrom(0.5f);
    EXPECT_EQ(deviceBuffer(decoded)->getCurrentPosition(), 88200u);
    EXPECT_EQ(decoded->getSamplePosition(), 22050);
    decoded->playFrom(-1.0f);
    EXPECT_EQ(decoded->getSamplePosition(), 0);
}
