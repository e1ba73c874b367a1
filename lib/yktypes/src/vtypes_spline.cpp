/*
 * Evaluates a cardinal spline through 2D points, addressed by a parameter that runs over the whole
 * curve. setPoints adds helper points around the input and calls recalculate, which measures the
 * segments and fills lengthMap; the position, tangent and normal queries then read that table.
 * After a direct change to the points, recalculate has to run again before the queries.
 */
#include <algorithm>
#include <cmath>

#include "vtypes/spline.h"

namespace vtypes {

namespace {

bool isZero(const Vector2& v) {
    return v.x == 0.0f && v.y == 0.0f;
}

// t above 1 keeps its fractional part; 1 and negative values stay.
double wrap(double t) {
    return t > 1.0 ? t - std::trunc(t) : t;
}

}  // namespace

void Spline::setPoints(const yarray<Vector2>& input, bool isClosed, const Vector2& startTangent,
                       const Vector2& endTangent) {
    points.clear();
    segmentLengths.clear();
    closed = isClosed;
    const size_t count = input.size();
    if (count < 2) {
        // No segment can be built; keep what was given so that queries stay inside the array.
        points.insert(points.end(), input.begin(), input.end());
        totalLength = 0.0;
        lengthMap.clear();
        return;
    }
    const Vector2* in = input.data();
    if (closed) {
        points.push_back(in[count - 1]);
    } else if (!isZero(startTangent)) {
        // At its start a segment's derivative is tension * (next - previous), so this helper point
        // makes it tension * 2 * startTangent.
        points.push_back(in[1] - startTangent * 2.0f);
    } else {
        points.push_back(in[0]);
    }
    points.insert(points.end(), input.begin(), input.end());
    if (closed) {
        const Vector2 first = in[0];
        const Vector2 second = in[1];
        points.push_back(first);
        points.push_back(second);
    } else if (!isZero(endTangent)) {
        // The last input point is at size - 1 here, so size - 2 is the one before it.
        const Vector2 beforeLast = points.data()[points.size() - 2];
        points.push_back(beforeLast + endTangent * 2.0f);
    } else {
        points.push_back(in[count - 1]);
    }
    if (points.size() > 2) {
        recalculate();
    }
}

double Spline::recalculate() {
    totalLength = 0.0;
    segmentLengths.clear();
    // A segment needs one point before it and two from its start on. Four open points become six
    // stored ones, giving segments 1 to 3.
    const int last = static_cast<int>(points.size()) - 3;
    for (int i = 1; i <= last; ++i) {
        const double length = calcSegmentLength(i);
        segmentLengths.push_back(length);
        totalLength += length;
    }
    lengthMap.clear();
    if (totalLength > 0.0) {
        double sum = 0.0;
        for (size_t j = 0; j < segmentLengths.size(); ++j) {
            // Each key is the share of the total length reached at the segment's end. Lengths 1
            // and 3 give the keys 0.25 and 1.0, with the indices 0 and 1.
            const double key = segmentLengths.data()[j] / totalLength + sum;
            lengthMap[key] = static_cast<int>(j);
            sum = key;
        }
    }
    return totalLength;
}

Vector2 Spline::calcSegmentPoint(double t, int segment) const {
    const int size = static_cast<int>(points.size());
    if (size == 0) {
        return Vector2();
    }
    // Every index is kept inside the array, so that a short or hand-built point list reads
    // its nearest points instead of memory beyond it.
    auto at = [&](int i) { return points.data()[std::clamp(i, 0, size - 1)]; };
    // At t = 0 the weights are 0, 1, 0, 0 and at t = 1 they are 0, 0, 1, 0, so the curve passes
    // through the segment's two end points.
    const double c = tension;
    const double t2 = t * t;
    const double t3 = t2 * t;
    const float w0 = static_cast<float>(-c * t3 + 2.0 * c * t2 - c * t);
    const float w1 = static_cast<float>((2.0 - c) * t3 + (c - 3.0) * t2 + 1.0);
    const float w2 = static_cast<float>((c - 2.0) * t3 + (3.0 - 2.0 * c) * t2 + c * t);
    const float w3 = static_cast<float>(c * t3 - c * t2);
    return at(segment - 1) * w0 + at(segment) * w1 + at(segment + 1) * w2 + at(segment + 2) * w3;
}

double Spline::calcSegmentLength(int segment) const {
    double length = 0.0;
    // Held as a double so that k / steps below is not an integer division.
    const double steps = segmentSteps;
    Vector2 previous = calcSegmentPoint(0.0, segment);
    for (int k = 1; k <= segmentSteps; ++k) {
        const Vector2 current = calcSegmentPoint(k / steps, segment);
        const Vector2 d = current - previous;
        length += std::sqrt(d.x * d.x + d.y * d.y);
        previous = current;
    }
    return length;
}

Vector2 Spline::calcPosition(double t) const {
    if (points.empty()) {
        return Vector2();
    }
    t = wrap(t);
    double start = 0.0;
    for (const auto& [key, index] : lengthMap) {
        if (t >= start && t < key) {
            // With keys 0.25 and 1.0, t = 0.5 lies a third of the way into the second segment.
            // Indices in the map start at 0, segments at 1, hence the + 1.
            return calcSegmentPoint((t - start) / (key - start), index + 1);
        }
        start = key;
    }
    // A negative t or an empty lengthMap leads here; a single stored point is returned as it is.
    return calcSegmentPoint(0.0, 1);
}

Vector2 Spline::calcTangent(double t) const {
    if (points.empty()) {
        return Vector2();
    }
    t = wrap(t);
    // Approximates the direction by the chord to a point 0.01 further along.
    return (calcPosition(t + 0.01) - calcPosition(t)).normalized();
}

Vector2 Spline::calcNormal(double t) const {
    const Vector2 tangent = calcTangent(t);
    // The tangent turned by a quarter: (1, 0) becomes (0, 1).
    return Vector2(-tangent.y, tangent.x);
}

}  // namespace vtypes
