/*
 * Checks TMatrix4, a 4x4 transform applied to row-vector points, so a product a * b maps a point
 * through a first and then through b. Setters such as Translation and RotationZ return the matrix
 * for chaining; Translate, Rotate, Scale and MirrorBy multiply on the right, and PreRotateZDeg
 * multiplies on the left. Other tests fix which entries the point transforms read and when
 * inversion returns identity. The stream layout is sixteen doubles row by row, and a 3x3 legacy
 * form is widened when loaded.
 */
#include "geometry/matrix.h"

#include <gtest/gtest.h>

#include "geometry/exceptions.h"
#include "geometry/stream.h"
#include "geometry_asserts.h"

using namespace vornik;

TEST(Matrix, CreatedAsIdentity) {
    TMatrix4 m;
    EXPECT_TRUE(m.IsIdentity());
    EXPECT_TRUE(IsEqual(m, IdentityMatrix()));
    m.Translation(1, 2, 3).SetIdentity();
    EXPECT_TRUE(m.IsIdentity());
}

TEST(Matrix, ProductAppliesLeftFactorFirst) {
    TMatrix4 t, r;
    t.Translation(5, 0, 0);
    r.RotationZ(90, true);
    // Under t * r, (1, 0) moves to (6, 0) and then turns to (0, 6); under r * t it turns to (0, 1)
    // and then moves to (5, 1).
    EXPECT_PT_NEAR((t * r).TransformPoint2D(Point2D(1, 0)), Point2D(0, 6), 1e-12);
    EXPECT_PT_NEAR((r * t).TransformPoint2D(Point2D(1, 0)), Point2D(5, 1), 1e-12);
    // Post-multiplying steps keeps the same order.
    TMatrix4 steps;
    // Rotate takes radians here, chosen by false, where RotationZ above took degrees with true.
    steps.Translate(5, 0, 0).Rotate(kPi / 2, false);
    EXPECT_PT_NEAR(steps.TransformPoint2D(Point2D(1, 0)), Point2D(0, 6), 1e-12);
}

TEST(Matrix, MultiplyMayOverwriteEitherFactor) {
    TMatrix4 a, b;
    a.Translation(1, 2, 0);
    b.Scaling(2, 3, 1);
    TMatrix4 expected = a * b;
    TMatrix4 a2 = a, b2 = b;
    // The result object is also a factor, so Multiply must not read entries it has already
    // written.
    EXPECT_EQ(a2.Multiply(a2, b), expected);
    EXPECT_EQ(b2.Multiply(a, b2), expected);
}

TEST(Matrix, PreRotateTurnsBeforeTheExistingSteps) {
    TMatrix4 m;
    m.Translation(10, 0, 0).PreRotateZDeg(90);  // clockwise quarter turn, then the translation
    // Tracing (1, 0): the turn gives (0, -1), and the translation then gives (10, -1).
    EXPECT_PT_NEAR(m.TransformPoint2D(Point2D(1, 0)), Point2D(10, -1), 1e-12);
}

struct MirrorCase {
    const char* name;
    int kind;
    TPoint2D expected;
};

class MirrorTest : public testing::TestWithParam<MirrorCase> {};

TEST_P(MirrorTest, MapsOneTwo) {
    TMatrix4 m;
    m.Mirror(GetParam().kind);
    EXPECT_PT_NEAR(m.TransformPoint2D(Point2D(1, 2)), GetParam().expected, 0.0);
    TMatrix4 by;
    by.Translation(1, 1, 0).MirrorBy(GetParam().kind);
    // MirrorBy multiplies on the right, so it equals the translation times the plain mirror.
    EXPECT_EQ(by, TMatrix4().Translation(1, 1, 0) * m);
}

INSTANTIATE_TEST_SUITE_P(Kernel, MirrorTest,
                         testing::Values(MirrorCase{"AboutXAxis", 0, {1, -2}},
                                         MirrorCase{"AboutYAxis", 1, {-1, 2}},
                                         MirrorCase{"ThroughOrigin", 2, {-1, -2}},
                                         MirrorCase{"UnknownKindIsIdentity", 7, {1, 2}}),
                         [](const testing::TestParamInfo<MirrorCase>& p) { return p.param.name; });

TEST(Matrix, TransformPoint2DIgnoresRowAndColumnTwoAndComputesW) {
    TMatrix4 m;
    m.M[2][0] = 100;  // row 2 would move X if Z took part
    m.M[0][2] = 100;
    m.M[0][3] = 0.5;  // X feeds the new W
    m.M[3][1] = 3;
    // Only rows and columns 0, 1 and 3 are read: X = 2, Y = 1 + M[3][1] = 4 and W = 2 * M[0][3] +
    // 1 = 2.
    TPoint2D p = m.TransformPoint2D(Point2D(2, 1));
    EXPECT_PT_NEAR(p, TPoint2D::Homogeneous(2, 4, 2), 0.0);
    // The 3D form also reads index 2: X = 2 + M[2][0] = 102 and Z = 2 * M[0][2] + M[2][2] = 201.
    EXPECT_PT_NEAR(m.TransformPoint3D(Point3D(2, 1, 1)), TPoint3D::Homogeneous(102, 4, 201, 2), 0.0);
}

