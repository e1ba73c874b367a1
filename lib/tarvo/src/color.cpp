/*
 * Converts a four-channel, one-byte-per-channel colour to and from hex text, packs it into an
 * integer and multiplies two colours. Text goes through set(), which checks every character before
 * it changes a channel, so a rejected string leaves the old colour.
 */
#include <tarvo/color.h>

#include <yktypes/exceptions.h>

#include <algorithm>

namespace tarvo {

namespace {

// The source position the colour format error names.
const char* const COLOR_SOURCE = "Color.cpp";
const int COLOR_FORMAT_LINE = 132;

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// A null pointer becomes an empty string, which set() rejects by throwing.
Color::Color(const char* text) {
    set(ystr(text ? text : ""));
}

void Color::set(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
}

void Color::set(const ystr& text) {
    const char* digits = text.c_str();
    std::size_t length = text.size();
    // Only a lowercase x is skipped: "0xFF8000" leaves six digits, while "0XFF8000" fails at the
    // X.
    if (length >= 2 && digits[0] == '0' && digits[1] == 'x') {
        digits += 2;
        length -= 2;
    }
    bool valid = length == 6 || length == 8;
    for (std::size_t i = 0; valid && i < length; ++i) valid = hexDigit(digits[i]) >= 0;
    if (!valid) {
        throw yktypes::exception("Color format must be either 0xRRGGBBAA or 0xRRGGBB (with or without 0x prefix)",
                                 COLOR_SOURCE, COLOR_FORMAT_LINE);
    }
    const auto byteAt = [digits](int i) {
        return static_cast<unsigned char>(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1]));
    };
    r = byteAt(0);
    g = byteAt(2);
    b = byteAt(4);
    a = length == 8 ? byteAt(6) : 255;
}

ystr Color::hex(bool rgbOnly) const {
    if (rgbOnly) return ystr::format("%02X%02X%02X", r, g, b);
    return ystr::format("%02X%02X%02X%02X", r, g, b, a);
}

std::uint32_t Color::toUInt() const {
    // Each channel is widened before shifting, since a promoted int would overflow at red values
    // from 128.
    return static_cast<std::uint32_t>(r) << 24 | static_cast<std::uint32_t>(g) << 16 |
           static_cast<std::uint32_t>(b) << 8 | static_cast<std::uint32_t>(a);
}

Color Color::operator*(const Color& other) const {
    // Scales back to 0..255, rounding down: 128 * 128 / 255 gives 64, and 255 leaves the other
    // factor unchanged.
    const auto product = [](int c1, int c2) { return static_cast<unsigned char>(c1 * c2 / 255); };
    return Color(product(r, other.r), product(g, other.g), product(b, other.b), product(a, other.a));
}

}  // namespace tarvo
