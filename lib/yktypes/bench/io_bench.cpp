// Streams, log and memory stream against the plain C library and standard containers.

#include "yktypes/log.h"
#include "yktypes/memorystream.h"
#include "yktypes/stream.h"
#include "yktypes/testing/silencedstdout.h"
#include "yktypes/testing/tempdir.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Must stay a multiple of the 1 MiB block that Scratch writes. Otherwise the file would come out
// longer than this and the length check in readThrough would fail.
constexpr int BIG_FILE_BYTES = 50 * 1024 * 1024;
constexpr size_t READ_BLOCK = 64 * 1024;

// A scratch folder holding a 50 MB file, made once for the whole run.
struct Scratch {
    Scratch()
    {
        bigFile = folder / "big.bin";
        std::vector<char> block(1 << 20);
        // The letters a to z repeat within a block, and the same block is written 50 times.
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = char('a' + i % 26);
        FILE* out = fopen(bigFile.c_str(), "wb");
        for (int written = 0; written < BIG_FILE_BYTES; written += int(block.size()))
            fwrite(block.data(), 1, block.size(), out);
        fclose(out);
    }
    yktypes::testing::TempDir folder;
    std::string bigFile;
};

Scratch& scratch()
{
    // The file is written on the first call. The benchmarks make that call before their timed
    // loop, so its cost stays out of the results.
    static Scratch instance;
    return instance;
}

// Reads until readData returns 0. With an element size of 1 the count returned is in bytes, so
// total can be held against the file size; a mismatch marks the benchmark as failed instead of
// reporting a flattering time.
void readThrough(benchmark::State& state, yktypes::FileBase& file)
{
    std::vector<char> block(READ_BLOCK);
    long total = 0;
    while (int n = file.readData(block.data(), 1, int(block.size())))
        total += n;
    benchmark::DoNotOptimize(total);
    if (total != BIG_FILE_BYTES)
        state.SkipWithError("short read");
}

void ReadBigFile_File_ours(benchmark::State& state)
{
    const std::string& name = scratch().bigFile;
    for (auto _ : state) {
        // Opened anew on each pass, so reading starts at the beginning and the cost of opening is
        // measured too, as in ReadBigFile_ref.
        yktypes::File file(name, yktypes::File::READ);
        readThrough(state, file);
    }
    state.SetBytesProcessed(state.iterations() * BIG_FILE_BYTES);
    state.counters["limit"] = 1.2;
}

void ReadBigFile_Resource_ours(benchmark::State& state)
{
    // Resource names resolve against the working folder.
    std::string previous = get_current_dir_name();
    // The working folder belongs to the whole process, so it is changed outside the timed loop and
    // put back afterwards; later benchmarks would otherwise run in the scratch folder.
    if (chdir(scratch().folder.path.c_str()) != 0)
        state.SkipWithError("chdir");
    for (auto _ : state) {
        yktypes::Resource resource("big.bin");
        readThrough(state, resource);
    }
    if (chdir(previous.c_str()) != 0)
        state.SkipWithError("chdir back");
    state.SetBytesProcessed(state.iterations() * BIG_FILE_BYTES);
    state.counters["limit"] = 1.2;
}

void ReadBigFile_ref(benchmark::State& state)
{
    const std::string& name = scratch().bigFile;
    // One buffer serves all passes, whereas readThrough allocates its own within each timed pass.
    std::vector<char> block(READ_BLOCK);
    for (auto _ : state) {
        FILE* file = fopen(name.c_str(), "rb");
        long total = 0;
        while (size_t n = fread(block.data(), 1, block.size(), file))
            total += long(n);
        fclose(file);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * BIG_FILE_BYTES);
}

