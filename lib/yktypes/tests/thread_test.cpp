/*
 * Checks the lock and thread wrappers with real threads. The mutex cases lock again from the
 * owning thread, which must throw and print a report, or from another thread, which must simply
 * wait. The thread cases follow the running flag: a worker can poll it to learn that it should
 * end, and both a join and the function's own return clear it. Printed text is read back through
 * captured standard output, so a capture has to begin before the step that prints.
 */
#include "yktypes/exceptions.h"
#include "yktypes/mutex.h"
#include "yktypes/thread.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <memory>

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using yktypes::Mutex;
using yktypes::Thread;

namespace {

// Polls about once a millisecond and gives up after 20 seconds without telling the caller which of
// the two happened, so a broken condition shows in the checks that follow instead of hanging the
// run.
void waitFor(const std::function<bool()>& condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

bool isUnnamedDeadlockReport(const std::string& text);

TEST(MutexTest, ScopeLockHoldsAtMostOneMutex)
{
    Mutex::ScopeLock none(nullptr);
    EXPECT_FALSE(none.release());

    Mutex first("first"), second("second");
    {
        Mutex::ScopeLock lock(&first);
        EXPECT_TRUE(first.isLocked());
        // The scope lock still holds `first`, so this is refused without touching either mutex.
        EXPECT_FALSE(lock.acquire(&second));
        EXPECT_FALSE(second.isLocked());
        EXPECT_TRUE(first.isLocked());
        EXPECT_TRUE(lock.release());
        EXPECT_FALSE(first.isLocked());
        EXPECT_FALSE(lock.acquire(nullptr));
        // Left held on purpose: the end of the block has to release it.
        EXPECT_TRUE(lock.acquire(&second));
    }
    EXPECT_FALSE(second.isLocked()) << "released by the destructor";
}

TEST(MutexTest, ARelockIsReportedWhileOtherThreadsJustWait)
{
    Mutex mutex("texture queue");
    std::atomic<bool> workerInside{false};
    // Taken before the worker starts, so the worker is certain to find it held.
    mutex.lock();
    Thread worker(
        [&](Thread*) {
            mutex.lock(); // waits: another thread's hold is no re-lock
            workerInside = true;
            mutex.unlock();
        },
        "waiter");
    CaptureStdout();
    worker.start();
    // Gives the worker time to reach its lock. On a slow machine the check below still passes,
    // because the worker cannot get in before the unlock.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(workerInside.load());
    try {
        mutex.lock();
        ADD_FAILURE() << "re-entered the mutex";
    } catch (const yktypes::exception& e) {
        EXPECT_NE(std::string(e.message()).find("'texture queue' is deadlocked!"), std::string::npos);
    }
    EXPECT_FALSE(workerInside.load());
    // One unlock is enough to let the worker in: the refused second lock added no hold of its own.
    mutex.unlock();
    worker.join();
    EXPECT_TRUE(workerInside.load());
    EXPECT_EQ(GetCapturedStdout(), "[ymutex] 'texture queue' is deadlocked!\n");

    Mutex unnamed;
    unnamed.lock();
    CaptureStdout();
    EXPECT_THROW(unnamed.lock(), yktypes::exception);
    std::string out = GetCapturedStdout();
    // The first newline being the last character means the report is a single line.
    EXPECT_TRUE(isUnnamedDeadlockReport(out) && out.find('\n') == out.size() - 1) << out;
    unnamed.unlock();
}

TEST(ThreadTest, RunsTheFunctionUnderItsName)
{
    std::string seenName;
    Thread named([&](Thread*) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        seenName = name;
    }, "TARVO async loader");
    named.start();
    // The join also orders the worker's write to `seenName` before the read below.
    named.join();
    EXPECT_EQ(seenName, "TARVO async loa") << "cut to the system's 15 bytes";

    bool ran = false;
    Thread unnamed([&](Thread*) { ran = true; });
    unnamed.start();
    unnamed.join();
    EXPECT_TRUE(ran);
}

TEST(ThreadTest, AFinishedFunctionClearsRunningAndJoinReturns)
{
    Thread quick([](Thread*) {});
    EXPECT_FALSE(quick.isRunning());
    quick.start();
    waitFor([&] { return !quick.isRunning(); });
    EXPECT_FALSE(quick.isRunning());
    quick.join();
    quick.join(); // nothing left to wait for

    // Started again after join.
    std::atomic<int> runs{0};
    Thread again([&](Thread*) { ++runs; });
    for (int i = 0; i < 3; ++i) {
        again.start();
        again.join();
    }
    // A join may come before the worker has begun, yet it must not make the run be skipped.
    EXPECT_EQ(runs.load(), 3);
}

TEST(ThreadTest, AStartJustAfterTheFunctionSignalledItsEndRunsItAgain)
{
    // A worker that drains a queue and then returns is restarted by whoever queues the next item,
    // often while the previous run is just returning. No start may be lost.
    std::mutex mutex;
    std::condition_variable changed;
    int runs = 0;
    Thread worker([&](Thread*) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            ++runs;
            changed.notify_all();
        }
        // The window between "done" and the end of the run, where the next start comes.
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    const int starts = 200;
    for (int i = 1; i <= starts; ++i) {
        ASSERT_TRUE(worker.start());
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is tested under the lock before any waiting, so a run that notified before
        // this point is not missed. For i = 2, the start may fall into the first run's 50
        // microsecond sleep, and `runs` must still reach 2.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return runs >= i; }))
            << "start " << i << " did not run the function";
    }
    worker.join();
    EXPECT_EQ(runs, starts);
    EXPECT_FALSE(worker.isRunning());
}

TEST(ThreadTest, AJoinBeforeTheWorkerRunsStillStopsIt)
{
    std::atomic<int> loops{0};
    for (int i = 0; i < 200; ++i) {
        Thread worker([&](Thread* self) {
            // Ends only once the flag is cleared, so a start that set it again after the join had
            // cleared it would hang here. Many rounds give that order a chance to occur.
            while (self->isRunning())
                ++loops;
        });
        worker.start();
        worker.join(); // must never hang
        EXPECT_FALSE(worker.isRunning());
    }
}

TEST(ThreadTest, DestroyingWarnsOnlyWhenStillRunning)
{
    CaptureStdout();
    { Thread idle([](Thread*) {}, "idle"); }
    EXPECT_EQ(GetCapturedStdout(), "");

    std::atomic<bool> started{false};
    auto worker = std::make_unique<Thread>([&](Thread* self) {
        started = true;
        while (self->isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, "looper");
    worker->start();
    // The worker must be inside its loop before it is destroyed, or the warning would depend on
    // timing.
    waitFor([&] { return started.load(); });
    CaptureStdout();
    worker.reset();
    EXPECT_EQ(GetCapturedStdout(), "[yktypes] WARNING: Thread still running in destructor! Attempting 'stop', but this may "
                                   "be unsafe. The thread should be joined before deleting it.\n");
}
