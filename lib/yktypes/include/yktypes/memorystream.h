#pragma once
// Stream: the growable in-memory member of the stream family. Every StreamBase helper works on it.
// Its capacity grows to powers of two; a failed growth shortens the write to what fits, and the
// write's result says how much was stored. Sizes stay within the range of int.

#include "yktypes/stream.h"

#include <cstdint>
#include <cstring>

namespace yktypes {

class Stream final : public StreamBase {
public:
    explicit Stream(int initialCapacity = 16);
    // A copy of the block: capacity and size equal its size, position 0.
    Stream(const void* data, int size);
    ~Stream() override;

    // Size and position 0; the buffer is reallocated to exactly that capacity when it differs.
    void clear(int capacity);
    // Makes room for count bytes after the position and extends the size over them; the position
    // does not move. Returns the count that fits (0 for count <= 0).
    int prepareDirectWrite(int count);
    // Writes count zero bytes at the position; value is not used. Returns the bytes written.
    int fill(int value, int count);
    // The first byte of the buffer, for decoders that read or write in place.
    unsigned char* getBuffer() { return buffer; }
    const unsigned char* getBuffer() const { return buffer; }
    int getSize() const { return size; }
    int getCapacity() const { return capacity; }
    // Makes room for count bytes after the position. When the memory cannot be had, count is lowered
    // to what fits in the current buffer and the result is false.
    bool grow(int& count);

    int writeFromStreamCount(StreamBase& source, int count) override;
    void updateDataSize() override;
    // Both return bytes, not items.
    int readData(void* buffer, int size, int count) override;
    int writeData(const void* data, int itemSize, int count) override
    {
        // Small appends that fit are the common case (decoders, loaders): keep them inline.
        int64_t n = int64_t(itemSize) * count;
        const int at = position;
        if (n <= 0 || n > int64_t(capacity) - at)
            return writeGrowing(data, n);
        const int end = at + int(n);
        position = end;
        if (end > size)
            size = end;
        memcpy(buffer + at, data, size_t(n));
        return int(n);
    }
    bool isOpen() const override;
    int getPosition() const override;
    // Returns the new position, clamped to 0..size.
    int seek(int offset, int mode) override;

private:
    bool reallocate(int newCapacity);
    int writeGrowing(const void* data, int64_t wanted);

    unsigned char* buffer = nullptr;
    int size = 0;
    int position = 0;
    int capacity = 0;
};

} // namespace yktypes
