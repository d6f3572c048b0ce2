/*
 * Exercises the plane helpers: angle sweeps and normalisation, quadrants, perpendiculars,
 * tolerance-based predicates, line equations, segment projection, offsets, arc descriptions,
 * vertex tangents, three-point circles and orthogonal snapping. Most suites are parameterised
 * tables whose case names become test names through CaseName. Tests that depend on tolerances set
 * them through a ScopedTolerances object, so border cases can be written with exact numbers.
 * Points come either as TPlanePoint pairs or as homogeneous TPoint2D values, and several cases
 * check how W is treated.
 */
#include "geometry/plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "geometry_asserts.h"

using namespace vornik;

namespace {
constexpr double kEps = 1e-12;
template <typename T>
std::string CaseName(const testing::TestParamInfo<T>& p) {
    return p.param.name;
}
}  // namespace

struct SweepCase {
    const char* name;
    int direction;  // 1 counter-clockwise, -1 clockwise, other: plain difference
    double from, to, expected;
};

class SweepAngleTest : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepAngleTest, Sweep) {
    const auto& c = GetParam();
    EXPECT_ANGLE_NEAR(SweepAngle(c.direction, c.from, c.to), c.expected, kEps);
    if (c.direction == 1 || c.direction == -1) {
        // For the two real directions, the bool form, with true meaning clockwise, must agree with
        // the int form.
        EXPECT_ANGLE_NEAR(SweepAngle(c.direction == -1, c.from, c.to), c.expected, kEps);
    }
}

// Counter-clockwise sweeps run from from to to, and clockwise ones run the other way, each wrapped
// into (0, 2pi]. For example, 3pi/2 to pi/2 counter-clockwise is -pi plus a turn, and 0 to pi/2
// clockwise is -pi/2 plus a turn. Any other direction takes to minus from, wrapping negative
// results but leaving equal angles at 0.
INSTANTIATE_TEST_SUITE_P(Kernel, SweepAngleTest,
                         testing::Values(SweepCase{"CcwEqualIsFullTurn", 1, 0, 0, kTwoPi},
                                         SweepCase{"CcwQuarter", 1, 0, kPi / 2, kPi / 2},
                                         SweepCase{"CcwAcrossZero", 1, 3 * kPi / 2, kPi / 2, kPi},
                                         SweepCase{"CwQuarterUpIsThreeQuarters", -1, 0, kPi / 2, 3 * kPi / 2},
                                         SweepCase{"CwQuarterDown", -1, kPi / 2, 0, kPi / 2},
                                         SweepCase{"CwEqualIsFullTurn", -1, 1, 1, kTwoPi},
                                         SweepCase{"OtherDirectionEqualIsZero", 0, 1, 1, 0},
                                         SweepCase{"OtherDirectionNegativeWraps", 0, kPi / 2, 0, 3 * kPi / 2},
                                         SweepCase{"AnyOtherDirection", 7, 0, kPi / 2, kPi / 2}),
                         CaseName<SweepCase>);

struct NormalizeCase {
    const char* name;
    double in, expected;
};

class NormalizeAngleTest : public testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeAngleTest, Normalize) {
    EXPECT_ANGLE_NEAR(NormalizeAngle(GetParam().in), GetParam().expected, 1e-9);
}

// The expected values map zero to a full turn and add one turn to a negative angle, even when the
// result stays negative. They also lift angles just above zero by a turn, reduce large angles by
// whole turns, and turn NaN and infinity into 0.
INSTANTIATE_TEST_SUITE_P(
    Kernel, NormalizeAngleTest,
    testing::Values(NormalizeCase{"ZeroIsFullTurn", 0, kTwoPi},
                    NormalizeCase{"FullTurnStays", kTwoPi, kTwoPi},
                    NormalizeCase{"MinusHalfPi", -kPi / 2, 3 * kPi / 2},
                    NormalizeCase{"MinusSeven", -7, -7 + kTwoPi},
                    NormalizeCase{"BelowMinusTwoPiMovesOnce", -10, -10 + kTwoPi},
                    NormalizeCase{"JustAboveZeroIsNearFullTurn", 5e-5, kTwoPi + 5e-5},
                    NormalizeCase{"JustBelowFullTurn", kTwoPi - 5e-5, kTwoPi - 5e-5},
                    NormalizeCase{"ThreeTurnsAndOne", 3 * kTwoPi + 1, 1},
                    NormalizeCase{"NaNIsZero", std::numeric_limits<double>::quiet_NaN(), 0},
                    NormalizeCase{"InfinityIsZero", std::numeric_limits<double>::infinity(), 0}),
    CaseName<NormalizeCase>);

