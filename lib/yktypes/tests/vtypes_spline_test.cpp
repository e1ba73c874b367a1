/*
 * Checks a curve that passes through its input points and is walked by a fraction of its length.
 * Setting the points stores them with extra phantom points at the ends, then measures each segment
 * and fills a map from the fraction of the total length at a segment's end to that segment's
 * index. Position lookups go through this map, and tangents and normals build on positions. Points
 * appended by hand need a recalculation before they form segments. Lookups that find no segment
 * fall back to a stored point, or to zero when there is none.
 */
#include <iterator>

#include <gtest/gtest.h>

#include "vtypes/spline.h"

using vtypes::Spline;
using vtypes::Vector2;

namespace {

yarray<Vector2> pts(std::initializer_list<Vector2> list) {
    yarray<Vector2> out;
    for (const Vector2& v : list) {
        out.push_back(v);
    }
    return out;
}

void expectPointNear(const Vector2& actual, const Vector2& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

}  // namespace

TEST(Spline, StartsEmptyWithDefaults) {
    const Spline s;
    EXPECT_EQ(s.segmentSteps, 16);
    EXPECT_EQ(s.tension, 0.5);
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.totalLength, 0.0);
    EXPECT_TRUE(s.points.empty());
    EXPECT_EQ(s.calcPosition(0.5), Vector2(0, 0));
    EXPECT_EQ(s.calcTangent(0.5), Vector2(0, 0));
}

TEST(Spline, StraightLineOfTwoPointsRunsByArcLength) {
    Spline s;
    s.setPoints(pts({{0, 0}, {10, 0}}));
    // Two input points plus one phantom at each end. Without tangents a phantom repeats its
    // neighbour. A segment needs four consecutive points, so n stored points make n - 3 segments.
    ASSERT_EQ(s.points.size(), 4u);
    EXPECT_EQ(s.points[0], Vector2(0, 0));
    EXPECT_EQ(s.points[1], Vector2(0, 0));
    EXPECT_EQ(s.points[2], Vector2(10, 0));
    EXPECT_EQ(s.points[3], Vector2(10, 0));
    EXPECT_EQ(s.segmentLengths.size(), 1u);
    EXPECT_NEAR(s.totalLength, 10.0, 1e-4);
    ASSERT_EQ(s.lengthMap.size(), 1u);
    EXPECT_EQ(s.lengthMap.begin()->first, 1.0);

    expectPointNear(s.calcPosition(0.5), {5, 0});
    // The parameter wraps above 1, so 1.5 means 0.5.
    EXPECT_EQ(s.calcPosition(1.5), s.calcPosition(0.5));
    // Outside every interval the first input point is returned; with one segment the only key
    // is exactly 1, so t = 1 falls back too.
    EXPECT_EQ(s.calcPosition(-0.2), Vector2(0, 0));
    EXPECT_EQ(s.calcPosition(1.0), Vector2(0, 0));
    expectPointNear(s.calcTangent(0.3), {1, 0});
    // The normal is the tangent turned a quarter from x towards y.
    expectPointNear(s.calcNormal(0.3), {0, 1});
    // Near the end t + 0.01 wraps, so the tangent points back towards the start.
    expectPointNear(s.calcTangent(0.995), {-1, 0});
}

TEST(Spline, SegmentPointMeetsItsEndsAndClampsIndexes) {
    Spline s;
    s.setPoints(pts({{0, 0}, {10, 0}, {10, 10}}));
    // The segment number is the stored index of its starting point. Index 0 is the leading
    // phantom, so the first segment is 1, whereas `segmentLengths` and the map count from 0.
    EXPECT_EQ(s.calcSegmentPoint(0.0, 1), Vector2(0, 0));
    EXPECT_EQ(s.calcSegmentPoint(1.0, 1), Vector2(10, 0));
    EXPECT_EQ(s.calcSegmentPoint(1.0, 2), Vector2(10, 10));
    // Out-of-range segments read the nearest stored points instead of running off the array.
    EXPECT_EQ(s.calcSegmentPoint(0.0, 99), Vector2(10, 10));
    EXPECT_EQ(s.calcSegmentPoint(1.0, -5), Vector2(0, 0));
}

TEST(Spline, TangentsPlacePhantomPoints) {
    struct Case {
        Vector2 start;
        Vector2 end;
        Vector2 leading;
        Vector2 trailing;
    };
    // A zero tangent means none was given, and the phantom repeats the end point. Otherwise the
    // leading one is the second input point minus twice the start tangent: (10, 0) - 2 * (0, 2) =
    // (10, -4). The trailing one is the last but one input point plus twice the end tangent: (0,
    // 0) + 2 * (3, 0) = (6, 0).
    const Case cases[] = {
        {{1, 0}, {0, 0}, {8, 0}, {10, 0}},
        {{0, 0}, {0, 1}, {0, 0}, {0, 2}},  // points[n - 2] is the first input point here
        {{0, 2}, {3, 0}, {10, -4}, {6, 0}},
    };
    for (const Case& c : cases) {
        Spline s;
        s.setPoints(pts({{0, 0}, {10, 0}}), false, c.start, c.end);
        ASSERT_EQ(s.points.size(), 4u);
        EXPECT_EQ(s.points[0], c.leading);
        EXPECT_EQ(s.points[3], c.trailing);
    }
}

