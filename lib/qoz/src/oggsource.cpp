#include "qoz/source.h"

#include "yktypes/log.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

using yktypes::Log;
using yktypes::StreamBase;

namespace qoz {

namespace {

int64_t streamSize(StreamBase& stream)
{
    if (auto* memory = dynamic_cast<yktypes::Stream*>(&stream))
        return memory->getSize();
    return stream.getDataSize();
}

size_t readCallback(void* out, size_t size, size_t count, void* data)
{
    StreamBase& stream = *static_cast<StreamBase*>(data);
    stream.checkOpen();
    const uint64_t wanted = uint64_t(size) * count;
    if (wanted == 0)
        return 0;
    const int n = stream.readData(out, 1, int(std::min<uint64_t>(wanted, 1u << 30)));
    return n > 0 ? size_t(n) : 0;
}

// Fails (-1) for a target outside the stream instead of clamping, so vorbisfile sees a broken seek.
int seekCallback(void* data, ogg_int64_t offset, int whence)
{
    StreamBase& stream = *static_cast<StreamBase*>(data);
    const int64_t size = streamSize(stream);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = stream.getPosition();
    else if (whence == SEEK_END)
        base = size;
    else if (whence != SEEK_SET)
        return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > size)
        return -1;
    stream.seek(int(target), StreamBase::START);
    return 0;
}

int closeCallback(void*)
{
    return 0;
}

long tellCallback(void* data)
{
    return static_cast<StreamBase*>(data)->getPosition();
}

// Every link of a chained stream has the first link's channels and rate (a source has one format).
bool sameFormatInEveryLink(OggVorbis_File* file, const vorbis_info* first)
{
    const long links = ov_streams(file);
    for (long link = 0; link < links; ++link) {
        const vorbis_info* info = ov_info(file, int(link));
        if (!info || info->channels != first->channels || info->rate != first->rate)
            return false;
    }
    return true;
}

const ov_callbacks callbacks = {readCallback, seekCallback, closeCallback, tellCallback};

} // namespace

struct OGG_Source::Decoder {
    OggVorbis_File file{};
};

OGG_Source::OGG_Source(const ystr& filename, SourceMode sourceMode, BufferMode bufferMode)
    : Source(filename, sourceMode, bufferMode)
{
}

OGG_Source::~OGG_Source()
{
    close();
}

bool OGG_Source::open()
{
    close(); // opening again starts a fresh decoder
    if (!Source::open())
        return false;
    auto fresh = std::make_unique<Decoder>();
    if (ov_open_callbacks(stream.get(), &fresh->file, nullptr, 0, callbacks) != 0) {
        // vorbisfile has cleared the decoder state itself.
        Log::error(logTag, "OGG: error reading data!");
        Source::close();
        return false;
    }
    decoder = std::move(fresh);
    const char* refusal = nullptr;
    vorbis_info* info = ov_info(&decoder->file, -1);
    const int64_t total = ov_pcm_total(&decoder->file, -1);
    // The rate is a long in vorbis_info and an int here: a header of 4294967295 must not become -1.
    if (!info || info->rate <= 0 || info->rate > INT_MAX)
        refusal = "no sampling rate";
    else if (info->channels < 1 || info->channels > 2)
        refusal = "only mono and stereo are played";
    else if (total < 0)
        refusal = "the length cannot be read";
    else if (!sameFormatInEveryLink(&decoder->file, info))
        refusal = "the chained streams differ in channels or rate";
    if (refusal) {
        Log::error(logTag, ystr("OGG: ") + refusal + ": " + filename);
        close();
        return false;
    }
    channels = info->channels;
    samplingRate = int(info->rate);
    bitsPerSample = 16;
    // The header's claim: a whole decode sizes its data from what it really decodes (load).
    int64_t bytes = total * channels * 2;
    if (bytes > maxDecodedSize) {
        Log::warn(logTag, "OGG: decoded size capped at 1 GB: " + filename);
        bytes = maxDecodedSize;
    }
    size = int(bytes);
    duration = float(total) / float(samplingRate);
    // A new decoder of a chained file stands in its last link: back to the first byte.
    startOver();
    return true;
}

void OGG_Source::close()
{
    if (!opened)
        return;
    if (decoder) {
        ov_clear(&decoder->file);
        decoder.reset();
    }
    Source::close();
}

void OGG_Source::rewind()
{
    if (opened && decoder)
        startOver();
}

// Back to the first sample by a raw seek to the file's first byte: the same samples as a PCM seek to 0,
// without its bisection and partial decoding, which corrupt libogg's state on some broken files.
void OGG_Source::startOver()
{
    ov_raw_seek(&decoder->file, 0);
}

// Decodes up to count bytes; a hole in the data is skipped, any other error ends the decoding.
int OGG_Source::decodeInto(unsigned char* out, int count)
{
    int written = 0;
    int holes = 0;
    while (written < count && decoder) {
        int bitstream = 0;
        const long n = ov_read(&decoder->file, reinterpret_cast<char*>(out + written), count - written, 0, 2, 1,
                               &bitstream);
        if (n == 0)
            break;
        if (n == OV_HOLE && ++holes < 64)
            continue;
        if (n < 0)
            break;
        written += int(std::min<long>(n, count - written));
    }
    return written;
}

// Decodes up to count bytes at the output's position; the rest of the room is silence.
int OGG_Source::decodeRoom(yktypes::Stream& output, int count)
{
    const int room = output.prepareDirectWrite(count);
    unsigned char* out = output.getBuffer() + output.getPosition();
    const int n = decodeInto(out, room);
    if (room > n)
        memset(out + n, 0, size_t(room - n));
    return n;
}

bool OGG_Source::load(yktypes::Stream& output)
{
    if (!Source::load(output))
        return false;
    // Decoded piece by piece up to the header's size: a header may claim far more than the file holds,
    // so the data ends where the decoding really ends and the size follows it.
    const int start = output.getPosition();
    std::vector<unsigned char> piece(size_t(std::clamp(size, 1, loadPiece)));
    int total = 0;
    while (total < size) {
        const int wanted = std::min(size - total, int(piece.size()));
        const int n = decodeInto(piece.data(), wanted);
        if (n > 0 && output.writeData(piece.data(), 1, n) != n)
            break;
        total += std::max(n, 0);
        if (n < wanted)
            break;
    }
    output.seek(start, yktypes::StreamBase::START);
    if (total < size) {
        size = total;
        duration = float(total / (channels * 2)) / float(samplingRate);
    }
    return true;
}

int OGG_Source::loadChunk(yktypes::Stream& output, int count)
{
    if (Source::loadChunk(output, count) == 0)
        return 0;
    return decodeRoom(output, count);
}

} // namespace qoz
