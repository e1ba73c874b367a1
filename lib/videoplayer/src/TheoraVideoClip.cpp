/*
 * Runs the playback side of a clip: update moves the timer and wraps it at the end of a loop, and
 * getNextFrame drops late pictures and offers the one that is due, which popFrame then returns to
 * the queue. A seek only records its target in seekFrame; while that is not -1, no frame is
 * offered or counted as ready. Frame times continue across loops, so the timer's position is
 * compared with them only after adding one duration for each pass in playbackIteration.
 */
#include "videoplayer/TheoraVideoClip.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "videoplayer/TheoraAudioInterface.h"
#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraFrameQueue.h"
#include "videoplayer/TheoraTimer.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraVideoManager.h"

TheoraVideoClip::TheoraVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int numPrecachedFrames,
                                 bool usePower2Stride)
    : threadAccessMutex(new TheoraMutex), dataSource(dataSource), numPrecachedFrames(numPrecachedFrames),
      name(dataSource != nullptr ? dataSource->repr() : ""), stride(usePower2Stride ? 1 : 0)
{
    defaultTimer = new TheoraTimer;
    timer = defaultTimer;
    // A constructor that throws never reaches its destructor, so the catch block frees what exists
    // by then. setOutputMode throws for TH_UNDEFINED.
    try {
        setOutputMode(outputMode);
    } catch (...) {
        // The clip owns its source from the start.
        delete dataSource;
        delete defaultTimer;
        delete threadAccessMutex;
        throw;
    }
}

TheoraVideoClip::~TheoraVideoClip()
{
    {
        TheoraMutex::ScopeLock lock(threadAccessMutex);
        delete defaultTimer;
        delete dataSource;
        delete frameQueue;
        if (audioInterface != nullptr) {
            TheoraMutex::ScopeLock audioLock(audioMutex);
            delete audioInterface;
            // Unlocked before the delete, since the destructor of audioLock would otherwise reach
            // into a freed mutex. The same holds for threadAccessMutex below.
            audioLock.release();
            delete audioMutex;
        }
        lock.release();
    }
    delete threadAccessMutex;
}

void TheoraVideoClip::setOutputMode(TheoraOutputMode mode)
{
    if (mode == TheoraOutputMode::TH_UNDEFINED)
        throw _TheoraGenericException("Invalid output mode: TH_UNDEFINED for video: " + name, 310,
                                      "src/TheoraVideoClip.cpp");
    if (mode == outputMode) return;
    requestedOutputMode = mode;
    useAlpha = theoraIsAlphaMode(mode);
    if (frameQueue != nullptr) {
        // Frame buffers follow the bytes per pixel of the new layout.
        TheoraMutex::ScopeLock lock(threadAccessMutex);
        // Must precede setSize, which asks the clip for its output mode to work out the bytes per
        // frame. Resizing to the same count discards the pictures already decoded.
        outputMode = mode;
        frameQueue->setSize(frameQueue->getSize());
        lock.release();
    }
    outputMode = requestedOutputMode.load();
}

void TheoraVideoClip::setAudioInterface(TheoraAudioInterface* audioInterface)
{
    this->audioInterface = audioInterface;
    // The mutex exists while an interface is set, and replacing one interface by another keeps it.
    if (audioInterface != nullptr && audioMutex == nullptr) audioMutex = new TheoraMutex;
    if (audioInterface == nullptr) {
        delete audioMutex;
        audioMutex = nullptr;
    }
}

void TheoraVideoClip::setTimer(TheoraTimer* timer)
{
    // Null brings back the default timer, which is kept for the clip's whole life. The destructor
    // deletes only that one, so a timer passed in stays the caller's.
    this->timer = timer != nullptr ? timer : defaultTimer;
}

bool TheoraVideoClip::isTimerStopped()
{
    return getTimer()->isPaused() || getTimer()->getSpeed() == 0.0f;
}

void TheoraVideoClip::createFrameQueue()
{
    delete frameQueue;
    frameQueue = new TheoraFrameQueue(this);
    frameQueue->setSize(numPrecachedFrames);
}

int TheoraVideoClip::getNumPrecachedFrames()
{
    return frameQueue != nullptr ? frameQueue->getSize() : 0;
}

int TheoraVideoClip::getReadyFrameCount()
{
    // During a seek the queue may still hold pictures from the old position.
    if (seekFrame != -1 || frameQueue == nullptr) return 0;
    return frameQueue->getReadyCount();
}

TheoraVideoClip::TimeHold::TimeHold(TheoraVideoClip& clip) : clip(clip)
{
    // A counter rather than a flag, so holds may overlap. As update runs under the same mutex, no
    // time step is under way once the hold is in place.
    std::lock_guard<std::mutex> lock(clip.timeMutex);
    ++clip.timeHolds;
}

TheoraVideoClip::TimeHold::~TimeHold()
{
    std::lock_guard<std::mutex> lock(clip.timeMutex);
    --clip.timeHolds;
}