TEST(Spline, ClosedSquareHasFourSegmentsAndReturnsToItsStart) {
    Spline s;
    s.setPoints(pts({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), true);
    EXPECT_TRUE(s.closed);
    // The last input point goes in front and the first two are repeated at the back: 1 + 4 + 2 = 7
    // stored points, hence 4 segments including the one back to the start.
    ASSERT_EQ(s.points.size(), 7u);
    EXPECT_EQ(s.points[0], Vector2(0, 10));
    EXPECT_EQ(s.points[5], Vector2(0, 0));
    EXPECT_EQ(s.points[6], Vector2(10, 0));
    EXPECT_EQ(s.segmentLengths.size(), 4u);
    EXPECT_EQ(s.lengthMap.size(), 4u);
    EXPECT_EQ(s.calcPosition(0.0), Vector2(0, 0));
    expectPointNear(s.calcPosition(0.99999), {0, 0}, 1e-2f);
    // By symmetry every side is a quarter of the length.
    expectPointNear(s.calcPosition(0.25), {10, 0}, 1e-3f);
    expectPointNear(s.calcPosition(0.5), {10, 10}, 1e-3f);
    EXPECT_NEAR(s.lengthMap.begin()->first, 0.25, 1e-6);
}

TEST(Spline, ZeroLengthSegmentSharesTheKeyOfItsPredecessor) {
    Spline s;
    s.setPoints(pts({{0, 0}, {5, 0}, {5, 0}, {5, 0}, {5, 0}, {10, 0}}));
    ASSERT_EQ(s.segmentLengths.size(), 5u);
    // Segment 2 has all four of its control points at (5, 0). Its neighbours also start and end
    // there, but their outer control points differ, so the curve overshoots and they have some
    // length.
    EXPECT_EQ(s.segmentLengths[2], 0.0);
    ASSERT_EQ(s.lengthMap.size(), 4u);
    // The shared key maps to the later (zero-length) segment.
    auto second = std::next(s.lengthMap.begin());
    EXPECT_EQ(second->second, 2);
    // A second calculation rebuilds the tables from scratch; lengths must not add up across calls.
    EXPECT_EQ(s.recalculate(), s.totalLength);
}

TEST(Spline, AllPointsEqualGivesNoLengthAndTheFirstPoint) {
    Spline s;
    s.setPoints(pts({{3, 4}, {3, 4}, {3, 4}}));
    EXPECT_EQ(s.totalLength, 0.0);
    // With a total of zero there are no fractions to use as keys, so the map stays empty and
    // positions come from the fallback.
    EXPECT_TRUE(s.lengthMap.empty());
    EXPECT_EQ(s.calcPosition(0.5), Vector2(3, 4));
    EXPECT_EQ(s.calcTangent(0.5), Vector2(0, 0));
}

TEST(Spline, ShortPointListsNeverReadOutsideTheArray) {
    Spline s;
    s.setPoints(pts({{2, 3}}));
    EXPECT_EQ(s.calcPosition(0.5), Vector2(2, 3));
    // The script binding appends points directly after the trailing phantom point.
    Spline appended;
    appended.points.push_back({1, 1});
    EXPECT_EQ(appended.calcPosition(0.3), Vector2(1, 1));
    appended.points.push_back({2, 2});
    appended.points.push_back({3, 3});
    EXPECT_EQ(appended.recalculate(), 0.0);  // three stored points make no segment yet
    appended.points.push_back({4, 4});
    // The one segment runs from (2, 2) to (3, 3), about 1.41 long; the outer two points only shape
    // it.
    EXPECT_GT(appended.recalculate(), 1.0);
    EXPECT_EQ(appended.segmentLengths.size(), 1u);
}

TEST(Spline, CopyKeepsPointsAndTables) {
    Spline s;
    s.setPoints(pts({{0, 0}, {10, 0}, {10, 10}}));
    const Spline copy = s;
    EXPECT_EQ(copy.points.size(), s.points.size());
    EXPECT_EQ(copy.lengthMap.size(), s.lengthMap.size());
    // Needs both the points and the length map, so the copy must carry them without a
    // recalculation.
    EXPECT_EQ(copy.calcPosition(0.7), s.calcPosition(0.7));
}
