/*
 * Checks the in-memory Stream at its borders: growth of the buffer, clamped seeks, reads and
 * writes counted in bytes, clearing, and sizes near the end of int. Position, size, capacity and
 * data size are separate values, and the tests watch how each call moves them. writeRaw is mostly
 * used to fill a stream, and reading back needs a seek because writing leaves the position at the
 * end.
 */
#include "yktypes/memorystream.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using yktypes::Stream;
using yktypes::StreamBase;

namespace {

std::string contents(const Stream& s)
{
    return std::string(reinterpret_cast<const char*>(s.getBuffer()), size_t(s.getSize()));
}

} // namespace

TEST(MemoryStream, GrowsToPowersOfTwo)
{
    char data[64] = {};
    Stream a(16);
    // 17 bytes do not fit in 16, so the capacity doubles to 32 and is not set to 17.
    EXPECT_EQ(a.writeData(data, 1, 17), 17);
    EXPECT_EQ(a.getCapacity(), 32);

    Stream b(32);
    b.writeData(data, 1, 20);
    EXPECT_EQ(b.getPosition(), 20);
    // 20 + 20 = 40 bytes exceed the capacity of 32, and 64 is the next power of two.
    EXPECT_EQ(b.writeData(data, 1, 20), 20);
    EXPECT_EQ(b.getCapacity(), 64);
    EXPECT_EQ(b.getSize(), 40);
    EXPECT_EQ(b.getDataSize(), 0) << "writeData alone leaves the data size to the helpers";
    b.updateDataSize();
    EXPECT_EQ(b.getDataSize(), 40);
}

TEST(MemoryStream, SeekClampsToTheContents)
{
    Stream s;
    s.writeRaw("0123456789", 10);
    struct Case {
        int start;
        int offset;
        int mode;
        int expected;
    };
    // Offsets count from the chosen origin and the result is held within 0 to 10: END with -3
    // gives 7, CURRENT with -5 would give 0. The unknown mode 7 leaves the position at 4. INT_MIN
    // and INT_MAX are there because adding them to a position in plain int could overflow.
    const Case cases[] = {
        {4, -5, StreamBase::START, 0}, {4, 5, StreamBase::END, 10},   {10, 2, StreamBase::CURRENT, 10},
        {4, 3, StreamBase::CURRENT, 7}, {4, -3, StreamBase::END, 7},  {4, 99, 7, 4},
        {4, INT_MIN, StreamBase::CURRENT, 0}, {4, INT_MAX, StreamBase::END, 10},
    };
    for (const Case& c : cases) {
        s.seek(c.start, StreamBase::START);
        EXPECT_EQ(s.seek(c.offset, c.mode), c.expected) << c.offset << " mode " << c.mode;
        EXPECT_EQ(s.getPosition(), c.expected);
    }
}

TEST(MemoryStream, ReadAndWriteCountBytes)
{
    Stream s;
    s.writeRaw("0123456789", 10);
    s.seek(6, StreamBase::START);
    char out[16] = {};
    // Asks for 2 x 4 = 8 bytes with 4 left; the result is 4 bytes, not 2 items.
    EXPECT_EQ(s.readData(out, 2, 4), 4) << "what is left, in bytes";
    EXPECT_STREQ(out, "6789");
    EXPECT_EQ(s.getPosition(), 10);
    EXPECT_EQ(s.readData(out, 1, 1), 0);
    EXPECT_EQ(s.writeData("x", 0, 5), 0);
    EXPECT_EQ(s.writeData("x", 1, 0), 0);
    EXPECT_EQ(s.readData(out, -1, 3), 0);
    EXPECT_EQ(s.getSize(), 10);
}

