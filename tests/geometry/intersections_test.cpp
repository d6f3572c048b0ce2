/*
 * Tests the plane intersection kernel: segment against segment, line or segment against arc, arc
 * against arc and circle against circle, the nearest point of an arc, and splitting an arc into
 * points. Each parameterised case calls the function with its arguments swapped or reversed and
 * demands the same answer every time. Point lists are compared without regard to order by
 * SamePointSets, within kEps on each coordinate. Arcs are built with MakeArcDesc from a centre, a
 * radius and start and end angles, and Circle makes a full circle by giving equal angles.
 */
#include "geometry/intersections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "geometry_asserts.h"

using namespace vornik;

namespace {

constexpr double kEps = 1e-9;
const double kHalfRoot3 = std::sqrt(3.0) / 2;

template <typename T>
std::string CaseName(const testing::TestParamInfo<T>& p) {
    // Names each instantiated case after its name field.
    return p.param.name;
}

using Points = std::vector<TPlanePoint>;

// Order-free comparison of two point lists.
testing::AssertionResult SamePointSets(Points a, Points b) {
    // Both lists are sorted by X, then by Y, so matching points line up for the pairwise tolerance
    // check below.
    auto less = [](const TPlanePoint& p, const TPlanePoint& q) { return p.X != q.X ? p.X < q.X : p.Y < q.Y; };
    auto show = [](const Points& ps) {
        std::string s;
        for (const auto& p : ps) s += test::Show(p) + " ";
        return s;
    };
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    bool same = a.size() == b.size();
    for (std::size_t i = 0; same && i < a.size(); ++i)
        same = std::fabs(a[i].X - b[i].X) <= kEps && std::fabs(a[i].Y - b[i].Y) <= kEps;
    if (same) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "got { " << show(a) << "} expected { " << show(b) << "} within " << kEps;
}

// A full circle: start and end at the same point.
TArcDesc Circle(TPlanePoint c, double r, double at = kPi / 2) {
    // The default seam is at angle kPi/2. The TangencyAtAnArcEndExcluded case passes 0 to put the
    // seam at (r, 0).
    return MakeArcDesc(c, r, at, at);
}

}  // namespace

// ---- segment against segment ----

struct SegmentCase {
    const char* name;
    TPlanePoint p1, p2, p3, p4;
    std::optional<TPlanePoint> expected;
};

class SegmentIntersectionTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(SegmentIntersectionTest, SameResultForEitherOrderAndDirection) {
    const auto& c = GetParam();
    // Five calls cover reversing either segment, swapping the segments, and both at once.
    const std::optional<TPlanePoint> results[] = {
        SegmentIntersection(c.p1, c.p2, c.p3, c.p4), SegmentIntersection(c.p2, c.p1, c.p3, c.p4),
        SegmentIntersection(c.p1, c.p2, c.p4, c.p3), SegmentIntersection(c.p3, c.p4, c.p1, c.p2),
        SegmentIntersection(c.p4, c.p3, c.p2, c.p1)};
    for (const auto& r : results) {
        ASSERT_EQ(r.has_value(), c.expected.has_value());
        if (r) {
            EXPECT_PT_NEAR(*r, *c.expected, kEps);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, SegmentIntersectionTest,
    testing::Values(
        SegmentCase{"Cross", {0, 0}, {2, 2}, {0, 2}, {2, 0}, TPlanePoint{1, 1}},
        SegmentCase{"CrossOffAxis", {-1, 0}, {3, 2}, {0, 3}, {2, -1}, TPlanePoint{1, 1}},
        SegmentCase{"SharedEndPoint", {0, 0}, {1, 0}, {1, 0}, {1, 1}, std::nullopt},
        SegmentCase{"EndPointsWithinTolerance", {0, 0}, {1, 0}, {1.00005, 0}, {0, 1}, std::nullopt},
        SegmentCase{"TAtInteriorEndPoint", {0, 0}, {2, 0}, {1, 0}, {1, 1}, TPlanePoint{1, 0}},
        SegmentCase{"BoxesApart", {0, 0}, {1, 0}, {2, -1}, {2, 1}, std::nullopt},
        SegmentCase{"BoxesOverlapLinesCrossOutside", {0, 0}, {2, 2}, {2, 0}, {1.5, 0.4}, std::nullopt},
        SegmentCase{"ParallelApart", {0, 0}, {2, 2}, {1, 0}, {3, 2}, std::nullopt},
        SegmentCase{"CollinearDisjoint", {0, 0}, {1, 1}, {2, 2}, {3, 3}, std::nullopt}),
    CaseName<SegmentCase>);

TEST(SegmentIntersection, CollinearOverlapGivesTheSecondSegmentsStart) {
    // For a collinear overlap whose P3 lies on the first segment, the result is P3 exactly.
    auto r = SegmentIntersection({0, 0}, {4, 0}, {1, 0}, {6, 0});
    ASSERT_TRUE(r);
    EXPECT_PT_NEAR(*r, (TPlanePoint{1, 0}), 0.0);
    // The first segment reversed: still P3.
    r = SegmentIntersection({4, 0}, {0, 0}, {1, 0}, {6, 0});
    ASSERT_TRUE(r);
    EXPECT_PT_NEAR(*r, (TPlanePoint{1, 0}), 0.0);
}

TEST(SegmentIntersection, CollinearOverlapNeverGivesAPointOffTheSegments) {
    // P3 lies beyond the first segment: its other end P4 is the overlap's end.
    auto r = SegmentIntersection({0, 0}, {4, 0}, {6, 0}, {1, 0});
    ASSERT_TRUE(r);
    EXPECT_PT_NEAR(*r, (TPlanePoint{1, 0}), 0.0);
    // The first segment lies inside the second: its start.
    r = SegmentIntersection({1, 0}, {2, 0}, {0, 0}, {5, 0});
    ASSERT_TRUE(r);
    EXPECT_PT_NEAR(*r, (TPlanePoint{1, 0}), 0.0);
}

// ---- line or segment against arc ----

struct LineArcCase {
    const char* name;
    TPlanePoint p0, p1;
    TArcDesc arc;
    Points segment, line;  // expected points of each form
};

class LineArcTest : public testing::TestWithParam<LineArcCase> {};

// The segment form keeps only points between p0 and p1, while the line form extends both ways.
// Each form is also run with its ends reversed.
TEST_P(LineArcTest, BothFormsAndBothDirections) {
    const auto& c = GetParam();
    Points seg, segReversed, line, lineReversed;
    SegmentArcIntersections(c.p0, c.p1, c.arc, seg);
    SegmentArcIntersections(c.p1, c.p0, c.arc, segReversed);
    LineArcIntersections(c.p0, c.p1, c.arc, line);
    LineArcIntersections(c.p1, c.p0, c.arc, lineReversed);
    EXPECT_TRUE(SamePointSets(seg, c.segment));
    EXPECT_TRUE(SamePointSets(segReversed, c.segment));
    EXPECT_TRUE(SamePointSets(line, c.line));
    EXPECT_TRUE(SamePointSets(lineReversed, c.line));
}

// Line y=1 touches the unit circle at (0,1), which lies on the upper half but not on the lower
// half from kPi to 0. Line y=0.5 meets the circle at x=±√3/2, but the arc from -kPi/2 to kPi/2
// keeps only the right point. Line y=x meets the circle at (5,5) of radius 2 at 5±√2, beyond the
// segment's end at (1,1).
INSTANTIATE_TEST_SUITE_P(
    Kernel, LineArcTest,
    testing::Values(
        LineArcCase{
            "TangentToUpperHalf", {-2, 1}, {2, 1}, MakeArcDesc({0, 0}, 1, 0, kPi), {{0, 1}}, {{0, 1}}},
        LineArcCase{"TangentMissesLowerHalf", {-2, 1}, {2, 1}, MakeArcDesc({0, 0}, 1, kPi, 0), {}, {}},
        LineArcCase{
            "SegmentEndsInsideCircle", {0, 0}, {2, 0}, Circle({0, 0}, 1), {{1, 0}}, {{1, 0}, {-1, 0}}},
        LineArcCase{"ArcEndsIncluded",
                    {-2, 0},
                    {2, 0},
                    MakeArcDesc({0, 0}, 1, 0, kPi),
                    {{1, 0}, {-1, 0}},
                    {{1, 0}, {-1, 0}}},
        LineArcCase{"OnlyOneCrossingOnTheArc",
                    {-2, 0.5},
                    {2, 0.5},
                    MakeArcDesc({0, 0}, 1, -kPi / 2, kPi / 2),
                    {{kHalfRoot3, 0.5}},
                    {{kHalfRoot3, 0.5}}},
        LineArcCase{"Diagonal",
                    {0, 0},
                    {1, 1},
                    Circle({5, 5}, 2),
                    {},
                    {{5 + std::sqrt(2.0), 5 + std::sqrt(2.0)}, {5 - std::sqrt(2.0), 5 - std::sqrt(2.0)}}},
        LineArcCase{"Miss", {-2, 2}, {2, 2}, Circle({0, 0}, 1), {}, {}}),
    CaseName<LineArcCase>);

// ---- arc against arc, circle against circle ----

struct ArcArcCase {
    const char* name;
    TArcDesc a, b;
    Points arcs, circles;  // expected points of each function
};

class ArcArcTest : public testing::TestWithParam<ArcArcCase> {};

// ArcArcIntersections keeps only points on both arcs, while CircleCircleIntersections ignores the
// arcs' extents.
TEST_P(ArcArcTest, BothFunctionsBothOrders) {
    const auto& c = GetParam();
    Points ab, ba, cab, cba;
    ArcArcIntersections(c.a, c.b, ab);
    ArcArcIntersections(c.b, c.a, ba);
    CircleCircleIntersections(c.a, c.b, cab);
    CircleCircleIntersections(c.b, c.a, cba);
    EXPECT_TRUE(SamePointSets(ab, c.arcs));
    EXPECT_TRUE(SamePointSets(ba, c.arcs));
    EXPECT_TRUE(SamePointSets(cab, c.circles));
    EXPECT_TRUE(SamePointSets(cba, c.circles));
}

// Unit circles one apart cross at x=0.5, y=±√3/2. The circles centred at (0,0) and (-1,1) meet at
// (0,1) and (-1,0). The point (-1,0) is the upper half's end at kPi, so the arc form drops it.
// With centre distance 3=1+2, or 1=2-1, the circles touch once. The off-axis case may round
// slightly apart and still gives the one point. Equal concentric circles give no points.
INSTANTIATE_TEST_SUITE_P(
    Kernel, ArcArcTest,
    testing::Values(ArcArcCase{"TwoCrossings",
                               Circle({0, 0}, 1),
                               Circle({1, 0}, 1),
                               {{0.5, kHalfRoot3}, {0.5, -kHalfRoot3}},
                               {{0.5, kHalfRoot3}, {0.5, -kHalfRoot3}}},
                    ArcArcCase{"OneCrossingOnBothArcs",
                               MakeArcDesc({0, 0}, 1, 0, kPi),
                               Circle({1, 0}, 1),
                               {{0.5, kHalfRoot3}},
                               {{0.5, kHalfRoot3}, {0.5, -kHalfRoot3}}},
                    ArcArcCase{"CrossingAtAnArcEndExcluded",
                               MakeArcDesc({0, 0}, 1, 0, kPi),
                               Circle({-1, 1}, 1),
                               {{0, 1}},
                               {{0, 1}, {-1, 0}}},
                    ArcArcCase{"OuterTangency", Circle({0, 0}, 1), Circle({3, 0}, 2), {{1, 0}}, {{1, 0}}},
                    ArcArcCase{"OuterTangencyARoundingApart",
                               Circle({0.1, 0.2}, 1),
                               Circle({0.1 + 3 * std::cos(0.7), 0.2 + 3 * std::sin(0.7)}, 2),
                               {{0.1 + std::cos(0.7), 0.2 + std::sin(0.7)}},
                               {{0.1 + std::cos(0.7), 0.2 + std::sin(0.7)}}},
                    ArcArcCase{"InnerTangency", Circle({0, 0}, 2), Circle({1, 0}, 1), {{2, 0}}, {{2, 0}}},
                    ArcArcCase{
                        "TangencyAtAnArcEndExcluded", Circle({0, 0}, 2, 0), Circle({1, 0}, 1), {}, {{2, 0}}},
                    ArcArcCase{"EqualConcentric", Circle({1, 1}, 2), Circle({1, 1}, 2), {}, {}},
                    ArcArcCase{"Apart", Circle({0, 0}, 1), Circle({5, 0}, 1), {}, {}},
                    ArcArcCase{"Nested", Circle({0, 0}, 5), Circle({1, 0}, 1), {}, {}}),
    CaseName<ArcArcCase>);

TEST(CircleCircleIntersections, TangencyLiesOnTheFirstCircleTowardsTheSecond) {
    Points out;
    // The centres lie (1.8, 2.4) apart, a distance of 3=1+2. The tangent point is the first centre
    // plus that offset scaled by 1/3, which gives (2.6, 2.8).
    CircleCircleIntersections(Circle({2, 2}, 1), Circle({2 + 1.8, 2 + 2.4}, 2), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_PT_NEAR(out[0], (TPlanePoint{2.6, 2.8}), kEps);
}

// ---- nearest point of an arc ----

struct NearestCase {
    const char* name;
    TPlanePoint p;
    int direction;
    TPlanePoint expected;
};

class NearestPointOnArcTest : public testing::TestWithParam<NearestCase> {};

// The unit circle from (1, 0) to (-1, 0): the upper half counter-clockwise,
// the lower half clockwise.
TEST_P(NearestPointOnArcTest, Nearest) {
    const auto& c = GetParam();
    const TPlanePoint centre{0, 0}, s{1, 0}, e{-1, 0};
    EXPECT_PT_NEAR(NearestPointOnArcDir(centre, s, e, c.direction, 1, c.p), c.expected, kEps);
    // NearestPointOnArc takes no direction, so it is checked only for counter-clockwise cases,
    // where it must give the same answer.
    if (c.direction >= 0) {
        EXPECT_PT_NEAR(NearestPointOnArc(centre, s, e, c.p), c.expected, kEps);
    }
}

// (0.3,0.4) lies at radius 0.5 and scales out to (0.6,0.8). (0,-1) is √2 from both ends, and the
// tie goes to the end. Clockwise, the arc passes through (0,-1), so (2,1) is off the arc and gets
// the start.
INSTANTIATE_TEST_SUITE_P(Kernel, NearestPointOnArcTest,
                         testing::Values(NearestCase{"RadialOutside", {0, 3}, 1, {0, 1}},
                                         NearestCase{"RadialInside", {0.3, 0.4}, 1, {0.6, 0.8}},
                                         NearestCase{"OffArcNearerStart", {2, -1}, 1, {1, 0}},
                                         NearestCase{"OffArcNearerEnd", {-2, -1}, 1, {-1, 0}},
                                         NearestCase{"OffArcTieGivesEnd", {0, -1}, 1, {-1, 0}},
                                         NearestCase{"ClockwiseLowerHalf", {0, -3}, -1, {0, -1}},
                                         NearestCase{"ClockwiseOffArc", {2, 1}, -1, {1, 0}},
                                         NearestCase{"AtTheCentreGivesStart", {0, 0}, 1, {1, 0}}),
                         CaseName<NearestCase>);

// ---- arcs split into points ----

struct ArcPointsCase {
    const char* name;
    TPlanePoint c, s, e;
    bool clockwise;
    double tol;
    std::size_t count;
    TPlanePoint last;
};

class ArcToPointsTest : public testing::TestWithParam<ArcPointsCase> {};

TEST_P(ArcToPointsTest, CountEndAndChordError) {
    // Checks the point count, that the last point equals the end, that W is 1, that every point
    // lies on the start radius, and that each chord's midpoint sags no more than tol.
    const auto& c = GetParam();
    TArrayOfPoint2d pts = ArcToPointsTol(c.c, c.s, c.e, c.clockwise, c.tol);
    ASSERT_EQ(pts.size(), c.count);
    EXPECT_PT_NEAR(pts.back(), ToPoint2D(c.last), 1e-9);
    const double r = PlaneDistance(c.c, c.s);
    // The output leaves out the start, so the first chord is measured from c.s.
    TPlanePoint prev = c.s;
    for (const TPoint2D& p : pts) {
        ASSERT_EQ(p.W, 1);
        ASSERT_NEAR(PlaneDistance(c.c, PlanePoint(p)), r, 1e-9);
        // The chord's middle lies within the tolerance of the arc.
        if (c.tol > 0 && r > c.tol / 2 && pts.size() < kMaxArcPoints) {
            ASSERT_LE(r - PlaneDistance(c.c, MidPoint(prev, PlanePoint(p))), c.tol + 1e-12);
        }
        prev = PlanePoint(p);
    }
}

// With radius 10 and tol 0.01, cos(half step) = 1 - 0.01/10. A quarter turn of 90° needs 18 steps
// and three quarters need 53. Only the end's direction is used, so (0,3) still ends at (0,10). A
// radius of 0.004 below the half tolerance of 0.005, a zero radius, or equal directions each give
// a single point. Tiny or zero tolerances are capped at 200 points.
INSTANTIATE_TEST_SUITE_P(
    Kernel, ArcToPointsTest,
    testing::Values(
        // Steps of 2 arccos(0.999), about 5.1 degrees.
        ArcPointsCase{"QuarterRadius10", {0, 0}, {10, 0}, {0, 10}, false, 0.01, 18, {0, 10}},
        ArcPointsCase{"QuarterClockwise", {0, 0}, {10, 0}, {0, -10}, true, 0.01, 18, {0, -10}},
        ArcPointsCase{"ThreeQuartersTheOtherWay", {0, 0}, {10, 0}, {0, -10}, false, 0.01, 53, {0, -10}},
        ArcPointsCase{"CappedAt200", {5, 5}, {1005, 5}, {-995, 5}, false, 1e-9, 200, {-995, 5}},
        ArcPointsCase{"EqualDirectionsGiveStart", {0, 0}, {3, 0}, {7, 0}, false, 0.01, 1, {3, 0}},
        ArcPointsCase{"EndRadiusIgnored", {0, 0}, {10, 0}, {0, 3}, false, 0.01, 18, {0, 10}},
        ArcPointsCase{"RadiusBelowHalfTolerance", {1, 1}, {1.004, 1}, {1, 0.996}, true, 0.01, 1, {1, 0.996}},
        ArcPointsCase{"ZeroRadius", {1, 1}, {1, 1}, {1, 0}, false, 0.01, 1, {1, 1}},
        ArcPointsCase{"ZeroTolerance", {0, 0}, {1, 0}, {0, 1}, false, 0, 200, {0, 1}}),
    CaseName<ArcPointsCase>);

TEST(ArcToPoints, ReverseDirectionGivesTheSamePointsBackwards) {
    const TPlanePoint c{2, -1}, s{7, -1}, e{2, 4};
    TArrayOfPoint2d forward = ArcToPointsTol(c, s, e, false, 0.01);
    TArrayOfPoint2d backward = ArcToPointsTol(c, e, s, true, 0.01);
    ASSERT_EQ(forward.size(), backward.size());
    const std::size_t n = forward.size();
    // The start is left out and the end included, so forward's first n-1 points are backward's
    // first n-1 in reverse order. The final points differ: one is e, the other s.
    for (std::size_t i = 0; i + 1 < n; ++i) EXPECT_PT_NEAR(forward[i], backward[n - 2 - i], 1e-9) << i;
}

TEST(ArcToPoints, UsesSimulTolAndSetFormMatches) {
    KernelTolerances t;
    t.SimulTol = 0.01;
    ScopedTolerances scoped(t);
    // ArcToPoints takes no tolerance argument. With SimulTol set to 0.01 it gives the same 18
    // points as the quarter case with radius 10.
    TArrayOfPoint2d pts = ArcToPoints({0, 0}, {10, 0}, {0, 10}, false);
    EXPECT_EQ(pts.size(), 18u);
    TPointsSet2D set = ArcToPointsSet({0, 0}, {10, 0}, {0, 10}, 0.01, false);
    ASSERT_EQ(set.Count(), pts.size());
    for (std::size_t i = 0; i < pts.size(); ++i) EXPECT_EQ(set.Get(static_cast<int>(i)), pts[i]);
}
