#include "machining/segment_offset.h"

#include <gtest/gtest.h>

#include <cmath>

#include "machining/area.h"
#include "machining_fixtures.h"
#include "stop_progress.h"

namespace vornik {
namespace {

constexpr double kSystemTol = 0.0001, kChainTol = 0.0025;

struct Shape {
    int Straight = 0, Arcs = 0;
    double ArcSweep = 0;  // total, radians
};

Shape Describe(const TACurva& c, double radius) {
    Shape s;
    for (int i = 1; i < c.Count(); ++i) {
        const TSpan span =
            TSpan::Of(c.Vertices[static_cast<std::size_t>(i - 1)], c.Vertices[static_cast<std::size_t>(i)]);
        if (!span.IsArc()) {
            ++s.Straight;
            continue;
        }
        ++s.Arcs;
        s.ArcSweep += span.Sweep();
        EXPECT_NEAR(span.Radius(), radius, 1e-9);
    }
    return s;
}

struct ClosedCase {
    const char* Name;
    TACurva Curve;
    double D;            // positive: left of the travel direction (inside a counter-clockwise outline)
    int Loops;           // expected result curves
    int Straight, Arcs;  // of the first result curve
    double Area;         // unsigned area of the first result curve
    double Radius = 0;   // of its arcs
};

class SegmentOffsetClosed : public ::testing::TestWithParam<ClosedCase> {};

TEST_P(SegmentOffsetClosed, GivesTheExpectedLoops) {
    const ClosedCase& c = GetParam();
    TSegmentOffset offsetter(kSystemTol, kChainTol);
    const TListaDiCurve result = offsetter.OffsetCurve(c.Curve, true, c.D);
    ASSERT_EQ(static_cast<int>(result.size()), c.Loops);
    if (c.Loops == 0) return;
    const TACurva& r = result.front();
    EXPECT_TRUE(r.Closed);
    EXPECT_FALSE(r.IsClockwise());  // the source's own direction
    const Shape s = Describe(r, c.Radius);
    EXPECT_EQ(s.Straight, c.Straight);
    EXPECT_EQ(s.Arcs, c.Arcs);
    EXPECT_NEAR(std::fabs(r.SignedArea()), c.Area, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegmentOffsetClosed,
    ::testing::Values(
        // Four sides joined by four quarter arcs of radius 1 about the corners.
        ClosedCase{"SquareOutGetsQuarterArcs", test::Square(0, 0, 10), -1, 1, 4, 4, 100 + 40 + kPi, 1},
        // The overlaps at the corners are cut away: a sharp 8 x 8 square.
        ClosedCase{"SquareInKeepsSharpCorners", test::Square(0, 0, 10), 1, 1, 4, 0, 64},
        ClosedCase{"SquareInByMoreThanHalfGivesNothing", test::Square(0, 0, 10), 6, 0, 0, 0, 0},
        ClosedCase{"SquareInByHalfPlusALittleGivesNothing", test::Square(0, 0, 10), 5.1, 0, 0, 0, 0},
        ClosedCase{"CircleOutStaysTwoArcs", test::Circle(0, 0, 5), -1, 1, 0, 2, 36 * kPi, 6},
        ClosedCase{"CircleInStaysTwoArcs", test::Circle(0, 0, 5), 2, 1, 0, 2, 9 * kPi, 3},
        ClosedCase{"CircleInPastItsCentreGivesNothing", test::Circle(0, 0, 5), 7, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<ClosedCase>& p) { return std::string(p.param.Name); });

TEST(SegmentOffset, SquareOutArcsAreQuarterTurnsAboutTheCorners) {
    TSegmentOffset offsetter(kSystemTol, kChainTol);
    const TListaDiCurve result = offsetter.OffsetCurve(test::Square(0, 0, 10), true, -1);
    ASSERT_EQ(result.size(), 1u);
    const TACurva& r = result.front();
    EXPECT_NEAR(Describe(r, 1).ArcSweep, 2 * kPi, 1e-9);
    for (const auto& v : r.Vertices) {
        if (v.Kind == kStraight) continue;
        EXPECT_EQ(v.Kind, kArcCCW);
        EXPECT_TRUE((v.Center.X == 0 || v.Center.X == 10) && (v.Center.Y == 0 || v.Center.Y == 10))
            << v.Center.X << " " << v.Center.Y;
    }
    // The walk starts on the moved first side.
    EXPECT_NEAR(r.Vertices.front().Point.X, 0, 1e-12);
    EXPECT_NEAR(r.Vertices.front().Point.Y, -1, 1e-12);
}

struct JoinCase {
    const char* Name;
    double TurnDegrees;  // left turn of the second segment
    bool Arc;            // joined by an arc rather than by extending the lines
};

class SegmentOffsetJoin : public ::testing::TestWithParam<JoinCase> {};

TEST_P(SegmentOffsetJoin, SmallTurnsExtendTheLines) {
    const JoinCase& c = GetParam();
    const double t = c.TurnDegrees * kPi / 180;
    TACurva open;
    open.AddVertex(TAVertice({0, 0}, 0));
    open.AddVertex(TAVertice({10, 0}, 0));
    open.AddVertex(TAVertice({10 + 10 * std::cos(t), 10 * std::sin(t)}, 0));
    TSegmentOffset offsetter(kSystemTol, kChainTol);
    // Right of a left turn: the moved segments part.
    const TListaDiCurve result = offsetter.OffsetCurve(open, false, -1);
    ASSERT_EQ(result.size(), 1u);
    const TACurva& r = result.front();
    EXPECT_FALSE(r.Closed);
    const Shape s = Describe(r, 1);
    EXPECT_EQ(s.Arcs, c.Arc ? 1 : 0);
    EXPECT_EQ(s.Straight, 2);
    if (!c.Arc) {
        // The meeting point lies on the corner's bisector, 1 / cos(t / 2) from it.
        const TPlanePoint m = r.Vertices[1].Point;
        EXPECT_NEAR(std::hypot(m.X - 10, m.Y), 1 / std::cos(t / 2), 1e-9);
        EXPECT_NEAR(std::atan2(m.Y, m.X - 10), t / 2 - kPi / 2, 1e-9);
    }
    EXPECT_NEAR(r.Vertices.front().Point.Y, -1, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentOffsetJoin,
                         ::testing::Values(JoinCase{"HalfDegreeIsExtended", 0.5, false},
                                           JoinCase{"OneDegreeIsExtended", 1.0, false},
                                           JoinCase{"TenDegreesGetsAnArc", 10, true}),
                         [](const ::testing::TestParamInfo<JoinCase>& p) {
                             return std::string(p.param.Name);
                         });

TEST(SegmentOffset, OpenLCutsAwayTheInnerOverlap) {
    TACurva open;
    open.AddVertex(TAVertice({0, 0}, 0));
    open.AddVertex(TAVertice({10, 0}, 0));
    open.AddVertex(TAVertice({10, 10}, 0));
    TSegmentOffset offsetter(kSystemTol, kChainTol);
    const TListaDiCurve result = offsetter.OffsetCurve(open, false, 1);  // inside the turn
    ASSERT_EQ(result.size(), 1u);
    const TACurva& r = result.front();
    ASSERT_EQ(r.Count(), 3);
    EXPECT_NEAR(r.Vertices[0].Point.X, 0, 1e-12);
    EXPECT_NEAR(r.Vertices[1].Point.X, 9, 1e-12);
    EXPECT_NEAR(r.Vertices[1].Point.Y, 1, 1e-12);
    EXPECT_NEAR(r.Vertices[2].Point.Y, 10, 1e-12);
}

TEST(SegmentOffset, BulgeCentreMatchesTheArc) {
    TNcAutoPoly s;
    s.StartPoint = {1, 0};
    s.EndPoint = {0, 1};
    s.Bulge = std::tan(kPi / 8);  // a counter-clockwise quarter about the origin
    const TPlanePoint c = s.BulgeCenter();
    EXPECT_NEAR(c.X, 0, 1e-12);
    EXPECT_NEAR(c.Y, 0, 1e-12);
}

TEST(SegmentOffset, RegionOffsetReplacesEveryCurve) {
    TListaDiCurve region{test::Square(0, 0, 10), test::Square(20, 0, 2)};
    TSegmentOffset(kSystemTol, kChainTol).Offset(region, true, 1.5);
    ASSERT_EQ(region.size(), 1u);  // the small square is swallowed
    EXPECT_NEAR(std::fabs(region.front().SignedArea()), 49, 1e-9);
}

}  // namespace
}  // namespace vornik

namespace vornik {
namespace {

TACurva Star(int points, double outer, double inner) {
    TACurva c;
    for (int i = 0; i <= 2 * points; ++i) {
        const double a = kPi * (i % (2 * points)) / points, r = i % 2 ? inner : outer;
        c.AddVertex(TAVertice({r * std::cos(a), r * std::sin(a)}, 0));
    }
    c.Closed = true;
    return c;
}

// A 20 x 10 plate with a half-round notch of radius 3 cut into its top side
// and rounded right end: concave and convex arcs next to straight sides.
TACurva NotchedPlate() {
    TACurva c;
    c.AddVertex(TAVertice({0, 0}, 0));
    c.AddVertex(TAVertice({20, 0}, 0));
    c.AddVertex(TAVertice(kArcCCW, {20, 10}, {20, 5}, 0));
    c.AddVertex(TAVertice({13, 10}, 0));
    c.AddVertex(TAVertice(kArcCW, {7, 10}, {10, 10}, 0));
    c.AddVertex(TAVertice({0, 10}, 0));
    c.AddVertex(TAVertice({0, 0}, 0));
    c.Closed = true;
    return c;
}

struct PolygonCase {
    const char* Name;
    TACurva Curve;
    double D;
};

class SegmentOffsetAgreesWithPolygons : public ::testing::TestWithParam<PolygonCase> {};

// The polygon library's offset (chords of ChainTol) is the reference: the
// same loops with the same areas, to within what the chords lose.
TEST_P(SegmentOffsetAgreesWithPolygons, SameLoopsAndAreas) {
    const PolygonCase& c = GetParam();
    TArea reference(kChainTol);
    reference.AddCurve(c.Curve);
    reference.OffsetClosed(
        -c.D);  // grows for a positive argument; -d moves left of a counter-clockwise curve
    TListaDiCurve result = TSegmentOffset(kSystemTol, kChainTol).OffsetCurve(c.Curve, true, c.D);
    ASSERT_EQ(result.size(), reference.Curves.size());
    double a = 0, b = 0;
    for (const auto& r : result) {
        EXPECT_TRUE(r.Closed);
        a += std::fabs(r.SignedArea());
    }
    for (const auto& r : reference.Curves) b += std::fabs(r.SignedArea());
    EXPECT_NEAR(a, b, 0.002 * b);
}

INSTANTIATE_TEST_SUITE_P(Cases, SegmentOffsetAgreesWithPolygons,
                         ::testing::Values(PolygonCase{"StarOut", Star(12, 10, 6), -0.8},
                                           PolygonCase{"StarIn", Star(12, 10, 6), 0.8},
                                           PolygonCase{"StarInDeep", Star(12, 10, 6), 4},
                                           PolygonCase{"NotchedPlateOut", NotchedPlate(), -1},
                                           PolygonCase{"NeckVanishesIntoTwoLoops",
                                                       test::Polygon({{30, 0},
                                                                      {30, 10},
                                                                      {20, 10},
                                                                      {20, 5.5},
                                                                      {10, 5.5},
                                                                      {10, 10},
                                                                      {0, 10},
                                                                      {0, 0},
                                                                      {10, 0},
                                                                      {10, 4.5},
                                                                      {20, 4.5},
                                                                      {20, 0}}),
                                                       1},
                                           PolygonCase{"NotchedPlateIn", NotchedPlate(), 1},
                                           PolygonCase{"NotchedPlateInPastTheNotch", NotchedPlate(), 3.5}),
                         [](const ::testing::TestParamInfo<PolygonCase>& p) {
                             return std::string(p.param.Name);
                         });

}  // namespace
// A stop asked while the segments are split ends the offset at once with
// no loops, and Stopped tells it.
TEST(SegmentOffset, StopsWhenTheProgressAsks) {
    const TACurva square = test::Square(0, 0, 10);
    for (int stopAt : {1, 2}) {
        test::StopAtStep progress(stopAt);
        TSegmentOffset offsetter(kSystemTol, kChainTol, &progress);
        const TListaDiCurve loops = offsetter.OffsetCurve(square, true, -1);
        EXPECT_TRUE(offsetter.Stopped()) << stopAt;
        EXPECT_TRUE(loops.empty()) << stopAt;
        EXPECT_EQ(progress.Steps(), stopAt);
    }
    test::StopAtStep never(1000);
    TSegmentOffset complete(kSystemTol, kChainTol, &never);
    EXPECT_EQ(complete.OffsetCurve(square, true, -1).size(), 1u);
    EXPECT_FALSE(complete.Stopped());
}

}  // namespace vornik
