#pragma once

#include "vtypes/vector2.h"

namespace vtypes {

// An axis-aligned area: (x, y) is the corner with the smallest coordinates, (w, h) the size.
// Nothing keeps the size non-negative; a negative width or height reads as an empty area.
struct Rectangle {
    float x = 0.0f;
    float y = 0.0f;
    float w = 0.0f;
    float h = 0.0f;

    Rectangle() = default;
    Rectangle(float x, float y, float w, float h) : x(x), y(y), w(w), h(h) {}
    Rectangle(float x, float y, const Vector2& size) : x(x), y(y), w(size.x), h(size.y) {}

    Vector2 getPosition() const { return Vector2(x, y); }
    Vector2 getSize() const { return Vector2(w, h); }
    Vector2 getCenter() const { return Vector2(x + w * 0.5f, y + h * 0.5f); }

    // Intersects with another rectangle in place; the size is not clamped at zero.
    void clip(const Rectangle& other);
    Rectangle clipped(const Rectangle& other) const;

    Rectangle operator+(const Vector2& v) const { return Rectangle(x + v.x, y + v.y, w, h); }
    Rectangle operator-(const Vector2& v) const { return Rectangle(x - v.x, y - v.y, w, h); }
    Rectangle operator*(const Vector2& v) const { return Rectangle(x, y, w * v.x, h * v.y); }
    Rectangle operator+=(const Vector2& v) { return *this = *this + v; }
    Rectangle operator-=(const Vector2& v) { return *this = *this - v; }

    bool operator==(const Rectangle& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

}  // namespace vtypes
