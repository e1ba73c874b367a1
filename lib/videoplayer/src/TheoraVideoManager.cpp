/*
 * Owns the clips and the worker threads that decode them, and chooses which clip a worker serves
 * next. A worker calls requestWork, which reserves the chosen clip through assignedWorkerThread;
 * the worker clears that mark after one step, and destroyVideoClip waits for it. workMutex guards
 * the clip list and the work log, while a separate mutex and counter carry the signal that wakes
 * idle workers.
 */
#include "videoplayer/TheoraVideoManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <utility>

#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include "Theora/TheoraVideoClip_Theora.h"
#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraLog.h"
#include "videoplayer/TheoraMutex.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraWorkerThread.h"

namespace {

std::atomic<TheoraVideoManager*> singleton{nullptr};

// Recent work steps kept per clip beyond the first.
constexpr std::size_t workLogPerClip = 50;

}  // namespace

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads)
{
    init(numWorkerThreads, true);
}

TheoraVideoManager::TheoraVideoManager(int numWorkerThreads, bool startWorkers)
{
    init(numWorkerThreads, startWorkers);
}

void TheoraVideoManager::init(int numWorkerThreads, bool startWorkers)
{
    // Refused before the singleton is set or anything is allocated, so a failed construction
    // leaves no trace.
    if (numWorkerThreads < 1)
        throw _TheoraGenericException("Unable to create TheoraVideoManager, at least one worker thread is reqired", 101,
                                      "src/TheoraVideoManager.cpp");
    singleton = this;
    logMessage("Initializing Theora Playback Library (" + getVersionString() + ")\n  - libtheora version: " +
               th_version_string() + "\n  - libvorbis version: " + vorbis_version_string() + "\n" +
               std::string(36, '-'));
    // Must exist before the workers start, because their first step is requestWork, which locks
    // it.
    workMutex = new TheoraMutex;
    if (startWorkers) createWorkerThreads(numWorkerThreads);
}

TheoraVideoManager::~TheoraVideoManager()
{
    // Joining the workers first ensures that none is still decoding a clip when the clips are
    // deleted below.
    destroyWorkerThreads();
    {
        TheoraMutex::ScopeLock lock(workMutex);
        for (TheoraVideoClip* clip : clips) delete clip;
        clips.clear();
        lock.release();
    }
    delete workMutex;
    workLog.clear();
    // Nothing may reach a deleted manager through the singleton.
    TheoraVideoManager* self = this;
    // Cleared only if it still points here; a manager created later stays registered.
    singleton.compare_exchange_strong(self, nullptr);
}

TheoraVideoManager& TheoraVideoManager::getSingleton()
{
    return *singleton.load();
}

TheoraVideoManager* TheoraVideoManager::getSingletonPtr()
{
    return singleton.load();
}

void TheoraVideoManager::logMessage(const std::string& text)
{
    TheoraLogFunction log = theoraLogFunction.load();
    if (log != nullptr) log(text);
}

std::string TheoraVideoManager::getVersionString()
{
    return "1.1";
}

std::vector<std::string> TheoraVideoManager::getSupportedDecoders()
{
    return {"Theora"};
}

