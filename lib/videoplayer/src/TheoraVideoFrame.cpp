/*
 * Holds one picture of a clip in a buffer sized at construction from the clip's output mode,
 * height and stride. decode() fills that buffer by copying a picture already in raw form or by
 * passing the transform to theoraConvertPicture, then marks the frame ready.
 */
#include "videoplayer/TheoraVideoFrame.h"

#include <cstring>
#include <new>

#include "videoplayer/TheoraVideoClip.h"

std::size_t TheoraVideoFrame::bufferBytes(int bytesPerPixel, int height, int stride)
{
    if (bytesPerPixel < 0 || height < 0 || stride < 0) return 0;
    // A power-of-two stride may reach twice the largest side.
    if (height > TheoraVideoClip::maxFrameSide || stride > 2 * TheoraVideoClip::maxFrameSide) return 0;
    return std::size_t(bytesPerPixel) * std::size_t(height) * std::size_t(stride);
}

TheoraVideoFrame::TheoraVideoFrame(TheoraVideoClip* clip) : clip(clip)
{
    bytesPerPixel = theoraBytesPerPixel(clip->getOutputMode());
    int height = clip->getHeight(), stride = clip->getStride();
    bool valid = height >= 0 && stride >= 0 && height <= TheoraVideoClip::maxFrameSide &&
                 stride <= 2 * TheoraVideoClip::maxFrameSide;
    if (!valid) return;
    bufferSize = bufferBytes(bytesPerPixel, height, stride);
    // At least one byte is requested, so a null buffer means a failed allocation and not an empty
    // picture.
    buffer = new (std::nothrow) unsigned char[bufferSize > 0 ? bufferSize : 1];
    if (buffer == nullptr) {
        bufferSize = 0;
        return;
    }
    std::memset(buffer, 255, bufferSize);
}

TheoraVideoFrame::~TheoraVideoFrame()
{
    delete[] buffer;
}

float TheoraVideoFrame::getAbsoluteDisplayTime() const
{
    // Each finished pass adds one clip duration: in a 0.3 s clip, a frame due at 0.1 s of pass 1
    // gets 0.4 s.
    return float(iteration) * clip->getDuration() + timeToDisplay;
}

void TheoraVideoFrame::decode(TheoraPixelTransform* t)
{
    TheoraOutputMode mode = clip->getOutputMode();
    int w = clip->getWidth();  // the left half of an alpha video
    int h = clip->getHeight();
    std::size_t rowBytes = std::size_t(w > 0 ? w : 0) * std::size_t(bytesPerPixel);
    bool fits = buffer != nullptr && w >= 0 && h >= 0 && rowBytes * std::size_t(h) <= bufferSize;
    if (fits && t->raw != nullptr) {
        if (t->rawStride >= 0 && std::size_t(t->rawStride) == rowBytes) {
            std::memcpy(buffer, t->raw, rowBytes * std::size_t(h));
        } else {
            // A source with padded rows, or a negative stride that stores them bottom up, is
            // copied row by row and ends up tightly packed.
            for (int r = 0; r < h; ++r)
                std::memcpy(buffer + std::size_t(r) * rowBytes, t->raw + std::ptrdiff_t(r) * t->rawStride, rowBytes);
        }
    } else if (fits) {
        t->out = buffer;
        t->w = w;
        t->h = h;
        theoraConvertPicture(mode, *t);
    }
    ready = true;
}
