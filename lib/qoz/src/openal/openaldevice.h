#pragma once
// The OpenAL Soft sound device. Buffers live in a software mixer (softwaremixer.h); its output, 16-bit
// stereo, feeds one OpenAL streaming source through a short queue of small buffers, refilled by a
// thread of its own ("QOZ mixer"). Declared without OpenAL types so the library start-up can choose it.

#include "openal/softwaremixer.h"
#include "qoz/sounddevice.h"

#include <memory>

namespace qoz {

class OpenALDevice : public SoundDevice {
public:
    // Output buffers queued on the source, and their length in frames: about 93 ms ahead at 44.1 kHz.
    static constexpr int kQueueLength = 4;
    static constexpr int kChunkFrames = 1024;

    // Opens the named output device (the default one for null or "") and starts the mixing thread.
    // Null when the device, its context or its source cannot be made.
    static std::unique_ptr<OpenALDevice> open(const char* deviceName, int rate = 44100);
    // Opens OpenAL Soft's loopback device, which renders only on request (renderLoopback) and runs no
    // thread. Null when the loopback extension is missing.
    static std::unique_ptr<OpenALDevice> openLoopback(int rate = 44100);

    ~OpenALDevice() override;

    bool getMaxSampleRate(unsigned& rate) override;
    std::unique_ptr<DeviceBuffer> createBuffer(const PcmFormat& format, unsigned size) override;

    SoftwareMixer& getMixer() { return mixer; }

    // Loopback device only: has OpenAL render `frames` frames of interleaved float stereo into `out`,
    // refilling the source's queue from the mixer as it goes. False for a device that is not loopback.
    bool renderLoopback(float* out, int frames);

    struct Output;

private:
    OpenALDevice(int rate, std::unique_ptr<Output> output);

    SoftwareMixer mixer;
    std::unique_ptr<Output> output;
};

// The device the DirectSound back end plays through: the named, or default, output device; null when
// it cannot be opened.
std::unique_ptr<SoundDevice> createOpenALDevice(const char* deviceName = nullptr);

} // namespace qoz
