/*
 * Tests of TACurva, a curve whose vertices carry the kind of the segment that ends at them:
 * straight, or an arc with a direction and a centre. The tests cover signed area, reversal,
 * length, bounding box, moving the start, arc refitting and stream round trips, plus the arc,
 * circle and line helpers and the conversion into ClipperLib paths. Shapes come from the Square,
 * Circle and Polygon fixtures. In this code, a counter-clockwise closed curve has a negative
 * SignedArea.
 */
#include "machining/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/geometry_asserts.h"
#include "geometry/exceptions.h"
#include "machining/clipper_bridge.h"
#include "machining_fixtures.h"

namespace vornik {
namespace {

using test::Circle;
using test::Polygon;
using test::Square;

TEST(CurveArea, CounterClockwiseSquareIsNegative) {
    EXPECT_DOUBLE_EQ(Square(0, 0, 10).SignedArea(), -100);
    EXPECT_FALSE(Square(0, 0, 10).IsClockwise());
}

TEST(CurveArea, CircleOfHalfArcsIsExact) {
    EXPECT_NEAR(Circle(3, 4, 10).SignedArea(), -kPi * 100, 1e-9);
    TACurva cw = Circle(3, 4, 10);
    cw.Reverse();
    EXPECT_NEAR(cw.SignedArea(), kPi * 100, 1e-9);
    EXPECT_TRUE(cw.IsClockwise());
}

TEST(CurveArea, OpenCurveIsNeverClockwise) {
    // The points run clockwise and give a positive area, yet an open curve never counts as
    // clockwise.
    TACurva c = Polygon({{0, 0}, {0, 10}, {10, 10}});
    c.Closed = false;
    EXPECT_GT(c.SignedArea(), 0);
    EXPECT_FALSE(c.IsClockwise());
}

TEST(CurveReverse, ArcMovesToThePrecedingSegment) {
    TACurva c;
    c.AddVertex(TAVertice({0, 0}, 7));
    c.AddVertex(TAVertice({10, 0}, 8));
    // The arc runs from (10, 0) to (10, 10) about (10, 5) and is stored on its end vertex.
    c.AddVertex(TAVertice(kArcCCW, {10, 10}, {10, 5}, 9));
    c.AddVertex(TAVertice({0, 10}, 10));
    // Reversing moves each kind to the vertex that now ends the same segment and turns the arc
    // clockwise, while each Tag stays with its point.
    c.Reverse();
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Vertices[0].Kind, kStraight);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({0, 10}), 0);
    EXPECT_EQ(c.Vertices[0].Tag, 10);
    EXPECT_EQ(c.Vertices[1].Kind, kStraight);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCW);  // the arc between new vertices 1 and 2, clockwise
    EXPECT_PT_NEAR(c.Vertices[2].Point, TPlanePoint({10, 0}), 0);
    EXPECT_PT_NEAR(c.Vertices[2].Center, TPlanePoint({10, 5}), 0);
    EXPECT_EQ(c.Vertices[2].Tag, 8);  // tags stay with their points
    EXPECT_TRUE(c.Reversed);
}

TEST(CurveReverse, TwiceIsTheIdentity) {
    for (TACurva c : {Circle(1, 2, 3), Square(0, 0, 5), Polygon({{0, 0}, {4, 1}, {2, 7}})}) {
        TACurva r = c;
        r.Reverse();
        EXPECT_NEAR(r.SignedArea(), -c.SignedArea(), 1e-9);
        r.Reverse();
        EXPECT_EQ(r.Vertices.size(), c.Vertices.size());
        // Vertex 0 is compared by its point only; every later vertex must match in full, and
        // Reversed toggles back to false.
        for (std::size_t i = 1; i < c.Vertices.size(); ++i) EXPECT_EQ(r.Vertices[i], c.Vertices[i]);
        EXPECT_PT_NEAR(r.Vertices[0].Point, c.Vertices[0].Point, 0);
        EXPECT_FALSE(r.Reversed);
    }
}

TEST(CurveLength, ArcsBySweepTimesRadius) {
    // Each of the two half arcs is π times radius 2 long, 4π in all.
    EXPECT_NEAR(Circle(0, 0, 2).Length(), 4 * kPi, 1e-12);
    EXPECT_DOUBLE_EQ(Square(0, 0, 2).Length(), 8);
}

