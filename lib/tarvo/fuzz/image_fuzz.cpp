// Feeds arbitrary bytes to the PNG, JPEG and JPT decoders and checks what they give back.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tarvo/image.h"
#include "yktypes/memorystream.h"

namespace {

void check(tarvo::Image* image) {
    if (!image) {
        return;
    }
    const int bpp = tarvo::Image::getFormatBpp(image->format);
    if (image->width <= 0 || image->height <= 0 || bpp == 0 || !image->data) {
        std::abort();
    }
    // Touch the last byte the record claims, so a short buffer shows up under ASan.
    volatile std::uint8_t last = image->data[std::size_t(image->width) * image->height * bpp - 1];
    (void)last;
    tarvo::Image::destroy(image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > std::size_t(INT_MAX)) {
        return 0;
    }
    yktypes::Stream stream(data, int(size));
    check(tarvo::Image::loadPng(stream, int(size)));
    stream.seek(0, yktypes::StreamBase::START);
    check(tarvo::Image::loadJpg(stream, int(size)));
    stream.seek(0, yktypes::StreamBase::START);
    check(tarvo::Image::loadJpt(stream));
    return 0;
}
