/*
 * Reads PCM samples from RIFF WAVE files. open walks the chunks, noting the format and the byte
 * range of the first data chunk, and derives size and duration from them. load and loadChunk copy
 * from that range, and rewind returns to its start, not to the start of the file. The stream's
 * position is the only read cursor, so each loadChunk goes on where the last read ended.
 */
#include "qoz/source.h"

#include "yktypes/log.h"

#include <cstring>

using yktypes::Log;
using yktypes::StreamBase;

namespace qoz {

namespace {

// Builds the value from single bytes, so neither the host's byte order nor alignment matters: 44
// AC 00 00 in hex gives 44100. The casts come before the shifts to keep the top byte from
// overflowing a signed int.
uint32_t le32(const unsigned char* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const unsigned char* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

bool readExactly(StreamBase& stream, unsigned char* out, int count)
{
    return stream.readData(out, 1, count) == count;
}

} // namespace

// Returns false so that a check in open can log, close and leave in one statement.
bool WAV_Source::fail(const char* reason)
{
    Log::error(logTag, ystr("WAV: ") + reason + ": " + filename);
    Source::close();
    return false;
}

// The file is outside input: every chunk is clamped to what the file holds, the walk ends at the end of
// the file, and only plain PCM that the device can play is accepted.
bool WAV_Source::open()
{
    if (!Source::open())
        return false;
    StreamBase& in = *stream;
    const int64_t fileSize = dynamic_cast<yktypes::Stream*>(&in) ? static_cast<yktypes::Stream&>(in).getSize()
                                                                  : in.getDataSize();
    unsigned char header[12];
    if (fileSize < 12 || !readExactly(in, header, 12) || memcmp(header, "RIFF", 4) != 0 ||
        memcmp(header + 8, "WAVE", 4) != 0)
        return fail("not a RIFF WAVE file");

    bool haveData = false;
    int64_t at = 12;
    size = 0;
    while (at + 8 <= fileSize) {
        unsigned char chunk[8];
        in.seek(int(at), StreamBase::START);
        if (!readExactly(in, chunk, 8))
            break;
        const int64_t body = at + 8;
        const int64_t declared = le32(chunk + 4);
        // A data chunk that starts at byte 44 of a 1044-byte file and declares 5000 bytes gets
        // 1000.
        const int64_t length = std::min(declared, fileSize - body);
        if (memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (declared != 16)
                return fail("the format chunk is not 16 bytes long");
            if (length < 16 || !readExactly(in, fmt, 16))
                return fail("the format chunk is cut short");
            if (le16(fmt) != 1)
                return fail("the samples are not PCM");
            channels = le16(fmt + 2);
            // Capped at the largest int, so a huge rate cannot turn negative in the conversion.
            samplingRate = int(std::min<uint32_t>(le32(fmt + 4), 0x7fffffff));
            bitsPerSample = le16(fmt + 14);
            if (channels < 1 || channels > 2)
                return fail("only mono and stereo are played");
            if (bitsPerSample != 8 && bitsPerSample != 16)
                return fail("only 8 and 16 bits per sample are played");
            if (samplingRate <= 0)
                return fail("the sampling rate is 0");
        } else if (memcmp(chunk, "data", 4) == 0 && !haveData) {
            // Later data chunks are skipped like unknown ones. Only the range is noted here, so
            // the format chunk may also come after it.
            haveData = true;
            dataStart = int(body);
            dataEnd = int(body + length);
        }
        // Chunks are word aligned: an odd-sized chunk is followed by a pad byte.
        at = body + length + (length & 1);
    }
    if (!haveData)
        return fail("there is no data chunk");
    const int blockAlign = channels * bitsPerSample / 8;
    // Cuts the range to whole frames: 16-bit stereo has 4 bytes per frame, so 1003 bytes become
    // 1000.
    dataEnd = dataStart + (dataEnd - dataStart) / blockAlign * blockAlign;
    size = dataEnd - dataStart;
    // The 64-bit product keeps a very high rate from overflowing. 88200 bytes of 16-bit stereo at
    // 44100 Hz are divided by 176400 bytes per second, giving 0.5.
    duration = float(size) / float((int64_t(bitsPerSample) * samplingRate * channels) / 8);
    in.seek(dataStart, StreamBase::START);
    return true;
}

void WAV_Source::rewind()
{
    if (opened)
        stream->seek(dataStart, StreamBase::START);
}

// Copies up to count bytes of sample data; reads end at the end of the data chunk.
int WAV_Source::copyData(yktypes::Stream& output, int count)
{
    const int position = stream->getPosition();
    count = std::min(count, dataEnd - position);
    if (count <= 0)
        return 0;
    const int room = output.prepareDirectWrite(count);
    unsigned char* out = output.getBuffer() + output.getPosition();
    // A negative result from a failed read counts as 0 bytes.
    const int n = std::max(0, stream->readData(out, 1, room));
    // The part of the room that was not filled is zeroed, while the returned count covers only
    // bytes really read.
    if (room > n)
        memset(out + n, 0, size_t(room - n));
    return n;
}

bool WAV_Source::load(yktypes::Stream& output)
{
    if (!Source::load(output))
        return false;
    // A file whose data chunk holds no samples therefore counts as a failed load.
    return copyData(output, size) > 0;
}

int WAV_Source::loadChunk(yktypes::Stream& output, int count)
{
    if (Source::loadChunk(output, count) == 0)
        return 0;
    return copyData(output, count);
}

} // namespace qoz