TEST(CurveBox, ArcAddsTheAxisExtremesItPasses) {
    // The circle about (1, 1) with radius 2 reaches every axis extreme, so the box is [-1, 3] on
    // both axes, wider than the span of its vertex points.
    TABox b = Circle(1, 1, 2).BoundingBox();
    EXPECT_DOUBLE_EQ(b.MinX, -1);
    EXPECT_DOUBLE_EQ(b.MaxX, 3);
    EXPECT_DOUBLE_EQ(b.MinY, -1);
    EXPECT_DOUBLE_EQ(b.MaxY, 3);
    TACurva quarter;
    quarter.AddVertex(TAVertice({1, 0}, 0));
    quarter.AddVertex(TAVertice(kArcCW, {0, -1}, {0, 0}, 0));  // clockwise: passes no axis extreme
    TABox q = quarter.BoundingBox();
    // The box is only that of the two end points, (1, 0) and (0, -1).
    EXPECT_DOUBLE_EQ(q.MinY, -1);
    EXPECT_DOUBLE_EQ(q.MaxY, 0);
    EXPECT_DOUBLE_EQ(q.MaxX, 1);
}

TEST(CurveRotate, SquareStartsAtItsSecondCorner) {
    TACurva c = Square(0, 0, 10);
    // The old vertex 1 becomes both start and end; the vertex count, area and length stay the
    // same.
    c.RotateStart(1);
    ASSERT_EQ(c.Count(), 5);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({10, 0}), 0);
    EXPECT_PT_NEAR(c.Vertices[4].Point, TPlanePoint({10, 0}), 0);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({10, 10}), 0);
    EXPECT_DOUBLE_EQ(c.SignedArea(), -100);
    EXPECT_DOUBLE_EQ(c.Length(), 40);
}

TEST(CurveRotate, CircleKeepsItsArcs) {
    TACurva c = Circle(0, 0, 1);
    c.RotateStart(1);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({-1, 0}), 0);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCCW);
    EXPECT_NEAR(c.SignedArea(), -kPi, 1e-12);
}

TEST(CurveStartNearest, SplitsTheNearestSegment) {
    TACurva c = Square(0, 0, 10);
    // The nearest point to (4, -3) is (4, 0) on the bottom side. That side is split there, and the
    // point becomes start and end, adding one vertex.
    c.StartNearest({4, -3});
    ASSERT_EQ(c.Count(), 6);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({4, 0}), 1e-12);
    EXPECT_PT_NEAR(c.Vertices[5].Point, TPlanePoint({4, 0}), 1e-12);
    EXPECT_DOUBLE_EQ(c.SignedArea(), -100);
}

TEST(CurveStartNearest, UsesAVertexWithinChainTol) {
    ScopedTolerances tol({.SystemTol = 0.0001, .ChainTol = 0.01});
    TACurva c = Square(0, 0, 10);
    c.StartNearest({10.5, 5});
    // The first call splits the right side at (10, 5). The second point is within 0.01 of the
    // corner (10, 10) on each axis, so that vertex becomes the start with no further split.
    c.StartNearest({10.003, 10.008});
    EXPECT_EQ(c.Count(), 6);  // the first split only
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({10, 10}), 0);
}

TEST(CurveStartNearest, SplitArcKeepsKindAndCentre) {
    TACurva c = Circle(0, 0, 5);
    // The nearest circle point to (0, 9) is (0, 5). Both pieces of the split arc stay
    // counter-clockwise about the same centre.
    c.StartNearest({0, 9});
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({0, 5}), 1e-12);
    for (int i = 1; i < c.Count(); ++i) EXPECT_EQ(c.Vertices[i].Kind, kArcCCW);
    EXPECT_NEAR(c.SignedArea(), -25 * kPi, 1e-9);
}

TEST(CurveVertices, LastFormsNegateTheKind) {
    TACurva c = Circle(0, 0, 1);
    // The last and second-to-last accessors report the counter-clockwise arcs as clockwise, as if
    // walked backward. FirstVertex of an empty curve throws ECADOutOfBound.
    EXPECT_EQ(c.LastVertex().Kind, kArcCW);
    EXPECT_EQ(c.SecondToLastVertex().Kind, kArcCW);
    EXPECT_EQ(c.FirstVertex().Kind, kStraight);
    EXPECT_THROW(TACurva().FirstVertex(), ECADOutOfBound);
}

