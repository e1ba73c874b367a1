#pragma once
// The software mixer behind the OpenAL output: secondary sound buffers kept as plain PCM memory, each
// with its own play cursor, volume and frequency, summed into 16-bit interleaved stereo.
//
// A buffer behaves like a DirectSound secondary buffer: the cursor advances at frequency x block align
// bytes per second of output and wraps when the buffer loops; lock hands out one region, or two when
// the range wraps past the end; stop keeps the cursor; a buffer that is not looping stops by itself at
// its end, and its cursor then goes back to 0, so playing it again starts from the beginning.
//
// Threads: every operation takes the mixer's lock, so mix may run on its own thread while buffers are
// driven from another. The bytes behind a lock are written without the lock; writers keep to the parts
// of a buffer the cursor is not reading (a stopped buffer, or ring chunks the cursor has left), and
// unlock publishes what was written to the mixing thread.

#include "qoz/sounddevice.h"

#include <cstdint>
#include <memory>

namespace qoz {

bool isSupportedFormat(const PcmFormat& format);

struct MixerCore;
struct MixerVoice;

class MixerBuffer : public DeviceBuffer {
public:
    // Leaves the mix at once; the mixer may already be gone.
    ~MixerBuffer() override;

    unsigned getSize() const override;
    const PcmFormat& getFormat() const override;

    // A stopped buffer that was not looping reached its end; its cursor is back at 0.
    bool isPlaying() const override;
    bool isLooping() const;
    // The play cursor in bytes (a whole frame).
    unsigned getCurrentPosition() const override;
    // Moves the cursor to the frame holding `position`.
    bool setCurrentPosition(unsigned position) override;

    bool lock(unsigned offset, unsigned bytes, LockedRegions& regions) override;
    // Publishes what was written since lock to the mixing thread.
    void unlock(const LockedRegions& regions) override;

    bool setVolume(int volume) override;
    int getVolume() const;
    // Accepts kMinFrequency to kMaxFrequency of SoftwareMixer.
    bool setFrequency(unsigned frequency) override;
    unsigned getFrequency() const override;

    // Starts at the cursor; on a playing buffer only changes the looping state.
    bool play(bool looping) override;
    // Halts and keeps the cursor.
    void stop() override;

private:
    friend class SoftwareMixer;
    MixerBuffer(std::shared_ptr<MixerCore> core, std::unique_ptr<MixerVoice> voice);

    std::shared_ptr<MixerCore> core;
    std::unique_ptr<MixerVoice> voice;
};

// A sound device without output: mix is the pull function that renders what the buffers play.
class SoftwareMixer : public SoundDevice {
public:
    static constexpr unsigned kMinFrequency = 1;
    static constexpr unsigned kMaxFrequency = 200000;
    // Largest buffer, as DirectSound's: 0x0FFFFFFF bytes.
    static constexpr unsigned kMaxBufferSize = 0x0FFFFFFF;
    static constexpr int kOutputChannels = 2;

    explicit SoftwareMixer(int outputRate = 44100);
    ~SoftwareMixer() override;
    SoftwareMixer(const SoftwareMixer&) = delete;
    SoftwareMixer& operator=(const SoftwareMixer&) = delete;

    bool getMaxSampleRate(unsigned& rate) override;
    // A silent, stopped buffer of `size` bytes at the format's rate, volume 0, cursor 0; null for an
    // unsupported format, a size of less than one frame or above kMaxBufferSize, or when memory runs out.
    std::unique_ptr<DeviceBuffer> createBuffer(const PcmFormat& format, unsigned size) override;

    // Renders `frames` frames of interleaved 16-bit stereo into `out` and advances every playing
    // buffer's cursor by what it played.
    void mix(int16_t* out, int frames);
    // Mixes `seconds` of output into nothing (a part of a frame is carried over to the next call):
    // the buffers play as far as an output would have taken them.
    void render(float seconds) override;

    int outputRate() const { return rate; }

    // The amplitude factor of a volume in hundredths of a decibel: 10^(volume / 2000), 0 at -10000.
    static float amplitudeOf(int volume);
    // Rounds mixed samples to the nearest integer and clips them to 16 bits.
    static void toSixteenBits(const float* mixed, int16_t* out, int count);

private:
    int rate;
    std::shared_ptr<MixerCore> core;
    double renderedPart = 0.0;  // the part of a frame render owes the next call
};

} // namespace qoz