TEST(MemoryStream, FillAndDirectWrite)
{
    Stream s;
    s.writeRaw("abcdefghij", 10);
    EXPECT_EQ(s.fill(0, 4), 4);
    // The length 14 keeps the four NUL bytes in the expected string.
    EXPECT_EQ(contents(s), std::string("abcdefghij\0\0\0\0", 14));
    EXPECT_EQ(s.fill(0, 0), 0);

    s.clear(16);
    // Sets the size at once but leaves the position at 0, so the caller fills the bytes through
    // getBuffer() and can read them straight away. The pointer is fetched after this call, since
    // growing may move the buffer.
    EXPECT_EQ(s.prepareDirectWrite(100), 100);
    EXPECT_EQ(s.getPosition(), 0);
    EXPECT_EQ(s.getSize(), 100);
    EXPECT_GE(s.getCapacity(), 100);
    memset(s.getBuffer(), 'z', 100);
    EXPECT_EQ(std::string(s.readUntil("")), std::string(100, 'z'));
    EXPECT_EQ(s.prepareDirectWrite(-1), 0);
}

TEST(MemoryStream, ClearKeepsAUsableBuffer)
{
    Stream s;
    s.writeRaw("abc", 3);
    s.clear(0);
    EXPECT_TRUE(s.isOpen()) << "a stream of capacity 0 is still open";
    EXPECT_EQ(s.getSize(), 0);
    EXPECT_EQ(s.getCapacity(), 0);
    EXPECT_EQ(s.writeRaw("hello", 5), 5);
    EXPECT_EQ(contents(s), "hello");

    s.clear(64);
    const unsigned char* buffer = s.getBuffer();
    s.writeRaw("x", 1);
    s.clear(64);
    EXPECT_EQ(s.getBuffer(), buffer) << "the same capacity keeps the buffer";
    EXPECT_EQ(s.getDataSize(), 0);

    Stream empty(nullptr, 0);
    EXPECT_TRUE(empty.isOpen());
    EXPECT_EQ(empty.writeRaw("q", 1), 1);
}

TEST(MemoryStream, SizeArithmeticCannotOverflow)
{
    Stream s(16);
    char data[16] = {};
    s.writeData(data, 1, 10);
    int count = INT_MAX - 5;
    // grow takes the count by reference. Position 10 plus INT_MAX - 5 is beyond int, so it returns
    // false and lowers the count to the 16 - 10 = 6 bytes still free.
    EXPECT_FALSE(s.grow(count));
    EXPECT_EQ(count, 6) << "lowered to what fits";
    EXPECT_EQ(s.getCapacity(), 16);

    // size x count beyond int: the write stores what fits, the read returns what is there.
    EXPECT_EQ(s.writeData(data, 0x10000, 0x10001), 6);
    EXPECT_EQ(s.getSize(), 16);
    s.seek(0, StreamBase::START);
    char out[16];
    // 0x10000 x 0x10000 is 2^32, which would be 0 in 32 bits and read nothing; the 16 stored bytes
    // must come back instead.
    EXPECT_EQ(s.readData(out, 0x10000, 0x10000), 16);
}

TEST(MemoryStream, CopiesOfBlocksAndNamesInErrors)
{
    const char block[] = "line one\nline two";
    Stream s(block, int(sizeof block - 1));
    // A stream made from a block gets exactly its 17 bytes, without rounding up to a power of two;
    // the literal's closing NUL is left out.
    EXPECT_EQ(s.getCapacity(), int(sizeof block - 1));
    EXPECT_EQ(s.getDataSize(), int(sizeof block - 1));
    EXPECT_EQ(std::string(s.readLine()), "line one");
    EXPECT_EQ(std::string(s.readLine()), "line two");
    EXPECT_EQ(std::string(s.getName()), "stream");

    Stream copy;
    s.seek(5, StreamBase::START);
    // Copies from the current position to the end, 17 - 5 = 12 bytes, and leaves the source's
    // position alone.
    EXPECT_EQ(copy.writeFromMemory(s), 12);
    EXPECT_EQ(s.getPosition(), 5);
    EXPECT_EQ(contents(copy), "one\nline two");
}
