// The looping sounds' starter thread meeting the main thread and the audio update thread (also run
// under ThreadSanitizer): players queued while the starter is ending, and records started, faded and
// destroyed while the audio manager's own thread runs.

#include <vorn/testing/mediatesting.h>

#include <vector>

#include <vorn/core/PlayingLoopSound.h>
#include <vorn/objects/LoopSound.h>

using namespace vorn;

namespace {

class StarterThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        vorn::testing::useScriptedSoundDevice();
        names = qoz::manager->createSoundsFromFolder("data/chapters/media/audio", "media.");
        ASSERT_EQ(names.size(), 4u);
    }
    void TearDown() override
    {
        PlayingLoopSound::stopStarter();
        PlayingLoopSound::destroyAll();
        qoz::destroy();
    }

    qoz::Player* createPlayer(const ystr& name)
    {
        yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
        return qoz::manager->_createPlayer(name);
    }

    vorn::testing::GameFolder folder;
    yarray<ystr> names;
};

TEST_F(StarterThreadTest, PlayersQueuedWhileTheStarterEndsAreAllStarted)
{
    std::vector<qoz::Player*> players;
    for (int i = 0; i < 6; ++i)
        players.push_back(createPlayer("media.chime"));
    // Each round queues a player the moment the previous one leaves the queue, when the starter is
    // about to find the queue empty and end; spins of different length move the append across that
    // moment. The wait is a busy one, so the main thread is there in time.
    for (int round = 0; round < 600; ++round) {
        qoz::Player* player = players[size_t(round) % players.size()];
        for (volatile int spin = 0; spin < round % 61 * 8; spin = spin + 1) {
        }
        PlayingLoopSound::queueStart(player);
        // The bound only ends a wait that would never end.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (PlayingLoopSound::isStartQueued(player))
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "a queued player was left waiting in round " << round;
        ASSERT_TRUE(player->isPlaying());
        player->stop(0.0f);
    }
    // Several at once.
    for (qoz::Player* player : players) {
        player->stop(0.0f);
        PlayingLoopSound::queueStart(player);
    }
    for (qoz::Player* player : players)
        PlayingLoopSound::waitForStart(player);
    for (qoz::Player* player : players) {
        EXPECT_TRUE(player->isPlaying());
        qoz::manager->destroyPlayer(player);
    }
}

TEST_F(StarterThreadTest, RecordsComeAndGoWhileTheAudioThreadRuns)
{
    for (int round = 0; round < 40; ++round) {
        std::vector<LoopSound*> owners;
        for (const ystr& name : names) {
            auto* owner = new LoopSound("owner", vtypes::Rectangle());
            owner->setProperty("sound", name);
            owner->setProperty("fadeTime", round % 2 ? "0" : "0.05");
            owner->enable();
            owner->update(0.0f);
            ASSERT_NE(owner->entry, nullptr);
            owners.push_back(owner);
        }
        PlayingLoopSound::updateAll(0.02f);
        // Half go at once (some still queued), the rest after a few frames.
        for (size_t i = 0; i < owners.size(); i += 2)
            delete owners[i];
        PlayingLoopSound::updateAll(0.02f);
        for (size_t i = 1; i < owners.size(); i += 2)
            delete owners[i];
        ASSERT_TRUE(vorn::testing::eventually([] {
            PlayingLoopSound::updateAll(0.02f);
            return loopSoundList().empty();
        }));
    }
    yktypes::Mutex::ScopeLock lock(qoz::manager->getMutex());
    EXPECT_TRUE(qoz::manager->_players().empty());
}

TEST_F(StarterThreadTest, StoppingTheStarterDropsWhatItHasNotStarted)
{
    // A slow device: the starter is still at the first player when told to stop.
    qoz::destroy();
    vorn::testing::useScriptedSoundDevice(30);
    names = qoz::manager->createSoundsFromFolder("data/chapters/media/audio", "media.");
    std::vector<LoopSound*> owners;
    for (int i = 0; i < 4; ++i) {
        auto* owner = new LoopSound("owner", vtypes::Rectangle());
        owner->setProperty("sound", i % 2 ? "media.chime" : "media.bell");
        owner->enable();
        owner->update(0.0f);
        owners.push_back(owner);
    }
    PlayingLoopSound::stopStarter();
    EXPECT_TRUE(loopSoundStartQueue().empty());
    PlayingLoopSound::destroyAll();
    for (LoopSound* owner : owners) {
        EXPECT_EQ(owner->entry, nullptr);
        delete owner;
    }
}

} // namespace