TEST(NormalizeAngle, HugeAngleEndsInRange) {
    double a = NormalizeAngle(1e300);
    EXPECT_GT(a, 0);
    // The bound allows SystemTol beyond a full turn.
    EXPECT_LE(a, kTwoPi + SystemTol());
}

struct QuadrantCase {
    const char* name;
    double x, y;
    int expected;
};

class QuadrantTest : public testing::TestWithParam<QuadrantCase> {};

TEST_P(QuadrantTest, Quadrant) {
    EXPECT_EQ(Quadrant(GetParam().x, GetParam().y), GetParam().expected);
}

// Each half-axis belongs to the quadrant it opens counter-clockwise: positive X to 1, positive Y
// to 2, negative X to 3 and negative Y to 4. Only the origin gives 0.
INSTANTIATE_TEST_SUITE_P(Kernel, QuadrantTest,
                         testing::Values(QuadrantCase{"Origin", 0, 0, 0}, QuadrantCase{"PositiveX", 1, 0, 1},
                                         QuadrantCase{"First", 1, 1, 1}, QuadrantCase{"PositiveY", 0, 5, 2},
                                         QuadrantCase{"Second", -1, 1, 2},
                                         QuadrantCase{"NegativeX", -3, 0, 3},
                                         QuadrantCase{"Third", -1, -1, 3},
                                         QuadrantCase{"NegativeY", 0, -1, 4},
                                         QuadrantCase{"Fourth", 1, -1, 4}),
                         CaseName<QuadrantCase>);

TEST(PlaneVectors, PerpendicularsAndSafeAngle) {
    // The left perpendicular turns (x, y) into (-y, x), and the right one into (y, -x).
    EXPECT_PT_NEAR(LeftPerpendicular({1, 2}), (TVector2D{-2, 1}), 0.0);
    EXPECT_PT_NEAR(RightPerpendicular({1, 2}), (TVector2D{2, -1}), 0.0);
    // Perpendicular gives the right one for -1 and the left one for 0.
    EXPECT_PT_NEAR(Perpendicular({1, 2}, -1), (TVector2D{2, -1}), 0.0);
    EXPECT_PT_NEAR(Perpendicular({1, 2}, 0), (TVector2D{-2, 1}), 0.0);
    EXPECT_PT_NEAR(MidPoint({0, 0}, {3, -1}), (TPlanePoint{1.5, -0.5}), 0.0);
    // A zero-length vector gives angle 0.
    EXPECT_EQ(VectorsAngleSafe({0, 0}, {1, 0}), 0.0);
    EXPECT_ANGLE_NEAR(VectorsAngleSafe({0, 1}, {1, 0}), kPi / 2, kEps);
    EXPECT_DOUBLE_EQ(PlaneDistance(TPoint2D::Homogeneous(3, 4, 2), Point2D(0, 0)), 5);  // W ignored
    EXPECT_DOUBLE_EQ(SpaceDistance(TSpacePoint{1, 2, 3}, TSpacePoint{1, 2, 5}), 2);
}

TEST(PlaneTests, CollinearToleranceIsAnArea) {
    ScopedTolerances tol({.ChainTol = 0.0025});
    EXPECT_TRUE(IsCollinear({0, 0}, {100, 0}, {50, 0.00002}));  // products 0 and 0.002
    // Only 3e-6 off the line, but on a long segment the area exceeds ChainTol.
    EXPECT_FALSE(IsCollinear({0, 0}, {1000, 0}, {500, 0.000003}));
    EXPECT_TRUE(IsCollinear({0, 0}, {1, 1}, {5, 5}));
}

