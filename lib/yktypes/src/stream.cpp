#include "yktypes/stream.h"

#include "yktypes/memorystream.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

namespace yktypes {

namespace {

constexpr int TEXT_CHUNK = 4096;
constexpr int COPY_CHUNK = 65536;

void removeCarriageReturns(std::string& text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
}

} // namespace

int StreamBase::writeFromMemory(Stream& source)
{
    return writeFromMemoryCount(source, source.getSize() - source.getPosition());
}

int StreamBase::writeFromMemoryCount(Stream& source, int count)
{
    checkOpen();
    source.checkOpen();
    count = std::min(count, source.getSize() - source.getPosition());
    if (count <= 0)
        return 0;
    int written = writeData(source.getBuffer() + source.getPosition(), 1, count);
    updateDataSize();
    return written;
}

int StreamBase::writeFromStream(StreamBase& source)
{
    return writeFromStreamCount(source, source.getDataSize() - source.getPosition());
}

int StreamBase::writeFromStreamCount(StreamBase& source, int count)
{
    checkOpen();
    source.checkOpen();
    count = std::min(count, source.getDataSize() - source.getPosition());
    if (count <= 0)
        return 0;
    // Copied in chunks; the source goes back by exactly what was read, so its position does not move
    // even when it ends early.
    std::vector<char> chunk(size_t(std::min(count, COPY_CHUNK)));
    int read = 0, written = 0;
    while (read < count) {
        int n = source.readData(chunk.data(), 1, std::min(count - read, int(chunk.size())));
        if (n <= 0)
            break;
        read += n;
        int w = writeData(chunk.data(), 1, n);
        if (w > 0)
            written += w;
        if (w != n)
            break;
    }
    if (read > 0)
        source.seek(-read, CURRENT);
    updateDataSize();
    return written;
}

int StreamBase::writeRaw(const void* buffer, int count)
{
    checkOpen();
    int written = writeData(buffer, 1, count);
    updateDataSize();
    return written;
}

void StreamBase::updateDataSize()
{
    int position = getPosition();
    seek(0, END);
    dataSize = getPosition();
    seek(position, START);
}

void StreamBase::checkOpen() const
{
    if (!isOpen())
        throw _file_not_open(getName(), __FILE__, __LINE__);
}

ystr StreamBase::getName() const
{
    return "stream";
}

ystr StreamBase::readUntil(const ystr& delimiter)
{
    checkOpen();
    std::string result;
    char chunk[TEXT_CHUNK + 1];
    size_t searchFrom = 0;
    // Read until the stream gives nothing more: the recorded data size may lag behind writes made
    // through writeData alone.
    for (;;) {
        int n = readData(chunk, 1, TEXT_CHUNK);
        if (n <= 0)
            break;
        // A NUL byte ends the chunk's text.
        size_t before = result.size();
        result.append(chunk, strnlen(chunk, size_t(n)));
        if (delimiter.empty())
            continue;
        size_t found = result.find(delimiter, searchFrom);
        if (found != std::string::npos) {
            // Step back over what was read beyond the delimiter (counting the bytes read, which
            // differ from the text appended when the chunk held a NUL).
            size_t end = found + delimiter.size();
            seek(-(n - int(end - before)), CURRENT);
            result.resize(found);
            break;
        }
        searchFrom = result.size() >= delimiter.size() ? result.size() - delimiter.size() + 1 : 0;
    }
    removeCarriageReturns(result);
    return ystr(result);
}

ystr StreamBase::readLine()
{
    return readUntil("\n");
}

yarray<ystr> StreamBase::readLines()
{
    return readUntil("").split('\n');
}

bool StreamBase::readToEnd(std::string& out, std::size_t maxBytes)
{
    checkOpen();
    char block[65536];
    for (;;) {
        const int got = readData(block, 1, int(sizeof(block)));
        if (got <= 0)
            return true;
        if (std::size_t(got) > maxBytes || out.size() > maxBytes - std::size_t(got))
            return false;
        out.append(block, std::size_t(got));
    }
}

std::string StreamBase::readToEnd()
{
    std::string bytes;
    readToEnd(bytes);
    return bytes;
}

void StreamBase::writeLine(const ystr& text)
{
    checkOpen();
    std::string line = text;
    line.push_back('\n');
    writeData(line.data(), 1, int(line.size()));
    updateDataSize();
}

void StreamBase::writef(const char* format, ...)
{
    checkOpen();
    va_list args;
    va_start(args, format);
    ystr text = ystr::vformat(format, args);
    va_end(args);
    writeData(text.data(), 1, int(text.size()));
    updateDataSize();
}

int StreamBase::loadInt32()
{
    checkOpen();
    unsigned char bytes[4] = {0, 0, 0, 0};
    readData(bytes, 1, 4);
    return int(uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
}

ystr StreamBase::loadString()
{
    checkOpen();
    // A length read from the data is never trusted: the text is read chunk by chunk and ends where
    // the stream does, so nothing is allocated beyond what the stream really holds.
    int length = std::max(0, loadInt32());
    std::string result;
    char chunk[TEXT_CHUNK + 1];
    while (length > 0) {
        int n = readData(chunk, 1, std::min(length, TEXT_CHUNK));
        if (n <= 0)
            break;
        result.append(chunk, strnlen(chunk, size_t(n)));
        length -= n;
    }
    return ystr(result);
}

} // namespace yktypes
