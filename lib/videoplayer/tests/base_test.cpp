// Errors, the scope lock, the log and the file and memory sources.

#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "fakeclip.h"
#include "videoplayer/TheoraDataSource.h"
#include "videoplayer/TheoraException.h"
#include "videoplayer/TheoraMutex.h"
#include "yktypes/testing/tempdir.h"

using yktypes::testing::TempDir;

// The file name kept is what follows the "src/" folder, subfolders included. A path without that
// folder stays whole, and an empty path leaves the bare message without a location.
TEST(TheoraException, KeepsThePathAfterTheSourceFolder)
{
    struct Case {
        const char* path;
        const char* file;
        const char* full;
    } cases[] = {
        {"lib/videoplayer/src/TheoraVideoClip.cpp", "TheoraVideoClip.cpp", "[TheoraVideoClip.cpp:7] - boom"},
        {"src/Theora/TheoraVideoClip_Theora.cpp", "Theora/TheoraVideoClip_Theora.cpp",
         "[Theora/TheoraVideoClip_Theora.cpp:7] - boom"},
        {"elsewhere/clip.cpp", "elsewhere/clip.cpp", "[elsewhere/clip.cpp:7] - boom"},
        {"", "", "boom"},
    };
    for (const Case& c : cases) {
        _TheoraGenericException e("boom", 7, c.path);
        EXPECT_EQ(e.getFile(), c.file) << c.path;
        EXPECT_EQ(e.getFullErrorString(), c.full) << c.path;
        _TheoraGenericException copy(e);
        EXPECT_EQ(copy.getErrorText(), "boom");
    }
}

// Leaving a scope normally stays silent even without release(); the warning is for a scope left by
// an exception.
TEST(TheoraScopeLock, ReleasesAndLogsOnlyWhenAnExceptionLeavesTheScope)
{
    LogCapture log;
    TheoraMutex mutex;
    {
        TheoraMutex::ScopeLock lock(&mutex);
    }
    {
        TheoraMutex::ScopeLock lock(&mutex);
        EXPECT_TRUE(lock.release());
        // The first call gave the mutex up, so the second has nothing to release and says so.
        EXPECT_FALSE(lock.release());
    }
    EXPECT_TRUE(LogCapture::all().empty());
    EXPECT_THROW(
        {
            TheoraMutex::ScopeLock lock(&mutex);
            throw std::runtime_error("leave");
        },
        std::runtime_error);
    // Comparing the whole list also proves that the message came exactly once.
    EXPECT_EQ(LogCapture::all(), std::vector<std::string>{"A mutex has been scope-unlocked automatically!"});
    // The mutex is free again, from another thread too.
    std::thread other([&] {
        // If the exception had left the mutex locked, this thread would block and the join below
        // would hang.
        mutex.lock();
        mutex.unlock();
    });
    other.join();
    // A null mutex is allowed and gives a lock that holds nothing.
    TheoraMutex::ScopeLock quiet(nullptr);
    EXPECT_FALSE(quiet.release());
}

TEST(TheoraFileDataSource, OpensOnFirstUseAndRaisesForAMissingFile)
{
    LogCapture log;
    TempDir dir;
    TheoraFileDataSource missing(dir / "absent.ogv");
    // tell() and repr() answer without opening the file, so a missing one raises no error yet.
    EXPECT_EQ(missing.tell(), 0u);
    EXPECT_EQ(missing.repr(), dir / "absent.ogv");
    char buffer[4];
    // Each operation runs on the same source, which shows that a failed open raises again on the
    // next use.
    for (int operation = 0; operation < 3; ++operation) {
        try {
            if (operation == 0) missing.read(buffer, 4);
            if (operation == 1) missing.seek(0);
            if (operation == 2) missing.size();
            // Reached only if nothing was thrown; it records the failure and lets the loop go on.
            ADD_FAILURE() << "no error from operation " << operation;
        } catch (const _TheoraGenericException& e) {
            EXPECT_EQ(e.getErrorText(), "Can't open video file: " + dir / "absent.ogv");
            EXPECT_EQ(e.getFullErrorString(), "[TheoraDataSource.cpp:46] - " + e.getErrorText());
        }
    }
    EXPECT_TRUE(LogCapture::contains("Can't open video file: " + dir / "absent.ogv"));
}

TEST(TheoraFileDataSource, ReadsSeeksAndStopsAtTheEnd)
{
    TempDir dir;
    TheoraFileDataSource source(dir.write("ten.bin", "0123456789"));
    EXPECT_EQ(source.size(), 10u);
    char buffer[16] = {};
    EXPECT_EQ(source.read(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(source.tell(), 4u);
    source.seek(8);
    // Sixteen bytes are asked for at offset 8 of 10, so only the last two arrive.
    EXPECT_EQ(source.read(buffer, 16), 2);
    EXPECT_EQ(std::string(buffer, 2), "89");
    EXPECT_EQ(source.read(buffer, 16), 0);
    // Seeking past the end raises nothing; the read after it returns 0.
    source.seek(20);
    EXPECT_EQ(source.read(buffer, 16), 0);
}

TEST(TheoraMemoryFileDataSource, ReadsOnlyWhatIsLeft)
{
    struct Case {
        // A negative size must behave like an empty source, both when reading and in size().
        int size;
        // The largest offset guards against wrapping: adding a count of 4 to it would give 3,
        // which looks like a position inside ten bytes.
        std::uint64_t seekTo;
        int count;
        int expected;
    } cases[] = {
        {10, 0, 4, 4},  {10, 10, 4, 0}, {10, 8, 4, 2},   {10, 50, 4, 0},
        {10, 0, 0, 0},  {0, 0, 4, 0},   {-5, 0, 4, 0},   {10, ~std::uint64_t(0), 4, 0},
    };
    for (const Case& c : cases) {
        // The array needs a valid length even when the case's size is zero or negative.
        unsigned char* data = new unsigned char[c.size > 0 ? c.size : 1];
        for (int i = 0; i < c.size; ++i) data[i] = (unsigned char)('a' + i);
        TheoraMemoryFileDataSource source(data, c.size, "clip.ogv");
        EXPECT_EQ(source.repr(), "MEM:clip.ogv");
        source.seek(c.seekTo);
        unsigned char buffer[16] = {};
        int got = source.read(buffer, c.count);
        EXPECT_EQ(got, c.expected) << c.size << " " << c.seekTo << " " << c.count;
        if (got > 0) {
            // The bytes are consecutive letters, so the first one read reveals the offset: after a
            // seek to 8 it is 'i', and reading two bytes moves tell() to 10.
            EXPECT_EQ(buffer[0], 'a' + c.seekTo);
            EXPECT_EQ(source.tell(), c.seekTo + std::uint64_t(got));
        }
        EXPECT_EQ(source.size(), std::uint64_t(c.size > 0 ? c.size : 0));
    }
}
