#pragma once
// Constructions of lines and circles from existing ones: the foot of a point
// on a line or circle, the tangent line of two circles chosen by where the
// user picked them, the tangent of a circle at a given direction.
#include <optional>
#include <utility>
#include <vector>

#include "geometry/point.h"

namespace vornik {

// The foot of the perpendicular from P onto the infinite line through A and
// B; A when A and B coincide.
TPoint2D FootOnLine(const TPoint2D& a, const TPoint2D& b, const TPoint2D& p);
// The point of the circle (C, r) nearest to P; nothing when P is the centre.
std::optional<TPoint2D> NearestOnCircle(const TPoint2D& c, double r, const TPoint2D& p);

// Of the four lines touching both circles (the two outer ones, then the two
// crossing ones), the one whose touching points lie nearest to the pick
// points K1 (on the first circle) and K2 (on the second): its touching points
// in that order. Nothing when the circles have no common tangent (one inside
// the other) or share their centre.
std::optional<std::pair<TPoint2D, TPoint2D>> TangentOfTwoCircles(const TPoint2D& c1, double r1,
                                                                 const TPoint2D& c2, double r2,
                                                                 const TPoint2D& k1, const TPoint2D& k2);

// The points where the lines through P touch circle (C, r): two when P lies
// outside (the one left of the view from P to C first), P itself when it
// lies on the circle (within `tol`), none inside.
std::vector<TPoint2D> TangentPointsFromPoint(const TPoint2D& c, double r, const TPoint2D& p, double tol);

// The tangent of circle (C, r) that runs in the direction `angle` (radians)
// for `length`, on the side of the circle where P lies: its start on the
// circle and its end.
std::pair<TPoint2D, TPoint2D> TangentAtAngle(const TPoint2D& c, double r, double angle, double length,
                                             const TPoint2D& p);

}  // namespace vornik
