#pragma once
// A video decoded ahead into its frame queue by the manager's workers and shown by its owner on the main
// thread, paced by a timer. The codec-specific steps are implemented by a decoder subclass.

#include <atomic>
#include <mutex>
#include <string>

#include "videoplayer/TheoraMutex.h"
#include "videoplayer/TheoraPixelTransform.h"

class TheoraAudioInterface;
class TheoraDataSource;
class TheoraFrameQueue;
class TheoraTimer;
class TheoraVideoFrame;
class TheoraWorkerThread;

class TheoraVideoClip {
public:
    // The largest picture side a clip accepts; larger headers fail to load.
    static constexpr int maxFrameSide = 16384;

    TheoraVideoClip(TheoraDataSource* dataSource, TheoraOutputMode outputMode, int numPrecachedFrames,
                    bool usePower2Stride);
    virtual ~TheoraVideoClip();
    TheoraVideoClip(const TheoraVideoClip&) = delete;
    TheoraVideoClip& operator=(const TheoraVideoClip&) = delete;

    // Decoder operations: run by a worker holding the clip mutex, except load (before the clip is shared).
    virtual void executeSeek() = 0;
    virtual bool readData() = 0;
    virtual float decodeAudio() = 0;
    virtual void load(TheoraDataSource* source) = 0;
    virtual void restart() = 0;
    virtual std::string getDecoderName() = 0;
    virtual bool decodeNextFrame() = 0;
    virtual void checkDecodedAudio() = 0;

    void setOutputMode(TheoraOutputMode mode);
    TheoraOutputMode getOutputMode() const { return outputMode; }
    TheoraOutputMode getRequestedOutputMode() const { return requestedOutputMode; }
    void setAudioInterface(TheoraAudioInterface* audioInterface);
    TheoraAudioInterface* getAudioInterface() { return audioInterface; }

    // Main thread: advances the clip's time by the owner's frame time, unless the time is held.
    void update(float timeDelta);
    // The frame to show now, or null.
    TheoraVideoFrame* getNextFrame();
    // The owner has shown the frame getNextFrame returned.
    void popFrame();
    // Requests a seek; a worker carries it out.
    void seek(float time);
    bool isDone();
    // Blocks until queue size x desiredCacheFactor frames are ready, or maxWaitTime seconds passed.
    void waitForCache(float desiredCacheFactor, float maxWaitTime);
    // Blocks until the pictures due at the timer's time are decoded (a ready frame due later is queued,
    // the decoding reached the end, or every frame of the queue is ready), or maxWaitTime seconds
    // passed: an owner whose clock is fixed shows what its time asks for, not what the workers made of
    // it so far.
    void waitForDueFrames(float maxWaitTime);
    // Whether the pictures due at the timer's time are decoded, as waitForDueFrames waits for.
    bool hasDueFrames();
    // Drops every queued picture and starts counting passes again.
    void resetFrameQueue();

    const std::string& getName() const { return name; }
    int getWidth() const { return useAlpha ? width / 2 : width; }
    int getHeight() const { return height; }
    int getStride() const { return stride; }
    float getDuration() const { return duration; }
    float getFPS() const { return fps; }
    int getNumFrames() const { return numFrames; }
    int getNumPrecachedFrames();
    int getSubFrameWidth() const { return subFrameWidth; }
    int getSubFrameHeight() const { return subFrameHeight; }
    int getSubFrameOffsetX() const { return subFrameOffsetX; }
    int getSubFrameOffsetY() const { return subFrameOffsetY; }
    TheoraTimer* getTimer() { return timer.load(); }
    // Null restores the clip's own timer. An installed timer must outlive its use by the clip.
    void setTimer(TheoraTimer* timer);
    bool getAutoRestart() const { return autoRestart; }
    void setAutoRestart(bool value) { autoRestart = value; }
    TheoraFrameQueue* getFrameQueue() { return frameQueue; }
    int getNumDroppedFrames() const { return numDroppedFrames; }
    int getNumDisplayedFrames() const { return numDisplayedFrames; }
    float getPriority() const { return priority; }
    void setPriority(float value) { priority = value; }
    bool usesAlpha() const { return useAlpha; }
    // The largest side of the picture the clip shows (its left half for an alpha video) that its owner can
    // display, 0 for no limit besides maxFrameSide; a larger picture fails to load, before any frame is made.
    void setFrameSideLimit(int side) { frameSideLimit = side; }
    int getFrameSideLimit() const { return frameSideLimit; }
    // True while the timer is paused or runs at speed 0: the owner has stopped the clip's time.
    bool isTimerStopped();
    // True while a restart, a seek or a cache wait holds the clip's time where it is.
    bool isTimeHeld() const { return timeHolds > 0; }
    // The frames of the queue that are ready, 0 while a seek is pending.
    int getReadyFrameCount();

    // Shared with the workers and the manager.
    std::atomic<int> seekFrame{-1};
    std::atomic<bool> endOfFile{false};
    std::atomic<bool> firstFrameDisplayed{false};
    std::atomic<bool> autoRestart{false};
    std::atomic<bool> restarted{false};
    std::atomic<bool> waitingForCache{false};
    std::atomic<int> iteration{0};
    std::atomic<int> playbackIteration{0};
    std::atomic<TheoraWorkerThread*> assignedWorkerThread{nullptr};
    int threadAccessCount = 0;  // guarded by the manager's work mutex
    TheoraMutex* threadAccessMutex;
    TheoraMutex* audioMutex = nullptr;

protected:
    // Holds the clip's time while it lives: update leaves the timer alone. The timer's pause state is not
    // touched, so whatever the owner does to it meanwhile (pause, play, speed) stays. Holds nest.
    class TimeHold {
    public:
        explicit TimeHold(TheoraVideoClip& clip);
        ~TimeHold();
        TimeHold(const TimeHold&) = delete;
        TimeHold& operator=(const TimeHold&) = delete;

    private:
        TheoraVideoClip& clip;
    };

    // Gives up frames later than a whole frame duration, keeping the newest ready one; the count dropped.
    // The caller holds the queue mutex.
    int dropOutdatedFrames(float time);
    // The decoder calls this once the picture size and stride are known.
    void createFrameQueue();

    TheoraFrameQueue* frameQueue = nullptr;
    TheoraAudioInterface* audioInterface = nullptr;
    TheoraDataSource* dataSource;
    std::atomic<TheoraTimer*> timer;  // installed by the owner while workers read it
    // Taken by update for its whole step and by holds as they start and end: once a hold is in place no
    // update is half way through, so a worker's seek of the timer cannot be overwritten by an older time.
    std::mutex timeMutex;
    std::atomic<int> timeHolds{0};  // changed under timeMutex
    TheoraTimer* defaultTimer;
    std::atomic<bool> useAlpha{false};
    std::atomic<int> numDroppedFrames{0};
    std::atomic<int> numDisplayedFrames{0};
    int numPrecachedFrames;
    int frameSideLimit = 0;
    float duration = -1.0f;
    float frameDuration = 0.0f;
    float fps = 1.0f;
    std::atomic<float> priority{1.0f};
    std::string name;
    int width = 0;
    int height = 0;
    int stride;
    int numFrames = -1;
    int subFrameWidth = 0;
    int subFrameHeight = 0;
    int subFrameOffsetX = 0;
    int subFrameOffsetY = 0;
    float audioGain = 1.0f;
    std::atomic<TheoraOutputMode> outputMode{TheoraOutputMode::TH_UNDEFINED};
    std::atomic<TheoraOutputMode> requestedOutputMode{TheoraOutputMode::TH_UNDEFINED};
};
