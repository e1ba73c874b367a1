// Action maps: getColorAt at 2,000,000 random points of a 1024 x 768 map with 300 regions of 40 x 40
// against a hand-written loop over the same rectangle-and-mask records, and loading the map's file
// against reading its bytes into memory. The map logs every load and unload on standard output, where
// the report goes: it is silenced while a map lives.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>
#include <vorn/core/ActionMap.h>
#include <yktypes/testing/silencedstdout.h>

using namespace vorn;

namespace {

// The benchmark names below spell out 300 as text, so a change here needs a change there.
constexpr int kRegions = 300;
constexpr int kPoints = 2000000;

// Both corners belong to the rectangle, so its width is x2 - x1 + 1. The mask holds one bit per
// pixel, row after row without padding, the highest bit of a byte first.
struct Record {
    uint32_t color;
    int x1, y1, x2, y2;
    std::vector<uint8_t> mask;
};

std::vector<Record> makeRecords()
{
    // The fixed seed gives the same regions on every run, so timings can be compared.
    std::mt19937 random(7);
    std::vector<Record> records;
    for (int i = 0; i < kRegions; ++i) {
        Record r;
        r.color = uint32_t(random()) & 0xFFFFFF;
        // The left edge is at most 983, so x2 is at most 1022 and the region stays inside the map;
        // likewise y2 is at most 766.
        r.x1 = int(random() % (1024 - 40));
        r.y1 = int(random() % (768 - 40));
        r.x2 = r.x1 + 39;
        r.y2 = r.y1 + 39;
        // 40 x 40 pixels at one bit each are 1,600 bits, or 200 bytes.
        r.mask.resize(200);
        for (uint8_t& byte : r.mask)
            byte = uint8_t(random());
        records.push_back(r);
    }
    return records;
}

// Writes the signature, four 32-bit header fields, then for each region its colour, six 16-bit
// numbers, the mask's length and the mask. Numbers are put out byte by byte, lowest first, so the
// file is the same whatever the host's byte order.
std::string fileBytes(const std::vector<Record>& records)
{
    std::string out = "BelmirAMPv3";
    const auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((v >> (8 * i)) & 0xFF));
    };
    const auto put16 = [&out](int v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
    };
    put32(kRegions);
    put32(1024);
    put32(768);
    // The total of all masks, 60,000 bytes; it must agree with the lengths written for the single
    // regions.
    put32(kRegions * 200);
    for (const Record& r : records) {
        put32(r.color);
        // The last two numbers are the rectangle's middle, rounded down: x1 = 10 and x2 = 49 give
        // 29.
        for (int v : {r.x1, r.y1, r.x2, r.y2, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2})
            put16(v);
        put32(200);
        out.append(r.mask.begin(), r.mask.end());
    }
    return out;
}

// Built once on first use, so the map file and the reference loop work on the very same regions.
const std::vector<Record>& records()
{
    static const std::vector<Record> list = makeRecords();
    return list;
}

const std::vector<std::pair<int, int>>& points()
{
    static const std::vector<std::pair<int, int>> list = [] {
        std::mt19937 random(11);
        std::vector<std::pair<int, int>> p(kPoints);
        for (auto& point : p)
            point = {int(random() % 1024), int(random() % 768)};
        return p;
    }();
    return list;
}

// The map file in a scratch folder that is the working folder while the benchmarks run.
const std::string& mapFile()
{
    // Runs once: later calls return the name without making another folder. The name is relative,
    // so it is good only while the process stays in that folder.
    static const std::string name = [] {
        char pattern[] = "/tmp/vorn-amp-bench-XXXXXX";
        const char* folder = mkdtemp(pattern);
        if (!folder || chdir(folder) != 0)
            std::abort();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before anyone opens it.
        std::ofstream("bench.amp", std::ios::binary) << fileBytes(records());
        return std::string("bench.amp");
    }();
    return name;
}

void ActionMapLookup_ours(benchmark::State& state)
{
    // Declared before the map, so it is destroyed after it and also covers what the map logs when
    // it goes.
    yktypes::testing::SilencedStdout quiet;
    ActionMap map(mapFile());
    map.load();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const auto& p : points())
            sum += map.getColorAt(p.first, p.second);
        benchmark::DoNotOptimize(sum);
    }
    // An inverted rate is seconds per lookup: 2,000,000 lookups in 0.02 s give 1e-8, which the
    // library prints as 10n.
    state.counters["ns_per_lookup"] = benchmark::Counter(double(kPoints) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ActionMapLookup_ours)->Name("ActionMapLookup/300/ours")->Unit(benchmark::kMillisecond);

void ActionMapLookup_ref(benchmark::State& state)
{
    const std::vector<Record>& list = records();
    for (auto _ : state) {
        uint32_t sum = 0;
        for (const auto& p : points()) {
            const int x = p.first, y = p.second;
            uint32_t found = 0;
            for (const Record& r : list) {
                // Colour 0 is passed over, so a sum of 0 for a point means that no region was hit.
                if (x < r.x1 || x > r.x2 || y < r.y1 || y > r.y2 || r.color == 0)
                    continue;
                // For a region at (100, 50), the point (103, 52) is pixel 2 * 40 + 3 = 83: byte 10
                // of the mask, shifted right by 4.
                const int i = (y - r.y1) * (r.x2 - r.x1 + 1) + (x - r.x1);
                if ((r.mask[size_t(i >> 3)] >> (7 - (i & 7))) & 1) {
                    // The colour moves up to make room for a full alpha byte: 0x123456 becomes
                    // 0x123456FF. The break lets the earliest region win where several overlap.
                    found = (r.color << 8) | 0xFF;
                    break;
                }
            }
            sum += found;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(ActionMapLookup_ref)->Name("ActionMapLookup/300/ref")->Unit(benchmark::kMillisecond);

void ActionMapLoad_ours(benchmark::State& state)
{
    yktypes::testing::SilencedStdout quiet;
    ActionMap map(mapFile());
    for (auto _ : state) {
        // Each pass ends with an unload, so the next load starts from an unloaded map;
        // constructing the map is not timed.
        map.load();
        map.unload();
    }
}
BENCHMARK(ActionMapLoad_ours)->Name("ActionMapLoad/300/ours");

void ActionMapLoad_ref(benchmark::State& state)
{
    // Asked for before the loop, so that creating the file is not timed.
    const std::string& file = mapFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration. The default-made iterator stands for the end of the file.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(ActionMapLoad_ref)->Name("ActionMapLoad/300/ref");

} // namespace
