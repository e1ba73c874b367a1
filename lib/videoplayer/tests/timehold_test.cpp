// A worker restarting or seeking a clip holds the clip's time without taking over the timer's pause
// state: what the owner does on its own thread meanwhile stays.

#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "testmanager.h"
#include "videoplayer/TheoraTimer.h"
#include "yktypes/testing/tempdir.h"

namespace {

// A source over a file in memory whose next seek, once armed, waits until the test lets it go on.
class GatedSource : public TheoraDataSource {
public:
    explicit GatedSource(const std::string& path)
    {
        const std::string bytes = yktypes::testing::slurp(path);
        unsigned char* data = new unsigned char[bytes.size() + 1];
        std::copy(bytes.begin(), bytes.end(), data);
        inner = new TheoraMemoryFileDataSource(data, int(bytes.size()), path);
    }
    ~GatedSource() override { delete inner; }

    int read(void* buffer, int count) override { return inner->read(buffer, count); }
    std::string repr() override { return inner->repr(); }
    std::uint64_t size() override { return inner->size(); }
    std::uint64_t tell() override { return inner->tell(); }
    void seek(std::uint64_t position) override
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (state == Armed) {
            state = Waiting;
            changed.notify_all();
            changed.wait(lock, [this] { return state == Open; });
        }
        inner->seek(position);
    }

    void arm() { setState(Armed); }
    void waitUntilEntered()
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return state == Waiting; });
    }
    void open() { setState(Open); }

private:
    enum State { Open, Armed, Waiting };
    void setState(State value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        state = value;
        changed.notify_all();
    }

    TheoraDataSource* inner = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    State state = Open;
};

}  // namespace

TEST(ClipTimeHold, OwnerPauseAndResumeDuringARestartOrSeekStay)
{
    enum Step { Restart, Seek };
    for (Step step : {Restart, Seek}) {
        for (bool pausedBefore : {false, true}) {
            SCOPED_TRACE(testing::Message() << (step == Restart ? "restart" : "seek") << ", paused before "
                                            << pausedBefore);
            TestManager manager;
            GatedSource* source = new GatedSource(fixture("long.ogv"));
            TheoraVideoClip* clip = manager.createVideoClip(source, TheoraOutputMode::Rgb, 4);
            clip->setAutoRestart(true);
            TheoraTimer* timer = clip->getTimer();
            timer->seek(1.0f);
            if (pausedBefore) timer->pause();

            if (step == Seek) clip->seek(2.0f);
            source->arm();
            std::thread worker([clip, step] {
                if (step == Restart)
                    clip->restart();
                else
                    clip->executeSeek();
            });
            source->waitUntilEntered();
            const float held = step == Restart ? 1.0f : 2.0f;
            EXPECT_TRUE(clip->isTimeHeld());
            EXPECT_EQ(timer->isPaused(), pausedBefore);
            // The owner's frame step leaves the held time alone, paused or not.
            clip->update(0.25f);
            EXPECT_FLOAT_EQ(timer->getTime(), held);
            // The owner changes its mind while the worker is busy.
            if (pausedBefore)
                timer->play();
            else
                timer->pause();
            source->open();
            worker.join();

            EXPECT_FALSE(clip->isTimeHeld());
            EXPECT_EQ(timer->isPaused(), !pausedBefore);
            clip->update(0.25f);
            EXPECT_FLOAT_EQ(timer->getTime(), pausedBefore ? held + 0.25f : held);
        }
    }
}

TEST(ClipTimeHold, WorkersLoopingAClipNeverTakeOverTheOwnersPause)
{
    // A two-second clip restarts every two seconds of play; at speed 20 that is every few steps. Seeks now
    // and then race the owner's updates for the timer too.
    TestManager manager(2);
    TheoraVideoClip* clip = manager.createVideoClip(fixture("video.ogv"), TheoraOutputMode::Rgb, 4);
    clip->setAutoRestart(true);
    TheoraTimer* timer = clip->getTimer();
    timer->setSpeed(20.0f);
    for (int round = 0; round < 200; ++round) {
        const bool pause = round % 2 == 1;
        if (pause)
            timer->pause();
        else
            timer->play();
        if (round % 7 == 0) clip->seek(0.5f);
        for (int step = 0; step < 5; ++step) {
            clip->update(0.02f);
            if (TheoraVideoFrame* frame = clip->getNextFrame()) {
                (void)frame;
                clip->popFrame();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            ASSERT_EQ(timer->isPaused(), pause) << round;
        }
    }
}