TEST(PlaneTests, CircleSideIsExactInsideAndTolerantOutside) {
    ScopedTolerances tol({.SystemTol = 1e-4});
    // The squared distances from the centre are 1 - 1e-12, 1, 1 + 0.5e-4 and 1 + 2e-4, against a
    // SystemTol of 1e-4.
    EXPECT_EQ(CircleSide({std::sqrt(1 - 1e-12), 0}, {0, 0}, 1), -1);
    EXPECT_EQ(CircleSide({0, 1}, {0, 0}, 1), 0);
    EXPECT_EQ(CircleSide({std::sqrt(1 + 0.5e-4), 0}, {0, 0}, 1), 0);
    EXPECT_EQ(CircleSide({std::sqrt(1 + 2e-4), 0}, {0, 0}, 1), 1);
}

TEST(PlaneTests, RightOfIsStrict) {
    EXPECT_TRUE(IsRightOf(TPlanePoint{1, -1}, {0, 0}, {2, 0}));
    // A point on the line does not count as right of it.
    EXPECT_FALSE(IsRightOf(TPlanePoint{1, 0}, {0, 0}, {2, 0}));
    EXPECT_FALSE(IsRightOf(TPlanePoint{1, 1}, {0, 0}, {2, 0}));
    // W = 5 puts the point at (0.2, -0.2), which is still right of the line.
    EXPECT_TRUE(IsRightOf(TPoint2D::Homogeneous(1, -1, 5), Point2D(0, 0), Point2D(2, 0)));
}

TEST(PlaneTests, OnArcSideBothDirections) {
    // The upper half of the unit circle counter-clockwise, the lower half clockwise.
    EXPECT_TRUE(IsOnArcSide({1, 0}, {-1, 0}, {0, 1}, 1));
    EXPECT_FALSE(IsOnArcSide({1, 0}, {-1, 0}, {0, -1}, 1));
    EXPECT_TRUE(IsOnArcSide({1, 0}, {-1, 0}, {0, -1}, -1));
    EXPECT_FALSE(IsOnArcSide({1, 0}, {-1, 0}, {0, 1}, -1));
    EXPECT_TRUE(IsOnArcSide({1, 0}, {-1, 0}, {-1, 0}, 1));  // the end point itself
}

TEST(PlaneTests, FarthestPointFirstOfEqualWins) {
    TPlanePoint p{0, 0};
    // The distances are 1, 3, 3 and about 2.83. The tie at 3 goes to the earlier index 1, and p is
    // overwritten with the winner.
    EXPECT_EQ(FarthestPoint(p, {{1, 0}, {0, 3}, {-3, 0}, {2, 2}}), 1);
    EXPECT_EQ(p, (TPlanePoint{0, 3}));
    TPlanePoint q{1, 1};
    // Both points lie on q at distance 0, yet index 0 is still returned.
    EXPECT_EQ(FarthestPoint(q, {{1, 1}, {1, 1}}), 0);
    TPlanePoint r{5, 5};
    // An empty list returns -1 and leaves the point as it was.
    EXPECT_EQ(FarthestPoint(r, {}), -1);
    EXPECT_EQ(r, (TPlanePoint{5, 5}));
}

TEST(Lines, EquationNormalPointsRight) {
    // The equation is 0x - y + 0 = 0. It gives 2 at (3, -2), right of the direction, and -2 at (3,
    // 2).
    TLineEquation l = LineEquation({0, 0}, {1, 0});
    EXPECT_EQ(l.a, 0);
    EXPECT_EQ(l.b, -1);
    EXPECT_EQ(l.c, 0);
    EXPECT_DOUBLE_EQ(SignedDistance({3, -2}, l), 2);
    EXPECT_DOUBLE_EQ(SignedDistance({3, 2}, l), -2);
    // The reversed line flips the sign.
    EXPECT_DOUBLE_EQ(SignedDistance({3, -2}, LineEquation({1, 0}, {0, 0})), -2);
    // An all-zero equation yields 0.
    EXPECT_EQ(SignedDistance({3, 2}, TLineEquation{}), 0);
}

