/*
 * Tests axis-aligned box helpers: normalising corners, union, the all-zero empty box, transformed
 * bounds, enlarging, per-side outcode bits and inclusive containment of screen rectangles. The
 * worked values show that each helper orders the corners of its input boxes before computing.
 */
#include "geometry/box.h"

#include <gtest/gtest.h>

#include "geometry_asserts.h"

using namespace vornik;

TEST(Box, NormaliseSwapsEachAxisAndMakesCartesian) {
    // The homogeneous point (10, 2, 2) is Cartesian (5, 1). After dividing by W, each axis is
    // sorted: X from 5 and 1 gives 1 to 5, and Y from 1 and 4 gives 1 to 4.
    TRect2D r{TPoint2D::Homogeneous(10, 2, 2), Point2D(1, 4)};
    TRect2D n = RectNormalize(r);
    EXPECT_PT_NEAR(n.FirstEdge, Point2D(1, 1), 0.0);
    EXPECT_PT_NEAR(n.SecondEdge, Point2D(5, 4), 0.0);
    // The corners (1, 5, 3) and (2, 0, -3) sort on each axis into (1, 0, -3) and (2, 5, 3).
    TRect3D n3 = RectNormalize(Rect3D(1, 5, 3, 2, 0, -3));
    EXPECT_EQ(n3, Rect3D(1, 0, -3, 2, 5, 3));
}

TEST(Box, UnionNormalisesBoth) {
    // The boxes (0,0)-(2,2) and (3,-1)-(5,1) join into (0,-1)-(5,2) whichever order they are
    // passed in.
    EXPECT_EQ(RectUnion(Rect2D(2, 2, 0, 0), Rect2D(5, -1, 3, 1)), Rect2D(0, -1, 5, 2));
    EXPECT_EQ(RectUnion(Rect2D(5, -1, 3, 1), Rect2D(2, 2, 0, 0)), Rect2D(0, -1, 5, 2));
}

TEST(Box, EmptyBoxIsAllZero) {
    EXPECT_TRUE(IsEmptyRect(kEmptyRect2D));
    EXPECT_TRUE(IsEmptyRect(TRect2D{}));
    // Only an exactly all-zero box is empty. A single coordinate of 1e-300 already makes it not
    // empty.
    EXPECT_FALSE(IsEmptyRect(Rect2D(0, 0, 0, 1e-300)));
}

TEST(Box, TransformTakesAllFourCorners) {
    TMatrix4 m;
    m.RotationZ(45, true);
    // A unit square turned by 45 degrees: its left/top and right/bottom
    // corners give the extreme X values.
    TRect2D r = TransformBox2D(Rect2D(0, 0, 1, 1), m);
    // The corner (0,1) goes to (-h,h), (1,0) to (h,h) and (1,1) to (0,2h), which gives the box
    // (-h,0)-(h,2h). Rotating about Z leaves Z at 0 to 2.
    const double h = std::sqrt(0.5);
    EXPECT_PT_NEAR(r.FirstEdge, Point2D(-h, 0), 1e-12);
    EXPECT_PT_NEAR(r.SecondEdge, Point2D(h, 2 * h), 1e-12);
    TRect3D r3 = TransformBox3D(Rect3D(0, 0, 0, 1, 1, 2), m);
    EXPECT_PT_NEAR(r3.FirstEdge, Point3D(-h, 0, 0), 1e-12);
    EXPECT_PT_NEAR(r3.SecondEdge, Point3D(h, 2 * h, 2), 1e-12);
}

TEST(Box, EnlargeGrowsEverySide) {
    // The corners (4,3) and (1,1) are first ordered into (1,1)-(4,3), then each side moves out by
    // 0.5.
    EXPECT_EQ(EnlargeRect(Rect2D(4, 3, 1, 1), 0.5), Rect2D(0.5, 0.5, 4.5, 3.5));
}

struct OutcodeCase {
    const char* name;
    TPoint2D p;
    int code;
};

class OutcodeTest : public testing::TestWithParam<OutcodeCase> {};

// A point on the border, even the corner (10,5), has code 0. A point past two sides gets both bits
// ORed together.
TEST_P(OutcodeTest, BitsPerSide) {
    EXPECT_EQ(Outcode(GetParam().p, Rect2D(0, 0, 10, 5)), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Kernel, OutcodeTest,
    testing::Values(OutcodeCase{"Inside", {5, 2}, 0}, OutcodeCase{"OnCorner", {10, 5}, 0},
                    OutcodeCase{"Left", {-1, 2}, kOutLeft}, OutcodeCase{"Right", {11, 2}, kOutRight},
                    OutcodeCase{"Below", {5, -1}, kOutBottom}, OutcodeCase{"Above", {5, 6}, kOutTop},
                    OutcodeCase{"LeftAbove", {-1, 6}, kOutLeft | kOutTop},
                    OutcodeCase{"RightBelow", {11, -1}, kOutRight | kOutBottom}),
    [](const testing::TestParamInfo<OutcodeCase>& p) { return p.param.name; });

// The bits are pinned so that combinations keep fixed values, for example left plus top is 9.
TEST(Box, OutcodeBitValuesAreFixed) {
    EXPECT_EQ(kOutLeft, 1);
    EXPECT_EQ(kOutBottom, 2);
    EXPECT_EQ(kOutRight, 4);
    EXPECT_EQ(kOutTop, 8);
}

TEST(Box, ScreenRectInRectIncludesBorders) {
    TScreenRect outer{0, 0, 100, 50};
    // Borders are inclusive: equal rectangles count as inside, and one coordinate just past any
    // side fails.
    EXPECT_TRUE(RectInRect({0, 0, 100, 50}, outer));
    EXPECT_TRUE(RectInRect({10, 10, 20, 20}, outer));
    EXPECT_FALSE(RectInRect({10, 10, 101, 20}, outer));
    EXPECT_FALSE(RectInRect({-1, 10, 20, 20}, outer));
    EXPECT_FALSE(RectInRect({10, 10, 20, 51}, outer));
}
