#pragma once

#include "vtypes/vector2.h"
#include "yktypes/containers.h"

namespace vtypes {

// A cardinal (Catmull-Rom with tension 0.5) curve through 2-D points, open or closed, evaluated
// by a parameter t in [0, 1) that runs along the curve in proportion to its arc length.
//
// `points` holds one leading phantom point, the caller's points, and one trailing phantom point
// (two when closed); segment i (i >= 1) runs from points[i] to points[i + 1]. The fields are open
// so that the script binding can append points and call recalculate().
class Spline {
public:
    int segmentSteps = 16;     // chords used to measure one segment's length
    bool closed = false;
    double totalLength = 0.0;
    double tension = 0.5;
    yarray<Vector2> points;
    yarray<double> segmentLengths;  // index 0 holds segment 1
    ymap<double, int> lengthMap;    // cumulative length fraction at a segment's end -> its index

    // Rebuilds the stored points and length tables. A zero tangent means none given.
    void setPoints(const yarray<Vector2>& input, bool closed = false,
                   const Vector2& startTangent = Vector2(), const Vector2& endTangent = Vector2());
    // Recomputes segmentLengths, totalLength and lengthMap; returns totalLength.
    double recalculate();

    Vector2 calcSegmentPoint(double t, int segment) const;
    double calcSegmentLength(int segment) const;
    // The point at arc-length fraction t (t > 1 wraps to its fractional part).
    Vector2 calcPosition(double t) const;
    // Unit direction of travel at t.
    Vector2 calcTangent(double t) const;
    // The tangent turned by 90 degrees: (-ty, tx).
    Vector2 calcNormal(double t) const;
};

}  // namespace vtypes
