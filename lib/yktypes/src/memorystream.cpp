/*
 * Keeps a growable block of bytes in memory and lets it be read, written and sought like a file.
 * The write paths first ask grow for room at the position, which may cut the count down, and then
 * raise size when they pass the old end. The position stays between 0 and size, and size within
 * capacity, which is what keeps the memcpy calls inside the buffer.
 */
#include "yktypes/memorystream.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace yktypes {

namespace {

// The smallest power of two not below needed, or INT_MAX when that power is beyond int.
int64_t powerOfTwoCapacity(int64_t needed)
{
    // 5 gives 8 and 8 stays 8, while 1073741825 would need 2147483648 and is cut to 2147483647.
    int64_t capacity = 1;
    while (capacity < needed)
        capacity <<= 1;
    return std::min<int64_t>(capacity, INT_MAX);
}

} // namespace

Stream::Stream(int initialCapacity)
{
    reallocate(std::max(0, initialCapacity));
}

Stream::Stream(const void* data, int bytes)
{
    bytes = std::max(0, bytes);
    if (reallocate(bytes) && bytes > 0) {
        memcpy(buffer, data, size_t(bytes));
        size = bytes;
    }
    updateDataSize();
}

Stream::~Stream()
{
    free(buffer);
}

bool Stream::reallocate(int newCapacity)
{
    // realloc(p, 0) frees p: a stream of capacity 0 still owns a (one-byte) buffer, so it stays open.
    void* grown = realloc(buffer, size_t(std::max(newCapacity, 1)));
    // A failed realloc leaves the old block untouched, so buffer and capacity still belong
    // together.
    if (!grown)
        return false;
    buffer = static_cast<unsigned char*>(grown);
    capacity = newCapacity;
    return true;
}

void Stream::clear(int newCapacity)
{
    size = 0;
    position = 0;
    newCapacity = std::max(0, newCapacity);
    if (newCapacity != capacity || !buffer)
        reallocate(newCapacity);
    dataSize = 0;
}

// Lowers count to the room that is left when the buffer cannot grow. With capacity 16 and position
// 10, a count of 6 fits; 7 needs 17 bytes and grows to 32, or, if memory runs out, count becomes 6
// and the result is false.
bool Stream::grow(int& count)
{
    if (int64_t(capacity) - position >= count)
        return true;
    int64_t needed = int64_t(position) + count;
    if (needed <= INT_MAX) {
        int64_t newCapacity = powerOfTwoCapacity(needed);
        if (newCapacity == capacity)
            return true;
        if (reallocate(int(newCapacity))) {
            if (size > capacity) {
                size = capacity;
                updateDataSize();
            }
            return true;
        }
    }
    count = std::max(0, capacity - position);
    return false;
}

int Stream::prepareDirectWrite(int count)
{
    if (count <= 0)
        return 0;
    grow(count);
    size = std::max(size, position + count);
    updateDataSize();
    return count;
}

int Stream::fill(int, int count)
{
    if (count <= 0)
        return 0;
    grow(count);
    if (count <= 0)
        return 0;
    memset(buffer + position, 0, size_t(count));
    position += count;
    size = std::max(size, position);
    updateDataSize();
    return count;
}

int Stream::writeFromStreamCount(StreamBase& source, int count)
{
    checkOpen();
    if (count <= 0)
        return 0;
    grow(count);
    if (count <= 0)
        return 0;
    source.checkOpen();
    int n = source.readData(buffer + position, 1, count);
    if (n <= 0)
        return 0;
    // Steps the source back over the bytes just read, so its position is unchanged and its next
    // read gives them again.
    source.seek(-n, CURRENT);
    position += n;
    if (position > size) {
        size = position;
        updateDataSize();
    }
    return n;
}

void Stream::updateDataSize()
{
    dataSize = size;
}

// Returns bytes, not items: with 10 bytes left, three items of 4 give 10.
int Stream::readData(void* out, int itemSize, int count)
{
    int64_t n = int64_t(itemSize) * count;
    if (n <= 0)
        return 0;
    n = std::min<int64_t>(n, size - position);
    if (n <= 0)
        return 0;
    memcpy(out, buffer + position, size_t(n));
    position += int(n);
    return int(n);
}

int Stream::writeGrowing(const void* in, int64_t wanted)
{
    if (wanted <= 0)
        return 0;
    int n = int(std::min<int64_t>(wanted, INT_MAX));
    grow(n);
    if (n <= 0)
        return 0;
    memcpy(buffer + position, in, size_t(n));
    position += n;
    size = std::max(size, position);
    return n;
}

bool Stream::isOpen() const
{
    return buffer != nullptr;
}

int Stream::getPosition() const
{
    return position;
}

int Stream::seek(int offset, int mode)
{
    int64_t target;
    switch (mode) {
    case CURRENT: target = int64_t(position) + offset; break;
    case START: target = offset; break;
    case END: target = int64_t(size) + offset; break;
    default: return position;
    }
    // A target outside the data stops at its edge: with size 10 and position 8, moving on by 5
    // gives 10.
    position = int(std::clamp<int64_t>(target, 0, size));
    return position;
}

} // namespace yktypes