TEST(Lines, FootOfPerpendicular) {
    // The feet on y = 1 and on y = x are (3, 1) and (1, 1).
    EXPECT_PT_NEAR(LineFoot({3, 5}, LineEquation({0, 1}, {2, 1})), (TPlanePoint{3, 1}), kEps);
    EXPECT_PT_NEAR(LineFoot({2, 0}, LineEquation({0, 0}, {1, 1})), (TPlanePoint{1, 1}), kEps);
    EXPECT_PT_NEAR(LineFoot({3, 5}, TLineEquation{}), (TPlanePoint{0, 0}), 0.0);
    EXPECT_PT_NEAR(ProjectOnLine({0, 0}, {1, 0}, {5, 3}), (TPlanePoint{5, 0}), 0.0);  // no clamping
    // The result lies 3 from the second point, towards the first.
    EXPECT_PT_NEAR(PointTowards({10, 0}, {0, 0}, 3), (TPlanePoint{3, 0}), 0.0);
}

struct SegmentPointCase {
    const char* name;
    TPlanePoint a, b, p;
    bool projects;
    TPlanePoint closest;
};

class SegmentPointTest : public testing::TestWithParam<SegmentPointCase> {};

TEST_P(SegmentPointTest, ProjectionAndClosestPoint) {
    const auto& c = GetParam();
    EXPECT_EQ(ProjectsOnSegment(c.a, c.b, c.p), c.projects);
    EXPECT_PT_NEAR(ClosestPointOnSegment(c.a, c.b, c.p), c.closest, kEps);
    if (c.a != c.b) {  // the reversed segment agrees
        EXPECT_EQ(ProjectsOnSegment(c.b, c.a, c.p), c.projects);
        EXPECT_PT_NEAR(ClosestPointOnSegment(c.b, c.a, c.p), c.closest, kEps);
    }
}

// Both borders count as projecting, and the zero-length segment projects (3, 3) onto its single
// point. In Middle, the parameter of (0, 4) along (4, 4) is 16 / 32 = 0.5, which gives (2, 2).
INSTANTIATE_TEST_SUITE_P(
    Kernel, SegmentPointTest,
    testing::Values(SegmentPointCase{"BeforeStart", {0, 0}, {4, 0}, {-1, 2}, false, {0, 0}},
                    SegmentPointCase{"AtStartBorder", {0, 0}, {4, 0}, {0, 2}, true, {0, 0}},
                    SegmentPointCase{"Middle", {0, 0}, {4, 4}, {0, 4}, true, {2, 2}},
                    SegmentPointCase{"AtEndBorder", {0, 0}, {4, 0}, {4, -3}, true, {4, 0}},
                    SegmentPointCase{"BeyondEnd", {0, 0}, {4, 0}, {5, 1}, false, {4, 0}},
                    SegmentPointCase{"ZeroLength", {1, 1}, {1, 1}, {3, 3}, true, {1, 1}}),
    CaseName<SegmentPointCase>);

TEST(Offsets, PositiveDistanceMovesLeftAndReversalMovesRight) {
    // Positive distances move left of the direction, which is +y for a segment along +x.
    auto [a, b] = OffsetSegment({0, 0}, {10, 0}, 2);
    EXPECT_PT_NEAR(a, (TPlanePoint{0, 2}), kEps);
    EXPECT_PT_NEAR(b, (TPlanePoint{10, 2}), kEps);
    auto [ra, rb] = OffsetSegment({10, 0}, {0, 0}, 2);
    EXPECT_PT_NEAR(ra, (TPlanePoint{10, -2}), kEps);
    EXPECT_PT_NEAR(rb, (TPlanePoint{0, -2}), kEps);
    // Out and back.
    auto [oa, ob] = OffsetSegment({1, 1}, {4, 5}, 1.5);
    // The negative distance undoes the first offset.
    auto [ba, bb] = OffsetSegment(oa, ob, -1.5);
    EXPECT_PT_NEAR(ba, (TPlanePoint{1, 1}), kEps);
    EXPECT_PT_NEAR(bb, (TPlanePoint{4, 5}), kEps);
}