// ---- arcs, circles, lines ----

TEST(ArcHelper, SweepPointAndDirection) {
    TAArco a;
    a.Center = Point2D(0, 0);
    a.StartPoint = Point2D(1, 0);
    a.EndPoint = Point2D(0, 1);
    // The angles are derived from the centre and end points. With Ccw set, the quarter sweeps π/2;
    // with Ccw cleared, it goes the long way, 3π/2.
    a.UpdateAngles();
    EXPECT_NEAR(a.Sweep(), kPi / 2, 1e-15);
    a.Ccw = 0;
    EXPECT_NEAR(a.Sweep(), 3 * kPi / 2, 1e-15);
    // A third of the 3π/2 clockwise sweep is π/2 below the start, at (0, -1). PointAt(1) returns
    // the end point exactly.
    EXPECT_PT_NEAR(a.PointAt(1.0 / 3), Point2D(0, -1), 1e-12);
    EXPECT_EQ(a.PointAt(1), a.EndPoint);
    // The 45° point lies on the counter-clockwise quarter, so Ccw becomes 1; (-1, 0) lies only on
    // the clockwise way round.
    a.SetDirectionThrough(Point2D(std::sqrt(0.5), std::sqrt(0.5)));
    EXPECT_EQ(a.Ccw, 1);
    a.SetDirectionThrough(Point2D(-1, 0));
    EXPECT_EQ(a.Ccw, 0);
}

TEST(CircleHelper, ThroughThreePointsAndDegenerate) {
    TACerchio c = TACerchio::Through({1, 0}, {0, 1}, {-1, 0});
    EXPECT_PT_NEAR(c.Center, Point2D(0, 0), 1e-15);
    EXPECT_NEAR(c.Radius, 1, 1e-15);
    // Collinear points give radius 0, and that result puts no point on the circle, even with
    // tolerance 1.
    TACerchio line = TACerchio::Through({0, 0}, {1, 1}, {2, 2});
    EXPECT_EQ(line.Radius, 0);
    EXPECT_FALSE(line.IsOnCircle({0, 0}, 1));
}

TEST(LineHelper, DistanceToTheInfiniteLine) {
    // (50, -3) lies far beyond the segment, but the distance is measured to the infinite line, so
    // it is 3.
    EXPECT_DOUBLE_EQ((TALinea{Point2D(0, 0), Point2D(1, 0)}.DistanceTo(Point2D(50, -3))), 3);
}

// ---- discretisation ----

struct ChordCase {
    std::string Name;
    double R, Sweep, Tol;
    int Expected;
};
class ArcChords : public ::testing::TestWithParam<ChordCase> {};
TEST_P(ArcChords, Count) {
    const ChordCase& c = GetParam();
    EXPECT_EQ(ArcChordCount(c.R, c.Sweep, c.Tol), c.Expected);
}
// A half circle of radius 10 at tolerance 0.01 takes 36 chords. A tiny sweep or a radius below the
// tolerance gives 1, and a huge radius or zero tolerance is held at 200.
INSTANTIATE_TEST_SUITE_P(Discretisation, ArcChords,
                         ::testing::Values(ChordCase{"HalfCircleR10", 10, kPi, 0.01, 36},
                                           ChordCase{"TinySweepIsOne", 10, 1e-6, 0.01, 1},
                                           ChordCase{"HugeRadiusClampsAt200", 1e7, kPi, 1e-9, 200},
                                           ChordCase{"RadiusBelowTolIsOne", 0.001, kPi, 0.01, 1},
                                           ChordCase{"ZeroToleranceIs200", 5, 1, 0, 200}),
                         [](const ::testing::TestParamInfo<ChordCase>& p) { return p.param.Name; });

