#pragma once
// Clock arithmetic shared by the sliders, kept free of NaN and of out-of-range conversions.

#include <tarvoui/property.h>
#include <yktypes/ystr.h>

#include <cmath>
#include <limits>

namespace kudrel::clock {

// fmod made positive for negative values; 0 for a modulus that is not positive or values that are not
// finite.
inline float posmod(float v, float m)
{
    if (!(m > 0.0f) || !std::isfinite(v) || !std::isfinite(m))
        return 0.0f;
    if (v >= 0.0f)
        return std::fmod(v, m);
    return std::fmod(m - std::fmod(-v, m), m);
}

// The value truncated toward zero, held inside int's range; 0 for NaN.
inline int truncate(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// a mod n in 0..n-1 (n > 0).
inline int wrap(int a, int n)
{
    const int r = a % n;
    return r < 0 ? r + n : r;
}

// A number property read with "%f": 0 when the text does not parse or is not a finite number.
inline float readNumber(const ystr& text)
{
    const float value = tarvoui::propertytext::toFloat(text);
    return std::isfinite(value) ? value : 0.0f;
}

constexpr double degreesToRadians = 3.14159265358979323846 / 180.0;

} // namespace kudrel::clock
