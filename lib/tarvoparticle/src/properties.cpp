/*
 * Converts property texts to values and back for the particle classes. A range is written as two
 * values joined by a semicolon, or as a single value when both ends are equal, and reading accepts
 * both forms.
 */
#include <tarvoparticle/properties.h>

#include <tarvo/valuetext.h>

namespace tarvoparticle {

const char* const kLogTag = "tarvoparticle";

namespace text {

namespace {

// The first and the last piece of a range text (the same piece when there is no ";").
void rangeEnds(const ystr& value, ystr& first, ystr& last) {
    // Pieces between the first and the last are ignored: "1;2;3" reads as 1 to 3.
    const yarray<ystr> pieces = value.split(";", -1, false);
    first = pieces.front();
    last = pieces.back();
}

}  // namespace

float readFloat(const ystr& value) { return value.toFloat(); }

// Six decimals are written, so smaller differences are lost: 0.0000001 becomes "0.000000".
ystr writeFloat(float value) { return ystr::format("%f", value); }

RangeFloat readRangeFloat(const ystr& value) {
    ystr first, last;
    rangeEnds(value, first, last);
    return RangeFloat{readFloat(first), readFloat(last)};
}

RangeVector2 readRangeVector2(const ystr& value) {
    ystr first, last;
    rangeEnds(value, first, last);
    const vtypes::Vector2 min = tarvo::stringToVector2(first);
    return RangeVector2{min, tarvo::stringToVector2(last)};
}

RangeVector3 readRangeVector3(const ystr& value) {
    ystr first, last;
    rangeEnds(value, first, last);
    const vtypes::Vector3 min = tarvo::stringToVector3(first);
    return RangeVector3{min, tarvo::stringToVector3(last)};
}

ystr writeRange(const RangeFloat& range) {
    // Equal ends give "2.000000", a range from 1 to 2 gives "1.000000;2.000000". readRangeFloat
    // turns the short form back into two equal ends.
    if (range.min == range.max)
        return writeFloat(range.min);
    return writeFloat(range.min) + ";" + writeFloat(range.max);
}

ystr writeRange(const RangeVector2& range) {
    if (range.min == range.max)
        return tarvo::vector2ToString(range.min);
    return tarvo::vector2ToString(range.min) + ";" + tarvo::vector2ToString(range.max);
}

ystr writeRange(const RangeVector3& range) {
    const bool same = range.min.x == range.max.x && range.min.y == range.max.y && range.min.z == range.max.z;
    if (same)
        return tarvo::vector3ToString(range.min);
    return tarvo::vector3ToString(range.min) + ";" + tarvo::vector3ToString(range.max);
}

tarvo::Color readColor(const ystr& value) {
    tarvo::Color color;
    color.set(value);
    return color;
}

// Compares whole words and returns the index of the first match. Callers must test for -1 before
// using the result as an index or enum value.
int findWord(const ystr& value, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (value == words[i])
            return i;
    return -1;
}

}  // namespace text

}  // namespace tarvoparticle
