// Any bytes read as an action-map file give a map or the reader's refusal, never a crash: lookups
// over the whole map and its rendering stay inside the masks and the pixel buffer.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <vorn/core/ActionMap.h>
#include <yktypes/exceptions.h>

using namespace vorn;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ActionMap map("fuzz.amp");
    try {
        map.parse(data, size, "fuzz.amp");
    } catch (const yktypes::exception&) {
        if (map.isLoaded())
            __builtin_trap();
        return 0;
    }
    const int w = map.getWidth();
    const int h = map.getHeight();
    for (int y = -1; y <= h && y < 64; ++y)
        for (int x = -1; x <= w && x < 64; ++x)
            map.getColorAt(x, y);
    if (int64_t(w) * h <= (1 << 16)) {
        std::vector<unsigned char> pixels(size_t(w) * size_t(h) * 4);
        for (const ActionMap::Region& region : map.getRegions())
            region.render(pixels.data(), w, w, h);
    }
    return 0;
}
