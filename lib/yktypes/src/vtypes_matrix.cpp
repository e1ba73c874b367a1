/*
 * Builds rotation matrices and applies rotations and scalings to a column-major 4x4 matrix. One
 * helper writes the 3x3 rotation block for both matrix sizes; the column stride tells it where
 * each column starts. scale and rotate fill a temporary matrix and multiply the current one by it
 * on the right, so with column vectors the newest transformation acts first.
 */
#include "vtypes/matrix.h"
#include "vtypes_angle.h"

namespace vtypes {

namespace {

// Fills a 3x3 block (column stride `stride`) with the right-handed rotation about an axis.
void writeRotation(float* m, int stride, float x, float y, float z, float degrees) {
    // The terms below form a rotation only for an axis of length 1.
    const Vector3 axis = Vector3(x, y, z).normalized();
    const SinCos a(degrees);
    const float c = a.cos;
    const float s = a.sin;
    const float t = 1.0f - c;
    x = axis.x;
    y = axis.y;
    z = axis.z;
    float* col0 = m;
    float* col1 = m + stride;
    float* col2 = m + 2 * stride;
    col0[0] = x * x * t + c;
    col0[1] = x * y * t + z * s;
    col0[2] = x * z * t - y * s;
    col1[0] = x * y * t - z * s;
    col1[1] = y * y * t + c;
    col1[2] = y * z * t + x * s;
    col2[0] = x * z * t + y * s;
    col2[1] = y * z * t - x * s;
    col2[2] = z * z * t + c;
}

// out = a x b, all column-major 4x4; out may not alias a or b.
void multiply(const float* a, const float* b, float* out) {
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r) {
            out[c * 4 + r] = a[r] * b[c * 4] + a[4 + r] * b[c * 4 + 1] + a[8 + r] * b[c * 4 + 2] +
                             a[12 + r] * b[c * 4 + 3];
        }
    }
}

// The product goes to a local array first because multiply still reads its inputs while it writes.
void multiplyRight(Matrix4& self, const Matrix4& right) {
    float result[16];
    multiply(self.m, right.m, result);
    for (int i = 0; i < 16; ++i) {
        self.m[i] = result[i];
    }
}

}  // namespace

void Matrix3::setRotation3D(float x, float y, float z, float degrees) {
    writeRotation(m, 3, x, y, z, degrees);
}

void Matrix4::setIdentity() {
    for (int i = 0; i < 16; ++i) {
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
}

void Matrix4::setRotation3D(float x, float y, float z, float degrees) {
    // The rotation fills only the upper left 3x3 block; the last row and column come from here.
    setIdentity();
    writeRotation(m, 4, x, y, z, degrees);
}

void Matrix4::scale(float x, float y, float z) {
    // Only three diagonal entries are written, so the default constructor has to supply the
    // identity for the rest.
    Matrix4 s;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    multiplyRight(*this, s);
}

void Matrix4::rotate(float x, float y, float z, float degrees) {
    Matrix4 r;
    r.setRotation3D(x, y, z, degrees);
    multiplyRight(*this, r);
}

}  // namespace vtypes
