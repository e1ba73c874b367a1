/*
 * Recycles a fixed set of picture buffers between the decoding side and the display. A frame is
 * requested empty, becomes ready once filled, is read at the front and goes back to the end of the
 * list when popped. Frames in use stay ahead of the free ones, in the order they were requested.
 * The list and the flags are guarded by the queue's mutex, and freeing frames wakes the workers,
 * which may then have room to decode.
 */
#include "videoplayer/TheoraFrameQueue.h"

#include <iterator>
#include <string>

#include "videoplayer/TheoraPixelTransform.h"
#include "videoplayer/TheoraVideoClip.h"
#include "videoplayer/TheoraVideoFrame.h"
#include "videoplayer/TheoraVideoManager.h"

TheoraFrameQueue::TheoraFrameQueue(TheoraVideoClip* clip) : clip(clip) {}

TheoraFrameQueue::~TheoraFrameQueue()
{
    destroyFrames();
}

void TheoraFrameQueue::destroyFrames()
{
    for (TheoraVideoFrame* frame : frames) delete frame;
    frames.clear();
}

void TheoraFrameQueue::setSize(int n)
{
    TheoraMutex::ScopeLock lock(&mutex);
    // Frees the old frames with their pictures, so pointers obtained earlier end here.
    destroyFrames();
    // Frames past the memory budget are not even tried: a header may claim a huge picture.
    const std::size_t frameBytes = TheoraVideoFrame::bufferBytes(theoraBytesPerPixel(clip->getOutputMode()),
                                                                 clip->getHeight(), clip->getStride());
    const std::uint64_t fitting = frameBytes > 0 ? maxBytes / frameBytes : std::uint64_t(n);
    for (int i = 0; i < n; ++i) {
        TheoraVideoFrame* frame = std::uint64_t(i) < fitting ? new TheoraVideoFrame(clip) : nullptr;
        // A frame whose buffer could not be allocated counts as a failure too; the queue then runs
        // with the frames it has.
        if (frame == nullptr || frame->getBuffer() == nullptr) {
            delete frame;
            TheoraVideoManager::logMessage("TheoraFrameQueue: unable to create " + std::to_string(n) +
                                           " frames, out of memory. Created " + std::to_string(i) + " frames.");
            break;
        }
        frames.push_back(frame);
    }
}

int TheoraFrameQueue::getSize()
{
    TheoraMutex::ScopeLock lock(&mutex);
    return int(frames.size());
}

TheoraVideoFrame* TheoraFrameQueue::getFirstAvailableFrame()
{
    TheoraMutex::ScopeLock lock(&mutex);
    // Only the front counts: a later frame may be ready first, but showing it would break the
    // picture order.
    if (frames.empty() || !frames.front()->ready) return nullptr;
    return frames.front();
}

TheoraVideoFrame* TheoraFrameQueue::requestEmptyFrame()
{
    TheoraMutex::ScopeLock lock(&mutex);
    // Frames in use always lead the list; the free ones follow in the order they were freed.
    auto firstFree = frames.begin();
    while (firstFree != frames.end() && (*firstFree)->inUse) ++firstFree;
    if (firstFree == frames.end()) return nullptr;
    // The frame freed last is still in the cache: it takes the place of the first free one.
    auto last = std::prev(frames.end());
    if (last != firstFree) {
        // With A in use and B, C, D free, D moves before B: the list becomes A, D, B, C and D is
        // handed out. The step back is needed because firstFree still points at B.
        frames.splice(firstFree, frames, last);
        firstFree = std::prev(firstFree);
    }
    TheoraVideoFrame* frame = *firstFree;
    frame->inUse = true;
    frame->ready = false;
    return frame;
}

int TheoraFrameQueue::getReadyCount()
{
    TheoraMutex::ScopeLock lock(&mutex);
    int count = 0;
    for (TheoraVideoFrame* frame : frames)
        if (frame->ready) ++count;
    return count;
}

void TheoraFrameQueue::pop(int count)
{
    // Takes no lock itself: the caller must hold the mutex, as popLocked and
    // TheoraVideoClip::getNextFrame do.
    for (int i = 0; i < count && !frames.empty(); ++i) {
        TheoraVideoFrame* frame = frames.front();
        frame->ready = false;
        frame->inUse = false;
        // Splicing relinks the node without copying and keeps the free frames behind those in use.
        frames.splice(frames.end(), frames, frames.begin());
    }
    wakeWorkers();
}

void TheoraFrameQueue::wakeWorkers()
{
    if (TheoraVideoManager* manager = TheoraVideoManager::getSingletonPtr()) manager->notifyWork();
}

void TheoraFrameQueue::popLocked()
{
    TheoraMutex::ScopeLock lock(&mutex);
    pop(1);
}

void TheoraFrameQueue::clear()
{
    TheoraMutex::ScopeLock lock(&mutex);
    for (TheoraVideoFrame* frame : frames) {
        frame->ready = false;
        frame->inUse = false;
    }
    wakeWorkers();
}
