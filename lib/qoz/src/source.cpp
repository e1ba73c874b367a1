/*
 * Opens a sound file as a direct stream or as a copy in memory, and gives derived sources the
 * opened check they run before reading. The base load and loadChunk move no samples. In Ram mode
 * close keeps the copy, so the next open only has to seek back to its start.
 */
#include "qoz/source.h"

#include "yktypes/log.h"

using yktypes::Log;

namespace qoz {

Source::Source(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode)
    : filename(filename), sourceMode(sourceMode), bufferMode(bufferMode)
{
}

Source::~Source() = default;

bool Source::open()
{
    if (!yktypes::FileBase::exists(yktypes::Resource::makeFullPath(filename), true)) {
        Log::error(logTag, "Unable to open: " + filename);
        close();
        return false;
    }
    if (!stream) {
        auto resource = std::make_unique<yktypes::Resource>(filename);
        if (sourceMode == Disk && bufferMode != LoadAsync) {
            stream = std::move(resource);
            opened = true;
            return true;
        }
        // Ram mode and background decoding read the file once into memory; the copy outlives close.
        auto copy = std::make_unique<yktypes::Stream>(resource->getDataSize() > 0 ? resource->getDataSize() : 16);
        copy->writeFromStream(*resource);
        copy->updateDataSize();
        stream = std::move(copy);
    }
    // Needed for a new copy, which the write left positioned at its end, as well as for a stream
    // kept from an earlier opening.
    stream->seek(0, yktypes::StreamBase::START);
    opened = true;
    return true;
}

void Source::close()
{
    // Closing a source that is not open has no effect, so open can call close on its failure path.
    if (!opened)
        return;
    if (sourceMode == Disk) // in Ram mode the copy of the file is kept for the next opening
        stream.reset();
    opened = false;
}

void Source::rewind()
{
    if (opened)
        stream->seek(0, yktypes::StreamBase::START);
}

bool Source::load(yktypes::Stream&)
{
    Log::write(logTag, "Loading file: " + filename, Log::INFO);
    if (!opened) {
        Log::error(logTag, "File not open: " + filename);
        return false;
    }
    return true;
}

int Source::loadChunk(yktypes::Stream&, int)
{
    if (!opened) {
        Log::error(logTag, "File not open: " + filename);
        return 0;
    }
    // Means only that the source is open and is not a byte count; WAV_Source tests it against 0
    // and then returns its own count.
    return 1;
}

FLAC_Source::~FLAC_Source()
{
    opened = false;
}

void FLAC_Source::close()
{
    opened = false;
}

bool FLAC_Source::load(yktypes::Stream& output)
{
    return Source::load(output);
}

int FLAC_Source::loadChunk(yktypes::Stream& output, int size)
{
    Source::loadChunk(output, size);
    return 0;
}

} // namespace qoz
