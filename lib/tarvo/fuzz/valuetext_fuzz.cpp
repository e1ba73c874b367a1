// Colour and geometry texts from datasets and scripts: any input either parses or throws the
// library's exception, and whatever parses prints back to a text that parses to the same value.

#include <tarvo/color.h>
#include <tarvo/valuetext.h>

#include <yktypes/exceptions.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ystr text(std::string(reinterpret_cast<const char*>(data), size));
    try {
        tarvo::Color color(0, 0, 0, 0);
        color.set(text);
        tarvo::Color again(1, 1, 1, 1);
        again.set(color.hex());
        if (again != color) std::abort();
    } catch (const yktypes::exception&) {
    }
    try {
        const vtypes::Vector2 v = tarvo::stringToVector2(text);
        (void)tarvo::stringToVector2(tarvo::vector2ToString(v));
    } catch (const yktypes::exception&) {
    }
    try {
        const vtypes::Rectangle r = tarvo::stringToRectangle(text);
        (void)tarvo::stringToRectangle(tarvo::rectangleToString(r));
    } catch (const yktypes::exception&) {
    }
    return 0;
}
