/*
 * Drives the playback of one sound: start, stop, pause, seeking and fades on top of the _device
 * methods. The public calls that change or query playback take the manager's mutex and pass to
 * underscore methods, which do not lock. A stop or pause with a fade just sets a negative
 * fadeSpeed; _update then moves fadeFactor and, at zero, calls _stop or _pause again without a
 * fade to finish the job. While the manager is suspended, _play puts the player on a waiting list
 * instead of starting it.
 */
#include "qoz/player.h"

#include "qoz/audiomanager.h"
#include "qoz/sound.h"

#include "yktypes/log.h"

#include <algorithm>
#include <cmath>

using yktypes::Log;
using yktypes::Mutex;

namespace qoz {

Player::Player(Sound* sound) : sound(sound), buffer(sound->getBuffer())
{
    // Every player of a streamed sound reads the file on its own.
    if (buffer->getMode() == Streamed)
        buffer = manager->_createBuffer(sound);
}

Player::~Player()
{
    // A buffer that differs from the sound's is the player's own, made in the constructor. It
    // leaves the manager's list before it is deleted, so the list keeps no dangling pointer.
    if (buffer != sound->getBuffer()) {
        manager->_buffers().removeAll(buffer);
        delete buffer;
    }
}

bool Player::isStreamed() const
{
    return buffer->getMode() == Streamed;
}

ystr Player::getName() const
{
    return sound->getName();
}

void Player::_setGain(float value)
{
    gain = std::clamp(value, 0.0f, 1.0f);
}

void Player::setGain(float value)
{
    Mutex::ScopeLock lock(manager->getMutex());
    _setGain(value);
    _deviceUpdateGain();
}

void Player::setPitch(float value)
{
    Mutex::ScopeLock lock(manager->getMutex());
    pitch = std::clamp(value, 0.01f, 100.0f);
    _deviceUpdatePitch();
}

bool Player::isPlaying()
{
    Mutex::ScopeLock lock(manager->getMutex());
    // A player fading out counts as stopped although it can still be heard.
    if (fadeSpeed < 0.0f)
        return false;
    return _deviceIsPlaying() || _isPlayPending();
}

bool Player::_isPlayPending()
{
    return manager->isSuspended() && manager->_suspendedPlayers().contains(this);
}

void Player::play(float fadeTime, bool loop)
{
    Mutex::ScopeLock lock(manager->getMutex());
    _play(fadeTime, loop);
}

void Player::playFrom(float seconds)
{
    Mutex::ScopeLock lock(manager->getMutex());
    // Must come before startBytes is set, because _stop clears it.
    _stop(0.0f);
    const int frameBytes = buffer->getChannels() * buffer->getBitsPerSample() / 8;
    // Whole frames keep the channels aligned: 1.5 s of 16-bit stereo at 22050 Hz is 33075 frames,
    // or byte 132300.
    const double frames = std::floor(double(std::max(seconds, 0.0f)) * double(buffer->getSampleRate()));
    startBytes = int(std::min(frames * double(frameBytes), double(buffer->getSize())));
    _play(0.0f, false);
}

void Player::stop(float fadeTime)
{
    Mutex::ScopeLock lock(manager->getMutex());
    _stop(fadeTime);
}

void Player::pause(float fadeTime)
{
    Mutex::ScopeLock lock(manager->getMutex());
    _pause(fadeTime);
}

void Player::_play(float fadeTime, bool loop)
{
    if (!manager->isEnabled())
        return;
    if (manager->isSuspended()) {
        yarray<Player*>& waiting = manager->_suspendedPlayers();
        if (waiting.contains(this))
            return;
        waiting << this;
        // Resuming a paused player keeps the loop setting it was started with.
        if (!paused)
            looping = loop;
        return;
    }
    if (!_devicePreparePlay())
        return;
    if (!paused)
        looping = loop;
    // During a fade the sound is still running, so it is neither prepared nor started again; just
    // the fade changes. A fade-out caught at 0.4 and turned into a 2 s fade-in climbs by 0.5 per
    // second and is full after 1.2 s.
    const bool fading = fadeSpeed != 0.0f;
    if (!fading && !_deviceIsPlaying()) {
        buffer->prepare();
        const bool fromStart = !paused && startBytes > 0;
        if (fromStart && isStreamed())
            streamedBytes = buffer->skip(startBytes);
        _devicePrepareBuffer();
        if (paused)
            _deviceSetOffset(offset);
        else if (fromStart && !isStreamed())
            _deviceSetOffset(float(startBytes));
        startBytes = 0;
        buffer->getBoundPlayers() << this;
        buffer->getBoundPlayers().removeDuplicates();
    }
    if (fadeTime > 0.0f) {
        fadeSpeed = 1.0f / fadeTime;
    } else {
        fadeFactor = 1.0f;
        fadeSpeed = 0.0f;
    }
    _deviceUpdateGain();
    if (!fading)
        _devicePlay();
    // Cleared last, since the steps above read it to tell a resume from a new start.
    paused = false;
}

void Player::_stop(float fadeTime)
{
    if (manager->isSuspended())
        manager->_suspendedPlayers().removeAll(this);
    // Set before _stopSound, which hands it to release; after a fade, _update also reads it to
    // choose between _stop and _pause.
    paused = false;
    _stopSound(fadeTime);
    offset = 0.0f;
    streamedBytes = 0;
    startBytes = 0;
}

void Player::_pause(float fadeTime)
{
    // An already paused player passes, which _update relies on when it completes a fade to pause.
    if (!_deviceIsPlaying() && !paused) {
        Log::warn(logTag, "Player cannot be paused, it's not playing: " + sound->getName());
        return;
    }
    paused = true;
    _stopSound(fadeTime);
}

void Player::_stopSound(float fadeTime)
{
    if (fadeTime > 0.0f) {
        fadeSpeed = -1.0f / fadeTime;
        return;
    }
    // Read before the device stops, so that _play can resume from there; _stop resets it
    // afterwards.
    offset = _deviceGetOffset();
    streamedBytes += _deviceStop();
    buffer->release(this, paused);
    fadeFactor = 0.0f;
    fadeSpeed = 0.0f;
}

void Player::_update(float timeDelta)
{
    if (_deviceIsPlaying()) {
        buffer->setIdleTime(0.0f);
        if (isStreamed()) {
            // A refill that reached the end of the file stops the player, which starts again at 0.
            const int consumed = _deviceUpdateStream();
            if (_deviceIsPlaying())
                streamedBytes += consumed;
        }
    } else if (paused) {
        buffer->setIdleTime(0.0f);
    }
    if (fadeSpeed == 0.0f)
        return;
    // Sums of float steps miss the ends by a rounding error: a fade of n steps ends at step n.
    constexpr float tolerance = 1e-4f;
    fadeFactor += fadeSpeed * timeDelta;
    if (fadeFactor >= 1.0f - tolerance && fadeSpeed > 0.0f) {
        _deviceUpdateGain();
        fadeFactor = 1.0f;
        fadeSpeed = 0.0f;
    } else if (fadeFactor <= tolerance && fadeSpeed < 0.0f) {
        fadeFactor = 0.0f;
        fadeSpeed = 0.0f;
        if (paused)
            _pause(0.0f);
        else
            _stop(0.0f);
    } else {
        _deviceUpdateGain();
    }
}

int Player::getSamplePosition()
{
    Mutex::ScopeLock lock(manager->getMutex());
    uint64_t position = uint32_t(_deviceGetBufferPosition());
    // The device position runs round a ring, so the distance from the current chunk's start is
    // masked, which needs a power-of-two ring size. With four chunks of 4096 bytes, streamChunk 5
    // starts at 4096; a cursor at 1000 has wrapped and gives 13288. streamedBytes adds what was
    // consumed before.
    if (isStreamed())
        position = ((uint32_t(position) - uint32_t(streamChunk % streamChunkCount) * streamChunkSize) &
                    (streamRingSize - 1)) +
                   uint64_t(streamedBytes);
    position = std::min<uint64_t>(position, uint32_t(buffer->getSize()));
    const float frameBytes = float(buffer->getChannels() * buffer->getBitsPerSample()) * 0.125f;
    return int(float(position) / frameBytes);
}

} // namespace qoz
