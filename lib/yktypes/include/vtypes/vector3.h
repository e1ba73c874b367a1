#pragma once

namespace vtypes {

// A 3-D vector of 32-bit floats (rotation axes, billboard corners).
struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vector3() = default;
    Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    // A copy of unit length; a zero vector is returned unchanged.
    Vector3 normalized() const;

    Vector3 operator+(const Vector3& o) const { return Vector3(x + o.x, y + o.y, z + o.z); }
    Vector3 operator-(const Vector3& o) const { return Vector3(x - o.x, y - o.y, z - o.z); }
    Vector3 operator*(float f) const { return Vector3(x * f, y * f, z * f); }
    Vector3 operator+=(const Vector3& o) { return *this = *this + o; }
};

}  // namespace vtypes
