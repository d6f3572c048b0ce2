#pragma once
// Plane geometry on plane points (X and Y taken as they are, no division by
// W unless said): angle sweeps, distances, tolerance tests, lines, projections,
// offsets, path tangents, circles through three points, ortho. Every function
// is pure. Angles are radians, counter-clockwise positive.
#include <optional>
#include <utility>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/point.h"
#include "geometry/vertex.h"

namespace vornik {

// ---- angles ----

// Sweep from `from` to `to` in (0, 2 pi]: counter-clockwise to - from,
// clockwise from - to, plus 2 pi when not positive; equal angles are a full turn.
double SweepAngle(bool clockwise, double from, double to);
// direction 1 counter-clockwise, -1 clockwise as above; any other value
// gives to - from moved into [0, 2 pi) once (equal angles give 0).
double SweepAngle(int direction, double from, double to);
// Moves an angle into (0, 2 pi]: angles within SystemTol of 0 or 2 pi come
// back as (about) 2 pi; a negative angle is raised by 2 pi once only. NaN and
// infinities give 0.
double NormalizeAngle(double a);
// 1..4 counter-clockwise from the positive X axis, each quadrant including
// its counter-clockwise start axis; 0 only for the origin.
int Quadrant(double x, double y);
// VectorsAngle, or 0 when either vector has zero length.
double VectorsAngleSafe(const TVector2D& a, const TVector2D& b);

// ---- plane vectors and distances ----

constexpr TVector2D ScaleVector2D(const TVector2D& v, double s) {
    return v * s;
}
constexpr TPlanePoint MidPoint(const TPlanePoint& a, const TPlanePoint& b) {
    return {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
}
// v turned by +90 degrees (-v.Y, v.X) and by -90 degrees (v.Y, -v.X).
constexpr TVector2D LeftPerpendicular(const TVector2D& v) {
    return {-v.Y, v.X};
}
constexpr TVector2D RightPerpendicular(const TVector2D& v) {
    return {v.Y, -v.X};
}
// Right perpendicular for direction -1, left for any other value.
constexpr TVector2D Perpendicular(const TVector2D& v, int direction) {
    return direction == -1 ? RightPerpendicular(v) : LeftPerpendicular(v);
}

inline double PlaneDistanceSqr(const TPlanePoint& a, const TPlanePoint& b) {
    double dx = b.X - a.X, dy = b.Y - a.Y;
    return dx * dx + dy * dy;
}
inline double PlaneDistance(const TPlanePoint& a, const TPlanePoint& b) {
    return std::sqrt(PlaneDistanceSqr(a, b));
}
// Distance of two homogeneous points by their X and Y, ignoring W.
inline double PlaneDistance(const TPoint2D& a, const TPoint2D& b) {
    return PlaneDistance(PlanePoint(a), PlanePoint(b));
}
inline double SpaceDistance(const TSpacePoint& a, const TSpacePoint& b) {
    return VectorLength3D(b - a);
}
inline double SpaceDistance(const TPoint3D& a, const TPoint3D& b) {
    return VectorLength3D(b - a);
}

// ---- tolerance tests on plane points ----

inline bool IsSamePlanePoint(const TPlanePoint& a, const TPlanePoint& b, double tol) {
    return IsEqualTol(tol, a.X, b.X) && IsEqualTol(tol, a.Y, b.Y);
}
inline bool IsSamePlanePoint(const TPlanePoint& a, const TPlanePoint& b) {
    return IsSamePlanePoint(a, b, SystemTol());
}
inline bool IsSamePlanePoint(const TSpacePoint& a, const TSpacePoint& b) {
    return IsEqual(a.X, b.X) && IsEqual(a.Y, b.Y) && IsEqual(a.Z, b.Z);
}
// The products (P3 - P1).X (P2 - P1).Y and (P2 - P1).X (P3 - P1).Y equal
// within ChainTol: the tolerance bounds twice the triangle's area, not a distance.
bool IsCollinear(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3);
// -1 when P is strictly inside the circle (by squared distance, no
// tolerance), 0 when the squared distance equals r^2 within SystemTol, else 1.
int CircleSide(const TPlanePoint& p, const TPlanePoint& c, double r);
// P strictly to the right of the directed line A to B.
inline bool IsRightOf(const TPlanePoint& p, const TPlanePoint& a, const TPlanePoint& b) {
    return CrossProduct2D(p - a, b - a) > 0;
}
inline bool IsRightOf(const TPoint2D& p, const TPoint2D& a, const TPoint2D& b) {
    return IsRightOf(PlanePoint(p), PlanePoint(a), PlanePoint(b));
}
// For P on the circle: P lies on the arc from S to E, counter-clockwise for
// direction >= 0, clockwise otherwise (end points included).
inline bool IsOnArcSide(const TPlanePoint& s, const TPlanePoint& e, const TPlanePoint& p, int direction) {
    TVector2D d = direction >= 0 ? e - s : s - e;
    return CrossProduct2D(p - s, d) >= 0;
}
// Index of the point farthest from P (the first of equal distances) and P
// replaced by it; -1 and P unchanged for an empty list.
int FarthestPoint(TPlanePoint& p, const std::vector<TPlanePoint>& points);

// ---- lines ----

// a x + b y + c = 0; the normal (a, b) points to the right of P0 -> P1.
struct TLineEquation {
    double a = 0, b = 0, c = 0;
};
constexpr TLineEquation LineEquation(const TPlanePoint& p0, const TPlanePoint& p1) {
    return {p1.Y - p0.Y, p0.X - p1.X, p1.X * p0.Y - p0.X * p1.Y};
}
// Positive to the right of the line's direction; 0 for a degenerate line (a = b = 0).
double SignedDistance(const TPlanePoint& p, const TLineEquation& l);
// Foot of the perpendicular from P; the origin for a degenerate line.
TPlanePoint LineFoot(const TPlanePoint& p, const TLineEquation& l);
// The foot of P on line A B lies on the segment, borders included.
bool ProjectsOnSegment(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p);
// Nearest point of segment A B to P; A for a zero-length segment.
TPlanePoint ClosestPointOnSegment(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p);
// Foot of P on the infinite line through A and B; A and B must differ.
TPlanePoint ProjectOnLine(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p);
// The point at distance d from Q towards P; P and Q must differ.
TPlanePoint PointTowards(const TPlanePoint& p, const TPlanePoint& q, double d);

// ---- offsets ----

// Both ends moved by d along the left normal of P1 -> P2 (positive d moves
// the segment to the left); the ends must differ.
std::pair<TPlanePoint, TPlanePoint> OffsetSegment(const TPlanePoint& p1, const TPlanePoint& p2, double d);

// A counter-clockwise arc as the plane geometry functions take it: centre,
// radius, start and end angle (radians), the two end points on the circle and
// the sweep (0, 2 pi]. The arc runs counter-clockwise from S to E; a point X of
// the circle is on it when (X - S) x (E - S) >= 0.
struct TArcDesc {
    TPlanePoint C;
    double R = 0;
    double StartAngle = 0, EndAngle = 0;
    TPlanePoint S, E;
    double Sweep = kTwoPi;
};
// The description of the counter-clockwise arc about C from `start` to `end`.
TArcDesc MakeArcDesc(const TPlanePoint& c, double r, double start, double end);
// The arc with radius R + d, same centre and angles (counter-clockwise).
TArcDesc OffsetArc(const TArcDesc& arc, double d);

// A point of a primitive in drawing coordinates: transformed by its model
// transformation when it has one (X and Y taken without division by W),
// otherwise its X and Y.
TPlanePoint PrimitivePlanePoint(const TPoint2D& p, const TMatrix4* transform);

// ---- tangents of path segments (not normalised) ----

// Direction in which the segment from V to N leaves V: straight N - V;
// otherwise V - N.Center turned +90 degrees for kArcCCW, -90 for any other kind.
TVector2D SegmentTangent(const TAVertice& v, const TAVertice& n);
TVector2D SegmentTangent(const TAVertice3d& v, const TAVertice3d& n);
// Direction of the segment from V1 to V2 at its point P.
TVector2D TangentAt(const TPlanePoint& p, const TAVertice& v1, const TAVertice& v2);

// ---- circle and arc through three points ----

// Centre of the circle through three points by the chord slopes (a vertical
// chord counts as slope 1e6); nothing when both slopes are 0 or equal
// (collinear points have no finite centre).
std::optional<TPoint2D> CircleCentre3P(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3);
// Radius of the circumcircle (Heron); +infinity for collinear or coincident points.
double CircleRadius3P(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3);
// Start and end angle, in (-pi, pi], of the counter-clockwise arc about C
// that runs from P1 through P2 to P3 (or from P3 through P2 to P1 when the
// three points turn clockwise).
std::pair<double, double> ArcAngles3P(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3,
                                      const TPlanePoint& c);

// ---- ortho ----

// P2 kept on the horizontal or vertical through P1, whichever is nearer
// (a tie is vertical); both taken cartesian.
TPoint2D OrthoPoint(const TPoint2D& p1, const TPoint2D& p2);

}  // namespace vornik
