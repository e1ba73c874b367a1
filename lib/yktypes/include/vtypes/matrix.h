#pragma once

#include "vtypes/vector3.h"

namespace vtypes {

// 3x3 float matrix stored column-major: entry = column * 3 + row. Starts as the identity.
struct Matrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    // Overwrites the matrix with a right-handed rotation about the axis (x, y, z), which is
    // normalised first (a zero axis stays zero).
    void setRotation3D(float x, float y, float z, float degrees);

    Vector3 operator*(const Vector3& v) const {
        return Vector3(m[0] * v.x + m[3] * v.y + m[6] * v.z,
                       m[1] * v.x + m[4] * v.y + m[7] * v.z,
                       m[2] * v.x + m[5] * v.y + m[8] * v.z);
    }
};

// 4x4 float matrix stored column-major: entry = column * 4 + row, the translation in entries
// 12-14. Starts as the identity.
struct Matrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void setIdentity();
    // Overwrites the whole matrix with a rotation about the axis (x, y, z).
    void setRotation3D(float x, float y, float z, float degrees);
    // this = this x diag(x, y, z, 1), evaluated as a full product.
    void scale(float x, float y, float z);
    // this = this x rotation about (x, y, z).
    void rotate(float x, float y, float z, float degrees);
};

}  // namespace vtypes
