/*
 * Checks the point and scalar helpers: conversion of homogeneous points to cartesian ones,
 * tolerance comparisons of doubles and points, vector arithmetic and angle functions. Tolerance
 * cases set SystemTol through ScopedTolerances, and ArcCos is checked at the borders where
 * rounding pushes a cosine past plus or minus 1.
 */
#include "geometry/point.h"

#include <gtest/gtest.h>

#include "geometry_asserts.h"

using namespace vornik;

TEST(CartesianPoint, DividesByWUnlessWIsOneOrZero) {
    // W = 2 divides to (2, 3), while W = 0 is returned unchanged.
    EXPECT_PT_NEAR(CartesianPoint2D(TPoint2D::Homogeneous(4, 6, 2)), Point2D(2, 3), 0.0);
    TPoint2D atInfinity = TPoint2D::Homogeneous(4, 6, 0);
    EXPECT_PT_NEAR(CartesianPoint2D(atInfinity), atInfinity, 0.0);
    EXPECT_PT_NEAR(CartesianPoint3D(TPoint3D::Homogeneous(2, 4, 6, 2)), Point3D(1, 2, 3), 0.0);
}

struct ToleranceCase {
    const char* name;
    double a, b;
    bool equal;
};

class IsEqualTest : public testing::TestWithParam<ToleranceCase> {};

TEST_P(IsEqualTest, ComparesInclusively) {
    ScopedTolerances tol({.SystemTol = 0.125});  // a binary fraction keeps the borders exact
    const auto& c = GetParam();
    EXPECT_EQ(IsEqual(c.a, c.b), c.equal);
    EXPECT_EQ(IsEqual(c.b, c.a), c.equal);
    EXPECT_EQ(IsNotEqual(c.a, c.b), !c.equal);
}

INSTANTIATE_TEST_SUITE_P(Kernel, IsEqualTest,
                         testing::Values(ToleranceCase{"Same", 3, 3, true},
                                         ToleranceCase{"OneToleranceApart", 3, 3.125, true},
                                         ToleranceCase{"TwoTolerancesApart", 3, 3.25, false},
                                         ToleranceCase{"JustBeyond", 1, 1.126, false}),
                         [](const testing::TestParamInfo<ToleranceCase>& p) { return p.param.name; });

TEST(IsEqual, DefaultToleranceBorders) {
    const double tol = SystemTol();
    // The first argument of IsEqualTol is the tolerance, and a difference of exactly that much
    // counts as equal.
    EXPECT_TRUE(IsEqualTol(tol, 0.0, tol));
    EXPECT_FALSE(IsEqual(0.0, 2 * tol));
    // These calls hold when the second argument is at least the first minus SystemTol. So 2 and 1
    // - tol / 2 pass, but 1 - 2 * tol does not.
    EXPECT_TRUE(IsGreaterOrEqual(1, 2));
    EXPECT_TRUE(IsGreaterOrEqual(1, 1 - tol / 2));
    EXPECT_FALSE(IsGreaterOrEqual(1, 1 - 2 * tol));
}

TEST(IsSamePoint2D, DifferentWComparesCartesianEqualWComparesRaw) {
    // (1, 2) written with W = 1 and W = 2 is one position.
    EXPECT_TRUE(IsSamePoint2D(Point2D(1, 2), TPoint2D::Homogeneous(2, 4, 2)));
    EXPECT_TRUE(IsSamePoint2D(TPoint2D::Homogeneous(2, 4, 2), Point2D(1, 2)));
    // With equal W no division happens: (2, 4; 2) and (1, 2; 2) differ.
    EXPECT_FALSE(IsSamePoint2D(TPoint2D::Homogeneous(2, 4, 2), TPoint2D::Homogeneous(1, 2, 2)));
    // The third argument is the tolerance, and each coordinate differs by exactly 0.5.
    EXPECT_TRUE(IsSamePoint2D(Point2D(0, 0), Point2D(0.5, -0.5), 0.5));
    EXPECT_FALSE(IsSamePoint3D(Point3D(0, 0, 0), Point3D(0, 0, 1)));
}

TEST(Vectors, BasicOperations) {
    // (8, 10; 2) is read as (4, 5) before subtracting.
    EXPECT_PT_NEAR(Vector2D(Point2D(1, 1), TPoint2D::Homogeneous(8, 10, 2)), (TVector2D{3, 4}), 0.0);
    EXPECT_DOUBLE_EQ(PointDistance2D(Point2D(0, 0), Point2D(3, 4)), 5);
    EXPECT_PT_NEAR(Normalize2D({3, 4}), (TVector2D{0.6, 0.8}), 1e-15);
    // Zero vectors normalise to zero.
    EXPECT_PT_NEAR(Normalize2D({0, 0}), (TVector2D{0, 0}), 0.0);
    EXPECT_PT_NEAR(Normalize3D({0, 0, 0}), (TVector3D{0, 0, 0}), 0.0);
    EXPECT_PT_NEAR(CrossProduct3D({1, 0, 0}, {0, 1, 0}), (TVector3D{0, 0, 1}), 0.0);
    EXPECT_PT_NEAR(CrossProduct3D({0, 1, 0}, {1, 0, 0}), (TVector3D{0, 0, -1}), 0.0);
    EXPECT_PT_NEAR(RotateVector2D({1, 0}, kPi / 2), (TVector2D{0, 1}), 1e-15);
    EXPECT_PT_NEAR(PolarPoint(Point2D(1, 1), 2, kPi), Point2D(-1, 1), 1e-15);
}

TEST(Angles, VectorAngleRanges) {
    // VectorAngle gives signed angles, -pi/2 for straight down, while VectorAngle2Pi gives 3pi/2
    // for the same vector.
    EXPECT_ANGLE_NEAR(VectorAngle(Point2D(0, 0), Point2D(-1, 0)), kPi, 0.0);
    EXPECT_ANGLE_NEAR(VectorAngle(Point2D(0, 0), Point2D(0, -1)), -kPi / 2, 0.0);
    EXPECT_ANGLE_NEAR(VectorAngle2Pi(Point2D(0, 0), Point2D(0, -1)), 3 * kPi / 2, 0.0);
    EXPECT_ANGLE_NEAR(VectorAngle2Pi(Point2D(0, 0), Point2D(1, 0)), 0.0, 0.0);
    EXPECT_ANGLE_NEAR(VectorsAngle({1, 0}, {-1, 1}), 3 * kPi / 4, 1e-15);
    EXPECT_DOUBLE_EQ(RadToDeg(DegToRad(30)), 30);
}

TEST(Angles, ArcCosTakesRoundedArgumentsAsTheBorder) {
    // Arguments just past plus or minus 1 are clamped, giving exactly 0 and pi.
    EXPECT_EQ(ArcCos(1 + 1e-15), 0.0);
    EXPECT_EQ(ArcCos(-1 - 1e-15), kPi);
    EXPECT_ANGLE_NEAR(ArcCos(0.5), kPi / 3, 1e-15);
    // Parallel vectors whose normalised dot product rounds above 1.
    EXPECT_EQ(VectorsAngle({0.1, 0.7}, {0.3, 2.1}), 0.0);
}
