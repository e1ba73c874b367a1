#pragma once
// The DirectSound back end: every player plays through its own secondary buffer of the sound device,
// the whole decoded sound or, for streamed sounds, a ring of eight 32 KB chunks that the update step
// refills from the decoder.

#include "qoz/audiomanager.h"
#include "qoz/player.h"
#include "qoz/sounddevice.h"

#include <memory>

namespace qoz {

class DirectSound_AudioManager : public AudioManager {
public:
    // Opens the device through the opener; without one the manager stays disabled.
    DirectSound_AudioManager(void* windowHandle, float updateTime, const ystr& deviceName,
                             const DeviceOpener& openDevice);
    ~DirectSound_AudioManager() override;

    Player* _createDevicePlayer(Sound* sound) override;
    void _renderDevice(float seconds) override;

    SoundDevice* getDevice() const { return device.get(); }
    unsigned getMaxSampleRate() const { return maxSampleRate; }

private:
    std::unique_ptr<SoundDevice> device;
    unsigned maxSampleRate = 100000;
};

class DirectSound_Player : public Player {
public:
    DirectSound_Player(Sound* sound, DirectSound_AudioManager* owner);
    ~DirectSound_Player() override;

    bool _deviceIsPlaying() override;
    int _deviceGetBufferPosition() override;
    float _deviceGetOffset() override;
    void _deviceSetOffset(float offset) override;
    bool _devicePreparePlay() override;
    void _devicePrepareBuffer() override;
    void _deviceUpdateGain() override;
    void _deviceUpdatePitch() override;
    void _devicePlay() override;
    int _deviceStop() override;
    int _deviceUpdateStream() override;

    DeviceBuffer* getDeviceBuffer() const { return soundBuffer.get(); }
    int getStreamChunk() const { return streamChunk; }
    int getDataChunks() const { return dataChunks; }
    int getFilledChunks() const { return filledChunks; }

    // Hundredths of a decibel for an amplitude factor in [0, 1].
    static int volumeFor(float gain);

private:
    int playedChunks();
    void refill(int count);
    void copyToDevice(const unsigned char* data, int available, int pieceSize, int count);

    DirectSound_AudioManager* owner;
    std::unique_ptr<DeviceBuffer> soundBuffer;
    int dataChunks = 0;
    int filledChunks = 0;
};

} // namespace qoz
