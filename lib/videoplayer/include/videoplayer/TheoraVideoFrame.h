#pragma once
// One pre-allocated output picture of a clip.

#include <atomic>
#include <cstddef>

#include "videoplayer/TheoraPixelTransform.h"

class TheoraVideoClip;

class TheoraVideoFrame {
public:
    // Sized for the clip's output mode, height and stride, every byte 255; the buffer stays null when it
    // cannot be allocated (or the clip's size is out of range).
    explicit TheoraVideoFrame(TheoraVideoClip* clip);
    virtual ~TheoraVideoFrame();
    TheoraVideoFrame(const TheoraVideoFrame&) = delete;
    TheoraVideoFrame& operator=(const TheoraVideoFrame&) = delete;

    // Fills the buffer from the picture (converting planes, or copying rows of t.raw) and marks it ready.
    virtual void decode(TheoraPixelTransform* t);

    unsigned char* getBuffer() { return buffer; }
    std::size_t getBufferSize() const { return bufferSize; }
    TheoraVideoClip* getClip() { return clip; }
    // The absolute display time: iteration x clip duration + timeToDisplay.
    float getAbsoluteDisplayTime() const;

    // Bytes needed for bytesPerPixel x height x stride, or 0 when a side is negative or above the largest
    // picture side a clip may have.
    static std::size_t bufferBytes(int bytesPerPixel, int height, int stride);

    TheoraVideoClip* clip;
    unsigned char* buffer = nullptr;
    std::size_t bufferSize = 0;
    unsigned int frameNumber = 0;
    float timeToDisplay = 0.0f;
    // ready is the hand-over from the decoding worker to the main thread.
    std::atomic<bool> ready{false};
    std::atomic<bool> inUse{false};
    int iteration = 0;
    int bytesPerPixel = 0;
};
