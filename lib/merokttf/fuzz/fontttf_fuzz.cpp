// Loads arbitrary bytes as a TrueType font and renders a few glyphs into its atlases.
#include "merokttf/fontttf.h"
#include "merokttf/merokttf.h"
#include "recordingrendersystem.h"
#include "yktypes/memorystream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Atlases live in memory, as on a device without a GPU.
    static recording::RecordingRenderSystem renderSystem;
    static const bool initialized = [] {
        tarvo::renderSystem = &renderSystem;
        merokttf::init();
        return true;
    }();
    (void)initialized;
    if (size == 0)
        return 0;
    // The input is the whole font file (so that font files serve as seeds); its size picks the height.
    const float height = 4.0f + static_cast<float>(size % 60);
    yktypes::Stream stream(data, static_cast<int>(size));
    merokttf::FontTtf font(stream, "fuzz", height, 1.0f, 0.0f, 0.0f);
    const unsigned int codes[] = {0x41, 0xA0, 0xE9, 0x416, 0x4E2D, 0x1F600, 0x10FFFF};
    for (unsigned int code : codes) {
        if (font.hasCharacter(code))
            font.makeRenderRectangle(vtypes::Rectangle(0, 0, 64, 64), code, vtypes::Rectangle(10, 10, 20, 20));
        font.getTexture(code);
    }
    return 0;
}
