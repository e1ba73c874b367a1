#include "qoz/directsound.h"

#include "qoz/sound.h"
#include "qoz/source.h"

#include "yktypes/log.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using yktypes::Log;

namespace qoz {

DirectSound_AudioManager::DirectSound_AudioManager(void* windowHandle, float updateTime, const ystr& deviceName,
                                                   const DeviceOpener& openDevice)
    : AudioManager(windowHandle, updateTime, deviceName)
{
    systemName = "DirectSound";
    Log::write(logTag, "Initializing DirectSound.", Log::INFO);
    if (openDevice)
        device = openDevice();
    if (!device) {
        Log::error(logTag, "Could not create device!");
        return;
    }
    unsigned rate = 0;
    if (device->getMaxSampleRate(rate)) {
        maxSampleRate = rate;
        Log::writef(logTag, "DirectSound device caps: { maxSampleRate = %u }", rate);
    } else {
        maxSampleRate = 100000;
        Log::error(logTag, "Failed fetching DirectSound device caps");
    }
    enabled = true;
}

DirectSound_AudioManager::~DirectSound_AudioManager()
{
    // Players release their device buffers before the device goes.
    clear();
    Log::write(logTag, "Destroying DirectSound.", Log::INFO);
    device.reset();
}

Player* DirectSound_AudioManager::_createDevicePlayer(Sound* sound)
{
    return new DirectSound_Player(sound, this);
}

void DirectSound_AudioManager::_renderDevice(float seconds)
{
    if (device)
        device->render(seconds);
}

DirectSound_Player::DirectSound_Player(Sound* sound, DirectSound_AudioManager* owner) : Player(sound), owner(owner)
{
}

DirectSound_Player::~DirectSound_Player() = default;

bool DirectSound_Player::_deviceIsPlaying()
{
    return soundBuffer && soundBuffer->isPlaying();
}

int DirectSound_Player::_deviceGetBufferPosition()
{
    return soundBuffer ? int(soundBuffer->getCurrentPosition()) : 0;
}

float DirectSound_Player::_deviceGetOffset()
{
    return soundBuffer ? float(soundBuffer->getCurrentPosition()) : 0.0f;
}

void DirectSound_Player::_deviceSetOffset(float position)
{
    if (soundBuffer)
        soundBuffer->setCurrentPosition(unsigned(position));
}

bool DirectSound_Player::_devicePreparePlay()
{
    if (soundBuffer)
        return true;
    if (!owner->getDevice())
        return false;
    PcmFormat format;
    format.channels = buffer->getChannels();
    format.sampleRate = buffer->getSampleRate();
    format.bitsPerSample = buffer->getBitsPerSample();
    const int size = isStreamed() ? streamRingSize : buffer->getSize();
    if (size <= 0)
        return false;
    soundBuffer = owner->getDevice()->createBuffer(format, unsigned(size));
    if (!soundBuffer)
        return false;
    // A pitch set before the first play reaches the new buffer too.
    if (pitch != 1.0f)
        _deviceUpdatePitch();
    return true;
}

// Writes count pieces into the device buffer: at the ring's write chunk for a streamed sound, else at 0.
// Bytes past what the data holds are written as silence.
void DirectSound_Player::copyToDevice(const unsigned char* data, int available, int pieceSize, int count)
{
    const unsigned offset = isStreamed() ? unsigned(streamChunk) * streamChunkSize : 0;
    LockedRegions regions;
    if (!soundBuffer->lock(offset, unsigned(pieceSize) * unsigned(count), regions)) {
        Log::error(logTag, "Cannot lock buffer for: " + sound->getResolvedFilename());
        return;
    }
    const unsigned silence = soundBuffer->getFormat().bitsPerSample == 8 ? 0x80 : 0;
    unsigned from = 0;
    auto fill = [&](void* region, unsigned bytes) {
        if (!region)
            return;
        const unsigned copied = data ? std::min<unsigned>(bytes, unsigned(std::max(0, available - int(from)))) : 0;
        if (copied)
            memcpy(region, data + from, copied);
        if (copied < bytes)
            memset(static_cast<unsigned char*>(region) + copied, int(silence), bytes - copied);
        from += bytes;
    };
    fill(regions.first, regions.firstBytes);
    fill(regions.second, regions.secondBytes);
    soundBuffer->unlock(regions);
    if (isStreamed()) {
        filledChunks += count;
        streamChunk = (streamChunk + count) % streamChunkCount;
    }
}

// Decodes the next count chunks into the ring; chunks that got no data are left for the silence step.
void DirectSound_Player::refill(int count)
{
    const int decoded = buffer->load(looping, count * streamChunkSize);
    const int chunks = std::min(count, (decoded + streamChunkSize - 1) / streamChunkSize);
    dataChunks += chunks;
    if (chunks > 0) {
        yktypes::Stream& stream = buffer->getStream();
        copyToDevice(stream.getBuffer(), stream.getSize(), streamChunkSize, chunks);
    }
}

void DirectSound_Player::_devicePrepareBuffer()
{
    if (!soundBuffer)
        return;
    if (!isStreamed()) {
        yktypes::Stream& stream = buffer->getStream();
        copyToDevice(stream.getBuffer(), stream.getSize(), int(soundBuffer->getSize()), 1);
        return;
    }
    if (paused) {
        // The chunks played before the pause lie behind the oldest unplayed one: write them there and
        // leave the ring's order as it was.
        const int count = streamChunkCount - filledChunks;
        if (count <= 0)
            return;
        const int oldest = streamChunk;
        streamChunk = (oldest + filledChunks) % streamChunkCount;
        refill(count);
        if (filledChunks < streamChunkCount)
            copyToDevice(nullptr, 0, streamChunkSize, streamChunkCount - filledChunks);
        streamChunk = oldest;
        return;
    }
    streamChunk = 0;
    refill(streamChunkCount);
    if (filledChunks < streamChunkCount)
        copyToDevice(nullptr, 0, streamChunkSize, streamChunkCount - filledChunks);
}

int DirectSound_Player::volumeFor(float g)
{
    if (!(g > 0.0f))
        return -10000;
    return int(float(std::log10(double(g))) * 0.25f * 10000.0f);
}

void DirectSound_Player::_deviceUpdateGain()
{
    if (!soundBuffer)
        return;
    float g = sound->getCategory()->getGain() * gain * owner->getGlobalGain();
    if (fadeSpeed != 0.0f)
        g *= fadeFactor;
    g = std::clamp(g, 0.0f, 1.0f);
    soundBuffer->setVolume(volumeFor(g));
}

void DirectSound_Player::_deviceUpdatePitch()
{
    if (!soundBuffer)
        return;
    unsigned frequency = unsigned(float(buffer->getSampleRate()) * pitch);
    frequency = std::min(frequency, owner->getMaxSampleRate());
    soundBuffer->setFrequency(frequency);
}

void DirectSound_Player::_devicePlay()
{
    if (soundBuffer)
        soundBuffer->play(looping || isStreamed());
}

// Whole chunks the cursor has left since the last refill.
int DirectSound_Player::playedChunks()
{
    const int cursorChunk = int(soundBuffer->getCurrentPosition() / streamChunkSize);
    return ((cursorChunk - streamChunk) % streamChunkCount + streamChunkCount) % streamChunkCount;
}

int DirectSound_Player::_deviceStop()
{
    if (!soundBuffer)
        return 0;
    soundBuffer->stop();
    if (isStreamed() && paused) {
        const int played = playedChunks();
        dataChunks = std::max(0, dataChunks - played);
        filledChunks = std::max(0, filledChunks - played);
        streamChunk = (streamChunk + played) % streamChunkCount;
        return played * streamChunkSize;
    }
    if (isStreamed()) {
        streamChunk = 0;
        dataChunks = 0;
        filledChunks = 0;
        soundBuffer->setCurrentPosition(0);
        if (buffer->getSource())
            buffer->getSource()->rewind();
    } else if (!paused) {
        _deviceSetOffset(0.0f);
    }
    return 0;
}

int DirectSound_Player::_deviceUpdateStream()
{
    if (!soundBuffer || !isStreamed())
        return 0;
    if (dataChunks == 0) {
        _stop(0.0f);
        return 0;
    }
    const int played = playedChunks();
    if (played == 0)
        return 0;
    dataChunks = std::max(0, dataChunks - played);
    filledChunks = std::max(0, filledChunks - played);
    refill(played);
    // Chunks no data reached (the end of a file, or a source that gives nothing) are made silent, so the
    // ring never plays stale audio again.
    if (filledChunks < streamChunkCount)
        copyToDevice(nullptr, 0, streamChunkSize, streamChunkCount - filledChunks);
    if (dataChunks == 0)
        _stop(0.0f);
    return played * streamChunkSize;
}

} // namespace qoz
