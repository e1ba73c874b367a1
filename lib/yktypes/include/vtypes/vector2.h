#pragma once

namespace vtypes {

// A 2-D point, size or offset of 32-bit floats. Operations that change the value in place
// return a copy of the result.
struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    Vector2() = default;
    Vector2(float x, float y) : x(x), y(y) {}

    void set(float nx, float ny) { x = nx; y = ny; }

    // A copy of unit length; a zero-length vector is returned unchanged.
    Vector2 normalized() const;
    // Turns the vector by an angle in degrees (counter-clockwise with y up).
    Vector2 rotate(float degrees);
    Vector2 rotated(float degrees) const;

    Vector2 operator-() const { return Vector2(-x, -y); }
    Vector2 operator+(const Vector2& o) const { return Vector2(x + o.x, y + o.y); }
    Vector2 operator-(const Vector2& o) const { return Vector2(x - o.x, y - o.y); }
    Vector2 operator*(const Vector2& o) const { return Vector2(x * o.x, y * o.y); }
    Vector2 operator/(const Vector2& o) const { return Vector2(x / o.x, y / o.y); }
    Vector2 operator*(float f) const { return Vector2(x * f, y * f); }
    Vector2 operator/(float f) const {
        const float inv = 1.0f / f;
        return Vector2(x * inv, y * inv);
    }

    Vector2 operator+=(const Vector2& o) { return *this = *this + o; }
    Vector2 operator-=(const Vector2& o) { return *this = *this - o; }
    Vector2 operator*=(const Vector2& o) { return *this = *this * o; }
    Vector2 operator/=(const Vector2& o) { return *this = *this / o; }
    Vector2 operator*=(float f) { return *this = *this * f; }
    Vector2 operator/=(float f) { return *this = *this / f; }

    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }
};

}  // namespace vtypes