TEST(Discretisation, FullCirclePolygonHasTwoHalvesOf36) {
    // Each half arc gives 36 chords, hence 72 points. Coordinates are scaled by 10⁴, so x = 10
    // becomes 100000, and point 36 is the far end of the first half.
    ClipperLib::Path p = CurveToPath(Circle(0, 0, 10), 0.01);
    EXPECT_EQ(p.size(), 72u);  // the closing point equal to the first is dropped
    EXPECT_EQ(p[0], ClipperLib::IntPoint(100000, 0));
    EXPECT_EQ(p[36], ClipperLib::IntPoint(-100000, 0));
    // With the third argument true, the path starts at the point where the forward path ends.
    ClipperLib::Path r = CurveToPath(Circle(0, 0, 10), 0.01, true);
    EXPECT_EQ(r.front(), p.back());
}

TEST(Discretisation, RepeatedVertexIsSkipped) {
    TACurva c = Square(0, 0, 1);
    // The duplicated vertex 1 adds no point, leaving the four corners.
    c.Vertices.insert(c.Vertices.begin() + 2, c.Vertices[1]);
    EXPECT_EQ(CurveToPath(c, 0.01).size(), 4u);
}

// ---- arc refit ----

TEST(ArcRefit, ThreePointsOnALineStayStraight) {
    TACurva c;
    for (double x : {0.0, 1.0, 2.0, 3.0}) c.AddVertex(TAVertice({x, 0}, 0));
    const TACurva before = c;
    // Collinear points fit no arc, so the curve is left as it was.
    c.ArcRefit(0.01, 1000);
    EXPECT_EQ(c.Vertices, before.Vertices);
}

TEST(ArcRefit, PointsOfAnArcBecomeOneArc) {
    TACurva c;
    c.AddVertex(TAVertice({-5, 0}, 0));
    for (int i = 0; i <= 20; ++i) {
        const double a = kPi / 2 * i / 20;  // a quarter circle of radius 2 about (0, 0), counter-clockwise
        c.AddVertex(TAVertice({2 * std::cos(a), 2 * std::sin(a)}, 0));
    }
    c.Vertices[1].Point = {2, 0};
    c.AddVertex(TAVertice({-5, 2}, 0));
    // The 21 points of the quarter collapse into one counter-clockwise arc about the origin ending
    // at (0, 2). The straight segment from (-5, 0) before it and the one to (-5, 2) after it
    // remain, four vertices in all.
    c.ArcRefit(0.002, 1000);
    ASSERT_EQ(c.Count(), 4);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCCW);
    EXPECT_PT_NEAR(c.Vertices[2].Center, TPlanePoint({0, 0}), 1e-9);
    EXPECT_PT_NEAR(c.Vertices[2].Point, TPlanePoint({0, 2}), 1e-12);
    EXPECT_EQ(c.Vertices[3].Kind, kStraight);
}

// Points of a circle of radius 50 about (3, 4) rounded to the polygon
// library's 0.0001 grid, from angle a0 to a1 (radians) in `steps` chords:
// the long runs a library offset gives around a big round corner.
TACurva GridArc(double a0, double a1, int steps) {
    TACurva c;
    for (int i = 0; i <= steps; ++i) {
        // The steps are taken in order from a0 to a1, so a1 < a0 walks clockwise.
        const double a = a0 + (a1 - a0) * i / steps;
        c.AddVertex(TAVertice(
            {std::round((3 + 50 * std::cos(a)) * 1e4) / 1e4, std::round((4 + 50 * std::sin(a)) * 1e4) / 1e4},
            0));
    }
    return c;
}

TEST(ArcRefit, LongRunOnTheGridBecomesOneArc) {
    TACurva c = GridArc(0.5, -2.5, 600);  // clockwise, 3 radians
    // 600 chords of 0.005 radians each refit into a single clockwise arc. Despite the grid
    // rounding, its centre lies within 1e-3 of (3, 4).
    c.ArcRefit(0.0025, 1000);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_EQ(c.Vertices[1].Kind, kArcCW);
    EXPECT_PT_NEAR(c.Vertices[1].Center, TPlanePoint({3, 4}), 1e-3);
}

