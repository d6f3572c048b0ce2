#pragma once
// Axis-aligned boxes: construction, normalisation, union, transformation,
// outcodes for clipping and picking.
#include "geometry/matrix.h"
#include "geometry/point.h"

namespace vornik {

// FirstEdge (x1, y1), SecondEdge (x2, y2), not normalised.
constexpr TRect2D Rect2D(double x1, double y1, double x2, double y2) {
    return {{x1, y1}, {x2, y2}};
}
constexpr TRect3D Rect3D(double x1, double y1, double z1, double x2, double y2, double z2) {
    return {{x1, y1, z1}, {x2, y2, z2}};
}

// The empty box: all four coordinates 0 (W 1).
inline constexpr TRect2D kEmptyRect2D{};
constexpr bool IsEmptyRect(const TRect2D& r) {
    return r.FirstEdge.X == 0 && r.FirstEdge.Y == 0 && r.SecondEdge.X == 0 && r.SecondEdge.Y == 0;
}

// Both edges made cartesian, then X and Y swapped between them where the
// first is greater, so FirstEdge is left/bottom.
TRect2D RectNormalize(const TRect2D& r);
TRect3D RectNormalize(const TRect3D& r);
// Normalises both, then the smaller first and the larger second coordinates.
TRect2D RectUnion(const TRect2D& a, const TRect2D& b);
TRect3D RectUnion(const TRect3D& a, const TRect3D& b);
// The normalised box around the four transformed corners.
TRect2D TransformBox2D(const TRect2D& r, const TMatrix4& m);
// The normalised box around the two stored corners and the two with X
// swapped between them, transformed.
TRect3D TransformBox3D(const TRect3D& r, const TMatrix4& m);
// The normalised box grown by d on all four sides.
TRect2D EnlargeRect(const TRect2D& r, double d);

// Outcode bits of a point against a normalised box; 0 is inside or on the border.
enum : int { kOutLeft = 1, kOutBottom = 2, kOutRight = 4, kOutTop = 8 };
constexpr int Outcode(double x, double y, const TRect2D& r) {
    int code = 0;
    if (x < r.FirstEdge.X) code |= kOutLeft;
    if (x > r.SecondEdge.X) code |= kOutRight;
    if (y < r.FirstEdge.Y) code |= kOutBottom;
    if (y > r.SecondEdge.Y) code |= kOutTop;
    return code;
}
constexpr int Outcode(const TPoint2D& p, const TRect2D& r) {
    return Outcode(p.X, p.Y, r);
}

// Integer screen rectangle in pixels.
struct TScreenRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend constexpr bool operator==(const TScreenRect&, const TScreenRect&) = default;
};
// Both inner X within the outer X range and both inner Y within the outer Y
// range, borders included.
bool RectInRect(const TScreenRect& inner, const TScreenRect& outer);

}  // namespace vornik
