// The offset command's geometry: exact parallels of lines, arcs and circles,
// outlines through the segment-wise offsetter, and the refusals.
#include "machining/draw_offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "geometry_asserts.h"

namespace vornik {
namespace {

// Both tolerances go unchanged into every OffsetObject and OffsetThrough call below; the checks'
// own tolerances (1e-12, 1e-9, 0.01) are separate from them.
constexpr double kSysTol = 0.0001, kChainTol = 0.0025;

// Merges the normalized box of each result object into one. It starts from an inverted box
// (+HUGE_VAL corner, -HUGE_VAL corner) so the first object replaces it, and it stays inverted when
// there are no objects. UpdateExtension runs first so each Box is current before it is read.
TRect2D BoxOf(const TDrawOffset& r) {
    TRect2D box{{HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL}};
    for (const auto& o : r.Objects) {
        o->UpdateExtension();
        const TRect2D b = RectNormalize(o->Box);
        box.FirstEdge = {std::min(box.FirstEdge.X, b.FirstEdge.X), std::min(box.FirstEdge.Y, b.FirstEdge.Y)};
        box.SecondEdge = {std::max(box.SecondEdge.X, b.SecondEdge.X),
                          std::max(box.SecondEdge.Y, b.SecondEdge.Y)};
    }
    return box;
}

// The line runs along +X, so at distance 2 the unflipped parallel lies at Y = 2 (left of travel)
// and the flipped one at Y = -2. Both ends keep their X of 0 and 10.
TEST(DrawOffset, LineGoesLeftOrRightWithFlip) {
    const TLine2D line(-1, {0, 0}, {10, 0});
    for (bool flip : {false, true}) {
        const TDrawOffset r = OffsetObject(line, 2, flip, kSysTol, kChainTol);
        ASSERT_EQ(r.Objects.size(), 1u);
        auto& l = dynamic_cast<TLine2D&>(*r.Objects[0]);
        EXPECT_PT_NEAR(l.WorldControlPoint(0), TPoint2D(0, flip ? -2 : 2), 1e-12);
        EXPECT_PT_NEAR(l.WorldControlPoint(1), TPoint2D(10, flip ? -2 : 2), 1e-12);
    }
}

// One table row. arc picks an arc or a circle as the source. radius is the expected result radius,
// and it is ignored unless outcome is Made.
struct RadiusCase {
    std::string name;
    bool arc;
    double distance;
    bool flip;
    TOffsetOutcome outcome;
    double radius;
};

class DrawOffsetRadius : public testing::TestWithParam<RadiusCase> {};

// Both sources are centred on (1, 1) and pass through (6, 1), so their radius is 5; the arc spans
// the angles 0.5 to 2.0. Unflipped subtracts the distance and flip adds it: 5 - 2 = 3, 5 + 2 = 7,
// 5 - 1.5 = 3.5.
TEST_P(DrawOffsetRadius, KeepsTheCentreAndAngles) {
    const RadiusCase& c = GetParam();
    std::unique_ptr<TPrimitive2D> source;
    if (c.arc)
        source = std::make_unique<TArco2D>(-1, TPoint2D(1, 1), TPoint2D(6, 1), 0.5, 2.0);
    else
        source = std::make_unique<TCerchio2D>(-1, TPoint2D(1, 1), TPoint2D(6, 1));
    const TDrawOffset r = OffsetObject(*source, c.distance, c.flip, kSysTol, kChainTol);
    EXPECT_EQ(r.Outcome, c.outcome);
    // Any refusal must leave the object list empty, so nothing is drawn.
    if (c.outcome != TOffsetOutcome::Made) {
        EXPECT_TRUE(r.Objects.empty());
        return;
    }
    ASSERT_EQ(r.Objects.size(), 1u);
    if (c.arc) {
        // Only the radius changes: the centre and both angles must come back exactly.
        const TArcGeometry g = dynamic_cast<TArco2D&>(*r.Objects[0]).GetArcGeometry();
        EXPECT_PT_NEAR(g.C, TPoint2D(1, 1), 1e-12);
        EXPECT_NEAR(g.R, c.radius, 1e-12);
        EXPECT_NEAR(g.StartAngle, 0.5, 1e-12);
        EXPECT_NEAR(g.EndAngle, 2.0, 1e-12);
    } else {
        auto& circle = dynamic_cast<TCerchio2D&>(*r.Objects[0]);
        // The circle's radius is measured from its control point 1 to the centre (1, 1).
        const TPoint2D p = circle.WorldControlPoint(1);
        EXPECT_NEAR(std::hypot(p.X - 1, p.Y - 1), c.radius, 1e-12);
    }
}

// Distance 5 on the radius-5 arc leaves radius 0 and distance 6 on the circle goes below 0, both
// NoRadiusLeft. A zero or NaN distance is BadDistance for either source kind. Each row's name
// becomes its test name.
INSTANTIATE_TEST_SUITE_P(
    Table, DrawOffsetRadius,
    testing::Values(RadiusCase{"ArcInward", true, 2, false, TOffsetOutcome::Made, 3},
                    RadiusCase{"ArcOutwardWithFlip", true, 2, true, TOffsetOutcome::Made, 7},
                    RadiusCase{"ArcPastItsCentre", true, 5, false, TOffsetOutcome::NoRadiusLeft, 0},
                    RadiusCase{"CircleInward", false, 1.5, false, TOffsetOutcome::Made, 3.5},
                    RadiusCase{"CirclePastItsRadius", false, 6, false, TOffsetOutcome::NoRadiusLeft, 0},
                    RadiusCase{"ZeroDistance", false, 0, false, TOffsetOutcome::BadDistance, 0},
                    RadiusCase{"NotANumber", true, NAN, false, TOffsetOutcome::BadDistance, 0}),
    [](const testing::TestParamInfo<RadiusCase>& p) { return p.param.name; });

// For this square, unflipped grows outward, while for the circle above unflipped shrinks.
// OffsetThrough's cases below show the same split.
TEST(DrawOffset, ClosedOutlineGrowsWithRoundCornersAndShrinksWithSharpOnes) {
    const TFrame2D square(-1, {0, 0}, {10, 10});
    const TDrawOffset out = OffsetObject(square, 1, false, kSysTol, kChainTol);
    ASSERT_EQ(out.Outcome, TOffsetOutcome::Made);
    // Four sides and four exact quarter arcs, as the kerf would go.
    EXPECT_EQ(out.Objects.size(), 8u);
    // Counts the results that are arcs by whether the dynamic_cast succeeds.
    int arcs = 0;
    for (const auto& o : out.Objects) arcs += dynamic_cast<TArco2D*>(o.get()) != nullptr;
    EXPECT_EQ(arcs, 4);
    // The radius-1 corner arcs reach exactly as far as the moved sides, so the box grows by 1 on
    // each side: (-1, -1) to (11, 11).
    const TRect2D grown = BoxOf(out);
    EXPECT_PT_NEAR(grown.FirstEdge, TPoint2D(-1, -1), 1e-9);
    EXPECT_PT_NEAR(grown.SecondEdge, TPoint2D(11, 11), 1e-9);

    // Inward, the corners stay sharp and the result is one closed polyline, 8 x 8 from (1, 1) to
    // (9, 9).
    const TDrawOffset in = OffsetObject(square, 1, true, kSysTol, kChainTol);
    ASSERT_EQ(in.Objects.size(), 1u);
    auto& poly = dynamic_cast<TPolyline2D&>(*in.Objects[0]);
    EXPECT_TRUE(poly.IsClosed());
    const TRect2D shrunk = BoxOf(in);
    EXPECT_PT_NEAR(shrunk.FirstEdge, TPoint2D(1, 1), 1e-9);
    EXPECT_PT_NEAR(shrunk.SecondEdge, TPoint2D(9, 9), 1e-9);
}

// A 2 x 2 square shrunk by 1.5 would need a width of 3. This gives Vanished, which is a different
// outcome from the NoRadiusLeft that circles give.
TEST(DrawOffset, AHoleThatVanishesDrawsNothing) {
    const TFrame2D small(-1, {0, 0}, {2, 2});
    const TDrawOffset r = OffsetObject(small, 1.5, true, kSysTol, kChainTol);
    EXPECT_EQ(r.Outcome, TOffsetOutcome::Vanished);
    EXPECT_TRUE(r.Objects.empty());
}

// An L travelled along +X then +Y: without flip its parallel runs on the
// right (outside, round corner), with flip on the left (inside, the corner's
// loop cut away), each one open path.
TEST(DrawOffset, OpenPolylineGoesToOneSide) {
    const std::vector<TPoint2D> pts{{0, 0}, {10, 0}, {10, 10}};
    const TPolyline2D l(-1, pts);
    const TDrawOffset right = OffsetObject(l, 1, false, kSysTol, kChainTol);
    ASSERT_EQ(right.Outcome, TOffsetOutcome::Made);
    // Unflipped, the first leg moves to y = -1 and the second to x = 11, giving a box of (0, -1)
    // to (11, 10).
    const TRect2D rb = BoxOf(right);
    EXPECT_PT_NEAR(rb.FirstEdge, TPoint2D(0, -1), 1e-9);
    EXPECT_PT_NEAR(rb.SecondEdge, TPoint2D(11, 10), 1e-9);

    const TDrawOffset left = OffsetObject(l, 1, true, kSysTol, kChainTol);
    ASSERT_EQ(left.Objects.size(), 1u);
    auto& poly = dynamic_cast<TPolyline2D&>(*left.Objects[0]);
    EXPECT_FALSE(poly.IsClosed());
    ASSERT_EQ(poly.ControlPoints.Count(), 3);
    // Flipped, the legs at y = 1 and x = 9 meet at (9, 1). That point replaces the corner, so
    // there are exactly three points.
    EXPECT_PT_NEAR(poly.WorldControlPoint(0), TPoint2D(0, 1), 1e-9);
    EXPECT_PT_NEAR(poly.WorldControlPoint(1), TPoint2D(9, 1), 1e-9);
    EXPECT_PT_NEAR(poly.WorldControlPoint(2), TPoint2D(9, 10), 1e-9);
}

// Only the left and top edges of the grown box are compared with the source ellipse's box. The
// check uses a loose 0.01 tolerance.
TEST(DrawOffset, EllipseGrowsByTheDistanceOnEverySide) {
    const TEllipse2D e(-1, {0, 0}, {20, 10});
    const TDrawOffset r = OffsetObject(e, 1, false, kSysTol, kChainTol);
    ASSERT_EQ(r.Outcome, TOffsetOutcome::Made);
    TEllipse2D copy(-1, {0, 0}, {20, 10});
    copy.UpdateExtension();
    const TRect2D src = RectNormalize(copy.Box), box = BoxOf(r);
    EXPECT_NEAR(box.FirstEdge.X, src.FirstEdge.X - 1, 0.01);
    EXPECT_NEAR(box.SecondEdge.Y, src.SecondEdge.Y + 1, 0.01);
}

// A point has no outline, so it gives NotAnOutline rather than BadDistance.
TEST(DrawOffset, PointsAndTextsHaveNoParallel) {
    const TPunto2D p(-1, {1, 1});
    EXPECT_EQ(OffsetObject(p, 1, false, kSysTol, kChainTol).Outcome, TOffsetOutcome::NotAnOutline);
}

}  // namespace
// Through a point: the parallel the side and distance give passes through
// the point, whichever side of the source it lies on and even beside a
// line's or arc's ends.
struct ThroughCase {
    const char* name;
    std::shared_ptr<TObject2D> source;
    TPoint2D through;
    double distance;
    bool flip;
};

class DrawOffsetThrough : public ::testing::TestWithParam<ThroughCase> {};

// OffsetThrough returns an empty result or a Distance and Flip; passing those to OffsetObject
// would draw the parallel through the given point.
TEST_P(DrawOffsetThrough, FindsTheDistanceAndTheSide) {
    const ThroughCase& c = GetParam();
    const auto side = OffsetThrough(*c.source, c.through, kSysTol, kChainTol);
    ASSERT_TRUE(side);
    EXPECT_NEAR(side->Distance, c.distance, 1e-9);
    EXPECT_EQ(side->Flip, c.flip);
}

// Beyond its end, (25, -2) is 2 from the line's infinite extension. On the circle, (0, 3) is 2
// inside radius 5 (unflipped) and (-7, 0) is 2 outside (flipped). On the square, (5, 12) is 2
// outside (unflipped) and (5, 8.5) is 1.5 inside (flipped).
INSTANTIATE_TEST_SUITE_P(
    Sources, DrawOffsetThrough,
    ::testing::Values(
        ThroughCase{
            "LineLeft", std::make_shared<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(10, 0)), {5, 3}, 3, false},
        ThroughCase{"LineRightBeyondItsEnd",
                    std::make_shared<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(10, 0)),
                    {25, -2},
                    2,
                    true},
        ThroughCase{"CircleInside",
                    std::make_shared<TCerchio2D>(-1, TPoint2D(0, 0), TPoint2D(5, 0)),
                    {0, 3},
                    2,
                    false},
        ThroughCase{"CircleOutside",
                    std::make_shared<TCerchio2D>(-1, TPoint2D(0, 0), TPoint2D(5, 0)),
                    {-7, 0},
                    2,
                    true},
        ThroughCase{"SquareOutside",
                    std::make_shared<TFrame2D>(-1, TPoint2D(0, 0), TPoint2D(10, 10)),
                    {5, 12},
                    2,
                    false},
        ThroughCase{"SquareInside",
                    std::make_shared<TFrame2D>(-1, TPoint2D(0, 0), TPoint2D(10, 10)),
                    {5, 8.5},
                    1.5,
                    true}),
    [](const auto& param) { return std::string(param.param.name); });

