#pragma once
// An RGBA colour of four bytes, with its text form "0xRRGGBBAA" or "0xRRGGBB".

#include <yktypes/ystr.h>

#include <cstdint>

namespace tarvo {

struct Color {
    unsigned char r = 255;
    unsigned char g = 255;
    unsigned char b = 255;
    unsigned char a = 255;

    // Opaque white.
    Color() = default;
    constexpr Color(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
        : r(red), g(green), b(blue), a(alpha) {}
    // Parses the text as set(const ystr&) does; throws yktypes::exception on a bad form.
    explicit Color(const char* text);

    void set(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha);
    // "RRGGBBAA" or "RRGGBB" (alpha 255) in hex digits of either case, optionally after "0x".
    // Any other form throws yktypes::exception.
    void set(const ystr& text);

    // Upper-case hex digits without prefix: RRGGBBAA, or RRGGBB when rgbOnly.
    ystr hex(bool rgbOnly = false) const;
    // r << 24 | g << 16 | b << 8 | a.
    std::uint32_t toUInt() const;

    // Channel sums, saturating at 255. Inline with the factor product: particle colours run through
    // both for every particle and frame.
    Color operator+(const Color& other) const {
        return Color(sum(r, other.r), sum(g, other.g), sum(b, other.b), sum(a, other.a));
    }
    // Channel products scaled to 0..255 (c1 * c2 / 255, rounded down).
    Color operator*(const Color& other) const;
    // Every channel times the factor, truncated and clamped to 0..255.
    Color operator*(float factor) const {
        return Color(clampChannel(r * factor), clampChannel(g * factor), clampChannel(b * factor),
                     clampChannel(a * factor));
    }

    bool operator==(const Color& other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Color& other) const { return !(*this == other); }

    // Named colours, opaque.
    static const Color grey;    // 7F7F7F
    static const Color green;   // 00FF00
    static const Color cyan;    // 00FFFF
    static const Color yellow;  // FFFF00
    static const Color white;   // FFFFFF

private:
    static unsigned char sum(int c1, int c2) { return static_cast<unsigned char>(c1 + c2 < 255 ? c1 + c2 : 255); }
    static unsigned char clampChannel(float value) {
        if (!(value > 0.0f)) return 0;  // negative products (and NaN) give 0
        if (value >= 255.0f) return 255;
        return static_cast<unsigned char>(value);
    }
};

// Constant-initialized, so they are ready for any static constructor.
inline constexpr Color Color::grey{0x7F, 0x7F, 0x7F, 0xFF};
inline constexpr Color Color::green{0x00, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::cyan{0x00, 0xFF, 0xFF, 0xFF};
inline constexpr Color Color::yellow{0xFF, 0xFF, 0x00, 0xFF};
inline constexpr Color Color::white{0xFF, 0xFF, 0xFF, 0xFF};

}  // namespace tarvo
