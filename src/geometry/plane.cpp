/*
 * Computes plane angle sweeps and normalisation, point, line and segment relations, offsets of
 * segments and arcs, tangents of path segments, and circles through three points, on X and Y taken
 * as they are. The functions keep no state. The integer SweepAngle falls back on the boolean one,
 * MakeArcDesc takes its sweep from the counter-clockwise SweepAngle, and OffsetArc rebuilds
 * through MakeArcDesc. The two SegmentTangent overloads and TangentAt share ArcTangent for arc
 * segments.
 */
#include "geometry/plane.h"

#include <cmath>
#include <limits>

namespace vornik {

double SweepAngle(bool clockwise, double from, double to) {
    // Example: clockwise from 1 to 3 gives 1 - 3 + 2 pi, about 4.28; from 3 to 1 gives 2.
    if (clockwise) return from <= to ? from - to + kTwoPi : from - to;
    return to <= from ? to - from + kTwoPi : to - from;
}

double SweepAngle(int direction, double from, double to) {
    if (direction == 1) return SweepAngle(false, from, to);
    if (direction == -1) return SweepAngle(true, from, to);
    // Example: from 3 to 1 gives -2 + 2 pi, about 4.28; from 1 to 3 gives 2.
    double sw = to - from;
    return sw < 0 ? sw + kTwoPi : sw;
}

double NormalizeAngle(double a) {
    // Without this guard an infinite angle would stay infinite under the subtraction loop below.
    if (!std::isfinite(a)) return 0;
    // Example: -1 becomes about 5.28.
    if (a < 0) a += kTwoPi;
    // Subtracting 2 pi one turn at a time never ends for huge angles (the
    // difference rounds back to the same number); take the remainder first.
    constexpr double kManyTurns = 64 * kTwoPi;
    if (a > kManyTurns) a = std::fmod(a, kTwoPi);
    while (a > kTwoPi || IsEqual(a, kTwoPi)) a -= kTwoPi;
    // An input of exactly 2 pi is reduced to about 0 by the loop and comes back here as 2 pi.
    if (IsEqual(a, 0)) a += kTwoPi;
    return a;
}

int Quadrant(double x, double y) {
    // Examples: (1, 0) gives 1, (0, 1) gives 2, (-1, 0) gives 3, (0, -1) gives 4.
    if (x > 0 && y >= 0) return 1;
    if (x <= 0 && y > 0) return 2;
    if (x < 0 && y <= 0) return 3;
    if (x >= 0 && y < 0) return 4;
    return 0;
}

double VectorsAngleSafe(const TVector2D& a, const TVector2D& b) {
    // VectorsAngle divides by the product of the lengths, so a zero vector must be caught first.
    if (VectorLength2D(a) * VectorLength2D(b) == 0) return 0;
    return VectorsAngle(a, b);
}

bool IsCollinear(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3) {
    // Example: (0,0), (2,1), (4,2) give 4 * 1 and 2 * 2, both 4, so they are collinear.
    return IsEqualTol(ChainTol(), (p3.X - p1.X) * (p2.Y - p1.Y), (p2.X - p1.X) * (p3.Y - p1.Y));
}

int CircleSide(const TPlanePoint& p, const TPlanePoint& c, double r) {
    double d2 = PlaneDistanceSqr(p, c);
    // The strict test comes first, so a point inside by less than SystemTol still gives -1.
    if (d2 < r * r) return -1;
    return IsEqual(d2, r * r) ? 0 : 1;
}

int FarthestPoint(TPlanePoint& p, const std::vector<TPlanePoint>& points) {
    if (points.empty()) return -1;
    // Squared distances keep the same order as distances and avoid the square root.
    int best = 0;
    double bestDist = PlaneDistanceSqr(p, points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) {
        double d = PlaneDistanceSqr(p, points[i]);
        if (d > bestDist) {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    p = points[static_cast<std::size_t>(best)];
    return best;
}

double SignedDistance(const TPlanePoint& p, const TLineEquation& l) {
    if (l.a == 0 && l.b == 0) return 0;
    // Example: the line from (0,0) to (1,0) is a = 0, b = -1, c = 0. Point (0,-2) gives 2 / 1 = 2,
    // on the right of the +X direction.
    return (l.a * p.X + l.b * p.Y + l.c) / std::sqrt(l.a * l.a + l.b * l.b);
}

TPlanePoint LineFoot(const TPlanePoint& p, const TLineEquation& l) {
    double f = l.a * l.a + l.b * l.b;
    if (f == 0) return {0, 0};
    double g = l.a * p.Y - l.b * p.X;
    // Example: the same line and P (3,-2) give f = 1 and g = 3, so the foot is (3, 0).
    return {(-l.a * l.c - l.b * g) / f, (l.a * g - l.b * l.c) / f};
}

bool ProjectsOnSegment(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p) {
    TVector2D ab = b - a;
    double t = DotProduct2D(ab, p - a);
    // Compares with the squared length instead of dividing, so a zero-length segment gives t = 0
    // <= 0 and counts as projecting.
    return 0 <= t && t <= DotProduct2D(ab, ab);
}

TPlanePoint ClosestPointOnSegment(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p) {
    TVector2D ab = b - a;
    double t = DotProduct2D(ab, p - a);
    // A zero-length segment gives t = 0 and returns here, so the division below never has len2 =
    // 0.
    if (t <= 0) return a;
    double len2 = DotProduct2D(ab, ab);
    if (t >= len2) return b;
    // Example: A (0,0), B (4,0) and P (1,3) give t = 4 and len2 = 16, so the result is A + AB *
    // 0.25 = (1, 0).
    return a + ab * (t / len2);
}

TPlanePoint ProjectOnLine(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p) {
    TVector2D ab = b - a;
    return a + ab * (DotProduct2D(ab, p - a) / DotProduct2D(ab, ab));
}

TPlanePoint PointTowards(const TPlanePoint& p, const TPlanePoint& q, double d) {
    TVector2D qp = p - q;
    // Example: Q (0,0), P (3,4) and d = 10 give (6, 8). A negative d moves away from P.
    return q + qp * (d / VectorLength2D(qp));
}

std::pair<TPlanePoint, TPlanePoint> OffsetSegment(const TPlanePoint& p1, const TPlanePoint& p2, double d) {
    TVector2D dir = p2 - p1;
    // Example: P1 (0,0), P2 (2,0) and d = 1 give a left normal of (0,2) * 0.5 = (0,1), which moves
    // the segment up.
    TVector2D n = LeftPerpendicular(dir) * (d / VectorLength2D(dir));
    return {p1 + n, p2 + n};
}

TArcDesc MakeArcDesc(const TPlanePoint& c, double r, double start, double end) {
    TArcDesc arc;
    arc.C = c;
    arc.R = r;
    arc.StartAngle = start;
    arc.EndAngle = end;
    // S and E are recomputed from the angles on radius r.
    arc.S = {c.X + r * std::cos(start), c.Y + r * std::sin(start)};
    arc.E = {c.X + r * std::cos(end), c.Y + r * std::sin(end)};
    // Equal start and end angles make a full circle, with Sweep 2 pi.
    arc.Sweep = SweepAngle(false, start, end);
    return arc;
}

TArcDesc OffsetArc(const TArcDesc& arc, double d) {
    // S and E are recomputed on the new radius, so they move along the radius vectors.
    return MakeArcDesc(arc.C, arc.R + d, arc.StartAngle, arc.EndAngle);
}

TPlanePoint PrimitivePlanePoint(const TPoint2D& p, const TMatrix4* transform) {
    if (transform == nullptr) return PlanePoint(p);
    return PlanePoint(transform->TransformPoint2D(p));
}

namespace {

// The tangent of an arc ending at a vertex of `kind`, at a point whose
// radius vector (from the centre) is r.
TVector2D ArcTangent(std::int32_t kind, const TVector2D& r) {
    // Example: radius vector (1,0) gives (0,1) for kArcCCW, which is the upward motion of a
    // counter-clockwise arc at angle 0.
    return kind == kArcCCW ? LeftPerpendicular(r) : RightPerpendicular(r);
}

}  // namespace

TVector2D SegmentTangent(const TAVertice& v, const TAVertice& n) {
    // An arc segment's centre is held by its end vertex N, so the radius vector runs from N.Center
    // to V.
    if (n.Kind == kStraight) return n.Point - v.Point;
    return ArcTangent(n.Kind, v.Point - n.Center);
}

TVector2D SegmentTangent(const TAVertice3d& v, const TAVertice3d& n) {
    TPlanePoint vp{v.Point.X, v.Point.Y};
    // Z is dropped, and the tangent lies in the XY plane.
    if (n.Kind == kStraight) return TPlanePoint{n.Point.X, n.Point.Y} - vp;
    return ArcTangent(n.Kind, vp - TPlanePoint{n.Center.X, n.Center.Y});
}

TVector2D TangentAt(const TPlanePoint& p, const TAVertice& v1, const TAVertice& v2) {
    // A straight segment's direction does not depend on P.
    if (v2.Kind == kStraight) return v2.Point - v1.Point;
    return ArcTangent(v2.Kind, p - v2.Center);
}

std::optional<TPoint2D> CircleCentre3P(const TPlanePoint& q1, const TPlanePoint& q2, const TPlanePoint& q3) {
    // The chord slopes below need non-vertical chords where possible, so the
    // points are reordered first; a remaining vertical chord counts as 1e6.
    constexpr double kVerticalSlope = 1e6;
    TPlanePoint p1 = q1, p2 = q2, p3 = q3;
    // Swapping P2 and P3 moves a vertical or horizontal first chord to the second place. A slope
    // of 0 as ma would be divided by in cy below.
    if (p1.X == p2.X || p1.Y == p2.Y) std::swap(p2, p3);
    if (p2.X == p3.X) std::swap(p1, p2);
    double ma = p1.X == p2.X ? kVerticalSlope : (p2.Y - p1.Y) / (p2.X - p1.X);
    double mb = p2.X == p3.X ? kVerticalSlope : (p3.Y - p2.Y) / (p3.X - p2.X);
    // Equal slopes (both 0, or collinear points) leave no finite centre and
    // would divide by zero below.
    if (ma == mb) return std::nullopt;
    // Example: (0,0), (1,1), (2,0) give ma = 1 and mb = -1, so cx = (0 - 1 - 3) / -4 = 1.
    double cx = (ma * mb * (p1.Y - p3.Y) + mb * (p1.X + p2.X) - ma * (p2.X + p3.X)) / (2 * (mb - ma));
    // The perpendicular bisector has slope -1/m, so cy is taken from whichever chord has non-zero
    // slope. For the example, cy = -(1 - 0.5) / 1 + 0.5 = 0, so the centre is (1, 0).
    double cy = ma != 0 ? -(cx - (p1.X + p2.X) / 2) / ma + (p1.Y + p2.Y) / 2
                        : -(cx - (p2.X + p3.X) / 2) / mb + (p2.Y + p3.Y) / 2;
    if (!std::isfinite(cx) || !std::isfinite(cy)) return std::nullopt;
    return TPoint2D(cx, cy);
}

double CircleRadius3P(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3) {
    double a = PlaneDistance(p1, p2), b = PlaneDistance(p2, p3), c = PlaneDistance(p3, p1);
    double s = (a + b + c) / 2;
    double area2 = s * (s - a) * (s - b) * (s - c);  // squared area; rounding may make it negative
    // The negated test also turns a NaN into infinity. Example: sides 3, 4 and 5 give s = 6, area2
    // = 36 and R = 60 / 24 = 2.5.
    if (!(area2 > 0)) return std::numeric_limits<double>::infinity();
    return a * b * c / (4 * std::sqrt(area2));
}

std::pair<double, double> ArcAngles3P(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3,
                                      const TPlanePoint& c) {
    double theta = VectorAngle(c, p2);
    TVector2D r1 = RotateVector2D(p1 - c, -theta);
    TVector2D r2 = RotateVector2D(p2 - c, -theta);
    TVector2D r3 = RotateVector2D(p3 - c, -theta);
    // A positive k means P1 to P2 to P3 turns counter-clockwise. Example: (1,0), (0,1), (-1,0)
    // about the origin give the angles (0, pi).
    double k = CrossProduct2D(r2 - r1, r3 - r1);
    if (k >= 0) return {VectorAngle(c, p1), VectorAngle(c, p3)};
    return {VectorAngle(c, p3), VectorAngle(c, p1)};
}

TPoint2D OrthoPoint(const TPoint2D& q1, const TPoint2D& q2) {
    // Homogeneous inputs are compared by their real positions.
    TPoint2D p1 = CartesianPoint2D(q1), p2 = CartesianPoint2D(q2);
    // Example: P1 (0,0) and P2 (5,2) give |dx| 5 > |dy| 2, so the result is (5, 0).
    if (std::fabs(p2.X - p1.X) > std::fabs(p2.Y - p1.Y)) return {p2.X, p1.Y};
    return {p1.X, p2.Y};
}

}  // namespace vornik