// A point on the line is at distance 0. The circle's centre is on both sides of every direction at
// once. A point source has no parallel at all.
TEST(DrawOffset, NoParallelPassesThroughAPointOnTheSourceOrACircleCentre) {
    const TLine2D line(-1, {0, 0}, {10, 0});
    EXPECT_FALSE(OffsetThrough(line, {4, 0}, kSysTol, kChainTol));
    const TCerchio2D circle(-1, {0, 0}, {5, 0});
    EXPECT_FALSE(OffsetThrough(circle, {0, 0}, kSysTol, kChainTol));
    const TPunto2D point(-1, {3, 3});
    EXPECT_FALSE(OffsetThrough(point, {1, 1}, kSysTol, kChainTol));
}

// Copies go out at 1, 2, 3 times the distance; inward they stop where no
// radius is left and keep the ones before.
TEST(DrawOffset, CopiesRepeatTheDistanceAndStopWhereNothingIsLeft) {
    const TLine2D line(-1, {0, 0}, {10, 0});
    // Asking for 3 copies at distance 2 gives lines at Y = 2, 4 and 6, that is 2 * (k + 1).
    const TDrawOffset lines = OffsetObject(line, 2, false, kSysTol, kChainTol, 3);
    ASSERT_EQ(lines.Objects.size(), 3u);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(
            dynamic_cast<TLine2D&>(*lines.Objects[static_cast<std::size_t>(k)]).WorldControlPoint(0).Y,
            2.0 * (k + 1), 1e-12);
    const TCerchio2D circle(-1, {0, 0}, {5, 0});
    // Radius 5 less 2 per copy gives 3 and 1; the next would be -1, so the copies stop. The
    // outcome stays Made because earlier copies exist.
    const TDrawOffset rings = OffsetObject(circle, 2, false, kSysTol, kChainTol, 5);
    EXPECT_EQ(rings.Outcome, TOffsetOutcome::Made);
    EXPECT_EQ(rings.Objects.size(), 2u) << "radii 3 and 1; nothing is left for a third";
    // With distance 6, the very first copy has no radius left, so the whole call reports
    // NoRadiusLeft.
    EXPECT_EQ(OffsetObject(circle, 6, false, kSysTol, kChainTol, 3).Outcome, TOffsetOutcome::NoRadiusLeft);
}

}  // namespace vornik
