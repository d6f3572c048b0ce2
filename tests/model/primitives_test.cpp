/*
 * Exercises the 2D primitive classes through factories from New and Poly, which build a fresh
 * object on every call so that parameterised cases never share state. Profile tests read
 * tessellated outline points between BeginUseProfilePoints and EndUseProfilePoints, and closure
 * tests compare the first and last profile points. Pick tests call OnMe with a 0.5 aperture and
 * check the returned code and distance. Record tests save a primitive, load the bytes back through
 * its class and save again, requiring identical bytes. The remaining tests cover polyline
 * conversion, transform-applied copies, arc geometry under mirroring, offsets, intersections and
 * preview styling.
 */
#include "model/primitives.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geometry/exceptions.h"
#include "geometry_asserts.h"
#include "model/class_registry.h"
#include "model/primitive_geometry.h"
#include "model_bytes.h"

namespace vornik {
namespace {

using test::Bytes;
using Make = std::function<std::unique_ptr<TPrimitive2D>()>;

// Captures the arguments by value so the returned factory can be called repeatedly; every object
// gets 1 as its leading constructor argument.
template <typename T, typename... A>
Make New(A... args) {
    return [=] { return std::unique_ptr<TPrimitive2D>(new T(1, args...)); };
}

const TPoint2D O(0, 0);

// ---- profiles ----

struct ProfileCase {
    const char* name;
    Make make;
    // Total number of profile points; entries in points may use negative indices, which count back
    // from this total.
    int count;
    std::vector<std::pair<int, TPoint2D>> points;  // index, expected point
};

class Profiles : public testing::TestWithParam<ProfileCase> {};

TEST_P(Profiles, HaveTheirCountsAndPoints) {
    auto prim = GetParam().make();
    auto* curve = dynamic_cast<TOutline2D*>(prim.get());
    ASSERT_NE(curve, nullptr);
    // Profile points are only reliably present inside a Begin/End pair; a later test shows
    // ProfilePoints throwing outside one when KeepProfile is off.
    curve->BeginUseProfilePoints();
    const TPointsSet2D& pts = curve->ProfilePoints();
    EXPECT_EQ(pts.Count(), GetParam().count);
    // A negative index counts from the end: with 51 points, -1 reads index 50.
    for (auto [i, p] : GetParam().points) EXPECT_PT_NEAR(pts.Get(i < 0 ? pts.Count() + i : i), p, 1e-12) << i;
    curve->EndUseProfilePoints();
}

TArco2D* ClockwiseQuarter() {
    // Angles 0 and pi/2 by the clockwise (Y-mirrored) rule: points (10, 0) and (0, -10).
    auto* a = new TArco2D(1, O, Point2D(10, 0), 0, kPi / 2);
    // Control point 3 holds the end point, so it is overwritten to match the clockwise rule before
    // the direction is switched; the returned raw pointer is owned by the unique_ptr its test case
    // builds.
    a->ControlPoints.SetPoint(3, Point2D(0, -10));
    a->SetDirection(kArcClockwise);
    return a;
}

// Index 49 lies at 49 * kQ, but the last point, index 50, sits on the end angle itself rather than
// at 50 * kQ, as the first case below expects.
const double kQ = (kPi / 2) / 51;  // the quarter arc's step: sweep / (N + 1)

// Arcs step by sweep / 51, and equal start and end angles give a full turn whose last point
// repeats the first. Circles and ellipses step by 2 pi / 50 and are back at the start by index 50,
// with Y falling after the first point. A circle's control points are centre and rim, so (1, 2)
// and (1, 5) give radius 3 and start at (4, 2). An ellipse's points are opposite box corners, so O
// and (4, 2) give centre (2, 1) with semi-axes 2 and 1.
INSTANTIATE_TEST_SUITE_P(
    Curves, Profiles,
    testing::Values(
        ProfileCase{"ArcStepsBySweepOverNPlusOne",
                    New<TArco2D>(O, Point2D(10, 0), 0.0, kPi / 2),
                    51,
                    {{0, {10, 0}}, {49, PolarPoint(O, 10, 49 * kQ)}, {50, PolarPoint(O, 10, kPi / 2)}}},
        ProfileCase{"ArcWithEqualAnglesIsAFullCircle",
                    New<TArco2D>(O, Point2D(10, 0), 1.0, 1.0),
                    51,
                    {{0, PolarPoint(O, 10, 1)}, {25, PolarPoint(O, 10, 1 + 25 * kTwoPi / 51)}, {-1, PolarPoint(O, 10, 1)}}},
        ProfileCase{"ClockwiseArcGoesDownFromTheRight",
                    [] { return std::unique_ptr<TPrimitive2D>(ClockwiseQuarter()); },
                    51,
                    {{0, {10, 0}}, {25, Point2D(10 * std::cos(25 * kQ), -10 * std::sin(25 * kQ))}, {50, {0, -10}}}},
        ProfileCase{"CircleClockwiseFromRightmost",
                    New<TCerchio2D>(Point2D(1, 2), Point2D(1, 5)),
                    51,
                    {{0, {4, 2}}, {1, Point2D(1 + 3 * std::cos(kTwoPi / 50), 2 - 3 * std::sin(kTwoPi / 50))}, {50, {4, 2}}}},
        ProfileCase{"FrameCorners",
                    New<TFrame2D>(O, Point2D(10, 5)),
                    5,
                    {{0, {0, 0}}, {1, {0, 5}}, {2, {10, 5}}, {3, {10, 0}}, {4, {0, 0}}}},
        ProfileCase{"EllipseClockwiseFromRight",
                    New<TEllipse2D>(O, Point2D(4, 2)),
                    51,
                    {{0, {4, 1}}, {1, Point2D(2 + 2 * std::cos(kTwoPi / 50), 1 - std::sin(kTwoPi / 50))}, {50, {4, 1}}}},
        ProfileCase{"EllipticalArcStartsAtItsStartPoint",
                    New<TEllipseOpen2D>(Point2D(-2, -1), Point2D(2, 1), kPi / 4, kPi),
                    51,
                    {{0, Point2D(2 * std::cos(kPi / 4), std::sin(kPi / 4))}, {50, Point2D(-2, 0)}}},
        ProfileCase{"PolylineIsItsControlPoints",
                    [] {
                        // The polyline's profile is its three control points unchanged.
                        std::vector<TPoint2D> p{{0, 0}, {1, 0}, {1, 1}};
                        return std::unique_ptr<TPrimitive2D>(new TPolyline2D(1, p));
                    },
                    3,
                    {{2, {1, 1}}}}),
    [](const testing::TestParamInfo<ProfileCase>& p) { return std::string(p.param.name); });

// Precision 0 is applied to an arc, a circle, an ellipse and a frame alike; after UpdateExtension
// each reports no profile points and an empty Box.
TEST(Profiles, ZeroPrecisionGivesNoPointsAndTheEmptyBox) {
    for (Make make :
         {New<TArco2D>(Point2D(5, 5), Point2D(6, 5), 0.0, 1.0), New<TCerchio2D>(Point2D(5, 5), Point2D(6, 5)),
          New<TEllipse2D>(Point2D(5, 5), Point2D(6, 7)), New<TFrame2D>(Point2D(5, 5), Point2D(6, 7))}) {
        auto prim = make();
        // The static_cast needs every kind in the list to derive from TCurve2D, which provides
        // SetCurvePrecision.
        auto* curve = static_cast<TCurve2D*>(prim.get());
        curve->SetCurvePrecision(0);
        curve->UpdateExtension();
        EXPECT_EQ(curve->ProfileCount(), 0) << prim->ClassName();
        EXPECT_TRUE(IsEmptyRect(curve->Box)) << prim->ClassName();
    }
}

TEST(Profiles, ExistOnlyBetweenBeginAndEndWithoutKeepProfile) {
    TArco2D arc(1, O, Point2D(10, 0), 0, kPi / 2);
    // With KeepProfile off, the profile exists only while at least one Begin call is outstanding.
    arc.SetKeepProfile(false);
    // The lambda returns the exception's message, or an empty string if nothing is thrown, so the
    // exact text is compared.
    EXPECT_EQ(
        [&] {
            try {
                arc.ProfilePoints();
            } catch (const EKernixException& e) {
                return std::string(e.what());
            }
            return std::string();
        }(),
        "TCurve2D: Call BeginUseProfilePoints before accessing the curve points.");
    // Begin is called twice to show that nesting is counted rather than a single flag.
    arc.BeginUseProfilePoints();
    arc.BeginUseProfilePoints();
    arc.EndUseProfilePoints();
    EXPECT_EQ(arc.ProfileCount(), 51);  // still held by the outer pair
    arc.EndUseProfilePoints();
    EXPECT_THROW(arc.ProfilePoints(), EKernixException);
    // The box outlives the released points: its top edge stays at the radius 10.
    EXPECT_NEAR(arc.Box.SecondEdge.Y, 10, 1e-12);
}

struct ClosedCase {
    const char* name;
    Make make;
    bool closed;
};

class Closure : public testing::TestWithParam<ClosedCase> {};

TEST_P(Closure, FollowsTheFirstAndLastProfilePoints) {
    auto prim = GetParam().make();
    EXPECT_EQ(static_cast<TOutline2D*>(prim.get())->IsClosed(), GetParam().closed);
}

// Copies the point list into the factory so each call builds a new polyline from the same points.
Make Poly(std::vector<TPoint2D> pts) {
    return [pts] { return std::unique_ptr<TPrimitive2D>(new TPolyline2D(1, pts)); };
}

// Closure uses a tolerance: a last point 0.00005 from the first still closes the polyline. A
// two-point polyline stays open even with coincident points, and a polygon counts as closed
// whatever its points.
INSTANTIATE_TEST_SUITE_P(
    Outlines, Closure,
    testing::Values(ClosedCase{"Frame", New<TFrame2D>(O, Point2D(10, 5)), true},
                    ClosedCase{"Circle", New<TCerchio2D>(O, Point2D(1, 0)), true},
                    ClosedCase{"QuarterArc", New<TArco2D>(O, Point2D(1, 0), 0.0, 1.0), false},
                    ClosedCase{"PolylineEndingWithinTolerance", Poly({{0, 0}, {5, 0}, {5, 5}, {0.00005, 0}}),
                               true},
                    ClosedCase{"TwoPointPolylineNever", Poly({{0, 0}, {0, 0}}), false},
                    ClosedCase{"OpenPolyline", Poly({{0, 0}, {5, 0}, {5, 5}}), false},
                    ClosedCase{"PolygonAlways",
                               [] {
                                   std::vector<TPoint2D> p{{0, 0}, {5, 0}};
                                   return std::unique_ptr<TPrimitive2D>(new TPolygon2D(1, p));
                               },
                               true}),
    [](const testing::TestParamInfo<ClosedCase>& p) { return std::string(p.param.name); });

// ---- picks ----

struct PrimPickCase {
    const char* name;
    Make make;
    TPoint2D p;
    int code;
    double distance;
};

class PrimitivePicks : public testing::TestWithParam<PrimPickCase> {};

TEST_P(PrimitivePicks, GiveTheirCodes) {
    auto prim = GetParam().make();
    // d starts at -1, so a case can only pass if OnMe writes the distance.
    double d = -1;
    // 0.5 is the pick aperture; codes 0 and 1 are control point indices, which take precedence
    // over the outline and box codes.
    EXPECT_EQ(prim->OnMe(GetParam().p, 0.5, d), GetParam().code);
    EXPECT_NEAR(d, GetParam().distance, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Picks, PrimitivePicks,
    testing::Values(
        PrimPickCase{"RectangleInside", New<TRectangle2D>(O, Point2D(10, 5)), {5, 2}, kPickInObject, 0.5},
        PrimPickCase{"FrameInsideIsOnlyTheBox", New<TFrame2D>(O, Point2D(10, 5)), {5, 2}, kPickInBBox, 0.5},
        PrimPickCase{"FrameEdge", New<TFrame2D>(O, Point2D(10, 5)), {5, 4.8}, kPickOnObject, 0.2},
        PrimPickCase{"LineOutline", New<TLine2D>(O, Point2D(10, 0)), {5, 0.3}, kPickOnObject, 0.3},
        PrimPickCase{"ControlPointOutranksOutline",
                     New<TLine2D>(O, Point2D(10, 0)),
                     {9.8, 0.1},
                     1,
                     std::hypot(0.2, 0.1)},
        PrimPickCase{"LaterControlPointWinsTie", New<TLine2D>(O, Point2D(0.4, 0)), {0.2, 0}, 1, 0.2},
        PrimPickCase{
            "PointNeverGivesOutline", New<TPunto2D>(Point2D(1, 1)), {1.6, 1}, kPickNoObject, kPickFarAway},
        PrimPickCase{"PointControlPoint", New<TPunto2D>(Point2D(1, 1)), {1.3, 1}, 0, 0.3},
        PrimPickCase{"PolygonNever",
                     [] {
                         std::vector<TPoint2D> p{{0, 0}, {5, 0}, {5, 5}};
                         return std::unique_ptr<TPrimitive2D>(new TPolygon2D(1, p));
                     },
                     {5, 0},
                     kPickNoObject,
                     kPickFarAway},
        PrimPickCase{"FilledEllipseNever",
                     New<TFilledEllipse2D>(O, Point2D(4, 2)),
                     {4, 1},
                     kPickNoObject,
                     kPickFarAway},
        PrimPickCase{
            "FilledDiscOnlyOutline", New<TFilledCerchio2D>(O, Point2D(10, 0)), {0, 2}, kPickInBBox, 0.5},
        PrimPickCase{"CircleOutlineIsItsProfile", New<TCerchio2D>(O, Point2D(10, 0)),
                     [] {
                         // 0.1 inside the middle of the profile's first chord
                         double a = kTwoPi / 50;
                         // The first chord runs from (10, 0) to the next profile point at angle a
                         // below the X axis. Its midpoint m lies on the radius that bisects the
                         // chord, so stepping 0.1 toward the centre gives a point exactly 0.1 from
                         // the chord, not from the true circle.
                         TPoint2D m(5 * (1 + std::cos(a)), -5 * std::sin(a));
                         double len = std::hypot(m.X, m.Y);
                         return Point2D(m.X * (len - 0.1) / len, m.Y * (len - 0.1) / len);
                     }(),
                     kPickOnObject, 0.1},
        PrimPickCase{"BeyondTheSegmentEnd", New<TLine2D>(O, Point2D(10, 10)), {10.4, 9.4}, kPickInBBox, 0.5}),
    [](const testing::TestParamInfo<PrimPickCase>& p) { return std::string(p.param.name); });

TEST(PrimitivePicks, ZeroLengthSegmentsNeverCount) {
    const TPoint2D pts[] = {{0, 0}, {0, 0}};
    double d;
    // Both points coincide, so the only segment has zero length and the pick falls back to the box
    // result, with the aperture as its distance.
    EXPECT_EQ(OpenPolylinePick(pts, nullptr, Point2D(0.1, 0.1), 0.5, d), kPickInBBox);
    EXPECT_EQ(d, 0.5);
}

TEST(PrimitivePicks, DisabledAndTransformedPrimitives) {
    TLine2D line(1, O, Point2D(10, 0));
    // Picks work in drawing coordinates: after the (0, 5) translation, the outline runs along y =
    // 5 and control point 0 sits at (0, 5).
    line.TransformBy(TMatrix4().Translation(0, 5, 0));
    double d;
    EXPECT_EQ(line.OnMe(Point2D(5, 5.1), 0.5, d), kPickOnObject);
    EXPECT_EQ(line.OnMe(Point2D(0, 5), 0.5, d), 0);
    // A disabled primitive reports no object even on its own outline.
    line.Enabled = false;
    EXPECT_EQ(line.OnMe(Point2D(5, 5), 0.5, d), kPickNoObject);
}

// ---- streams ----

struct RecordCase {
    const char* name;
    Make make;
    std::vector<std::uint8_t> bytes;
};

class PrimitiveRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(PrimitiveRecords, WriteTheFixtureAndReadItBack) {
    auto o = GetParam().make();
    // ASSERT stops the case before loading if the encoding already differs from the fixture.
    ASSERT_EQ(test::Save(*o), GetParam().bytes);
    auto back = test::Load(o->Class(), GetParam().bytes);
    // Saving the loaded copy must give the same bytes, and the Box rebuilt on load must match the
    // original's.
    EXPECT_EQ(test::Save(*back), GetParam().bytes);
    EXPECT_EQ(static_cast<TObject2D*>(back.get())->Box, o->Box);
}

// Header and identity matrix of object 1, then the control points and the growing flag.
Bytes Prim(std::vector<TPoint2D> pts, bool growing = false) {
    Bytes b;
    // The point count is a 16-bit field, so pts.size() is narrowed here.
    b.Header(1, 0).Identity().U16(static_cast<std::uint16_t>(pts.size()));
    for (const TPoint2D& p : pts) b.Pt(p.X, p.Y, p.W);
    b.U8(growing ? 1 : 0);
    return b;
}

const TPoint2D A(1, 2), B(4, 6);

// Curve records add a 16-bit precision and a keep-profile byte after the growing flag; the
// FilledEllipseKeepOff case writes 7 and 0 after SetCurvePrecision(7) and SetKeepProfile(false).
// Arcs and open ellipses add one more byte for the direction. An arc stores its two constructor
// points, then its start and end points, so a 0 to pi arc of radius 2 holds (2, 0) twice.
INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveRecords,
    testing::Values(RecordCase{"Punto", New<TPunto2D>(A), Prim({A}).Get()},
                    RecordCase{"Line", New<TLine2D>(A, B), Prim({A, B}).Get()},
                    RecordCase{"Polyline", Poly({A, B, A}), Prim({A, B, A}, true).Get()},
                    RecordCase{"Polygon",
                               [] {
                                   std::vector<TPoint2D> p{A, B};
                                   return std::unique_ptr<TPrimitive2D>(new TPolygon2D(1, p));
                               },
                               Prim({A, B}, true).Get()},
                    RecordCase{"Frame", New<TFrame2D>(A, B), Prim({A, B}).U16(50).U8(1).Get()},
                    RecordCase{"Rectangle", New<TRectangle2D>(A, B), Prim({A, B}).U16(50).U8(1).Get()},
                    RecordCase{"Cerchio", New<TCerchio2D>(A, B), Prim({A, B}).U16(50).U8(1).Get()},
                    RecordCase{"FilledCerchio", New<TFilledCerchio2D>(A, B),
                               Prim({A, B}).U16(50).U8(1).Get()},
                    RecordCase{"Ellipse", New<TEllipse2D>(A, B), Prim({A, B}).U16(50).U8(1).Get()},
                    RecordCase{"FilledEllipseKeepOff",
                               [] {
                                   auto e = std::make_unique<TFilledEllipse2D>(1, A, B);
                                   e->SetKeepProfile(false);
                                   e->SetCurvePrecision(7);
                                   return std::unique_ptr<TPrimitive2D>(std::move(e));
                               },
                               Prim({A, B}).U16(7).U8(0).Get()},
                    RecordCase{"ArcDirectionAfterCurveFields", New<TArco2D>(O, Point2D(2, 0), 0.0, kPi),
                               Prim({O, {2, 0}, {2, 0}, PolarPoint(O, 2, kPi)}).U16(50).U8(1).U8(1).Get()},
                    RecordCase{"EllipseOpen", New<TEllipseOpen2D>(Point2D(-2, -1), Point2D(2, 1), 0.0, kPi),
                               Prim({{-2, -1}, {2, 1}, {2, 0}, Point2D(2 * std::cos(kPi), std::sin(kPi))})
                                   .U16(50)
                                   .U8(1)
                                   .U8(1)
                                   .Get()}),
    [](const testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST(PrimitiveRecords, ArcAnglesAreRecomputedFromThePoints) {
    TArco2D arc(1, O, Point2D(2, 0), 0.5, 2.0);
    arc.SetDirection(kArcClockwise);
    // The angles are not part of the record; they come back from the stored start and end points.
    auto back = test::Load(TArco2D::StaticClass(), test::Save(arc));
    auto* a = static_cast<TArco2D*>(back.get());
    // Reading back 0.5 and 2.0 as their negatives shows the angles are derived from the points,
    // not copied.
    EXPECT_EQ(a->Direction(), kArcClockwise);
    EXPECT_NEAR(a->StartAngle(), -0.5, 1e-12);  // the clockwise rule mirrors Y
    EXPECT_NEAR(a->EndAngle(), -2.0, 1e-12);
}

TEST(PrimitiveRecords, TooFewControlPointsAreAnInvalidStream) {
    // An arc record with only two control points is refused, even though its curve and direction
    // fields are complete.
    auto twoPoints = Prim({A, B}).U16(50).U8(1).U8(1).Get();
    TStreamReader r(twoPoints);
    EXPECT_THROW(ReadGraphicObject(TArco2D::StaticClass(), r, {}), ECADFileNotValid);
    // A polyline header that claims 60000 points and then ends must be refused as an invalid file.
    auto lyingBytes = Bytes().Header(1, 0).Identity().U16(60000).Get();
    TStreamReader lying(lyingBytes);
    EXPECT_THROW(ReadGraphicObject(TPolyline2D::StaticClass(), lying, {}), ECADFileNotValid);
}

// ---- conversions and copies ----

TEST(Conversions, ToPolylineUsesTheTransformedProfile) {
    TFrame2D frame(1, O, Point2D(10, 5));
    frame.Layer = 4;
    // After the (1, 1) translation, frame corner (10, 5) appears as (11, 6) in the converted
    // polyline, whose five points are the closed profile.
    frame.TransformBy(TMatrix4().Translation(1, 1, 0));
    TPolylineConversion c = ToPolyline(frame);
    ASSERT_TRUE(c.IsNew());
    EXPECT_EQ(c.Polyline->ControlPoints.Count(), 5);
    EXPECT_EQ(c.Polyline->ControlPoints.Get(2), Point2D(11, 6));
    EXPECT_EQ(c.Polyline->Layer, 4);
    // A polyline converts to itself: the same object comes back and IsNew is false.
    EXPECT_EQ(ToPolyline(*c.Polyline).Polyline, c.Polyline);
    EXPECT_FALSE(ToPolyline(*c.Polyline).IsNew());
    TLine2D line(2, O, Point2D(1, 0));
    EXPECT_EQ(ToPolyline(line).Polyline->ControlPoints.Count(), 2);
    TPunto2D point(3, O);
    // A point has no outline to convert, so the result holds no polyline.
    EXPECT_EQ(ToPolyline(point).Polyline, nullptr);
}

TEST(Conversions, CopyWithTransformAppliedBakesThePoints) {
    TLine2D line(1, Point2D(1, 0), Point2D(2, 0));
    // The expected (0, 2) is end point (2, 0) turned a quarter turn about the origin.
    line.TransformBy(TMatrix4().RotationZ(90, true));
    auto copy = line.MakeTransformAppliedCopy();
    EXPECT_EQ(copy->ClassName(), "TLine2D");
    EXPECT_FALSE(copy->HasTransform());
    // The copy carries ID -1 instead of the source's 1.
    EXPECT_EQ(copy->ID, -1);
    EXPECT_PT_NEAR(copy->ControlPoints.Get(1), Point2D(0, 2), 1e-12);

    TRectangle2D rect(1, O, Point2D(1, 1));
    rect.TransformBy(TMatrix4().Translation(5, 0, 0));
    // A rectangle's baked copy is a TFrame2D, with corner (1, 1) moved to (6, 1) by the
    // translation.
    auto frame = rect.MakeTransformAppliedCopy();
    EXPECT_EQ(frame->ClassName(), "TFrame2D");
    EXPECT_EQ(frame->ControlPoints.Get(1), Point2D(6, 1));

    TArco2D arc(1, O, Point2D(1, 0), 0, 1);
    arc.TransformBy(TMatrix4().Translation(5, 0, 0));
    auto arcCopy = arc.MakeTransformAppliedCopy();
    EXPECT_TRUE(arcCopy->HasTransform());  // an arc carries the transformation along
    // Control point 0 stays at the untransformed centre O.
    EXPECT_EQ(arcCopy->ControlPoints.Get(0), O);
}

TEST(ArcGeometry, MirroringKeepsTheArcRunningFromStartToEnd) {
    TArco2D arc(1, O, Point2D(1, 0), 0, kPi / 2);
    arc.TransformBy(TMatrix4().Mirror(1));  // X := -X
    // Mirroring X sends start (1, 0) to (-1, 0) and leaves end (0, 1) in place, which reverses the
    // turning sense. The geometry therefore reports (0, 1) as S and (-1, 0) as E with the same
    // quarter sweep, and PointAt(0.5) lands at angle 3 pi / 4.
    TArcGeometry g = arc.GetArcGeometry();
    EXPECT_NEAR(g.Sweep, kPi / 2, 1e-12);
    EXPECT_PT_NEAR(g.S, Point2D(0, 1), 1e-12);
    EXPECT_PT_NEAR(g.E, Point2D(-1, 0), 1e-12);
    EXPECT_PT_NEAR(arc.PointAt(0.5), PolarPoint(O, 1, 3 * kPi / 4), 1e-12);
}

// ---- plane geometry of primitives ----

TEST(PrimitiveGeometry, WorksInDrawingCoordinates) {
    TLine2D line(1, O, Point2D(10, 0));
    line.TransformBy(TMatrix4().Translation(0, 3, 0));
    // The line at y = 3 offset by 2 becomes y = 5, with its points already in drawing coordinates.
    auto off = OffsetLine(line, 2);
    EXPECT_FALSE(off->HasTransform());
    EXPECT_PT_NEAR(off->ControlPoints.Get(0), Point2D(0, 5), 1e-12);

    TArco2D arc(2, Point2D(5, 0), Point2D(9, 0), 0, kPi);
    // Radius 4 about (5, 0) offset by 1 gives radius 5, so the radius point moves to (10, 0) while
    // the end angle stays pi.
    auto bigger = OffsetArc(arc, 1);
    EXPECT_EQ(bigger->ControlPoints.Get(1), Point2D(10, 0));
    EXPECT_NEAR(bigger->EndAngle(), kPi, 1e-12);

    std::vector<TPlanePoint> hits;
    LineArcIntersections(line, arc, hits);  // y = 3 meets the upper half circle of radius 4 about (5, 0)
    ASSERT_EQ(hits.size(), 2u);
    // (x - 5)^2 + 3^2 = 4^2 gives x - 5 = ±sqrt(7); abs makes the check independent of the order
    // of the hits.
    EXPECT_NEAR(std::abs(hits[0].X - 5), std::sqrt(7.0), 1e-12);

    TCerchio2D circle(3, O, O);
    // The three points lie on the unit circle, so CircleCentre3P writes the origin into control
    // point 0, and CircleRadius3P then returns 1 and puts (1, 0) into control point 1.
    ASSERT_TRUE(CircleCentre3P(circle, {1, 0}, {0, 1}, {-1, 0}));
    EXPECT_PT_NEAR(circle.ControlPoints.Get(0), Point2D(0, 0), 1e-12);
    EXPECT_NEAR(CircleRadius3P(circle, {1, 0}, {0, 1}, {-1, 0}), 1, 1e-12);
    EXPECT_PT_NEAR(circle.ControlPoints.Get(1), Point2D(1, 0), 1e-12);

    TArco2D a3(4, O, Point2D(1, 0), 0, 0);
    // The points run anticlockwise from (0, -1) through (1, 0) to (0, 1) around the origin, giving
    // a start of -pi / 2 and an end of pi / 2.
    ArcAngles3P(a3, {0, -1}, {1, 0}, {0, 1}, {0, 0});
    EXPECT_NEAR(a3.StartAngle(), -kPi / 2, 1e-12);
    EXPECT_NEAR(a3.EndAngle(), kPi / 2, 1e-12);
}

TEST(Preview, ObjectsUseTheirOwnLook) {
    auto line = std::make_unique<TLine2D>(1, O, Point2D(1, 0));
    // The style carries a translation by (0, 1) and width 2. Applying it turns off layer
    // attributes, sets the object's own width and leaves a pending transform whose shift already
    // shows in the Box's lower edge at y = 1.
    ApplyPreviewStyle(*line, {TMatrix4().Translation(0, 1, 0), 2, 0x0000FF});
    EXPECT_FALSE(line->UseLayerAttributes);
    EXPECT_EQ(line->OwnWidth, 2);
    EXPECT_NE(line->PendingTransform(), nullptr);
    EXPECT_EQ(line->Box.FirstEdge.Y, 1);
}

}  // namespace
}  // namespace vornik
