#include "qoz/sound.h"

#include "qoz/asyncload.h"
#include "qoz/audiomanager.h"
#include "qoz/source.h"

#include "yktypes/log.h"
#include "yktypes/stream.h"

#include <algorithm>
#include <cstring>

using yktypes::Log;
using yktypes::Mutex;

namespace qoz {

namespace {

int formatOf(const ystr& filename)
{
    if (filename.endsWith(".flac"))
        return Flac;
    if (filename.endsWith(".ogg"))
        return Ogg;
    if (filename.endsWith(".wav"))
        return Wav;
    return Unknown;
}

bool enabled()
{
    return manager && manager->isEnabled();
}

} // namespace

Buffer::Buffer(Sound* sound)
    : filename(sound->getResolvedFilename()), fileSize(yktypes::Resource::getSize(filename)),
      mode(sound->getCategory()->getBufferMode()), stream(16), mutex("QOZ buffer")
{
    const int format = formatOf(filename);
    source = manager->_createSource(filename, sound->getCategory()->getSourceMode(), mode, format);
    if (enabled() && format != Unknown) {
        if (mode == LoadNow)
            prepare();
        else if (mode == LoadAsync)
            prepareAsync();
    }
}

Buffer::~Buffer()
{
    forgetAsyncLoad(this);
    Mutex::ScopeLock lock(mutex);
    loaded = false;
    asyncQueued = false;
    asyncCancelled = false;
    delete source;
    source = nullptr;
}

void Buffer::_readInfo()
{
    if (infoRead)
        return;
    const bool wasOpen = source->isOpen();
    if (!wasOpen)
        source->open();
    size = source->getSize();
    channels = source->getChannels();
    samplingRate = source->getSamplingRate();
    bitsPerSample = source->getBitsPerSample();
    duration = source->getDuration();
    infoRead = true;
    if (!wasOpen)
        source->close();
}

int Buffer::getSize()
{
    Mutex::ScopeLock lock(mutex);
    _readInfo();
    return size;
}

int Buffer::getChannels()
{
    Mutex::ScopeLock lock(mutex);
    _readInfo();
    return channels;
}

int Buffer::getSampleRate()
{
    Mutex::ScopeLock lock(mutex);
    _readInfo();
    return samplingRate;
}

int Buffer::getBitsPerSample()
{
    Mutex::ScopeLock lock(mutex);
    _readInfo();
    return bitsPerSample;
}

float Buffer::getDuration()
{
    Mutex::ScopeLock lock(mutex);
    _readInfo();
    return duration;
}

// With the buffer lock held: the whole file into the stream.
void Buffer::decodeWhole()
{
    loaded = true;
    if (!source->isOpen()) // the background loader opened it already
        source->open();
    _readInfo();
    // The header's size is a claim: memory for it is reserved only as far as a file of this size can
    // plausibly decode to, and the data is as long as what the source really delivered.
    const int64_t plausible = int64_t(std::max(fileSize, 0)) * maxDecodeRatio + (1 << 20);
    stream.clear(int(std::min<int64_t>(source->getSize(), plausible)));
    source->load(stream);
    source->close();
    if (source->getSize() < size) {
        size = source->getSize();
        duration = source->getDuration();
    }
    dataSize = std::min(source->getSize(), stream.getSize());
    dataSize = manager->_convertSamples(source, stream, dataSize);
}

void Buffer::prepare()
{
    Mutex::ScopeLock lock(mutex);
    asyncCancelled = false;
    if (!enabled() || loaded) {
        asyncQueued = false;
        loaded = true;
        return;
    }
    if (asyncQueued) {
        lock.release();
        waitForAsyncLoad(0.0f);
        lock.acquire(&mutex);
        // A file the loader could not open, or a cancelled decode, is decoded here instead.
        if (loaded)
            return;
    }
    if (mode == Streamed) {
        if (!source->isOpen()) {
            source->open();
            _readInfo();
        }
        return;
    }
    decodeWhole();
}

bool Buffer::prepareAsync()
{
    Mutex::ScopeLock lock(mutex);
    if (!enabled() || loaded) {
        loaded = true;
        return false;
    }
    if (mode == Streamed) {
        Log::warn(logTag, "Streamed sound cannot be loaded asynchronously: " + filename);
        return false;
    }
    asyncCancelled = false;
    if (!asyncQueued)
        asyncQueued = queueAsyncLoad(this);
    return asyncQueued;
}

int Buffer::load(bool looping, int count)
{
    idleTime = 0.0f;
    if (!enabled())
        return 0;
    Mutex::ScopeLock lock(mutex);
    if (mode != Streamed || !source->isOpen())
        return dataSize;
    dataSize = streamRingSize;
    stream.clear(streamRingSize);
    const int n = source->loadChunk(stream, count);
    dataSize = n;
    int remaining = count - n;
    if (remaining > 0) {
        stream.seek(n, yktypes::StreamBase::CURRENT);
        if (looping) {
            // The beginning of the file follows its end; a source that yields nothing after a rewind
            // leaves the rest silent instead of trying again and again.
            while (remaining > 0) {
                source->rewind();
                const int d = source->loadChunk(stream, remaining);
                if (d <= 0) {
                    padWithSilence(remaining);
                    break;
                }
                dataSize += d;
                remaining -= d;
                stream.seek(d, yktypes::StreamBase::CURRENT);
            }
        } else {
            padWithSilence(remaining);
        }
        stream.seek(0, yktypes::StreamBase::START);
    }
    dataSize = manager->_convertSamples(source, stream, dataSize);
    return dataSize;
}

int Buffer::skip(int count)
{
    Mutex::ScopeLock lock(mutex);
    if (mode != Streamed || !source->isOpen())
        return 0;
    int skipped = 0;
    while (skipped < count) {
        const int piece = std::min(count - skipped, streamChunkSize);
        stream.clear(streamRingSize);
        const int n = source->loadChunk(stream, piece);
        if (n <= 0)
            break;
        skipped += n;
        if (n < piece)
            break;
    }
    stream.clear(streamRingSize);
    return skipped;
}

// With the buffer lock held: count bytes of silence at the stream's position (8-bit samples are
// unsigned, so their silence is 0x80).
void Buffer::padWithSilence(int count)
{
    const int at = stream.getPosition();
    stream.fill(0, count);
    if (source->getBitsPerSample() == 8 && stream.getSize() > at)
        memset(stream.getBuffer() + at, 0x80, size_t(std::min(count, stream.getSize() - at)));
}

// With the buffer lock held.
void Buffer::dropData()
{
    stream.clear(1);
    asyncQueued = false;
    asyncCancelled = true;
    loaded = false;
}

void Buffer::release(Player* player, bool paused)
{
    if (!paused)
        boundPlayers.removeAll(player);
    Mutex::ScopeLock lock(mutex);
    if ((boundPlayers.empty() && mode == UnloadWhenUnused) || mode == Streamed)
        dropData();
    if (boundPlayers.empty() && mode == Streamed) {
        source->close();
        dropData();
    }
}

bool Buffer::tryClearMemory()
{
    Mutex::ScopeLock lock(mutex);
    if (mode != UnloadWhenIdle || !boundPlayers.empty() || !loaded)
        return false;
    Log::debug(logTag, "Clearing memory for: " + filename);
    source->close();
    dropData();
    return true;
}

} // namespace qoz
