/*
 * Helpers for axis-aligned boxes stored as two corner points. Normalisation orders each axis so
 * that FirstEdge holds the minima. Union, enlargement and transformation all normalise first, so
 * callers may pass corners in any order.
 */
#include "geometry/box.h"

#include <algorithm>
#include <utility>

namespace vornik {

// Points are made cartesian before they are compared, so points whose W is not 1 are ordered by
// their real coordinates; for example (5, 1)-(2, 4) becomes (2, 1)-(5, 4).
TRect2D RectNormalize(const TRect2D& r) {
    TRect2D n{CartesianPoint2D(r.FirstEdge), CartesianPoint2D(r.SecondEdge)};
    if (n.FirstEdge.X > n.SecondEdge.X) std::swap(n.FirstEdge.X, n.SecondEdge.X);
    if (n.FirstEdge.Y > n.SecondEdge.Y) std::swap(n.FirstEdge.Y, n.SecondEdge.Y);
    return n;
}

TRect3D RectNormalize(const TRect3D& r) {
    TRect3D n{CartesianPoint3D(r.FirstEdge), CartesianPoint3D(r.SecondEdge)};
    if (n.FirstEdge.X > n.SecondEdge.X) std::swap(n.FirstEdge.X, n.SecondEdge.X);
    if (n.FirstEdge.Y > n.SecondEdge.Y) std::swap(n.FirstEdge.Y, n.SecondEdge.Y);
    if (n.FirstEdge.Z > n.SecondEdge.Z) std::swap(n.FirstEdge.Z, n.SecondEdge.Z);
    return n;
}

// Both inputs are normalised before taking minima and maxima, so (0, 0)-(2, 2) with (3, -1)-(1, 1)
// gives (0, -1)-(3, 2).
TRect2D RectUnion(const TRect2D& a, const TRect2D& b) {
    TRect2D na = RectNormalize(a), nb = RectNormalize(b);
    return Rect2D(std::min(na.FirstEdge.X, nb.FirstEdge.X), std::min(na.FirstEdge.Y, nb.FirstEdge.Y),
                  std::max(na.SecondEdge.X, nb.SecondEdge.X), std::max(na.SecondEdge.Y, nb.SecondEdge.Y));
}

TRect3D RectUnion(const TRect3D& a, const TRect3D& b) {
    TRect3D na = RectNormalize(a), nb = RectNormalize(b);
    return Rect3D(std::min(na.FirstEdge.X, nb.FirstEdge.X), std::min(na.FirstEdge.Y, nb.FirstEdge.Y),
                  std::min(na.FirstEdge.Z, nb.FirstEdge.Z), std::max(na.SecondEdge.X, nb.SecondEdge.X),
                  std::max(na.SecondEdge.Y, nb.SecondEdge.Y), std::max(na.SecondEdge.Z, nb.SecondEdge.Z));
}

TRect2D TransformBox2D(const TRect2D& r, const TMatrix4& m) {
    const TPoint2D& f = r.FirstEdge;
    const TPoint2D& s = r.SecondEdge;
    TRect2D a{m.TransformPoint2D(f), m.TransformPoint2D(s)};
    // The other two corners mix the X and Y of both edges, each keeping the W of the edge its X
    // comes from. The union then normalises the result, which is needed because a rotation can
    // change which corner is smallest.
    TRect2D b{m.TransformPoint2D(TPoint2D::Homogeneous(f.X, s.Y, f.W)),
              m.TransformPoint2D(TPoint2D::Homogeneous(s.X, f.Y, s.W))};
    return RectUnion(a, b);
}

TRect3D TransformBox3D(const TRect3D& r, const TMatrix4& m) {
    const TPoint3D& f = r.FirstEdge;
    const TPoint3D& s = r.SecondEdge;
    TRect3D a{m.TransformPoint3D(f), m.TransformPoint3D(s)};
    TRect3D b{m.TransformPoint3D(TPoint3D::Homogeneous(s.X, f.Y, f.Z, f.W)),
              m.TransformPoint3D(TPoint3D::Homogeneous(f.X, s.Y, s.Z, s.W))};
    return RectUnion(a, b);
}

// Normalising first makes a positive d push every side outward; (0, 0)-(2, 2) with d 1 becomes
// (-1, -1)-(3, 3).
TRect2D EnlargeRect(const TRect2D& r, double d) {
    TRect2D n = RectNormalize(r);
    return Rect2D(n.FirstEdge.X - d, n.FirstEdge.Y - d, n.SecondEdge.X + d, n.SecondEdge.Y + d);
}

bool RectInRect(const TScreenRect& inner, const TScreenRect& outer) {
    // The outer range is taken with min and max, so outer need not be normalised. Each inner
    // coordinate is tested on its own, so the order of inner's edges does not matter.
    auto within = [](int v, int a, int b) { return std::min(a, b) <= v && v <= std::max(a, b); };
    return within(inner.Left, outer.Left, outer.Right) && within(inner.Right, outer.Left, outer.Right) &&
           within(inner.Top, outer.Top, outer.Bottom) && within(inner.Bottom, outer.Top, outer.Bottom);
}

}  // namespace vornik
