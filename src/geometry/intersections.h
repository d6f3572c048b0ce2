#pragma once
// Intersections of segments, lines, arcs and circles, the nearest point of an
// arc, and arcs split into points. Arcs come as TArcDesc and are taken
// counter-clockwise from S to E. Results are appended to a list the caller
// owns, as plane points in the coordinates of the input.
#include <optional>
#include <vector>

#include "geometry/plane.h"
#include "geometry/points_set.h"

namespace vornik {

// Crossing of segment P1-P2 with segment P3-P4, ends included, except that
// segments sharing an end point (SystemTol) never intersect. Parallel
// segments within SystemTol that overlap give P3 when P3 lies on the line of
// P1-P2, otherwise P4; of collinear segments, P3 when it lies on P1-P2, else
// the first of P4 and P1 that lies on both.
std::optional<TPlanePoint> SegmentIntersection(const TPlanePoint& p1, const TPlanePoint& p2,
                                               const TPlanePoint& p3, const TPlanePoint& p4);

// Points where the segment P0-P1 meets the arc (arc ends included, also when
// rounding puts them a hair off the arc's side; a tangent point within
// SystemTol counts once). P0 and P1 must differ.
void SegmentArcIntersections(const TPlanePoint& p0, const TPlanePoint& p1, const TArcDesc& arc,
                             std::vector<TPlanePoint>& out);
// The same for the infinite line through P0 and P1.
void LineArcIntersections(const TPlanePoint& p0, const TPlanePoint& p1, const TArcDesc& arc,
                          std::vector<TPlanePoint>& out);
// Points where two arcs meet, excluding every point that is (SystemTol) one
// of the four arc end points.
void ArcArcIntersections(const TArcDesc& arc1, const TArcDesc& arc2, std::vector<TPlanePoint>& out);
// Points where the full circles of two arcs meet. Equal concentric circles,
// circles apart and nested circles give nothing.
void CircleCircleIntersections(const TArcDesc& arc1, const TArcDesc& arc2, std::vector<TPlanePoint>& out);

// Nearest point to P of the counter-clockwise arc about C from S to E
// (radius |S - C|): the radial projection when it lies on the arc, otherwise
// the nearer end point (E on a tie). P at the centre gives S.
TPlanePoint NearestPointOnArc(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                              const TPlanePoint& p);
// The same for radius R, counter-clockwise for direction >= 0, clockwise otherwise.
TPlanePoint NearestPointOnArcDir(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                                 int direction, double r, const TPlanePoint& p);

// The largest number of points an arc is split into.
inline constexpr int kMaxArcPoints = 200;

// Points along the arc about C from S to E in the requested sense, radius
// |S - C|, chords at most `tol` from the arc: between 1 and kMaxArcPoints
// points, S excluded, the last in the direction of E, all with W = 1. Equal
// start and end directions give S alone. A radius of at most tol / 2 (zero
// included) fits in one chord and gives one point; a tolerance of 0 or
// below gives kMaxArcPoints points.
TArrayOfPoint2d ArcToPointsTol(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                               bool clockwise, double tol);
// ArcToPointsTol with SimulTol.
TArrayOfPoint2d ArcToPoints(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e, bool clockwise);
// The same points as a new points set.
TPointsSet2D ArcToPointsSet(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e, double tol,
                            bool clockwise);

}  // namespace vornik
