/*
 * Normalizes and rotates vectors and cuts one rectangle down to another. The in-place and copying
 * forms share their arithmetic: rotate() assigns what rotated() returns, while clipped() runs
 * clip() on a copy.
 */
#include <cmath>

#include "vtypes/rectangle.h"
#include "vtypes/vector2.h"
#include "vtypes/vector3.h"
#include "vtypes_angle.h"

namespace vtypes {

Vector2 Vector2::normalized() const {
    const float length = std::sqrt(x * x + y * y);
    // A zero vector has no direction and is returned as it is, which avoids dividing by zero.
    if (length == 0.0f) {
        return *this;
    }
    const float inv = 1.0f / length;
    return Vector2(x * inv, y * inv);
}

Vector2 Vector2::rotated(float degrees) const {
    const SinCos a(degrees);
    // Turns x towards y: (1, 0) by 90 degrees gives about (0, 1).
    return Vector2(x * a.cos - y * a.sin, y * a.cos + x * a.sin);
}

Vector2 Vector2::rotate(float degrees) {
    return *this = rotated(degrees);
}

Vector3 Vector3::normalized() const {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0f) {
        return *this;
    }
    const float inv = 1.0f / length;
    return Vector3(x * inv, y * inv, z * inv);
}

// With x 2, w 10 against x 5, w 4, the left cut gives x 5, w 7 and the right cut w 4. Rectangles
// that do not overlap can end with a negative w or h.
void Rectangle::clip(const Rectangle& other) {
    const float dx = x - other.x;
    if (dx < 0.0f) {
        w += dx;
        x = other.x;
    }
    const float dy = y - other.y;
    if (dy < 0.0f) {
        h += dy;
        y = other.y;
    }
    const float right = (x + w) - (other.x + other.w);
    if (right > 0.0f) {
        w -= right;
    }
    const float bottom = (y + h) - (other.y + other.h);
    if (bottom > 0.0f) {
        h -= bottom;
    }
}

Rectangle Rectangle::clipped(const Rectangle& other) const {
    Rectangle r = *this;
    r.clip(other);
    return r;
}

}  // namespace vtypes
