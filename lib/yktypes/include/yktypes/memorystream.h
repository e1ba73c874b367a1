#pragma once
// Stream: the growable in-memory member of the stream family. Every StreamBase helper works on it.
// Its capacity grows to powers of two; a failed growth shortens the write to what fits, and the
// write's result says how much was stored. Sizes stay within the range of int.

#include "yktypes/stream.h"

namespace yktypes {

class Stream : public StreamBase {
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
    int writeData(const void* buffer, int size, int count) override;
    bool isOpen() const override;
    int getPosition() const override;
    // Returns the new position, clamped to 0..size.
    int seek(int offset, int mode) override;

private:
    bool reallocate(int newCapacity);

    unsigned char* buffer = nullptr;
    int size = 0;
    int position = 0;
    int capacity = 0;
};

} // namespace yktypes
