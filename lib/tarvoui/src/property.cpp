#include "tarvoui/property.h"

#include <cfloat>
#include <climits>
#include <cmath>

namespace tarvoui {

PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base,
                                               std::initializer_list<PropertyDescription> own) {
    PropertyDescriptions list(base);
    list.insert(list.end(), own.begin(), own.end());
    return list;
}

PropertyDescriptions chainPropertyDescriptions(const PropertyDescriptions& base, const PropertyDescriptions& more) {
    return base + more;
}

namespace propertytext {

ystr fromInt(int value) { return ystr(value); }
ystr fromFloat(float value) { return ystr(value); }
ystr fromBool(bool value) { return value ? "1" : "0"; }

int toInt(const ystr& text) { return text.toInt(); }

float toFloat(const ystr& text) { return text.toFloat(); }

bool toBool(const ystr& text) { return text.toBool(); }

namespace {
// Fourteen significant digits move a number by at most half a unit of the last digit, less than
// this part of the number.
constexpr double kTextRounding = 1e-13;
}  // namespace

bool floatFromNumber(double number, float& value) {
    if (!std::isfinite(number))
        return false;
    const double magnitude = std::fabs(number);
    if (magnitude == 0.0) {
        value = static_cast<float>(number);  // "-0" reads as -0 too
        return true;
    }
    // Below the normal floats, and at the top, the text takes the C library's path.
    if (magnitude < FLT_MIN || magnitude >= FLT_MAX)
        return false;
    const float nearest = static_cast<float>(number);
    // The numbers that round to `nearest`: half way to each neighbour (exact in double).
    const double low = (double(nearest) + double(std::nextafter(nearest, -HUGE_VALF))) / 2.0;
    const double high = (double(nearest) + double(std::nextafter(nearest, HUGE_VALF))) / 2.0;
    const double moved = magnitude * kTextRounding;
    if (number - low <= moved || high - number <= moved)
        return false;
    value = nearest;
    return true;
}

bool intFromNumber(double number, int& value) {
    if (!std::isfinite(number))
        return false;
    if (number == std::trunc(number)) {
        // Whole numbers in int's range are written as their digits.
        if (number < double(INT_MIN) || number > double(INT_MAX))
            return false;
        value = static_cast<int>(number);
        return true;
    }
    // The text has a fraction ("%d" reads the digits before it) unless it is written with an exponent,
    // as below 1e-4 it is.
    const double magnitude = std::fabs(number);
    if (magnitude < 1e-3 || magnitude >= double(INT_MAX))
        return false;
    const double whole = std::trunc(magnitude);
    const double moved = magnitude * kTextRounding;
    if (magnitude - whole <= moved || whole + 1.0 - magnitude <= moved)
        return false;
    value = static_cast<int>(number < 0.0 ? -whole : whole);
    return true;
}

bool boolFromNumber(double number) {
    // Only +0 is written "0"; -0 is "-0", which reads as true.
    return !(number == 0.0 && !std::signbit(number));
}

}  // namespace propertytext
}  // namespace tarvoui
