#include "machining/area.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../support/geometry_asserts.h"
#include "machining/clipper_bridge.h"
#include "machining_fixtures.h"

namespace vornik {
namespace {

using test::Square;

constexpr double kTol = 0.0025;

TArea SquareArea(double x, double y, double s) {
    TArea a(kTol);
    a.AddCurve(Square(x, y, s));
    return a;
}

double TotalArea(const TArea& a) {
    double sum = 0;
    for (const TACurva& c : a.Curves) sum += c.SignedArea();
    return sum;
}

TEST(AreaOffset, SquareGrownByOneGetsRoundCornersOfRadiusOne) {
    TArea a = SquareArea(0, 0, 10);
    a.OffsetClosed(1);
    ASSERT_EQ(a.Curves.size(), 1u);
    const TACurva& c = a.Curves[0];
    EXPECT_TRUE(c.Closed);
    double arcSweep = 0, straight = 0;
    for (int i = 1; i < c.Count(); ++i) {
        const TSpan s = TSpan::Of(c.Vertices[i - 1], c.Vertices[i]);
        if (s.IsArc()) {
            EXPECT_NEAR(s.Radius(), 1, 2e-4);
            arcSweep += s.SignedSweep();
        } else {
            straight += s.Length();
        }
    }
    // Four corners of a quarter turn each.
    EXPECT_NEAR(std::fabs(arcSweep), 2 * kPi, 5e-3);  // ends rounded to 0.0001
    EXPECT_NEAR(straight, 40, 5e-3);
    EXPECT_NEAR(std::fabs(TotalArea(a)), 144 - 4 + kPi, 1e-2);
    EXPECT_EQ(c.Count(), 9);
}

TEST(AreaOffset, SquareShrunkBeyondItsSizeIsEmpty) {
    TArea a = SquareArea(0, 0, 10);
    a.OffsetClosed(-6);
    EXPECT_TRUE(a.IsEmpty());
}

TEST(AreaOffset, OutAndBackGivesTheSquareAgain) {
    TArea a = SquareArea(0, 0, 10);
    a.OffsetClosed(2);
    a.OffsetClosed(-2);
    ASSERT_EQ(a.Curves.size(), 1u);
    EXPECT_NEAR(std::fabs(TotalArea(a)), 100, 0.01);
    const TABox b = a.BoundingBox();
    EXPECT_NEAR(b.MinX, 0, 1e-3);
    EXPECT_NEAR(b.MaxY, 10, 1e-3);
    // The other way round the corners come back rounded with radius 2.
    TArea in = SquareArea(0, 0, 10);
    in.OffsetClosed(-2);
    in.OffsetClosed(2);
    EXPECT_NEAR(std::fabs(TotalArea(in)), 100 - 16 + 4 * kPi, 0.01);
}

TEST(AreaBoolean, DifferenceLeavesAFrameAndIntersectionTheOverlap) {
    TArea frame = SquareArea(0, 0, 10);
    frame.Difference(SquareArea(2, 2, 6));
    ASSERT_EQ(frame.Curves.size(), 2u);
    EXPECT_NEAR(std::fabs(frame.Curves[0].SignedArea()) - std::fabs(frame.Curves[1].SignedArea()), 100 - 36,
                1e-9);
    TArea overlap = SquareArea(0, 0, 10);
    overlap.Intersection(SquareArea(5, 5, 10));
    ASSERT_EQ(overlap.Curves.size(), 1u);
    EXPECT_NEAR(std::fabs(TotalArea(overlap)), 25, 1e-9);
}

TEST(AreaBoolean, InsideTestHoldsOneWayOnly) {
    EXPECT_TRUE(SquareArea(2, 2, 6).IsInside(SquareArea(0, 0, 10)));
    EXPECT_FALSE(SquareArea(0, 0, 10).IsInside(SquareArea(2, 2, 6)));
    EXPECT_FALSE(SquareArea(8, 8, 6).IsInside(SquareArea(0, 0, 10)));
}

TEST(AreaShapes, CircleOfTinyRadiusKeepsAnInside) {
    TAreaCerchio c(Point2D(1, 1), 0, kTol);
    ASSERT_EQ(c.Curves.size(), 1u);
    EXPECT_NEAR(c.Curves[0].SignedArea(), kPi * 0.002 * 0.002, 1e-12);  // two clockwise half arcs
}

TEST(AreaShapes, CapsuleIsCounterClockwiseWithExactArea) {
    TArea cap = TArea::Capsule(Point2D(0, 0), Point2D(10, 0), 1, kTol);
    EXPECT_NEAR(cap.Curves[0].SignedArea(), -(20 + kPi), 1e-9);
}

TEST(AreaShapes, CapsuleAndCircleTests) {
    const TArea sq = SquareArea(0, 0, 10);
    EXPECT_FALSE(sq.CapsuleLeaves(Point2D(2, 5), Point2D(8, 5), 1));
    EXPECT_TRUE(sq.CapsuleLeaves(Point2D(2, 5), Point2D(9.5, 5), 1));
    EXPECT_FALSE(sq.CircleLeaves(Point2D(5, 5), 2, 2));
    EXPECT_TRUE(sq.CircleLeaves(Point2D(5, 5), 3, 3));
}

TEST(AreaOffsetOpen, InnerSideCutsTheLoopAtTheCrossing) {
    TArea a(kTol);
    TACurva path;
    for (TPlanePoint p : {TPlanePoint{0, 0}, TPlanePoint{10, 0}, TPlanePoint{10, 10}})
        path.AddVertex(TAVertice(p, 0));
    a.AddCurve(path);
    a.OffsetOpen(-1);  // left of the direction of travel: the inner side of the corner
    ASSERT_EQ(a.Curves.size(), 1u);
    const TACurva& c = a.Curves[0];
    ASSERT_EQ(c.Count(), 3);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({0, 1}), 1e-9);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({9, 1}), 1e-9);
    EXPECT_PT_NEAR(c.Vertices[2].Point, TPlanePoint({9, 10}), 1e-9);
    EXPECT_FALSE(c.Closed);
}

TEST(AreaOffsetOpen, OuterSideRoundsTheCorner) {
    TArea a(kTol);
    TACurva path;
    for (TPlanePoint p : {TPlanePoint{0, 0}, TPlanePoint{10, 0}, TPlanePoint{10, 10}})
        path.AddVertex(TAVertice(p, 0));
    a.AddCurve(path);
    a.OffsetOpen(1);
    ASSERT_EQ(a.Curves.size(), 1u);
    const TACurva& c = a.Curves[0];
    ASSERT_EQ(c.Count(), 4);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TPlanePoint({0, -1}), 1e-9);
    EXPECT_PT_NEAR(c.Vertices[1].Point, TPlanePoint({10, -1}), 1e-9);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCCW);
    EXPECT_PT_NEAR(c.Vertices[2].Center, TPlanePoint({10, 0}), 1e-3);
    EXPECT_PT_NEAR(c.Vertices[3].Point, TPlanePoint({11, 10}), 1e-9);
}

TEST(LoopRemoval, PathWithoutCrossingsIsKept) {
    ClipperLib::Path p{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    EXPECT_EQ(RemoveLoops(p), p);
}

}  // namespace
}  // namespace vornik
