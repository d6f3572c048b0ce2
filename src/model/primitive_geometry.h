#pragma once
// The plane geometry functions for drawing objects: each takes the points of
// its primitives in drawing coordinates (through their model
// transformations) and calls the kernel's plane-point version.
#include <memory>
#include <vector>

#include "geometry/intersections.h"
#include "geometry/plane.h"
#include "model/primitives.h"

namespace vornik {

// P through the object's transformation when it has one (X and Y without
// division by W), otherwise P's X and Y.
TPlanePoint PrimitivePlanePoint(const TPoint2D& p, const TObject2D& primitive);

// The arc as the plane geometry functions take it (counter-clockwise from S to E).
TArcDesc ArcDescOf(const TArco2D& arc);

// A new line (ID -1, no transformation, not in the drawing) through the
// line's points moved by d to the left of its direction. The points must differ.
std::unique_ptr<TLine2D> OffsetLine(const TLine2D& line, double d);
// A new counter-clockwise arc (ID -1) with the arc's centre and angles and
// radius R + d; its point on the circle is (C.X + R + d, C.Y).
std::unique_ptr<TArco2D> OffsetArc(const TArco2D& arc, double d);

// Points where the segment (or the infinite line) through the primitive's
// control points 0 and 1 meets the arc, appended to `out`. The primitive
// needs two control points that differ.
void SegmentArcIntersections(const TPrimitive2D& line, const TArco2D& arc, std::vector<TPlanePoint>& out);
void LineArcIntersections(const TPrimitive2D& line, const TArco2D& arc, std::vector<TPlanePoint>& out);
void ArcArcIntersections(const TArco2D& arc1, const TArco2D& arc2, std::vector<TPlanePoint>& out);
void CircleCircleIntersections(const TArco2D& arc1, const TArco2D& arc2, std::vector<TPlanePoint>& out);

// The centre of the circle through three points, written into the
// primitive's control point 0; false (nothing written) when there is none.
bool CircleCentre3P(TPrimitive2D& primitive, const TPlanePoint& p1, const TPlanePoint& p2,
                    const TPlanePoint& p3);
// The circumradius R; the primitive's control point 1 becomes control point 0 + (R, 0).
double CircleRadius3P(TPrimitive2D& primitive, const TPlanePoint& p1, const TPlanePoint& p2,
                      const TPlanePoint& p3);
// Sets the arc's start and end angle so that the counter-clockwise arc about
// C runs from P1 through P2 to P3.
void ArcAngles3P(TArco2D& arc, const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3,
                 const TPlanePoint& c);

}  // namespace vornik