struct InvertCase {
    const char* name;
    double scale;
    bool invertible;
};

class InvertTest : public testing::TestWithParam<InvertCase> {};

TEST_P(InvertTest, SmallDeterminantGivesIdentity) {
    const auto& c = GetParam();
    TMatrix4 m;
    // The determinant is the scale squared. 0.01 gives 1e-4 and still inverts, while 0.001 gives
    // 1e-6 and, like 0, makes Inverted return identity.
    m.Scaling(c.scale, c.scale, 1).Translate(3, -4, 0);
    TMatrix4 inv = m.Inverted();
    if (c.invertible) {
        EXPECT_PT_NEAR(inv.TransformPoint2D(m.TransformPoint2D(Point2D(7, 9))), Point2D(7, 9), 1e-9);
        EXPECT_PT_NEAR(m.TransformPoint2D(inv.TransformPoint2D(Point2D(7, 9))), Point2D(7, 9), 1e-9);
    } else {
        EXPECT_TRUE(inv.IsIdentity());
    }
}

INSTANTIATE_TEST_SUITE_P(Kernel, InvertTest,
                         testing::Values(InvertCase{"Determinant1e4", 0.01, true},
                                         InvertCase{"Determinant1e6", 0.001, false},
                                         InvertCase{"Singular", 0, false}, InvertCase{"Large", 250, true}),
                         [](const testing::TestParamInfo<InvertCase>& p) { return p.param.name; });

TEST(Matrix, InvertOfAGeneralMatrix) {
    TMatrix4 m;
    m.RotationZ(33, true).Translate(2, -7, 4).Scale(2, 0.5, 3);
    // Feeds X into W, so the matrix is projective, and the product must still be identity entry by
    // entry.
    m.M[0][3] = 0.01;  // a perspective term too
    TMatrix4 product = m * m.Inverted();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(product.M[i][j], i == j ? 1 : 0, 1e-12) << i << "," << j;
}

TEST(Matrix, AssignNothingGivesIdentity) {
    TMatrix4 a, b;
    a.Translation(1, 2, 3);
    b.Assign(&a);
    EXPECT_EQ(a, b);
    b.Assign(nullptr);
    EXPECT_TRUE(b.IsIdentity());
    // Equality is exact.
    TMatrix4 c;
    // IsIdentity has no tolerance, so even 1e-300 off the diagonal fails it.
    c.M[3][0] = 1e-300;
    EXPECT_FALSE(c.IsIdentity());
}

TEST(MatrixStream, RoundTripsRowByRowIn128Bytes) {
    TMatrix4 m;
    m.RotationZ(0.3, false).Translate(1.5, -2.5, 3);
    TStreamWriter w;
    m.SaveToStream(w);
    // Sixteen doubles of eight bytes each.
    ASSERT_EQ(w.Size(), 128u);
    TStreamReader r(w.Bytes());
    // The first values read are M[0][0] and then M[0][1], so rows are stored one after another.
    EXPECT_DOUBLE_EQ(r.ReadDouble(), m.M[0][0]);
    EXPECT_DOUBLE_EQ(r.ReadDouble(), m.M[0][1]);
    TStreamReader all(w.Bytes());
    TMatrix4 back;
    back.LoadFromStream(all);
    EXPECT_EQ(back, m);
    EXPECT_TRUE(all.AtEnd());
}

TEST(MatrixStream, ShortStreamFailsAndKeepsTheMatrix) {
    TStreamWriter w;
    TMatrix4().Translation(1, 1, 1).SaveToStream(w);
    std::vector<std::uint8_t> bytes = w.Bytes();
    // This leaves 127 bytes, one short of the last double.
    bytes.pop_back();
    TStreamReader r(bytes);
    TMatrix4 m;
    EXPECT_THROW(m.LoadFromStream(r), ECADFileNotValid);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(MatrixStream, Legacy3x3ConvertsTo2DRowsAndColumns) {
    const double a[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    TStreamWriter w;
    for (const auto& row : a)
        for (double v : row) w.WriteDouble(v);
    // Nine doubles of eight bytes each, with no header.
    ASSERT_EQ(w.Size(), 72u);
    TStreamReader r(w.Bytes());
    TMatrix4 m = TMatrix4::LoadLegacyFromStream(r);
    // Index 2 of the 3x3 moves to index 3, and the new row and column 2 are those of identity.
    const double expected[4][4] = {{1, 2, 0, 3}, {4, 5, 0, 6}, {0, 0, 1, 0}, {7, 8, 0, 9}};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_EQ(m.M[i][j], expected[i][j]) << i << "," << j;
    // The legacy matrix maps a 2D point the same way as it did as 3x3.
    EXPECT_PT_NEAR(m.TransformPoint2D(Point2D(1, 1)), TPoint2D::Homogeneous(12, 15, 18), 0.0);
}
