#pragma once
// The drawing aids every clicked point passes through: the grid snap, the
// object snap onto a characteristic point of the object under the cursor, and
// the orthogonal constraint relative to the previous point.
#include <optional>

#include "geometry/point.h"

namespace vornik {

class TObject2D;

// Object-snap modes.
inline constexpr int kSnapNone = 0;
inline constexpr int kSnapEndPoint = 9;
inline constexpr int kSnapMidPoint = 11;
inline constexpr int kSnapCenter = 13;
inline constexpr int kSnapPoint = 15;
inline constexpr int kSnapAuto = 17;

// The status-bar image offset of a mode (0 for none or an unknown code).
int SnapModeImageOffset(int mode);

// Each coordinate rounded to its step (a step of 0 leaves it alone): the
// quotient is taken in single precision and rounded to the nearest integer,
// halves to even. W = 1.
TPoint2D GridSnap(const TPoint2D& p, double xStep, double yStep);

// The point kept on the horizontal or the vertical through `previous`,
// whichever is nearer; equal magnitudes give the vertical.
TPoint2D ConstrainOrtho(const TPoint2D& previous, const TPoint2D& point);

// The result of the object snap on one picked object.
struct TSnapResult {
    bool Reached = false;           // the object's class and pick code were accepted
    std::optional<TPoint2D> Point;  // the snapped point; none leaves the point unchanged
    int Cursor = 2;                 // the view cursor to show
};

// The object snap of `p` on `object` hit with `pickCode` in `mode`.
TSnapResult SnapOnObject(const TObject2D& object, int pickCode, int mode, const TPoint2D& p);

}  // namespace vornik
