#pragma once

#include <cmath>

namespace vtypes {

// Sine and cosine of an angle in degrees, taken in double precision and narrowed to float.
struct SinCos {
    float sin;
    float cos;
    explicit SinCos(float degrees) {
        const double radians = static_cast<double>(degrees) * 0.017453292519943295;
        sin = static_cast<float>(std::sin(radians));
        cos = static_cast<float>(std::cos(radians));
    }
};

}  // namespace vtypes
