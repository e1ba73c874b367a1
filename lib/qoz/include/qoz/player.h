#pragma once
// One playback of a sound: gain, pitch, pause, looping and fades counted in update steps. The device
// is reached only through the _device hooks, which each back end implements.

#include "qoz/qoz.h"

#include "yktypes/ystr.h"

#include <cstdint>

namespace qoz {

class Player {
public:
    explicit Player(Sound* sound);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    virtual ~Player();

    void _update(float timeDelta);
    virtual bool _deviceIsPlaying() { return false; }
    virtual int _deviceGetBufferPosition() { return 0; }
    virtual float _deviceGetOffset() { return 0.0f; }
    virtual void _deviceSetOffset(float) {}
    virtual bool _devicePreparePlay() { return true; }
    virtual void _devicePrepareBuffer() {}
    virtual void _deviceUpdateGain() {}
    virtual void _deviceUpdatePitch() {}
    virtual void _devicePlay() {}
    virtual int _deviceStop() { return 0; }
    virtual int _deviceUpdateStream() { return 0; }

    float getGain() const { return gain; }
    void setGain(float gain);
    float getPitch() const { return pitch; }
    void setPitch(float pitch);
    int getSamplePosition();
    // False while fading out; true while the device plays or while a play waits for the manager's resume.
    bool isPlaying();
    // The player waits in the suspended manager's list to start on resume; the caller holds the lock.
    bool _isPlayPending();
    void play(float fadeTime = 0.0f, bool looping = false);
    // Stops the player and plays it again, not looping, from the position given in seconds (clamped to
    // the sound): a video's sound follows the picture's seeks and restarts with it.
    void playFrom(float seconds);
    void stop(float fadeTime = 0.0f);
    void pause(float fadeTime = 0.0f);
    void _play(float fadeTime, bool looping);
    void _stop(float fadeTime);
    void _pause(float fadeTime);
    void _stopSound(float fadeTime);
    void _setGain(float gain);

    ystr getName() const;
    Sound* getSound() const { return sound; }
    Buffer* getBuffer() const { return buffer; }
    float getFadeSpeed() const { return fadeSpeed; }
    float getFadeFactor() const { return fadeFactor; }
    bool isPaused() const { return paused; }
    bool isLooping() const { return looping; }
    bool isStreamed() const;

protected:
    float gain = 1.0f;
    float pitch = 1.0f;
    bool paused = false;
    bool looping = false;
    float fadeSpeed = 0.0f;
    float fadeFactor = 0.0f;
    float offset = 0.0f;
    Sound* sound;
    Buffer* buffer;
    int streamChunk = 0;
    // Bytes of the file played before the ring's window: 64 bits, as looping music passes 2 GB in hours.
    int64_t streamedBytes = 0;
    // Where the next start from idle begins, in bytes of decoded data (playFrom); 0 from the beginning.
    int startBytes = 0;
};

} // namespace qoz
