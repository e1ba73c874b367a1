// A process that forks while the manager's workers run copies their waits on the manager's signal
// without the threads: a frame freed in the copy may then wait for good for waiters that are not there,
// and no worker decodes the copy's clips. With the workers stopped first and started again after the
// fork on each side, the copy and the process both play on.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "testmanager.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoFrame.h"

namespace {

constexpr int queueSize = 4;

// Plays the clip at 10 frames a second until it shows a frame past those queued before the fork; true
// once it does. Each step waits for the pictures due, which only running workers decode.
bool playsPastTheQueue(TheoraVideoClip* clip)
{
    clip->getTimer()->play();
    for (int step = 0; step < 100; ++step) {
        clip->update(0.1f);
        clip->waitForDueFrames(10.0f);
        if (TheoraVideoFrame* frame = clip->getNextFrame()) {
            if (frame->frameNumber >= unsigned(queueSize) * 3) return true;
            clip->popFrame();
        }
    }
    return false;
}

// The status of a fork that starts its own workers again and plays the clip; 0 once it played past the
// queue, -1 when it was still running after a minute (hung), -2 when it could not be made.
int runInFork(TestManager& manager, TheoraVideoClip* clip)
{
    const pid_t pid = fork();
    if (pid == 0) {
        manager.restartWorkerThreads();
        _exit(manager.getNumWorkerThreads() == 2 && playsPastTheQueue(clip) ? 0 : 1);
    }
    if (pid < 0) return -2;
    for (int i = 0; i < 6000; ++i) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

long threadCount()
{
    return long(std::distance(std::filesystem::directory_iterator("/proc/self/task"), {}));
}

// The threads of the process once the joined ones are gone: the kernel wakes a thread's joiner before it
// takes the thread's task off the process's list, so a joined thread may still be listed for a moment.
// Waits a few seconds at most for the count to fall to the one expected.
long threadCountAfterJoins(long expected)
{
    long count = threadCount();
    for (int i = 0; i < 2000 && count > expected; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        count = threadCount();
    }
    return count;
}

}  // namespace

TEST(TheoraVideoManagerFork, AForkMadeWithTheWorkersStoppedPlaysOn)
{
    TestManager manager(2);
    TheoraVideoClip* clip = manager.createVideoClip(fixture("long.ogv"), TheoraOutputMode::Rgb, queueSize);
    clip->getTimer()->pause();
    // The queue full, the workers wait on the manager's signal for a frame to be freed.
    for (int i = 0; i < 2000 && clip->getReadyFrameCount() < queueSize; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(clip->getReadyFrameCount(), queueSize);

    const long withWorkers = threadCount();
    manager.stopWorkerThreads();
    EXPECT_EQ(manager.getNumWorkerThreads(), 0);
    EXPECT_EQ(threadCountAfterJoins(withWorkers - 2), withWorkers - 2);
    manager.stopWorkerThreads();  // stopped already: nothing
    // A clip asking for frames or waiting for them starts none: until the restart, the process may fork.
    EXPECT_NE(clip->getNextFrame(), nullptr);
    clip->waitForCache(1.0f, 0.0f);
    clip->waitForDueFrames(0.0f);
    EXPECT_EQ(manager.getNumWorkerThreads(), 0);
    EXPECT_EQ(threadCountAfterJoins(withWorkers - 2), withWorkers - 2);

    EXPECT_EQ(runInFork(manager, clip), 0) << "-1: the fork hung";
    // Here too, as many workers as there were, once started again.
    manager.restartWorkerThreads();
    EXPECT_EQ(manager.getNumWorkerThreads(), 2);
    manager.restartWorkerThreads();  // running already: nothing
    EXPECT_EQ(manager.getNumWorkerThreads(), 2);
    EXPECT_TRUE(playsPastTheQueue(clip));
}