TEST(Offsets, ArcKeepsCentreAndAngles) {
    // Centre (1, 1), radius 2 and angles 0 and pi/2 give S = (1 + 2, 1) and E = (1, 1 + 2).
    TArcDesc arc = MakeArcDesc({1, 1}, 2, 0, kPi / 2);
    EXPECT_PT_NEAR(arc.S, (TPlanePoint{3, 1}), kEps);
    EXPECT_PT_NEAR(arc.E, (TPlanePoint{1, 3}), kEps);
    EXPECT_ANGLE_NEAR(arc.Sweep, kPi / 2, kEps);
    // Offsetting adds 0.5 to the radius and keeps the centre and angles, so S moves out along its
    // ray to (3.5, 1).
    TArcDesc out = OffsetArc(arc, 0.5);
    EXPECT_EQ(out.R, 2.5);
    EXPECT_PT_NEAR(out.C, arc.C, 0.0);
    EXPECT_EQ(out.StartAngle, 0);
    EXPECT_EQ(out.EndAngle, kPi / 2);
    EXPECT_PT_NEAR(out.S, (TPlanePoint{3.5, 1}), kEps);
    // Equal start and end angles describe a full circle.
    EXPECT_EQ(MakeArcDesc({0, 0}, 1, 2, 2).Sweep, kTwoPi);
}

TEST(PrimitivePlanePoint, TransformedWithoutDivisionByW) {
    // Without a matrix, X and Y are taken as stored, so (2, 4; W 2) stays (2, 4).
    EXPECT_PT_NEAR(PrimitivePlanePoint(TPoint2D::Homogeneous(2, 4, 2), nullptr), (TPlanePoint{2, 4}), 0.0);
    TMatrix4 m;
    m.Translation(1, 0, 0);
    m.M[3][3] = 2;  // the new W would be 2
    // The translation moves (1, 1) to (2, 1), and the W of 2 is dropped.
    EXPECT_PT_NEAR(PrimitivePlanePoint(Point2D(1, 1), &m), (TPlanePoint{2, 1}), 0.0);
}

struct TangentCase {
    const char* name;
    std::int32_t kind;
    TVector2D expected;
};

class SegmentTangentTest : public testing::TestWithParam<TangentCase> {};

// A segment from (1, 0) to (0, 1); arcs about the origin.
TEST_P(SegmentTangentTest, LeavesTheStartVertex) {
    const auto& c = GetParam();
    // v is a straight vertex at (1, 0), and n, of the case's kind, ends the segment at (0, 1) with
    // centre (0, 0).
    TAVertice v(kStraight, {1, 0}, {0, 0}, 0), n(c.kind, {0, 1}, {0, 0}, 0);
    EXPECT_PT_NEAR(SegmentTangent(v, n), c.expected, 0.0);
    EXPECT_PT_NEAR(SegmentTangent(TAVertice3d(v, 3), TAVertice3d(n, 3)), c.expected, 0.0);
    // At its start point TangentAt agrees.
    EXPECT_PT_NEAR(TangentAt({1, 0}, v, n), c.expected, 0.0);
}

// A straight segment gives the raw chord (0, 1) - (1, 0). Arcs give the radius (1, 0) turned a
// quarter left for counter-clockwise and right for clockwise. An unknown kind code is treated as
// clockwise.
INSTANTIATE_TEST_SUITE_P(Kernel, SegmentTangentTest,
                         testing::Values(TangentCase{"Straight", kStraight, {-1, 1}},
                                         TangentCase{"CounterClockwise", kArcCCW, {0, 1}},
                                         TangentCase{"Clockwise", kArcCW, {0, -1}},
                                         TangentCase{"OtherKindIsClockwise", 5, {0, -1}}),
                         CaseName<TangentCase>);

TEST(Tangents, TangentAtUsesThePointOnTheArc) {
    TAVertice v1({2, 0}, 0), v2(kArcCCW, {0, 2}, {0, 0}, 0);
    // The radius to (0, 2) is (0, 2), and its left quarter turn (-2, 0) keeps length 2.
    EXPECT_PT_NEAR(TangentAt({0, 2}, v1, v2), (TVector2D{-2, 0}), 0.0);  // not normalised
}

struct Centre3PCase {
    const char* name;
    TPlanePoint p1, p2, p3;
    bool found;
    TPlanePoint centre;
};

class CircleCentre3PTest : public testing::TestWithParam<Centre3PCase> {};