TheoraVideoClip* TheoraVideoManager::newClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                             int numPrecachedFrames, bool usePower2Stride)
{
    return new (std::nothrow) TheoraVideoClip_Theora(dataSource, outputMode, numPrecachedFrames, usePower2Stride);
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode,
                                                     int numPrecachedFrames, bool usePower2Stride)
{
    TheoraMutex::ScopeLock lock(workMutex);
    // 0 asks for the manager's default; other values go to the clip as they are.
    int precached = numPrecachedFrames == 0 ? defaultNumPrecachedFrames : numPrecachedFrames;
    logMessage("Creating video from data source: " + dataSource->repr() + " [" + std::to_string(precached) +
               " precached frames].");
    TheoraVideoClip* clip = newClip(dataSource, outputMode, precached, usePower2Stride);
    if (clip == nullptr) {
        logMessage("Failed creating video clip: " + dataSource->repr());
        // With no clip to take the source over, it is deleted here, so a caller must not use it
        // after a null result.
        delete dataSource;
        return nullptr;
    }
    clip->setFrameSideLimit(frameSideLimit);
    try {
        clip->load(dataSource);
        // The first frame is decoded before the clip enters the list, so no worker can be given
        // the clip at the same time.
        clip->decodeNextFrame();
    } catch (...) {
        delete clip;
        throw;
    }
    clips.push_back(clip);
    lock.release();
    return clip;
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(const std::string& filename, TheoraOutputMode outputMode,
                                                     int numPrecachedFrames, bool usePower2Stride)
{
    return createVideoClip(new TheoraFileDataSource(filename), outputMode, numPrecachedFrames, usePower2Stride);
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip)
{
    if (clip == nullptr) return;
    logMessage("Destroying video clip: " + clip->getName());
    TheoraMutex::ScopeLock lock(workMutex);
    bool waited = false;
    // Holding workMutex here keeps requestWork from handing the clip out again. The worker clears
    // its mark without needing that mutex, so the wait can end.
    while (clip->assignedWorkerThread.load() != nullptr) {
        if (!waited) logMessage(" - Waiting for WorkerThread to finish decoding in order to destroy");
        waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (waited) logMessage(" - WorkerThread done, destroying...");
    clips.erase(std::remove(clips.begin(), clips.end(), clip), clips.end());
    // Drops every log entry of this clip; otherwise the trimming in requestWork would later lower
    // a counter through a deleted pointer.
    workLog.remove(clip);
    delete clip;
    lock.release();
}

// Picks the clip whose share of the total priority most exceeds its share of recent work, and
// reserves it for the thread. Returns null when no clip qualifies.
TheoraVideoClip* TheoraVideoManager::requestWork(TheoraWorkerThread* thread)
{
    TheoraMutex::ScopeLock lock(workMutex);
    struct Candidate {
        TheoraVideoClip* clip;
        float priority;
        float queued;
        float work;
    };
    std::vector<Candidate> candidates;
    float totalWork = 0, maxQueued = 0;
    // The first pass skips stopped clips unless they wait for their cache. Only if it finds
    // nothing does the second pass admit them, so paused clips fill up in spare time.
    for (int pass = 0; pass < 2 && candidates.empty(); ++pass) {
        for (TheoraVideoClip* clip : clips) {
            if (clip->assignedWorkerThread.load() != nullptr) continue;
            if (clip->getRequestedOutputMode() != clip->getOutputMode()) continue;
            // Speed 0 counts as paused.
            if (pass == 0 && clip->isTimerStopped() && !clip->waitingForCache) continue;
            int ready = clip->getReadyFrameCount();
            if (ready == clip->getNumPrecachedFrames()) continue;
            float speed = clip->getTimer()->getSpeed();
            // Queue length is compared as playing time: 10 ready frames at 25 fps and speed 2 last
            // 10 / 50 = 0.2 s.
            float rate = speed * clip->getFPS();
            // Frames of a stopped clip measure as seconds at normal speed.
            if (!(rate > 0.0f)) rate = clip->getFPS() > 0.0f ? clip->getFPS() : 1.0f;
            Candidate candidate{clip, clip->getPriority(), float(ready) / rate, float(clip->threadAccessCount)};
            totalWork += candidate.work;
            maxQueued = std::max(maxQueued, candidate.queued);
            candidates.push_back(candidate);
        }
    }
    // Both totals are divisors below, and are zero when nothing was logged or all queues are
    // empty.
    if (totalWork == 0) totalWork = 1;
    if (maxQueued == 0) maxQueued = 1;
    float totalPriority = 0;
    for (Candidate& c : candidates) {
        // The longest queue halves a clip's priority and an empty one leaves it whole: with
        // priority 1 each and 0 s and 0.4 s queued, the results are 1 and 0.5.
        c.priority *= 1.0f - c.queued / maxQueued * 0.5f;
        totalPriority += c.priority;
    }
    TheoraVideoClip* chosen = nullptr;
    float best = -1.0f;
    for (Candidate& c : candidates) {
        float share = totalPriority > 0 ? c.priority / totalPriority : 0.0f;
        // Continuing that example, the shares are 0.67 and 0.33. With 30 and 10 logged steps the
        // scores are 0.67 - 0.75 = -0.08 and 0.33 - 0.25 = 0.08, so the second clip wins. On a tie
        // the earlier clip stays chosen.
        float score = share - c.work / totalWork;
        if (score > best) {
            best = score;
            chosen = c.clip;
        }
    }
    if (chosen != nullptr) {
        chosen->assignedWorkerThread = thread;
        if (clips.size() > 1) {
            workLog.push_front(chosen);
            ++chosen->threadAccessCount;
        }
        // The log keeps a sliding window, so old work stops counting against a clip: three clips
        // allow 2 * 50 = 100 entries. Each entry removed takes back the count it added.
        while (workLog.size() > (clips.size() > 0 ? clips.size() - 1 : 0) * workLogPerClip) {
            --workLog.back()->threadAccessCount;
            workLog.pop_back();
        }
    }
    lock.release();
    return chosen;
}

void TheoraVideoManager::waitForWork(TheoraWorkerThread* thread, int milliseconds)
{
    std::unique_lock<std::mutex> lock(workSignalMutex);
    unsigned long long seen = workSignalCount;
    // Comparing counters filters out spurious wakeups. The time limit bounds the delay when a
    // signal came before the counter was read.
    workSignal.wait_for(lock, std::chrono::milliseconds(milliseconds),
                        [&] { return workSignalCount != seen || !thread->isRunning(); });
}

void TheoraVideoManager::notifyWork()
{
    {
        // Counting under the mutex means a waiter cannot miss the change between checking its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(workSignalMutex);
        ++workSignalCount;
    }
    workSignal.notify_all();
}

void TheoraVideoManager::createWorkerThreads(int n)
{
    for (int i = 0; i < n; ++i) {
        TheoraWorkerThread* thread = new TheoraWorkerThread(this);
        thread->start();
        workerThreads.push_back(thread);
    }
}

void TheoraVideoManager::destroyWorkerThreads()
{
    // All flags are cleared before the one notification, so each waiting worker wakes to find
    // itself stopped, and the joins do not wait out one timeout after another.
    for (TheoraWorkerThread* thread : workerThreads) thread->stop();
    notifyWork();
    for (TheoraWorkerThread* thread : workerThreads) {
        thread->join();
        delete thread;
    }
    workerThreads.clear();
}

void TheoraVideoManager::stopWorkerThreads()
{
    // A repeated stop returns here and keeps the count saved by the first one.
    if (workerThreads.empty()) return;
    int count = int(workerThreads.size());
    destroyWorkerThreads();
    stoppedWorkers = count;
}

void TheoraVideoManager::restartWorkerThreads()
{
    // Taking the count and zeroing it together makes a second restart do nothing.
    int count = std::exchange(stoppedWorkers, 0);
    if (count > 0) createWorkerThreads(count);
}
