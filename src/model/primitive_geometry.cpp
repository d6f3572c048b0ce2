/*
 * Adapts drawing objects to the kernel's plane-geometry functions. Each wrapper reads control
 * points through the object's model transformation, or takes an arc through its arc geometry, and
 * calls the kernel overload of the same name. The three-point helpers write their results back
 * into control points. The offset functions return new objects with ID -1 that the caller owns.
 */
#include "model/primitive_geometry.h"

namespace vornik {

TPlanePoint PrimitivePlanePoint(const TPoint2D& p, const TObject2D& primitive) {
    // Without a transformation the null-matrix overload is used, and no matrix is built.
    if (!primitive.HasTransform()) return PrimitivePlanePoint(p, nullptr);
    TMatrix4 m = primitive.GetModelTransform();
    return PrimitivePlanePoint(p, &m);
}

TArcDesc ArcDescOf(const TArco2D& arc) {
    // GetArcGeometry already applies the model transformation and keeps S before E, so the
    // descriptor is in drawing coordinates.
    TArcGeometry g = arc.GetArcGeometry();
    TArcDesc d;
    d.C = PlanePoint(g.C);
    d.R = g.R;
    d.StartAngle = g.StartAngle;
    d.EndAngle = g.EndAngle;
    d.S = PlanePoint(g.S);
    d.E = PlanePoint(g.E);
    d.Sweep = g.Sweep;
    return d;
}

namespace {

TPlanePoint LinePoint(const TPrimitive2D& line, int i) {
    return PrimitivePlanePoint(line.ControlPoints.Get(i), line);
}

}  // namespace

std::unique_ptr<TLine2D> OffsetLine(const TLine2D& line, double d) {
    auto [a, b] = OffsetSegment(LinePoint(line, 0), LinePoint(line, 1), d);
    return std::make_unique<TLine2D>(-1, ToPoint2D(a), ToPoint2D(b));
}

std::unique_ptr<TArco2D> OffsetArc(const TArco2D& arc, double d) {
    TArcDesc o = OffsetArc(ArcDescOf(arc), d);
    // The second point fixes the radius, because (C.X + R, C.Y) lies at distance R from the
    // centre.
    return std::make_unique<TArco2D>(-1, ToPoint2D(o.C), Point2D(o.C.X + o.R, o.C.Y), o.StartAngle,
                                     o.EndAngle);
}

void SegmentArcIntersections(const TPrimitive2D& line, const TArco2D& arc, std::vector<TPlanePoint>& out) {
    SegmentArcIntersections(LinePoint(line, 0), LinePoint(line, 1), ArcDescOf(arc), out);
}

void LineArcIntersections(const TPrimitive2D& line, const TArco2D& arc, std::vector<TPlanePoint>& out) {
    LineArcIntersections(LinePoint(line, 0), LinePoint(line, 1), ArcDescOf(arc), out);
}

void ArcArcIntersections(const TArco2D& arc1, const TArco2D& arc2, std::vector<TPlanePoint>& out) {
    ArcArcIntersections(ArcDescOf(arc1), ArcDescOf(arc2), out);
}

void CircleCircleIntersections(const TArco2D& arc1, const TArco2D& arc2, std::vector<TPlanePoint>& out) {
    CircleCircleIntersections(ArcDescOf(arc1), ArcDescOf(arc2), out);
}

bool CircleCentre3P(TPrimitive2D& primitive, const TPlanePoint& p1, const TPlanePoint& p2,
                    const TPlanePoint& p3) {
    std::optional<TPoint2D> c = CircleCentre3P(p1, p2, p3);
    if (!c) return false;
    // Only control point 0 moves. Control point 1 keeps its old position, so the radius also
    // changes unless CircleRadius3P runs afterwards.
    primitive.ControlPoints.SetPoint(0, *c);
    return true;
}

double CircleRadius3P(TPrimitive2D& primitive, const TPlanePoint& p1, const TPlanePoint& p2,
                      const TPlanePoint& p3) {
    double r = CircleRadius3P(p1, p2, p3);
    TPoint2D c = primitive.ControlPoints.Get(0);
    // Reads the centre already stored, so CircleCentre3P must run first; the centre's W is kept.
    // Example: centre (2, 3) and R = 5 put control point 1 at (7, 3).
    primitive.ControlPoints.SetPoint(1, TPoint2D::Homogeneous(c.X + r, c.Y, c.W));
    return r;
}

void ArcAngles3P(TArco2D& arc, const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3,
                 const TPlanePoint& c) {
    auto [start, end] = ArcAngles3P(p1, p2, p3, c);
    arc.SetStartAngle(start);
    arc.SetEndAngle(end);
}

}  // namespace vornik
