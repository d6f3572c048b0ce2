/*
 * Turns a clicked point into a snapped one. GridSnap rounds each coordinate to its step, and
 * ConstrainOrtho hands off to OrthoPoint. SnapOnObject tests the object's dynamic class against
 * each primitive type in turn, then picks a characteristic point by mode. Each outcome is either
 * built by Snapped or is one of two fixed results, and auto mode uses Nearest to choose a
 * candidate together with its cursor.
 */
#include "drafting/snap.h"

#include <cmath>
#include <vector>

#include "geometry/plane.h"
#include "model/primitives.h"

namespace vornik {

// Known modes map to 1 through 5 in the order end point, mid point, centre, point, auto. Any other
// code, kSnapNone included, gives 0.
int SnapModeImageOffset(int mode) {
    switch (mode) {
        case kSnapEndPoint:
            return 1;
        case kSnapMidPoint:
            return 2;
        case kSnapCenter:
            return 3;
        case kSnapPoint:
            return 4;
        case kSnapAuto:
            return 5;
        default:
            return 0;
    }
}

namespace {

// Example: v = 12.5 with step 5 gives q = 2.5, which rounds to 2, so 10. v = 17.5 gives 3.5, which
// rounds to 4, so 20.
double SnapCoordinate(double v, double step) {
    if (step == 0) return v;
    // The quotient in single precision, rounded halves to even (the default
    // rounding mode of nearbyint).
    const float q = static_cast<float>(v / step);
    return std::nearbyint(static_cast<double>(q)) * step;
}

struct Candidate {
    TPoint2D P;
    int Cursor;
};

// The nearest candidate, distances in single precision, the first winning a tie.
Candidate Nearest(const TPoint2D& p, const std::vector<Candidate>& cs) {
    // Needs a non-empty list; the callers here pass three or four candidates.
    const Candidate* best = &cs.front();
    float bestD = static_cast<float>(PointDistance2D(p, best->P));
    for (const Candidate& c : cs) {
        const float d = static_cast<float>(PointDistance2D(p, c.P));
        if (d < bestD) {
            bestD = d;
            best = &c;
        }
    }
    return *best;
}

// Returns the end nearer to p: for p (0,0), a (3,0) and b (1,0), 3 >= 1, so b.
TPoint2D Farther(const TPoint2D& p, const TPoint2D& a, const TPoint2D& b) {
    // The second end when the first is at least as far.
    return PointDistance2D(p, a) >= PointDistance2D(p, b) ? b : a;
}

TSnapResult Snapped(const TPoint2D& p, int cursor) {
    return {true, p, cursor};
}

}  // namespace

TPoint2D GridSnap(const TPoint2D& p, double xStep, double yStep) {
    TPoint2D c = CartesianPoint2D(p);
    return Point2D(SnapCoordinate(c.X, xStep), SnapCoordinate(c.Y, yStep));
}

TPoint2D ConstrainOrtho(const TPoint2D& previous, const TPoint2D& point) {
    return OrthoPoint(previous, point);
}

TSnapResult SnapOnObject(const TObject2D& object, int pickCode, int mode, const TPoint2D& p) {
    // Refused means the class or pick code was not accepted. Unchanged means it was accepted but
    // the mode gives no point, so the caller keeps its own.
    const TSnapResult refused{false, std::nullopt, 2};
    const TSnapResult unchanged{true, std::nullopt, -1};
    // Any code from -1 upward passes; codes below -1 are refused wherever this is tested.
    const bool outlineOrPoint = pickCode == -1 || pickCode >= 0;
    if (const auto* pt = dynamic_cast<const TPunto2D*>(&object)) {
        if (!outlineOrPoint) return refused;
        if (mode == kSnapPoint || mode == kSnapAuto) return Snapped(pt->WorldControlPoint(0), 6);
        return unchanged;
    }
    if (const auto* line = dynamic_cast<const TLine2D*>(&object)) {
        if (!outlineOrPoint) return refused;
        const TPoint2D e1 = CartesianPoint2D(line->WorldControlPoint(0));
        const TPoint2D e2 = CartesianPoint2D(line->WorldControlPoint(1));
        const TPoint2D m = Point2D((e1.X + e2.X) / 2, (e1.Y + e2.Y) / 2);
        switch (mode) {
            case kSnapEndPoint:
                return Snapped(Farther(p, e1, e2), 3);
            case kSnapMidPoint:
                return Snapped(m, 4);
            case kSnapAuto: {
                // On equal distances an end wins over the midpoint because it is listed first.
                Candidate c = Nearest(p, {{e1, 3}, {e2, 3}, {m, 4}});
                return Snapped(c.P, c.Cursor);
            }
            default:
                return unchanged;
        }
    }
    // Polylines and curves snap only to the control point whose index is the pick code, and only
    // in end point or auto mode.
    auto controlPoint = [&](const TPrimitive2D& prim) -> TSnapResult {
        if (pickCode < 0 || pickCode >= prim.ControlPoints.Count()) return refused;
        if (mode == kSnapEndPoint || mode == kSnapAuto)
            return Snapped(CartesianPoint2D(prim.WorldControlPoint(pickCode)), 3);
        return unchanged;
    };
    if (const auto* poly = dynamic_cast<const TPolyline2D*>(&object)) return controlPoint(*poly);
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&object)) {
        if (!outlineOrPoint) return refused;
        const TPoint2D c = CartesianPoint2D(circle->WorldControlPoint(0));
        const double r = PointDistance2D(c, CartesianPoint2D(circle->WorldControlPoint(1)));
        // End point mode gives the rightmost point and mid point mode the leftmost. A centre (0,0)
        // with a point at (0,2) gives r = 2, so (2,0) and (-2,0).
        const TPoint2D r1 = Point2D(c.X + r, c.Y), r2 = Point2D(c.X - r, c.Y);
        switch (mode) {
            case kSnapEndPoint:
                return Snapped(r1, 3);
            case kSnapMidPoint:
                return Snapped(r2, 4);
            case kSnapCenter:
                return Snapped(c, 5);
            case kSnapAuto: {
                // The centre is listed first, so it wins a tie.
                Candidate best = Nearest(p, {{c, 5}, {r1, 3}, {r2, 4}});
                return Snapped(best.P, best.Cursor);
            }
            default:
                return unchanged;
        }
    }
    if (const auto* arc = dynamic_cast<const TArco2D*>(&object)) {
        // Arcs also accept a hit inside their bounding box.
        if (pickCode != kPickInBBox && !outlineOrPoint) return refused;
        const TArcGeometry g = arc->GetArcGeometry();
        const TPoint2D m = arc->PointAt(0.5);
        switch (mode) {
            case kSnapEndPoint:
                return Snapped(Farther(p, g.S, g.E), 3);
            case kSnapMidPoint:
                return Snapped(m, 4);
            case kSnapCenter:
                return Snapped(g.C, 5);
            case kSnapAuto: {
                Candidate best = Nearest(p, {{g.C, 5}, {g.S, 3}, {g.E, 3}, {m, 4}});
                return Snapped(best.P, best.Cursor);
            }
            default:
                return unchanged;
        }
    }
    if (const auto* curve = dynamic_cast<const TCurve2D*>(&object)) return controlPoint(*curve);
    // An object of none of the tested classes is refused. The order of the tests decides which
    // branch takes an object matching several classes.
    return refused;
}

}  // namespace vornik
