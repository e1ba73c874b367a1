// Feeds arbitrary bytes to the ".cur"/".ani" reader: it must fail or succeed, never read astray.
#include "cursorfile.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvo::CursorFile file;
    std::string error;
    if (tarvo::parseCursorFile(data, size, file, error)) {
        // Success promises at least one image and one step; with no steps, no index from stepAt
        // below could be in range.
        if (file.images.empty() || file.steps.empty()) std::abort();
        for (const tarvo::CursorStep& step : file.steps)
            if (step.image < 0 || static_cast<std::size_t>(step.image) >= file.images.size()) std::abort();
        for (const tarvo::CursorImage& image : file.images) {
            // The cast comes first so the product is computed in std::size_t; a 32x32 image must
            // hold exactly 4096 bytes.
            if (image.bgra.size() != static_cast<std::size_t>(image.width) * image.height * 4) std::abort();
            if (image.hotX < 0 || image.hotX >= image.width || image.hotY < 0 || image.hotY >= image.height) std::abort();
        }
        // The argument varies with the input length: 100 bytes ask for 7400.
        if (file.stepAt(size * 37) >= file.steps.size()) std::abort();
    } else if (error.empty()) {
        // A rejected input must leave a message in error.
        std::abort();
    }
    return 0;
}