TEST_P(CircleCentre3PTest, Centre) {
    const auto& c = GetParam();
    // Collinear points give no value.
    auto centre = CircleCentre3P(c.p1, c.p2, c.p3);
    ASSERT_EQ(centre.has_value(), c.found);
    if (!c.found) return;
    EXPECT_PT_NEAR(*centre, ToPoint2D(c.centre), 1e-9);
    // Any order of the points gives the same circle.
    auto reversed = CircleCentre3P(c.p3, c.p2, c.p1);
    ASSERT_TRUE(reversed.has_value());
    EXPECT_PT_NEAR(*reversed, ToPoint2D(c.centre), 1e-9);
    double r = PlaneDistance(c.centre, c.p1);
    EXPECT_NEAR(CircleRadius3P(c.p1, c.p2, c.p3), r, 1e-9);
    EXPECT_NEAR(CircleRadius3P(c.p3, c.p1, c.p2), r, 1e-9);
}

// In General, (8, -2), (3, 3) and (-2, -2) all lie 5 from (3, -2). The last three cases are
// collinear along different directions.
INSTANTIATE_TEST_SUITE_P(Kernel, CircleCentre3PTest,
                         testing::Values(Centre3PCase{"Arch", {0, 0}, {1, 1}, {2, 0}, true, {1, 0}},
                                         Centre3PCase{"VerticalChord", {0, 0}, {0, 2}, {1, 1}, true, {0, 1}},
                                         Centre3PCase{"General", {8, -2}, {3, 3}, {-2, -2}, true, {3, -2}},
                                         Centre3PCase{"Horizontal", {0, 0}, {1, 0}, {2, 0}, false, {}},
                                         Centre3PCase{"Vertical", {0, 0}, {0, 1}, {0, 3}, false, {}},
                                         Centre3PCase{"Diagonal", {0, 0}, {1, 1}, {3, 3}, false, {}}),
                         CaseName<Centre3PCase>);

TEST(CircleRadius3P, CollinearPointsHaveNoFiniteRadius) {
    // Collinear and coincident points return infinity rather than failing.
    EXPECT_EQ(CircleRadius3P({0, 0}, {1, 1}, {2, 2}), std::numeric_limits<double>::infinity());
    EXPECT_EQ(CircleRadius3P({1, 1}, {1, 1}, {1, 1}), std::numeric_limits<double>::infinity());
}

TEST(ArcAngles3P, RunsThroughTheMiddlePointCounterClockwise) {
    // With centre (0, 0), the arc runs counter-clockwise from angle 0 through (0, 1) at pi/2 to
    // pi.
    auto [s, e] = ArcAngles3P({1, 0}, {0, 1}, {-1, 0}, {0, 0});
    EXPECT_ANGLE_NEAR(s, 0, kEps);
    EXPECT_ANGLE_NEAR(e, kPi, kEps);
    // The same points in clockwise order give the same counter-clockwise arc.
    auto [rs, re] = ArcAngles3P({-1, 0}, {0, 1}, {1, 0}, {0, 0});
    EXPECT_ANGLE_NEAR(rs, 0, kEps);
    EXPECT_ANGLE_NEAR(re, kPi, kEps);
    // Through the lower half: from pi to 0 counter-clockwise.
    auto [ls, le] = ArcAngles3P({-1, 0}, {0, -1}, {1, 0}, {0, 0});
    EXPECT_ANGLE_NEAR(ls, kPi, kEps);
    EXPECT_ANGLE_NEAR(le, 0, kEps);
}

struct OrthoCase {
    const char* name;
    TPoint2D p1, p2, expected;
};

class OrthoPointTest : public testing::TestWithParam<OrthoCase> {};

TEST_P(OrthoPointTest, Ortho) {
    EXPECT_PT_NEAR(OrthoPoint(GetParam().p1, GetParam().p2), GetParam().expected, 0.0);
}

// p2 keeps its coordinate along the larger offset from p1 and takes p1's other coordinate. From
// (0, 0), (5, 3) becomes (5, 0), a tie gives the vertical (0, 3), and (10, 6; W 2) counts as (5,
// 3).
INSTANTIATE_TEST_SUITE_P(Kernel, OrthoPointTest,
                         testing::Values(OrthoCase{"Horizontal", {0, 0}, {5, 3}, {5, 0}},
                                         OrthoCase{"TieIsVertical", {0, 0}, {3, 3}, {0, 3}},
                                         OrthoCase{"Vertical", {1, 1}, {2, -4}, {1, -4}},
                                         OrthoCase{
                                             "Homogeneous", {0, 0}, TPoint2D::Homogeneous(10, 6, 2), {5, 0}}),
                         CaseName<OrthoCase>);
