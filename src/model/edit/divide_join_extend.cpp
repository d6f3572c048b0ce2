// Divide, join and extend: one or two picked objects changed in place.
#include <algorithm>
#include <cmath>

#include "model/drawing.h"
#include "model/edit/edit_support.h"
#include "model/undo.h"

namespace vornik {

using namespace edit_detail;

TEditResult DivideObject(TEditTarget t, std::int32_t id) {
    TGraphicObject* o = t.Drawing.GetObject(id);
    TShape s = ShapeOf(o);
    if (s.Kind == TShape::None) return Unsupported();
    TEditResult result;
    TUndoSteps steps(t.Undo);
    const std::uint8_t layer = o->Layer;
    // A line is halved: a new line on the same layer takes P0 to the midpoint, and the original
    // keeps the midpoint to P1.
    if (s.Kind == TShape::Line) {
        const TPlanePoint m = MidPoint(s.P0, s.P1);
        auto* piece = t.Drawing.AddObjectOnLayer(
            -1, layer, std::make_unique<TLine2D>(-1, ToPoint2D(s.P0), ToPoint2D(m)));
        const std::int32_t ids[] = {id, piece->ID};
        // The undo step holds both IDs and is recorded before the original is changed.
        steps.Record(ukDivide, ids);
        SetLine(*s.Object, m, s.P1);
        result.NewIds.push_back(piece->ID);
    } else {
        ReplaceCircle(t, steps, s, layer);
        // An arc splits at half its sweep: start 0 and sweep π give a new piece from 0 to π/2, and
        // the original keeps π/2 to π.
        const double mid = s.A.StartAngle + s.A.Sweep / 2;
        auto* piece = t.Drawing.AddObjectOnLayer(-1, layer, MakeArc(s.A.C, s.A.R, s.A.StartAngle, mid));
        const std::int32_t ids[] = {s.Object->ID, piece->ID};
        steps.Record(ukDivide, ids);
        SetArc(static_cast<TArco2D&>(*s.Object), s.A.C, s.A.R, mid, s.A.StartAngle + s.A.Sweep);
        result.NewIds.push_back(piece->ID);
    }
    result.Changed = true;
    return result;
}

TEditResult JoinObjects(TEditTarget t, std::int32_t first, std::int32_t second) {
    TShape a = ShapeOf(t.Drawing.GetObject(first)), b = ShapeOf(t.Drawing.GetObject(second));
    TEditResult result;
    const bool lines = a.Kind == TShape::Line && b.Kind == TShape::Line;
    const bool arcs = a.Kind == TShape::Arc && b.Kind == TShape::Arc && !a.IsCircle && !b.IsCircle;
    if (!lines && !arcs) return Unsupported();
    // Joining an object with itself returns an unchanged result without an error.
    if (first == second) return result;
    TUndoSteps steps(t.Undo);
    const std::int32_t ids[] = {first, second};
    if (lines) {
        // A zero-length first line, or a second line off its supporting line, yields text key
        // "461" and no change.
        if (IsSamePlanePoint(a.P0, a.P1) || !IsCollinear(a.P0, a.P1, b.P0) ||
            !IsCollinear(a.P0, a.P1, b.P1)) {
            result.TextKeys = {"461"};
            return result;
        }
        // The two extreme points of the four along the first line's direction.
        const TVector2D u = a.P1 - a.P0;
        const TPlanePoint pts[] = {a.P0, a.P1, b.P0, b.P1};
        auto along = [&](const TPlanePoint& p) { return DotProduct2D(p - a.P0, u); };
        // With a = (0,0)-(2,0) and b = (3,0)-(5,0), the projections are 0, 2, 3 and 5, so a
        // becomes (0,0)-(5,0) and any gap is bridged.
        const auto [lo, hi] = std::minmax_element(
            std::begin(pts), std::end(pts),
            [&](const TPlanePoint& x, const TPlanePoint& y) { return along(x) < along(y); });
        steps.Record(ukJoin, ids);
        SetLine(*a.Object, *lo, *hi);
    } else {
        // The arcs must share centre and radius; the joined arc runs from a's start angle to b's
        // end angle.
        if (!IsSamePlanePoint(a.A.C, b.A.C) || !IsEqual(a.A.R, b.A.R)) {
            result.TextKeys = {"462"};
            return result;
        }
        steps.Record(ukJoin, ids);
        SetArc(static_cast<TArco2D&>(*a.Object), a.A.C, a.A.R, a.A.StartAngle, b.A.EndAngle);
    }
    // The second object is deleted only after the first has been reshaped and the undo step
    // recorded.
    t.Drawing.DeleteObject(second);
    result.Changed = true;
    return result;
}

TEditResult ExtendObject(TEditTarget t, std::int32_t id, const TPoint2D& pick, double length) {
    TGraphicObject* o = t.Drawing.GetObject(id);
    TEditResult result;
    if (!o || length == 0) return result;
    const TPlanePoint k = PlanePoint(pick);
    TUndoSteps steps(t.Undo);
    const std::int32_t ids[] = {id};
    TShape s = ShapeOf(o);
    if (s.Kind == TShape::Line) {
        const double len = PlaneDistance(s.P0, s.P1);
        // Shortening by the whole length or more would turn the line over.
        if (len <= SystemTol() || len + length <= SystemTol()) return result;
        const TVector2D u = Normalize2D(s.P1 - s.P0);
        TPlanePoint p0 = s.P0, p1 = s.P1;
        // The end farther from the pick stays put: for (0,0)-(10,0) picked at (9,0) with length 2
        // the line becomes (0,0)-(12,0); a negative length shortens it.
        if (PlaneDistance(k, s.P0) > PlaneDistance(k, s.P1))
            p1 = p1 + u * length;
        else
            p0 = p0 - u * length;
        steps.Record(ukExtend, ids);
        SetLine(*s.Object, p0, p1);
    } else if (s.Kind == TShape::Arc && !s.IsCircle) {
        if (IsEqual(s.A.Sweep, kTwoPi) || s.A.R <= 0) return result;
        // The length becomes an angle, for example 2 / R 5 = 0.4 rad, capped so the sweep never
        // exceeds a full turn.
        double added = length / s.A.R;
        added = std::min(added, kTwoPi - s.A.Sweep);
        // Shortening must leave a positive sweep, otherwise nothing changes.
        if (s.A.Sweep + added <= SystemTol()) return result;
        double start = s.A.StartAngle, end = s.A.StartAngle + s.A.Sweep;
        if (PlaneDistance(k, s.A.S) >= PlaneDistance(k, s.A.E))
            end += added;
        else
            start -= added;
        steps.Record(ukExtend, ids);
        SetArc(static_cast<TArco2D&>(*s.Object), s.A.C, s.A.R, start, end);
    } else if (auto* poly = dynamic_cast<TPolyline2D*>(o); poly && !dynamic_cast<TPolygon2D*>(o)) {
        const int n = poly->ControlPoints.Count();
        if (n < 2 || poly->IsClosed()) return result;
        std::vector<TPoint2D> pts;
        for (int i = 0; i < n; ++i) pts.push_back(poly->WorldControlPoint(i));
        // The end point nearer the pick moves along the direction of its last segment; polygons
        // and closed polylines are left alone.
        const bool atEnd = PointDistance2D(pick, pts.front()) >= PointDistance2D(pick, pts.back());
        const TPoint2D& from = atEnd ? pts[n - 2] : pts[1];
        TPoint2D& moved = atEnd ? pts[n - 1] : pts[0];
        const TVector2D dir = moved - from;
        if (VectorLength2D(dir) <= SystemTol() || VectorLength2D(dir) + length <= SystemTol()) return result;
        moved = moved + Normalize2D(dir) * length;
        steps.Record(ukExtend, ids);
        // The points were taken in world coordinates, so the transform is cleared before they are
        // stored back.
        poly->ClearTransform();
        poly->ControlPoints.Clear();
        poly->ControlPoints.AddPoints(pts);
    } else {
        return result;
    }
    result.Changed = true;
    return result;
}

}  // namespace vornik
