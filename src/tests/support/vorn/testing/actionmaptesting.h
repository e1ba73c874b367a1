#pragma once
// Builds ".amp" action-map files in memory, field by field, for tests, the fuzz seeds and benchmarks.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <vorn/testing/fixturefile.h>

namespace vorn::testing {

struct AmpRegion {
    // As stored on disk: 0xXXRRGGBB (blue is the first byte).
    uint32_t stored = 0;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int centerX = 0, centerY = 0;
    std::vector<uint8_t> mask;
    // -1: the mask's own size.
    int64_t maskLength = -1;
};

struct AmpFile {
    std::string magic = "BelmirAMPv3";
    int64_t width = 0, height = 0;
    // -1: the number of regions.
    int64_t count = -1;
    // -1: the sum of the mask lengths.
    int64_t total = -1;
    std::vector<AmpRegion> regions;

    std::string bytes() const
    {
        std::string out = magic;
        int64_t sum = 0;
        for (const AmpRegion& region : regions)
            sum += region.maskLength >= 0 ? region.maskLength : int64_t(region.mask.size());
        put32(out, count >= 0 || count < -1 ? count : int64_t(regions.size()));
        put32(out, width);
        put32(out, height);
        put32(out, total != -1 ? total : sum);
        for (const AmpRegion& region : regions) {
            put32(out, region.stored);
            for (int value : {region.x1, region.y1, region.x2, region.y2, region.centerX, region.centerY}) {
                out.push_back(char(value & 0xFF));
                out.push_back(char((value >> 8) & 0xFF));
            }
            put32(out, region.maskLength != -1 ? region.maskLength : int64_t(region.mask.size()));
            out.append(region.mask.begin(), region.mask.end());
        }
        return out;
    }
    void write(const std::string& path) const { writeFixtureFile(path, bytes()); }

    static void put32(std::string& out, int64_t value)
    {
        for (int i = 0; i < 4; ++i)
            out.push_back(char((uint64_t(value) >> (8 * i)) & 0xFF));
    }
};

// A region whose mask has every bit set.
inline AmpRegion filledRegion(uint32_t rgb, int x1, int y1, int x2, int y2)
{
    AmpRegion region;
    region.stored = rgb;
    region.x1 = x1, region.y1 = y1, region.x2 = x2, region.y2 = y2;
    region.centerX = (x1 + x2) / 2, region.centerY = (y1 + y2) / 2;
    const int64_t pixels = int64_t(x2 - x1 + 1) * (y2 - y1 + 1);
    region.mask.assign(size_t((pixels + 7) / 8), 0xFF);
    return region;
}

} // namespace vorn::testing
