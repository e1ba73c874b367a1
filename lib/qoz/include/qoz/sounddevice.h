#pragma once
// The sound device under the DirectSound back end: a device that makes secondary buffers, and the
// buffers themselves, with the semantics of DirectSound's secondary buffers.
//
// A buffer is plain PCM memory of a fixed size (1 or 2 channels; 8-bit unsigned or 16-bit signed
// little-endian samples; any rate) with a play cursor in bytes. While it plays the cursor advances at
// frequency x block align bytes per second; a looping buffer wraps at its end, a non-looping one stops
// at its end by itself. Stop keeps the cursor where it is; play continues from it.
//
// Every call of the library comes with its manager lock held, so calls never overlap; an implementation
// that mixes on a thread of its own guards the buffer state against that thread itself.

#include <memory>

namespace qoz {

struct PcmFormat {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;

    int blockAlign() const { return channels * bitsPerSample / 8; }
};

// What lock hands out: the first region starts at the locked offset; the second, present only when the
// locked range runs past the end of the buffer, starts at offset 0 and holds the rest.
struct LockedRegions {
    void* first = nullptr;
    unsigned firstBytes = 0;
    void* second = nullptr;
    unsigned secondBytes = 0;
};

class DeviceBuffer {
public:
    virtual ~DeviceBuffer() = default;

    virtual unsigned getSize() const = 0;
    virtual const PcmFormat& getFormat() const = 0;

    // True between play and stop, or until a non-looping buffer reached its end.
    virtual bool isPlaying() const = 0;
    // The play cursor in bytes, in [0, size).
    virtual unsigned getCurrentPosition() const = 0;
    // False for a position at or past the end; the cursor is then unchanged.
    virtual bool setCurrentPosition(unsigned position) = 0;

    // Opens bytes bytes from offset for writing. False (and nothing locked) when offset is at or past the
    // end, bytes is 0 or bytes exceeds the size. What is written becomes audible after unlock.
    virtual bool lock(unsigned offset, unsigned bytes, LockedRegions& regions) = 0;
    virtual void unlock(const LockedRegions& regions) = 0;

    // Attenuation in hundredths of a decibel, -10000 (silent) to 0 (unchanged); the amplitude factor is
    // 10^(volume / 2000). Values outside the range are refused.
    virtual bool setVolume(int volume) = 0;
    // Playback rate in Hz; the buffer is resampled by frequency / format rate.
    virtual bool setFrequency(unsigned frequency) = 0;
    virtual unsigned getFrequency() const = 0;

    virtual bool play(bool looping) = 0;
    virtual void stop() = 0;
};

class SoundDevice {
public:
    virtual ~SoundDevice() = default;

    // The highest frequency a buffer accepts; false when the device cannot tell.
    virtual bool getMaxSampleRate(unsigned& rate) = 0;
    // Null when the format is not supported or the size is 0 or absurd.
    virtual std::unique_ptr<DeviceBuffer> createBuffer(const PcmFormat& format, unsigned size) = 0;
    // A device that plays only when told (one without output of its own) plays `seconds` of its buffers,
    // advancing their cursors; a device that plays by itself ignores it.
    virtual void render(float seconds) { (void)seconds; }
};

} // namespace qoz
