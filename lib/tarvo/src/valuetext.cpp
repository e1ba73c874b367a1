#include <tarvo/valuetext.h>

#include <yktypes/containers.h>
#include <yktypes/exceptions.h>

namespace tarvo {

namespace {

// The source position the conversion errors name, one line per target type.
const char* const CONVERSION_SOURCE = "tarvoUtil.cpp";

// Reads exactly `count` comma-separated floats into `out`; false for another number of parts.
bool readNumbers(const ystr& text, float* out, int count) {
    const yarray<ystr> parts = text.split(",");
    if (static_cast<int>(parts.size()) != count) return false;
    for (int i = 0; i < count; ++i) {
        // The same reading in every process locale (a script may change it): "1.5" is one and a half.
        out[i] = parts[i].toFloat();
    }
    return true;
}

[[noreturn]] void throwCannotConvert(const ystr& text, const char* type, int line) {
    throw yktypes::exception("Cannot convert string '" + text + "' to " + type + ".", CONVERSION_SOURCE, line);
}

}  // namespace

ystr vector2ToString(const vtypes::Vector2& value) {
    return ystr::format("%f%c%f", value.x, ',', value.y);
}

ystr vector3ToString(const vtypes::Vector3& value) {
    return ystr::format("%f%c%f%c%f", value.x, ',', value.y, ',', value.z);
}

ystr rectangleToString(const vtypes::Rectangle& value) {
    return ystr::format("%f%c%f%c%f%c%f", value.x, ',', value.y, ',', value.w, ',', value.h);
}

vtypes::Vector2 stringToVector2(const ystr& text) {
    float v[2]{};
    if (!readNumbers(text, v, 2)) throwCannotConvert(text, "vtypes::Vector2", 182);
    return vtypes::Vector2(v[0], v[1]);
}

vtypes::Vector3 stringToVector3(const ystr& text) {
    float v[3]{};
    if (!readNumbers(text, v, 3)) throwCannotConvert(text, "vtypes::Vector3", 192);
    return vtypes::Vector3(v[0], v[1], v[2]);
}

vtypes::Rectangle stringToRectangle(const ystr& text) {
    float v[4]{};
    if (!readNumbers(text, v, 4)) throwCannotConvert(text, "vtypes::Rectangle", 202);
    return vtypes::Rectangle(v[0], v[1], v[2], v[3]);
}

ystr generateName(const ystr& prefix) {
    static ymap<ystr, int> counts;
    const int n = ++counts[prefix];
    return prefix + ystr(n);
}

}  // namespace tarvo
