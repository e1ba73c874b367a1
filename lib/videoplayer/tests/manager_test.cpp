// The manager: creation, scheduling of work across clips, and (with running workers) decoding and
// destroying clips while they are being decoded.

#include <chrono>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "testmanager.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraWorkerThread.h"

namespace {

// A manager whose clips are codec-free, each with a queue of 4.
struct FakeClips {
    FakeClips()
    {
        // The factory function has to dispose of the source itself. The name is read first because
        // the source is gone after the delete.
        manager.makeClip = [](TheoraDataSource* source, TheoraOutputMode mode, int precached) {
            std::string name = source->repr();
            delete source;
            return new FakeClip(mode, precached, 8, 4, 10.0f, 1000, name);
        };
    }
    FakeClip* add(const std::string& name)
    {
        // The cast holds because makeClip above creates nothing but FakeClip objects.
        return static_cast<FakeClip*>(manager.createVideoClip(new FakeSource(name), TheoraOutputMode::Rgb, 4));
    }
    // One scheduling decision; the step is over at once.
    TheoraVideoClip* work()
    {
        TheoraVideoClip* clip = manager.requestWork(&worker);
        // Clearing the worker gives the clip back, so the next call may choose it again. Nothing
        // is decoded here, so the number of ready frames stays as it was.
        if (clip != nullptr) clip->assignedWorkerThread = nullptr;
        return clip;
    }
    // Must be declared before worker, which is built with its address and is destroyed before it.
    TestManager manager;
    TheoraWorkerThread worker{&manager};
};

// Polls every 5 ms for about 10 seconds at least, then looks one last time. A timeout only returns
// false, so the caller has to assert on the result.
bool waitFor(const std::function<bool()>& condition)
{
    for (int i = 0; i < 2000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

}  // namespace

TEST(TheoraVideoManager, NeedsAWorker)
{
    try {
        TheoraVideoManager manager(0);
        FAIL() << "no error";
    } catch (const _TheoraGenericException& e) {
        // The expected text includes the source line of the throw, so moving that statement in
        // TheoraVideoManager.cpp means changing this number.
        EXPECT_EQ(e.getFullErrorString(),
                  "[TheoraVideoManager.cpp:101] - Unable to create TheoraVideoManager, at least one worker thread is reqired");
    }
    // Made after the failed construction above, to show that a normal manager still works and
    // becomes the singleton.
    TestManager manager;
    EXPECT_EQ(manager.getVersionString(), "1.1");
    EXPECT_EQ(manager.getSupportedDecoders(), std::vector<std::string>{"Theora"});
    EXPECT_EQ(TheoraVideoManager::getSingletonPtr(), &manager);
}

TEST(TheoraVideoManager, ASingleClipGetsAllWorkAndNoLog)
{
    FakeClips fake;
    FakeClip* clip = fake.add("a");  // its first frame is decoded at creation
    for (int i = 0; i < 3; ++i) {
        // requestWork only chooses the clip; the frame itself comes from the decodeNextFrame call
        // that follows. One frame from creation and three from this loop fill the queue of 4.
        EXPECT_EQ(fake.work(), clip);
        clip->decodeNextFrame();
    }
    EXPECT_EQ(fake.work(), nullptr);  // the queue is full
    // With a single clip there is nothing to balance, so no decision is logged or counted.
    EXPECT_TRUE(fake.manager.getWorkLog().empty());
    EXPECT_EQ(clip->threadAccessCount, 0);
}

TEST(TheoraVideoManager, ServesTheClipThatNeedsFramesMost)
{
    FakeClips fake;
    FakeClip* a = fake.add("a");
    FakeClip* b = fake.add("b");
    // Equal need: the first made wins the tie, then the one with less recent work.
    EXPECT_EQ(fake.work(), a);
    // Neither clip has gained a frame, so the logged work decides: a was just served, which makes
    // it b's turn. After that the two are level and a wins again.
    EXPECT_EQ(fake.work(), b);
    EXPECT_EQ(fake.work(), a);
    EXPECT_EQ(a->threadAccessCount, 2);
    // A full queue takes no work.
    while (a->getReadyFrameCount() < 4) a->decodeNextFrame();
    // b is chosen twice in a row although it has the more recent work, because a full clip is no
    // candidate at all.
    EXPECT_EQ(fake.work(), b);
    EXPECT_EQ(fake.work(), b);
    // A pending seek counts as an empty queue.
    a->seek(1.0f);
    // The count drops to 0 as soon as the seek is requested; executeSeek has not run yet.
    EXPECT_EQ(a->getReadyFrameCount(), 0);
    while (b->getReadyFrameCount() < 3) b->decodeNextFrame();
    // a counts as having 0 frames against 3 for b, so its need outweighs the order of recent work.
    EXPECT_EQ(fake.work(), a);
}

TEST(TheoraVideoManager, PausedClipsWaitForRunningOnes)
{
    FakeClips fake;
    FakeClip* paused = fake.add("paused");
    FakeClip* stopped = fake.add("speed zero");
    FakeClip* running = fake.add("running");
    // Paused and speed 0 are two different states of the timer, and both must make a clip give
    // way.
    paused->getTimer()->pause();
    stopped->getTimer()->setSpeed(0.0f);
    EXPECT_EQ(fake.work(), running);
    EXPECT_EQ(fake.work(), running);
    // Waiting for its cache, a paused clip is served like a running one.
    paused->waitingForCache = true;
    TheoraVideoClip* next = fake.work();
    // Both clips now compete on equal terms, so the test accepts either and does not depend on the
    // tie-break.
    EXPECT_TRUE(next == paused || next == running);
    paused->waitingForCache = false;
    while (running->getReadyFrameCount() < 4) running->decodeNextFrame();
    // Nothing running needs frames: the paused clips get the work, speed 0 included.
    std::set<TheoraVideoClip*> served;
    // Four decisions for two clips leave room for either order; the set only records who was
    // served.
    for (int i = 0; i < 4; ++i) served.insert(fake.work());
    EXPECT_EQ(served, (std::set<TheoraVideoClip*>{paused, stopped}));
}

TEST(TheoraVideoManager, TheWorkLogIsBoundedByTheClipCount)
{
    FakeClips fake;
    FakeClip* a = fake.add("a");
    FakeClip* b = fake.add("b");
    // No decision is followed by decoding, so neither queue fills and both clips stay candidates
    // for all 300 rounds.
    for (int i = 0; i < 300; ++i) fake.work();
    EXPECT_EQ(fake.manager.getWorkLog().size(), 50u);
    // threadAccessCount covers only the entries still in the log. It falls when old ones drop out,
    // so the sum is 50 and not 300.
    EXPECT_EQ(a->threadAccessCount + b->threadAccessCount, 50);
    fake.manager.destroyVideoClip(b);
    // Destroying b also took its entries out of the log, leaving exactly those of a.
    EXPECT_EQ(fake.manager.getWorkLog().size(), std::size_t(a->threadAccessCount));
    fake.manager.destroyVideoClip(nullptr);
}

TEST(TheoraVideoManagerThreads, WorkersFillEveryQueueAndPlayToTheEnd)
{
    // Declared before the manager so that it is destroyed after it; the clip keeps using this
    // timer until the manager is gone.
    TheoraTimer ownTimer;  // installed while the workers run, as an owner does
    TestManager manager(2);
    std::vector<TheoraVideoClip*> clips;
    for (const char* name : {"video.ogv", "av.ogv", "long.ogv"})
        clips.push_back(manager.createVideoClip(fixture(name), TheoraOutputMode::Bgra, 4));
    clips[0]->setTimer(&ownTimer);
    for (TheoraVideoClip* clip : clips) {
        // Pausing does not stop the decoding, so each queue can still fill to 4 while playback
        // stands still.
        clip->getTimer()->pause();
        ASSERT_TRUE(waitFor([&] { return clip->getReadyFrameCount() == 4; })) << clip->getName();
    }
    // Play the first one through on this thread while the workers decode ahead.
    TheoraVideoClip* clip = clips[0];
    clip->getTimer()->play();
    std::set<unsigned> shown;
    // The limit on rounds keeps a stuck clip from hanging the test. At 10 frames a second, 0.05 s
    // is half a frame, so 20 frames need about 40 rounds if the workers keep up.
    for (int i = 0; i < 4000 && !clip->isDone(); ++i) {
        clip->update(0.05f);
        if (TheoraVideoFrame* frame = clip->getNextFrame()) {
            shown.insert(frame->frameNumber);
            clip->popFrame();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(clip->isDone());
    EXPECT_TRUE(shown.count(19));
    // Holds only if every popped frame was counted once and no frame number was shown twice.
    EXPECT_EQ(clip->getNumDisplayedFrames(), int(shown.size()));
}

TEST(TheoraVideoManagerThreads, DestroyingAClipWaitsForItsDecodingStep)
{
    LogCapture log;
    TestManager manager(1);
    std::atomic<bool> inStep{false}, release{false};
    struct SlowClip : FakeClip {
        SlowClip(std::atomic<bool>& inStep, std::atomic<bool>& release) : inStep(inStep), release(release) {}
        bool decodeNextFrame() override
        {
            // The first step happens inside createVideoClip on the test's own thread. Blocking
            // there would hang the test, because nobody could set release yet.
            if (steps++ > 0) {  // not the step at creation
                inStep = true;
                while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return FakeClip::decodeNextFrame();
        }
        std::atomic<bool>& inStep;
        std::atomic<bool>& release;
    };
    manager.makeClip = [&](TheoraDataSource* source, TheoraOutputMode, int) -> TheoraVideoClip* {
        delete source;
        return new SlowClip(inStep, release);
    };
    TheoraVideoClip* clip = manager.createVideoClip(new FakeSource("slow"), TheoraOutputMode::Rgb, 4);
    // Destroying must start while the worker is inside its step; with an idle clip there would be
    // nothing to wait for.
    ASSERT_TRUE(waitFor([&] { return inStep.load(); }));
    // destroyVideoClip blocks this thread until the step is over, so the release has to come from
    // another one. The 20 ms give the destroying call time to start waiting first.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    manager.destroyVideoClip(clip);
    releaser.join();
    std::vector<std::string> lines = LogCapture::all();
    auto at = std::find(lines.begin(), lines.end(), "Destroying video clip: fake");
    ASSERT_NE(at, lines.end());
    // Makes sure that at[1] and at[2] exist before they are read.
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_EQ(at[1], " - Waiting for WorkerThread to finish decoding in order to destroy");
    EXPECT_EQ(at[2], " - WorkerThread done, destroying...");
}

TEST(TheoraVideoManagerThreads, ClipsComeAndGoWhileWorkersDecode)
{
    TestManager manager(3);
    for (int round = 0; round < 6; ++round) {
        std::vector<TheoraVideoClip*> clips;
        for (int i = 0; i < 3; ++i) {
            clips.push_back(manager.createVideoClip(fixture(i == 1 ? "alpha.ogv" : "video.ogv"),
                                                    TheoraOutputMode::Rgba, 4));
            // With auto restart the clips do not run out of frames, so the workers can be busy
            // with them at any moment of the round.
            clips.back()->setAutoRestart(true);
        }
        EXPECT_EQ(manager.getClipCount(), 3u);
        // Deleted at different points of their decoding: some still at their first frames, some full.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 * round));
        // A different clip each round is destroyed soon after a seek was requested, whether or not
        // a worker has carried it out by then.
        clips[round % 3]->seek(0.5f);
        for (TheoraVideoClip* clip : clips) {
            clip->update(0.1f);
            if (clip->getNextFrame() != nullptr) clip->popFrame();
            EXPECT_NE(clip->getFrameQueue(), nullptr);
            manager.destroyVideoClip(clip);
        }
        EXPECT_EQ(manager.getClipCount(), 0u);
    }
    // The workers still decode after all that, and the manager deletes what is left.
    TheoraVideoClip* last = manager.createVideoClip(fixture("video.ogv"), TheoraOutputMode::Rgb, 4);
    EXPECT_TRUE(waitFor([&] { return last->getReadyFrameCount() == 4; }));
    EXPECT_EQ(manager.getClipCount(), 1u);
}

TEST(TheoraVideoManagerThreads, AnErrorWhileDecodingEndsOnlyThatClip)
{
    LogCapture log;
    TestManager manager(1);
    struct BrokenClip : FakeClip {
        bool decodeNextFrame() override
        {
            // The step at creation passes, so the exception is first thrown on the worker thread
            // and not out of createVideoClip.
            if (steps > 0) throw _TheoraGenericException("read failed", 1, "");
            return FakeClip::decodeNextFrame();
        }
    };
    manager.makeClip = [&](TheoraDataSource* source, TheoraOutputMode, int) -> TheoraVideoClip* {
        delete source;
        return new BrokenClip;
    };
    TheoraVideoClip* broken = manager.createVideoClip(new FakeSource("broken"), TheoraOutputMode::Rgb, 4);
    broken->setAutoRestart(true);
    // The clip has auto restart on, yet the error must still mark the end of the file; otherwise
    // the worker would run into the same error again and again.
    ASSERT_TRUE(waitFor([&] { return broken->endOfFile.load(); }));
    EXPECT_TRUE(LogCapture::contains("Error decoding video fake: read failed"));
    // Without makeClip the manager makes real Theora clips again.
    manager.makeClip = nullptr;
    TheoraVideoClip* good = manager.createVideoClip(fixture("video.ogv"), TheoraOutputMode::Rgb, 4);
    // There is only one worker, so a full queue proves that its thread survived the exception.
    EXPECT_TRUE(waitFor([&] { return good->getReadyFrameCount() == 4; }));
}
