#pragma once
// The ring of a clip's frames in presentation order, guarded by its own mutex.

#include <cstdint>
#include <list>

#include "videoplayer/TheoraMutex.h"

class TheoraVideoClip;
class TheoraVideoFrame;

class TheoraFrameQueue {
public:
    explicit TheoraFrameQueue(TheoraVideoClip* clip);
    ~TheoraFrameQueue();
    TheoraFrameQueue(const TheoraFrameQueue&) = delete;
    TheoraFrameQueue& operator=(const TheoraFrameQueue&) = delete;

    // The most memory the frames of one queue may take.
    static constexpr std::uint64_t maxBytes = std::uint64_t(512) << 20;

    // Replaces every frame with up to n new ones; stops (and logs) at the first that cannot be allocated
    // or would take the queue past maxBytes.
    void setSize(int n);
    int getSize();
    // The front frame when it is ready, else null (also for an empty queue).
    TheoraVideoFrame* getFirstAvailableFrame();
    // Reserves the first free frame from the front (in use, not ready); null when all are in use.
    TheoraVideoFrame* requestEmptyFrame();
    int getReadyCount();
    // For a caller holding the mutex: frees the front frame count times, moving each to the back.
    void pop(int count = 1);
    void popLocked();
    // Clears ready and in-use of every frame.
    void clear();
    TheoraMutex* getMutex() { return &mutex; }
    // The frames in presentation order; only while holding the mutex.
    std::list<TheoraVideoFrame*>& getFrames() { return frames; }

private:
    void destroyFrames();
    // Freed frames are new work for an idle worker.
    static void wakeWorkers();

    std::list<TheoraVideoFrame*> frames;
    TheoraVideoClip* clip;
    TheoraMutex mutex;
};