BENCHMARK(ReadBigFile_File_ours)->Name("ReadBigFile/File/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBigFile_ref)->Name("ReadBigFile/File/ref")->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBigFile_Resource_ours)->Name("ReadBigFile/Resource/ours")->Unit(benchmark::kMillisecond);
// The same function is registered under a second name, so that the File and Resource benchmarks
// each have a reference partner.
BENCHMARK(ReadBigFile_ref)->Name("ReadBigFile/Resource/ref")->Unit(benchmark::kMillisecond);

constexpr int LOG_LINES = 100000;
const char* const LOG_TEXT = "texture 'data/ui/button_normal.png' loaded in %d ms";

void LogLines_ours(benchmark::State& state)
{
    std::string logFile = scratch().folder / "game.log";
    for (auto _ : state) {
        // Choosing the log file and finalizing the log are kept out of the time; only the writes
        // count.
        state.PauseTiming();
        yktypes::Log::setFilename(logFile);
        state.ResumeTiming();
        {
            // The inner block ends the silence before the timer is paused again.
            yktypes::testing::SilencedStdout silence;
            for (int i = 0; i < LOG_LINES; ++i)
                yktypes::Log::writef("tarvo", LOG_TEXT, i);
        }
        state.PauseTiming();
        yktypes::Log::finalize();
        state.ResumeTiming();
    }
    // The file name is set on the log as a whole, not on an object of this function, so the
    // scratch name is taken off again at the end.
    yktypes::Log::setFilename("");
    state.SetItemsProcessed(state.iterations() * LOG_LINES);
    state.counters["limit"] = 1.3;
}

void LogLines_ref(benchmark::State& state)
{
    std::string logFile = scratch().folder / "plain.log";
    for (auto _ : state) {
        state.PauseTiming();
        // Lines are appended, so without removing the file each pass would add to the lines of the
        // one before.
        remove(logFile.c_str());
        state.ResumeTiming();
        for (int i = 0; i < LOG_LINES; ++i) {
            char line[256];
            snprintf(line, sizeof line, "[%s] ", "tarvo");
            size_t used = strlen(line);
            // The message goes right behind the prefix, over its terminator. A line comes to at
            // most 63 characters with its newline, so strcat has ample room in the 256 bytes.
            snprintf(line + used, sizeof line - used, LOG_TEXT, i);
            strcat(line, "\n");
            // Opening and closing the file for every line is part of the measured cost.
            FILE* file = fopen(logFile.c_str(), "ab");
            fputs(line, file);
            fclose(file);
        }
    }
    state.SetItemsProcessed(state.iterations() * LOG_LINES);
}

BENCHMARK(LogLines_ours)->Name("LogLines100k/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LogLines_ref)->Name("LogLines100k/ref")->Unit(benchmark::kMillisecond);

constexpr int APPENDS = 1000000;
// Eleven characters and the terminator. Both benchmarks append only the eleven, so a pass stores
// 11,000,000 bytes.
const char SMALL[12] = "0123456789a";

void MemoryStreamAppend_ours(benchmark::State& state)
{
    for (auto _ : state) {
        // A fresh stream on each pass makes growing the buffer from empty part of the measurement;
        // the reference does the same with its vector.
        yktypes::Stream stream;
        for (int i = 0; i < APPENDS; ++i)
            stream.writeData(SMALL, 1, 11);
        benchmark::DoNotOptimize(stream.getBuffer());
    }
    state.SetItemsProcessed(state.iterations() * APPENDS);
    state.counters["limit"] = 1.5;
}

void MemoryStreamAppend_ref(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<char> vector;
        for (int i = 0; i < APPENDS; ++i)
            vector.insert(vector.end(), SMALL, SMALL + 11);
        // Handing over the buffer's address keeps the compiler from dropping the appends as unused
        // work.
        benchmark::DoNotOptimize(vector.data());
    }
    state.SetItemsProcessed(state.iterations() * APPENDS);
}

BENCHMARK(MemoryStreamAppend_ours)->Name("MemoryStreamAppend1M/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(MemoryStreamAppend_ref)->Name("MemoryStreamAppend1M/ref")->Unit(benchmark::kMillisecond);

} // namespace
