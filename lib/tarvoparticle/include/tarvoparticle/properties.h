#pragma once
// Property descriptions and the text forms every particle class reads and writes its properties in.

#include <tarvo/color.h>
#include <vtypes/vector2.h>
#include <vtypes/vector3.h>
#include <yktypes/containers.h>
#include <yktypes/ystr.h>

namespace tarvoparticle {

struct PropertyDescription {
    enum Type {
        Int = 0,
        Float = 1,
        Bool = 4,
        String = 5,
        Enum = 6,
        Vector2 = 8,
        Vector3 = 9,
        Color = 10,
        RangeFloat = 11,
        RangeVector2 = 12,
        RangeVector3 = 13,
        TimingsColor = 14,
        TimingsFloat = 15,
        TimingsVector2 = 16
    };

    ystr name;
    Type type = String;
};

using PropertyList = yarray<PropertyDescription>;

// A minimum and a maximum; equal ends mean a fixed value.
template <class T>
struct Range {
    T min{};
    T max{};
};
using RangeFloat = Range<float>;
using RangeVector2 = Range<vtypes::Vector2>;
using RangeVector3 = Range<vtypes::Vector3>;

// The text forms. Numbers that do not parse read as 0; malformed vectors and colours throw
// yktypes::exception. A range is "min;max": the first and the last piece between ";" count, a text
// without ";" gives equal ends.
namespace text {

float readFloat(const ystr& value);
ystr writeFloat(float value);
RangeFloat readRangeFloat(const ystr& value);
RangeVector2 readRangeVector2(const ystr& value);
RangeVector3 readRangeVector3(const ystr& value);
ystr writeRange(const RangeFloat& range);
ystr writeRange(const RangeVector2& range);
ystr writeRange(const RangeVector3& range);
tarvo::Color readColor(const ystr& value);

// Index of `value` among `words` (exact match), or -1.
int findWord(const ystr& value, const char* const* words, int count);

}  // namespace text

// The log tag of the library.
extern const char* const kLogTag;

}  // namespace tarvoparticle
