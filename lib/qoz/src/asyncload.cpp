/*
 * Loads queued buffers in the background in two stages. One loader thread opens their sources one
 * at a time and moves each opened buffer into the ready part at the queue's front; short-lived
 * decoder threads, which the loader starts and joins, take buffers from that front and decode
 * them. The loader ends when it finds nothing to do, so updateAsync has to be called regularly to
 * join it and to restart it for entries left behind. Queue state is guarded by asyncMutex, a
 * buffer's flags during the work by that buffer's own mutex.
 */
#include "qoz/asyncload.h"

#include "qoz/audiomanager.h"
#include "qoz/sound.h"
#include "qoz/source.h"

#include "yktypes/log.h"
#include "yktypes/thread.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

using yktypes::Mutex;
using yktypes::Thread;

namespace qoz {

void asyncLoaderThread();
void asyncDecoderThread();
bool openQueuedSource(Buffer* buffer);

namespace {

Mutex asyncMutex("");
// The first asyncReadyCount entries have their source open and wait for a decoder; the others wait for
// the loader. inFlight holds the buffers a loader or decoder works on with the queue's mutex released.
yarray<Buffer*> asyncQueue;
int asyncReadyCount = 0;
yarray<Buffer*> inFlight;
Thread asyncLoader([](Thread*) { asyncLoaderThread(); }, "QOZ async loader");
// Stays true after the thread function has returned, until someone joins it; so a finished loader
// is joined before it is started again.
bool asyncLoaderActive = false;
yarray<Thread*> asyncDecoders; // the loader's own
std::atomic<int> cpuCount{0};
std::atomic<int> runningDecoders{0};
std::atomic<int> peakDecoders{0};

void pause()
{
    std::this_thread::sleep_for(std::chrono::microseconds(200));
}

} // namespace

void setAsyncProcessorCount(int count)
{
    cpuCount = count;
}

int asyncPeakDecoders()
{
    return peakDecoders.load();
}

void resetAsyncPeakDecoders()
{
    peakDecoders = 0;
}

// A buffer already queued is refused with false. One that is in flight with a decoder has left the
// queue, so this check does not see it.
bool queueAsyncLoad(Buffer* buffer)
{
    // A count set beforehand is kept; 0 means ask the system at the next queueing. The lower bound
    // of 1 also covers a failed query, which returns -1.
    if (cpuCount == 0)
        cpuCount = std::max(1, int(sysconf(_SC_NPROCESSORS_ONLN)));
    Mutex::ScopeLock lock(asyncMutex);
    if (asyncQueue.contains(buffer))
        return false;
    asyncQueue << buffer;
    if (!asyncLoaderActive) {
        asyncLoaderActive = true;
        asyncLoader.start();
    }
    return true;
}

void updateAsync()
{
    Mutex::ScopeLock lock(asyncMutex);
    if (asyncLoaderActive) {
        if (asyncLoader.isRunning())
            return;
        asyncLoader.join();
        asyncLoaderActive = false;
    }
    // Catches a buffer queued while the loader was on its way out: queueAsyncLoad saw the loader
    // still active and did not start it.
    if (!asyncQueue.empty()) {
        asyncLoaderActive = true;
        asyncLoader.start();
    }
}

// After this returns, neither the queue nor a worker refers to the buffer as far as this call's
// view goes, so it waits for work in flight. Calling it with the buffer's mutex held could wait
// forever, because the worker needs that mutex to finish.
void forgetAsyncLoad(Buffer* buffer)
{
    for (;;) {
        {
            Mutex::ScopeLock lock(asyncMutex);
            const int at = asyncQueue.indexOf(buffer);
            if (at >= 0) {
                // Keeps the count equal to the length of the ready part: with 3 ready, removing
                // index 1 leaves 2.
                if (at < asyncReadyCount)
                    --asyncReadyCount;
                asyncQueue.removeAt(at);
            }
            if (!inFlight.contains(buffer))
                return;
        }
        pause();
    }
}

// Cancels nothing: the loader works through the queue and ends by itself. The mutex is released
// between looks because the loader needs it to get there.
void stopAsync()
{
    for (;;) {
        {
            Mutex::ScopeLock lock(asyncMutex);
            if (!asyncLoaderActive)
                return;
            if (!asyncLoader.isRunning()) {
                asyncLoader.join();
                asyncLoaderActive = false;
                return;
            }
        }
        pause();
    }
}

// The loader's step for one waiting entry, under the buffer's lock; true when its source is open.
bool openQueuedSource(Buffer* buffer)
{
    Mutex::ScopeLock lock(buffer->mutex);
    bool good = false;
    if (buffer->asyncQueued && !buffer->asyncCancelled) {
        try {
            buffer->source->open();
            good = buffer->source->isOpen();
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(logTag, e.getMessage());
        }
    }
    // Clearing the flags is what lets waitForAsyncLoad give up on a buffer whose source did not
    // open.
    if (!good) {
        buffer->asyncQueued = false;
        buffer->asyncCancelled = false;
    }
    return good;
}

void asyncLoaderThread()
{
    for (;;) {
        bool workDone = false;
        Buffer* next = nullptr;
        int ready = 0;
        {
            Mutex::ScopeLock lock(asyncMutex);
            if (asyncQueue.size() > size_t(asyncReadyCount)) {
                next = asyncQueue[asyncReadyCount];
                inFlight << next;
                workDone = true;
            }
        }
        if (next) {
            const bool good = openQueuedSource(next);
            Mutex::ScopeLock lock(asyncMutex);
            inFlight.removeAll(next);
            // Searched again because the queue was unlocked during the open: decoders may have
            // taken entries from the front, or forgetAsyncLoad may have removed this one. With 2
            // ready and the entry now at 4, it moves to index 2 and the count becomes 3.
            const int at = asyncQueue.indexOf(next);
            if (at >= 0) {
                if (good) {
                    if (at > asyncReadyCount) {
                        asyncQueue.removeAt(at);
                        asyncQueue.insertAt(asyncReadyCount, next);
                    }
                    ++asyncReadyCount;
                } else {
                    asyncQueue.removeAt(at);
                }
            }
        }
        {
            Mutex::ScopeLock lock(asyncMutex);
            ready = asyncReadyCount;
        }
        if (ready > 0) {
            workDone = true;
            // With 5 ready, 4 processors and 1 decoder present, 3 are added. A negative result
            // starts none.
            const int wanted = std::min(ready, cpuCount.load()) - int(asyncDecoders.size());
            for (int i = 0; i < wanted; ++i) {
                auto* decoder = new Thread([](Thread*) { asyncDecoderThread(); }, "QOZ async decoder");
                asyncDecoders << decoder;
                decoder->start();
            }
        }
        if (!asyncDecoders.empty()) {
            // Runs backwards so that removeAt does not shift entries still to be visited.
            for (int i = int(asyncDecoders.size()) - 1; i >= 0; --i) {
                if (!asyncDecoders[i]->isRunning()) {
                    Thread* decoder = asyncDecoders.removeAt(i);
                    decoder->join();
                    delete decoder;
                }
            }
            // Decoders still run: look again shortly instead of spinning.
            if (!workDone && !asyncDecoders.empty())
                pause();
            continue;
        }
        if (!workDone)
            return;
    }
}

void asyncDecoderThread()
{
    const int running = ++runningDecoders;
    // Raises the peak without a lock; a failed exchange reloads peak, and the loop ends once
    // another thread has stored a value at least as high.
    for (int peak = peakDecoders.load(); running > peak && !peakDecoders.compare_exchange_weak(peak, running);) {
    }
    Mutex::ScopeLock lock(asyncMutex);
    while (asyncReadyCount > 0) {
        Buffer* buffer = asyncQueue.removeFirst();
        --asyncReadyCount;
        // Entered before the mutex is released, so forgetAsyncLoad finds the buffer either in the
        // queue or in flight, with no gap between.
        inFlight << buffer;
        lock.release();
        try {
            buffer->decodeNow();
        } catch (const yktypes::exception& e) {
            yktypes::Log::error(logTag, e.getMessage());
        }
        lock.acquire(&asyncMutex);
        inFlight.removeAll(buffer);
    }
    --runningDecoders;
}

void Buffer::decodeNow()
{
    Mutex::ScopeLock lock(mutex);
    // Cancelled or already loaded in the meantime: the source the loader opened is only closed
    // again.
    if (!asyncQueued || asyncCancelled || loaded) {
        source->close();
    } else {
        try {
            decodeWhole();
        } catch (...) {
            source->close();
            asyncQueued = false;
            asyncCancelled = false;
            throw;
        }
    }
    asyncQueued = false;
    asyncCancelled = false;
}

// Moves the buffer ahead within its own stage, then polls until it is loaded, cancelled or
// dropped. A timeout of 0 or less waits without limit; otherwise each round counts as 0.0001, so
// 0.5 allows about 5000 rounds.
void Buffer::waitForAsyncLoad(float timeout)
{
    {
        Mutex::ScopeLock lock(asyncMutex);
        const int at = asyncQueue.indexOf(this);
        // With 2 ready in A, B, C, D, waiting for B gives B, A, C, D, while waiting for D gives A,
        // B, D, C. The ready count stays valid because no entry crosses the border.
        if (at > 0 && at < asyncReadyCount) {
            asyncQueue.removeAt(at);
            asyncQueue.insertAt(0, this);
        } else if (at > asyncReadyCount) {
            asyncQueue.removeAt(at);
            asyncQueue.insertAt(asyncReadyCount, this);
        }
    }
    float remaining = timeout;
    while (timeout <= 0.0f || remaining > 0.0f) {
        {
            Mutex::ScopeLock lock(mutex);
            if (loaded) {
                // A load that completed despite being cancelled counts as not loaded.
                if (asyncCancelled)
                    loaded = false;
                asyncQueued = false;
                asyncCancelled = false;
                return;
            }
            // Cancelled, or dropped by the loader because its file did not open.
            if (asyncCancelled || !asyncQueued) {
                loaded = false;
                asyncQueued = false;
                asyncCancelled = false;
                return;
            }
        }
        std::this_thread::yield();
        remaining -= 0.0001f;
        updateAsync();
    }
}

} // namespace qoz
