// Constructions from circles and lines: feet, the tangent of two circles by
// the pick points, the tangent at an angle.
#include "geometry/tangents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "geometry_asserts.h"

namespace vornik {
namespace {

TEST(Tangents, FeetOnALineAndACircle) {
    EXPECT_PT_NEAR(FootOnLine({0, 0}, {10, 0}, {3, 7}), TPoint2D(3, 0), 1e-12);
    EXPECT_PT_NEAR(FootOnLine({0, 0}, {10, 10}, {10, 0}), TPoint2D(5, 5), 1e-12);
    EXPECT_PT_NEAR(*NearestOnCircle({1, 1}, 5, {1, 20}), TPoint2D(1, 6), 1e-12);
    EXPECT_FALSE(NearestOnCircle({1, 1}, 5, {1, 1}));
}

struct TwoCirclesCase {
    std::string name;
    TPoint2D c2;
    double r2;
    TPoint2D k1, k2;
    bool exists;
    TPoint2D t1, t2;
};

class TangentOfTwoCirclesTest : public testing::TestWithParam<TwoCirclesCase> {};

// The first circle is the unit circle at the origin.
TEST_P(TangentOfTwoCirclesTest, TakesTheOneNearestThePicks) {
    const TwoCirclesCase& c = GetParam();
    const auto t = TangentOfTwoCircles({0, 0}, 1, c.c2, c.r2, c.k1, c.k2);
    ASSERT_EQ(t.has_value(), c.exists);
    if (!t) return;
    EXPECT_PT_NEAR(t->first, c.t1, 1e-12);
    EXPECT_PT_NEAR(t->second, c.t2, 1e-12);
}

const double kCross = 0.2;  // the crossing tangents of unit circles 10 apart touch at x = 1/5
INSTANTIATE_TEST_SUITE_P(
    Table, TangentOfTwoCirclesTest,
    testing::Values(TwoCirclesCase{"UpperOuter", {10, 0}, 1, {0, 2}, {10, 2}, true, {0, 1}, {10, 1}},
                    TwoCirclesCase{"LowerOuter", {10, 0}, 1, {0, -2}, {10, -2}, true, {0, -1}, {10, -1}},
                    TwoCirclesCase{"Crossing",
                                   {10, 0},
                                   1,
                                   {0.2, 1},
                                   {9.8, -1},
                                   true,
                                   {kCross, std::sqrt(1 - kCross * kCross)},
                                   {10 - kCross, -std::sqrt(1 - kCross * kCross)}},
                    TwoCirclesCase{"OneInsideTheOther", {0.5, 0}, 3, {0, 1}, {0, 3}, false, {}, {}},
                    TwoCirclesCase{"SameCentre", {0, 0}, 2, {0, 1}, {0, 2}, false, {}, {}}),
    [](const testing::TestParamInfo<TwoCirclesCase>& p) { return p.param.name; });

// From a point: two touching points outside, the point itself on the
// circle, none inside; each touching line is square to its radius.
TEST(Tangents, FromAPointTwoOneOrNone) {
    const TPoint2D c(0, 0);
    const auto two = TangentPointsFromPoint(c, 5, TPoint2D(10, 0), 1e-9);
    ASSERT_EQ(two.size(), 2u);
    for (const TPoint2D& t : two) {
        EXPECT_NEAR(std::hypot(t.X, t.Y), 5, 1e-12);
        EXPECT_NEAR(t.X * (10 - t.X) + t.Y * (0 - t.Y), 0, 1e-9) << "the radius is square to the line";
        EXPECT_NEAR(t.X, 2.5, 1e-12);
    }
    EXPECT_LT(two[0].Y, 0);
    EXPECT_GT(two[1].Y, 0);
    const auto one = TangentPointsFromPoint(c, 5, TPoint2D(0, 5), 1e-9);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].Y, 5);
    EXPECT_TRUE(TangentPointsFromPoint(c, 5, TPoint2D(1, 1), 1e-9).empty());
}

TEST(Tangents, AtAnAngleOnTheCursorsSide) {
    const auto below = TangentAtAngle({0, 0}, 10, 0, 50, {5, -3});
    EXPECT_PT_NEAR(below.first, TPoint2D(0, -10), 1e-12);
    EXPECT_PT_NEAR(below.second, TPoint2D(50, -10), 1e-12);
    const auto above = TangentAtAngle({0, 0}, 10, 0, 50, {5, 3});
    EXPECT_PT_NEAR(above.first, TPoint2D(0, 10), 1e-12);
}

}  // namespace
}  // namespace vornik
