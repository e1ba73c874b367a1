// The update thread "QOZ update" and background decoding of LoadAsync buffers.

#include "qoz/asyncload.h"

#include "qozfixture.h"

#include <pthread.h>

#include <chrono>
#include <thread>

using namespace qoz;
using namespace qoz::testing;

namespace {

// Encoded on the first call and then shared by every test of the process, so the Vorbis encoder
// runs once. Decoded to 16-bit stereo, its 20000 frames make 20000 * 2 * 2 = 80000 bytes, the size
// checked below.
const std::string& slurpOgg()
{
    static const std::string bytes = oggFile(2, 44100, 20000);
    return bytes;
}

class ThreadTest : public QozTest {
protected:
    // The fake device's buffers move their cursor only through advance, which no test here calls,
    // so a playing sound doesn't run out during a test.
    void startWithThread()
    {
        initWithDevice(Default, nullptr, 0.01f, "",
                       [] { return std::unique_ptr<SoundDevice>(std::make_unique<FakeDevice>()); });
    }

    // Waits (bounded) until the condition holds; it is checked under the manager lock.
    template <typename Condition>
    bool eventually(Condition condition, int seconds = 10)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            {
                // The lock lives in this inner block so that it is released before the sleep;
                // threads that need it to make the condition true get their turn between checks.
                yktypes::Mutex::ScopeLock lock(manager->getMutex());
                if (condition())
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
};

} // namespace

TEST_F(ThreadTest, UpdateThreadAdvancesFadesAndStopsCleanly)
{
    startWithThread();
    EXPECT_TRUE(log.has("Starting audio update thread."));
    EXPECT_TRUE(manager->isUpdateThreadRunning());
    write("a.wav", wavFile(2, 44100, 16, rampData(44100)));
    manager->createCategory("fx", LoadNow, Disk);
    manager->createSound("a.wav", "fx");
    Player* player = manager->createPlayer("a");
    player->play(0.05f);
    // The frame loop's update call does nothing: the thread does the steps.
    for (int i = 0; i < 100; ++i)
        manager->update(1.0f);
    // Catching the fade midway shows that the hundred updates of 1.0 above did not step it.
    EXPECT_TRUE(eventually([player] { return player->getFadeSpeed() > 0.0f && player->getFadeFactor() < 1.0f; }, 1));
    // A speed back at zero means the fade has ended, and only the thread can have brought it
    // there.
    EXPECT_TRUE(eventually([player] { return player->getFadeSpeed() == 0.0f; }));
    manager->play("a", 0.0f, 1.0f);
    manager->destroyPlayer(player);
    destroy();
    EXPECT_TRUE(log.has("Stopping audio update thread."));
}

TEST_F(ThreadTest, BackgroundDecodingUsesAtMostOneDecoderPerProcessor)
{
    startWithThread();
    // Fixes the limit at 4 whatever the machine has, so the bounds below are the same everywhere.
    setAsyncProcessorCount(4);
    manager->createCategory("async", LoadAsync, Disk);
    const std::string wav = wavFile(2, 44100, 16, rampData(200000));
    // One round below the limit and one above it: the peak may reach min(3, 4) = 3, then min(10,
    // 4) = 4.
    for (int round : {3, 10}) {
        resetAsyncPeakDecoders();
        yarray<Buffer*> buffers;
        for (int i = 0; i < round; ++i) {
            // The round is part of the name, so the second round loads new sounds instead of
            // meeting those of the first. Odd indices are WAVE, even ones Ogg.
            const std::string name = "s" + std::to_string(round) + "_" + std::to_string(i) + (i % 2 ? ".wav" : ".ogg");
            write(name, i % 2 ? wav : slurpOgg());
            buffers << manager->createSound(name, "async")->getBuffer();
        }
        // Both conditions must hold for each buffer before the streams are read below without the
        // lock.
        EXPECT_TRUE(eventually([&buffers] {
            for (Buffer* b : buffers)
                if (!b->isLoaded() || b->isAsyncQueued())
                    return false;
            return true;
        }));
        EXPECT_GE(asyncPeakDecoders(), 1);
        EXPECT_LE(asyncPeakDecoders(), std::min(round, 4));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffers[1]->getStream().getBuffer()), 200000), rampData(200000));
        EXPECT_EQ(buffers[0]->getStream().getSize(), 80000);
    }
}

TEST_F(ThreadTest, PlayingAQueuedSoundWaitsForItAndDestroyingOneLeavesTheQueue)
{
    startWithThread();
    // Two decoders for twenty-one sounds keep a backlog for play to overtake.
    setAsyncProcessorCount(2);
    manager->createCategory("async", LoadAsync, Ram);
    for (int i = 0; i < 20; ++i)
        write("q" + std::to_string(i) + ".ogg", slurpOgg());
    // Despite its name the file exists, but holds only the four-byte tag, without size or chunks:
    // an entry that cannot be decoded.
    write("missing.wav", "RIFF");
    for (int i = 0; i < 20; ++i)
        manager->createSound("q" + std::to_string(i) + ".ogg", "async");
    manager->createSound("missing.wav", "async");
    // The last one is wanted now: play waits for it, moving it ahead of the others.
    Player* player = manager->createPlayer("q19");
    player->play();
    // Checked at once, without eventually, because play itself has to do the waiting.
    EXPECT_TRUE(player->getBuffer()->isLoaded());
    EXPECT_TRUE(player->isPlaying());
    manager->destroyPlayer(player);
    // Sounds destroyed while queued or being decoded leave the queue first.
    {
        yktypes::Mutex::ScopeLock lock(manager->getMutex());
        // The prefix matches q1 and q10 to q19, eleven sounds; q19 is among them, and its player
        // is already gone.
        manager->_destroySoundsByPrefix("q1");
    }
    destroy();
}

namespace {

// Records the name of the thread that post-processes decoded data: for LoadAsync, a decoder.
class NamingManager : public DirectSound_AudioManager {
public:
    NamingManager()
        : DirectSound_AudioManager(nullptr, 0.01f, "",
                                   [] { return std::unique_ptr<SoundDevice>(std::make_unique<FakeDevice>()); })
    {
    }
    // Runs on whichever thread decodes, hence the guard around names. Returning byteCount leaves
    // the samples as they are.
    int _convertSamples(Source*, yktypes::Stream&, int byteCount) override
    {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard<std::mutex> lock(guard);
        names.push_back(name);
        return byteCount;
    }
    std::mutex guard;
    std::vector<std::string> names;
};

} // namespace

TEST_F(ThreadTest, DecoderThreadNamesAreCutToWhatTheSystemAllows)
{
    // The typed pointer is kept because guard and names are not reachable through manager.
    auto* naming = new NamingManager;
    manager = naming;
    manager->init();
    manager->createCategory("async", LoadAsync, Disk);
    write("a.ogg", slurpOgg());
    Sound* sound = manager->createSound("a.ogg", "async");
    Player* player = manager->createPlayer("a");
    player->play();
    EXPECT_TRUE(sound->getBuffer()->isLoaded());
    {
        std::lock_guard<std::mutex> lock(naming->guard);
        // Linux allows 15 characters and a terminator, and this name has exactly 15. Comparing
        // with a one-element list also requires that the hook ran just once.
        EXPECT_EQ(naming->names, std::vector<std::string>{"QOZ async decod"});
    }
    manager->destroyPlayer(player);
}
