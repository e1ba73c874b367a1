/*
 * Pins down the arithmetic of the vector, rectangle and matrix types with small worked values.
 * Results that are exact in floating point are compared with equality, while those that pass
 * through a root, sine or cosine get a small absolute tolerance. Where an operation exists both as
 * a copy and in place, the two forms are checked against each other. Degenerate input is covered
 * too: zero vectors, division by zero, rectangles that do not overlap and a rotation axis without
 * length.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "vtypes/matrix.h"
#include "vtypes/rectangle.h"
#include "vtypes/vector2.h"
#include "vtypes/vector3.h"

using vtypes::Matrix3;
using vtypes::Matrix4;
using vtypes::Rectangle;
using vtypes::Vector2;
using vtypes::Vector3;

namespace {

void expectNear(const Vector2& actual, const Vector2& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
}

void expectMatrixNear(const float* actual, const float* expected, int n) {
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "entry " << i;
    }
}

}  // namespace

TEST(Vector2, NormalizedKeepsZeroAndScalesToUnitLength) {
    // A zero vector has no length to divide by, so it must come back unchanged and not as NaN.
    EXPECT_EQ(Vector2(0, 0).normalized(), Vector2(0, 0));
    // The length is 5, so the result is 3/5 and 4/5.
    expectNear(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
    expectNear(Vector2(-5, 0).normalized(), Vector2(-1, 0));
}

TEST(Vector2, RotationTurnsCounterClockwiseInDegrees) {
    struct Case {
        Vector2 v;
        float degrees;
        Vector2 expected;
    };
    // Angles are in degrees, positive from x towards y. The third case turns back by 90: x = 0 *
    // cos(-90) - 2 * sin(-90) = 2 and y = 0.
    const Case cases[] = {
        {{1, 0}, 90, {0, 1}},
        {{1, 0}, 180, {-1, 0}},
        {{0, 2}, -90, {2, 0}},
        {{1, 1}, 360, {1, 1}},
    };
    for (const Case& c : cases) {
        expectNear(c.v.rotated(c.degrees), c.expected);
        Vector2 inPlace = c.v;
        const Vector2 returned = inPlace.rotate(c.degrees);
        // The in-place form returns the vector after the turn, not its old value.
        EXPECT_EQ(returned, inPlace);
        expectNear(inPlace, c.expected);
    }
}

TEST(Vector2, ArithmeticIsComponentwise) {
    const Vector2 a(2, 3);
    const Vector2 b(4, -6);
    EXPECT_EQ(a + b, Vector2(6, -3));
    EXPECT_EQ(a - b, Vector2(-2, 9));
    EXPECT_EQ(a * b, Vector2(8, -18));
    EXPECT_EQ(b / a, Vector2(2, -2));
    EXPECT_EQ(a * 2.0f, Vector2(4, 6));
    EXPECT_EQ(b / 2.0f, Vector2(2, -3));
    // Negation has to flip the sign of zero as well. Computing 0 - x would give +0, which equality
    // cannot tell from -0, hence the sign bit.
    const Vector2 negZero = -Vector2(0, 1);
    EXPECT_TRUE(std::signbit(negZero.x));
    EXPECT_EQ(negZero.y, -1.0f);
    EXPECT_NE(a, b);

    Vector2 c = a;
    // Each line continues from the value the previous one left, and every second line must lead
    // back to `a`.
    EXPECT_EQ(c += b, Vector2(6, -3));
    EXPECT_EQ(c -= b, a);
    EXPECT_EQ(c *= b, Vector2(8, -18));
    EXPECT_EQ(c /= b, a);
    EXPECT_EQ(c *= 3.0f, Vector2(6, 9));
    EXPECT_EQ(c /= 3.0f, a);
}

TEST(Vector2, DivisionByZeroGivesInfinity) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector2(1, 1) / 0.0f, Vector2(inf, inf));
    // Only x is divided by zero; y is 1 / 1, so one infinite component does not affect the other.
    EXPECT_EQ(Vector2(1, 1) / Vector2(0, 1), Vector2(inf, 1));
}

TEST(Vector3, NormalizedAndArithmetic) {
    EXPECT_EQ(Vector3(0, 0, 0).normalized().x, 0.0f);
    const Vector3 n = Vector3(0, 3, 4).normalized();
    EXPECT_NEAR(n.y, 0.6f, 1e-6f);
    EXPECT_NEAR(n.z, 0.8f, 1e-6f);
    const Vector3 s = Vector3(1, 2, 3) + Vector3(1, 1, 1) - Vector3(0, 0, 2);
    EXPECT_EQ(s.x, 2.0f);
    EXPECT_EQ(s.y, 3.0f);
    EXPECT_EQ(s.z, 2.0f);
    Vector3 a(1, 1, 1);
    // The sum is stored in `a` first, giving (2, 3, 4), and the doubling then works on a copy, so
    // a.z stays 4 while r.y is 6.
    const Vector3 r = (a += Vector3(1, 2, 3)) * 2.0f;
    EXPECT_EQ(a.z, 4.0f);
    EXPECT_EQ(r.y, 6.0f);
}

TEST(Rectangle, AccessorsAndMoves) {
    const Rectangle r(10, 20, Vector2(30, 40));
    EXPECT_EQ(r.getPosition(), Vector2(10, 20));
    EXPECT_EQ(r.getSize(), Vector2(30, 40));
    // Position plus half the size: 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40.
    EXPECT_EQ(r.getCenter(), Vector2(25, 40));
    EXPECT_EQ(r + Vector2(1, 2), Rectangle(11, 22, 30, 40));
    EXPECT_EQ(r - Vector2(1, 2), Rectangle(9, 18, 30, 40));
    // Multiplying scales the size alone and leaves the position, unlike adding, which moves the
    // position and keeps the size.
    EXPECT_EQ(r * Vector2(2, 0.5f), Rectangle(10, 20, 60, 20));
    Rectangle m = r;
    EXPECT_EQ(m += Vector2(5, 5), Rectangle(15, 25, 30, 40));
    EXPECT_EQ(m -= Vector2(5, 5), r);
}

TEST(Rectangle, ClipFollowsTheFourSteps) {
    struct Case {
        Rectangle r;
        Rectangle clip;
        Rectangle expected;
    };
    // Cutting the left or top edge moves the position and shrinks the size by the same amount: x
    // from -10 to 0 takes the width from 30 to 20. Without overlap the size goes negative and is
    // not clamped to zero: a rectangle at x = 200 against a right edge of 100 gets width 100 - 200
    // = -100.
    const Case cases[] = {
        {{-10, 5, 30, 30}, {0, 0, 100, 20}, {0, 5, 20, 15}},
        {{200, 0, 10, 10}, {0, 0, 100, 100}, {200, 0, -100, 10}},
        {{10, 10, 20, 20}, {0, 0, 100, 100}, {10, 10, 20, 20}},
        {{-5, -5, 200, 200}, {0, 0, 100, 50}, {0, 0, 100, 50}},
        {{0, -300, 10, 10}, {0, 0, 100, 100}, {0, 0, 10, -290}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.clipped(c.clip), c.expected);
        Rectangle inPlace = c.r;
        inPlace.clip(c.clip);
        EXPECT_EQ(inPlace, c.expected);
    }
}

TEST(Matrix, RotationNormalisesItsAxis) {
    Matrix3 unit;
    unit.setRotation3D(0, 0, 1, 90);
    Matrix3 longAxis;
    longAxis.setRotation3D(0, 0, 2, 90);
    expectMatrixNear(longAxis.m, unit.m, 9);
    const Vector3 turned = unit * Vector3(1, 0, 0);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.y, 1.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 0.0f, 1e-6f);

    Matrix4 m4;
    m4.setRotation3D(0, 0, 2, 90);
    // Entries are stored column by column: the first four are the image of the x axis, here (0, 1,
    // 0, 0).
    const float expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(m4.m, expected, 16);

    Matrix3 zeroAxis;
    zeroAxis.setRotation3D(0, 0, 0, 90);
    const float cosOnly[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    expectMatrixNear(zeroAxis.m, cosOnly, 9);  // cos 90 on the diagonal, no axis terms
}

TEST(Matrix, ScaleAndRotateMultiplyOnTheRight) {
    Matrix4 m;
    m.m[12] = 7;  // a translation stays put under scaling
    m.scale(2, 3, 4);
    // Multiplying on the right scales the first three columns and leaves the translation column
    // alone. On the left, the 7 would become 14.
    const float scaled[16] = {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 7, 0, 0, 1};
    expectMatrixNear(m.m, scaled, 16);

    Matrix4 rotated;
    rotated.rotate(1, 1, 0, 30);
    Matrix4 direct;
    direct.setRotation3D(1, 1, 0, 30);
    expectMatrixNear(rotated.m, direct.m, 16);

    // A scaled matrix rotated about z: this x R, so columns 0 and 1 mix with their scales.
    Matrix4 sr;
    sr.scale(2, 3, 1);
    sr.rotate(0, 0, 1, 90);
    // Column 0 is the scaled y axis (0, 3) and column 1 the negated scaled x axis (-2, 0). The
    // opposite order would give (0, 2) and (-3, 0).
    const float expected[16] = {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(sr.m, expected, 16);

    // Every product term is evaluated, so an infinite entry spreads as in a general product.
    Matrix4 inf;
    inf.m[0] = std::numeric_limits<float>::infinity();
    inf.scale(0, 1, 1);
    // Infinity times the zero scale is NaN.
    EXPECT_TRUE(std::isnan(inf.m[0]));

    // `m` still holds the scale and the translation, so every entry that differs from the identity
    // has to be overwritten.
    m.setIdentity();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(m.m, identity, 16);
}