void TheoraVideoClip::update(float timeDelta)
{
    std::lock_guard<std::mutex> lock(timeMutex);
    // A restart, seek or cache wait in progress keeps the time (and the timer's own step) where it is.
    if (timeHolds > 0) return;
    // A paused timer, or one at speed 0, holds the clip where it is.
    if (isTimerStopped()) {
        getTimer()->update(0);
        return;
    }
    // The position this step would reach, worked out first so the end can be handled before the
    // timer moves.
    float t = getTimer()->getTime(), s = getTimer()->getSpeed(), next = t + s * timeDelta;
    float length = duration;
    // Without a known, positive length there is no end to reach.
    if (!(length > 0.0f) || !std::isfinite(length) || next < length) {
        getTimer()->update(timeDelta);
        return;
    }
    if (autoRestart && restarted) {
        // With length 10, time 9.5 and a step of 1, next is 10.5: one pass is added and the timer
        // goes to 0.5. The two loops after the subtraction correct float rounding, so next ends
        // within 0 and length.
        float passes = std::floor(next / length);
        next -= passes * length;
        while (next >= length) next -= length, passes += 1;
        while (next < 0) next += length, passes -= 1;
        playbackIteration += int(passes);
        getTimer()->seek(next);
    } else if (t != length) {
        // The timer multiplies by its speed, so the rest is divided by it: from 9 to 10 at speed 2
        // takes a step of 0.5. The speed is not 0 here, as stopped timers returned above.
        getTimer()->update((length - t) / s);
    }
}

// Needs the frame queue's mutex held by the caller. A frame is late once its whole display span
// has passed: with frames at 1.00, 1.04 and 1.08, a duration of 0.04 and time 1.10, the first two
// go. The last ready frame is kept even when late, so there is still a picture to show.
int TheoraVideoClip::dropOutdatedFrames(float time)
{
    std::list<TheoraVideoFrame*>& frames = frameQueue->getFrames();
    int ready = 0;
    for (TheoraVideoFrame* frame : frames)
        if (frame->ready) ++ready;
    if (ready <= 1) return 0;
    int dropped = 0;
    for (TheoraVideoFrame* frame : frames) {
        if (!frame->ready || !(time > frame->getAbsoluteDisplayTime() + frameDuration)) break;
        if (ready - dropped <= 1) break;
        ++dropped;
    }
    numDroppedFrames += dropped;
    // Popped only after the loop, because pop moves nodes to the end of the list being walked.
    frameQueue->pop(dropped);
    return dropped;
}

TheoraVideoFrame* TheoraVideoClip::getNextFrame()
{
    if (seekFrame != -1 || frameQueue == nullptr) return nullptr;
    TheoraMutex::ScopeLock lock(frameQueue->getMutex());
    // At 3 s in the third pass of a 10 s clip this gives 23.
    float time = getTimer()->getTime() + float(playbackIteration) * duration;
    dropOutdatedFrames(time);
    std::list<TheoraVideoFrame*>& frames = frameQueue->getFrames();
    if (frames.empty()) return nullptr;
    TheoraVideoFrame* frame = frames.front();
    if (!frame->ready) return nullptr;
    // The first picture after a seek is offered even if its time lies ahead, so the display does
    // not wait for the clock.
    if (frame->getAbsoluteDisplayTime() > time && firstFrameDisplayed) return nullptr;
    return frame;
}

void TheoraVideoClip::popFrame()
{
    ++numDisplayedFrames;
    if (frameQueue != nullptr) frameQueue->popLocked();
    firstFrameDisplayed = true;
}

void TheoraVideoClip::seek(float time)
{
    // The fraction is cut off: 2.5 s at 25 fps gives frame 62. Working in double lets huge values
    // and NaN be sorted out before the conversion to int, where they would be undefined; NaN goes
    // to frame 0.
    double frame = std::trunc(double(time) * double(fps));
    // An unknown frame count (-1) leaves only the int range as the upper bound.
    double last = numFrames >= 0 ? double(numFrames) : 2147483647.0;
    int target = frame <= 0 || std::isnan(frame) ? 0 : frame >= last ? int(last) : int(frame);
    seekFrame = target;
    firstFrameDisplayed = false;
    endOfFile = false;
    if (TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr()) manager->notifyWork();
}

bool TheoraVideoClip::isDone()
{
    if (!endOfFile) return false;
    if (frameQueue == nullptr) return true;
    // The end of the file alone is not enough, as decoded pictures may still be waiting for
    // display.
    return frameQueue->getFirstAvailableFrame() == nullptr;
}

void TheoraVideoClip::waitForCache(float desiredCacheFactor, float maxWaitTime)
{
    waitingForCache = true;
    // Keeps update from advancing the clip while the cache fills.
    TimeHold hold(*this);
    // Rounded down: half of 15 frames gives 7.
    int target = int(float(getNumPrecachedFrames()) * desiredCacheFactor);
    float waited = 0;
    while (getReadyFrameCount() < target) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Adds up the nominal sleeps in milliseconds, so the real wait can exceed maxWaitTime,
        // which is in seconds.
        waited += 10;
        if (waited >= maxWaitTime * 1000) break;
    }
    waitingForCache = false;
}

bool TheoraVideoClip::hasDueFrames()
{
    // Nothing more will come, so a waiting caller must not be held up.
    if (endOfFile || frameQueue == nullptr) return true;
    if (seekFrame != -1) return false;
    TheoraMutex::ScopeLock lock(frameQueue->getMutex());
    float time = getTimer()->getTime() + float(playbackIteration) * duration;
    for (TheoraVideoFrame* frame : frameQueue->getFrames()) {
        // Frames are in display order, so an unfinished one before any future picture means that a
        // due picture may be missing.
        if (!frame->ready) return false;
        // A ready picture beyond the current time proves that those due before it are decoded.
        if (frame->getAbsoluteDisplayTime() > time) return true;
    }
    // Each frame is ready and none lies ahead: with no free frame left, waiting would bring
    // nothing new.
    return true;
}

void TheoraVideoClip::waitForDueFrames(float maxWaitTime)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<float>(maxWaitTime);
    while (!hasDueFrames() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
}

void TheoraVideoClip::resetFrameQueue()
{
    if (frameQueue != nullptr) frameQueue->clear();
    // Reset along with the pictures: a count left at 2 would make getNextFrame look two durations
    // too far ahead.
    playbackIteration = 0;
    iteration = 0;
}