TEST(ArcRefit, RunBeyondAHalfTurnBecomesTwoArcs) {
    TACurva c = GridArc(0, 4, 800);  // counter-clockwise, 4 radians
    const TPlanePoint end = c.Vertices.back().Point;
    c.ArcRefit(0.0025, 1000);
    ASSERT_EQ(c.Count(), 3);
    EXPECT_EQ(c.Vertices[1].Kind, kArcCCW);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCCW);
    EXPECT_PT_NEAR(c.Vertices[2].Point, end, 0);
    // 4 radians is more than a half turn, so the run becomes two arcs, the second ending exactly
    // on the last point. The first sweeps about 3.15, slightly over π.
    EXPECT_NEAR(TSpan::Of(c.Vertices[0], c.Vertices[1]).Sweep(), 3.15, 0.02);
}

// ---- streams ----

std::vector<std::uint8_t> Saved(const TACurva& c) {
    TStreamWriter w;
    c.SaveToStream(w);
    return w.TakeBytes();
}

TEST(CurveStream, RoundTripIsByteExact) {
    TACurva c = Circle(1, 2, 3);
    c.Id = 42;
    c.Reversed = true;
    c.Vertices[1].Tag = 5;
    c.Vertices[1].Ident = 9;
    const std::vector<std::uint8_t> bytes = Saved(c);
    // 4 + 1 + 2 + 4 bytes of header come ahead of the three vertices.
    EXPECT_EQ(bytes.size(), 4 + 1 + 2 + 4 + 3 * TAVertice::kStreamSize);
    TStreamReader r(bytes);
    TACurva back;
    // The tag string selects the layout; this one reads flags and id.
    back.LoadFromStream(r, "PZ-3.6");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.Vertices, c.Vertices);
    EXPECT_TRUE(back.Closed);
    EXPECT_TRUE(back.Reversed);
    EXPECT_EQ(back.Flags, 1);  // the stored reversed state is read into the flags as well
    EXPECT_EQ(back.Id, 42);
    EXPECT_EQ(Saved(back), bytes);
}

TEST(CurveStream, OldTagHasNoFlagsOrId) {
    // The old layout has only the 4-byte value and the closed flag before the vertices; here a
    // stored 1 reads two vertices. Flags and Id are reset to 0 rather than kept.
    TStreamWriter w;
    w.WriteI32(1);
    w.WriteBool(false);
    TAVertice({1, 2}, 0).SaveToStream(w);
    TAVertice({3, 4}, 0).SaveToStream(w);
    TStreamReader r(w.Bytes());
    TACurva c;
    c.Flags = 3;
    c.Id = 8;
    c.LoadFromStream(r, "CAD422");
    EXPECT_EQ(c.Flags, 0);
    EXPECT_EQ(c.Id, 0);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({3, 4}), 0);
}

TEST(CurveStream, ShortStreamFailsAndLeavesTheCurveEmpty) {
    std::vector<std::uint8_t> bytes = Saved(Square(0, 0, 1));
    // Dropping the last byte leaves the final vertex incomplete.
    bytes.resize(bytes.size() - 1);
    TStreamReader r(bytes);
    TACurva c = Square(5, 5, 5);
    try {
        c.LoadFromStream(r, "PZ-3.6");
        FAIL() << "no exception";
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "LoadFromStream: Invalid stream.");
    }
    // After a failed load the curve is empty; it is neither the old square nor partly loaded.
    EXPECT_TRUE(c.Empty());
}

TEST(CurveStream, LyingCountFailsBeforeAllocating) {
    TStreamWriter w;
    // A count close to 2^31 with almost no data after it; the load is expected to throw
    // ECADFileNotValid.
    w.WriteI32(0x7FFFFFF0);
    w.WriteBool(true);
    w.WriteU16(0);
    w.WriteI32(1);
    TStreamReader r(w.Bytes());
    TACurva c;
    EXPECT_THROW(c.LoadFromStream(r, "PZ-3.6"), ECADFileNotValid);
}

TEST(CurveStream, NciCurveAppendsValueAndCount) {
    TCurvaNci c;
    c.Vertices = Square(0, 0, 1).Vertices;
    c.NciValue = 2.5;
    c.NciCount = 3;
    TStreamWriter w;
    c.SaveToStream(w);
    TStreamReader r(w.Bytes());
    TCurvaNci back;
    // The Nci value and count are read after the base curve data, and the whole stream is
    // consumed.
    back.LoadFromStream(r, "PZ-002");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.NciValue, 2.5);
    EXPECT_EQ(back.NciCount, 3);
}

}  // namespace
}  // namespace vornik
