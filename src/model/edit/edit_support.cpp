/*
 * Turns drawing primitives into the TShape form the edits compute with, and writes the results
 * back as plain control points. ShapeOf reads a line's two points, an arc's centre, radius and
 * angles, or an outline circle's centre and rim point, and passes arcs and circles through ArcDesc
 * so that angles, end points and sweep are derived one way. SetLine and SetArc clear the model
 * transformation before they write, so the points they are given are taken as drawing coordinates.
 * TUndoSteps joins every step after a command's first into the same user step, and ReplaceCircle
 * records its step before it deletes the circle.
 */
#include "model/edit/edit_support.h"

#include <cmath>

#include "geometry/intersections.h"
#include "model/drawing.h"
#include "model/primitive_geometry.h"
#include "model/undo.h"

namespace vornik::edit_detail {

// fmod keeps the sign of a, so a negative remainder is lifted by a full turn, e.g. -pi/2 becomes
// 3pi/2; adding kTwoPi to a tiny negative remainder can round to exactly kTwoPi, which the last
// check folds to 0 so the result stays in [0, 2 pi).
double Angle0To2Pi(double a) {
    a = std::fmod(a, kTwoPi);
    if (a < 0) a += kTwoPi;
    if (a >= kTwoPi) a = 0;
    return a;
}

TArcDesc ArcDesc(const TPlanePoint& c, double r, double start, double end) {
    TArcDesc d;
    d.C = c;
    d.R = r;
    d.StartAngle = Angle0To2Pi(start);
    d.EndAngle = Angle0To2Pi(end);
    d.S = {c.X + r * std::cos(d.StartAngle), c.Y + r * std::sin(d.StartAngle)};
    d.E = {c.X + r * std::cos(d.EndAngle), c.Y + r * std::sin(d.EndAngle)};
    double sweep = d.EndAngle - d.StartAngle;
    // Equal angles, or an end before the start, leave a sweep at or below SystemTol; one full turn
    // is added, so start 0 and end 0 give 2 pi, and start 3pi/2 with end pi/2 gives pi.
    if (sweep <= SystemTol()) sweep += kTwoPi;
    d.Sweep = sweep;
    return d;
}

double SweptTo(const TArcDesc& a, const TPlanePoint& p) {
    return Angle0To2Pi(VectorAngle(a.C, p) - a.StartAngle);
}

bool WithinSweep(const TArcDesc& a, const TPlanePoint& p) {
    // A full circle holds every point on its rim, so the angle test is skipped.
    if (a.Sweep >= kTwoPi - SystemTol()) return true;
    double d = SweptTo(a, p);
    // SystemTol is a length; dividing it by the radius gives the matching angle on the rim, e.g. a
    // tolerance of 1e-6 on radius 100 becomes 1e-8 rad.
    const double tol = a.R > 0 ? SystemTol() / a.R : SystemTol();
    // A point a hair before the start sweeps almost a full turn, so the second test lets it count
    // as lying on the arc.
    return d <= a.Sweep + tol || d >= kTwoPi - tol;
}

// Objects that are not primitives, other classes, and primitives with too few control points leave
// Kind None, which the fillet commands answer with Unsupported().
TShape ShapeOf(TGraphicObject* object) {
    TShape s;
    auto* prim = dynamic_cast<TPrimitive2D*>(object);
    if (!prim) return s;
    s.Object = prim;
    if (dynamic_cast<TLine2D*>(prim) && prim->ControlPoints.Count() >= 2) {
        s.Kind = TShape::Line;
        s.P0 = PrimitivePlanePoint(prim->ControlPoints.Get(0), *prim);
        s.P1 = PrimitivePlanePoint(prim->ControlPoints.Get(1), *prim);
    } else if (auto* arc = dynamic_cast<TArco2D*>(prim); arc && arc->ControlPoints.Count() >= 4) {
        s.Kind = TShape::Arc;
        s.A = ArcDescOf(*arc);
        // The arc goes through ArcDesc again so that its angles are normalised and its sweep and
        // end points are derived exactly as for every other arc here.
        s.A = ArcDesc(s.A.C, s.A.R, s.A.StartAngle, s.A.EndAngle);
    } else if (dynamic_cast<TCerchio2D*>(prim) && !dynamic_cast<TFilledCerchio2D*>(prim) &&
               prim->ControlPoints.Count() >= 2) {
        s.Kind = TShape::Arc;
        s.IsCircle = true;
        TPlanePoint c = PrimitivePlanePoint(prim->ControlPoints.Get(0), *prim);
        TPlanePoint q = PrimitivePlanePoint(prim->ControlPoints.Get(1), *prim);
        // Filled circles are excluded above; an outline circle gets its radius from the distance
        // of its second control point to its centre and the angles 0, 0, which ArcDesc turns into
        // a sweep of 2 pi.
        s.A = ArcDesc(c, PlaneDistance(c, q), 0, 0);
    }
    return s;
}

void SetLine(TPrimitive2D& line, const TPlanePoint& p0, const TPlanePoint& p1) {
    // The transformation is cleared first so the points written next are read as drawing
    // coordinates.
    line.ClearTransform();
    line.ControlPoints.Put(0, ToPoint2D(p0));
    line.ControlPoints.SetPoint(1, ToPoint2D(p1));
}

void SetArc(TArco2D& arc, const TPlanePoint& c, double r, double start, double end) {
    arc.ClearTransform();
    // The direction is fixed so the stored angles mean the counter-clockwise arc that all the
    // computations here assume.
    arc.SetDirection(kArcCounterClockwise);
    start = Angle0To2Pi(start);
    end = Angle0To2Pi(end);
    // A sweep that rounding left a hair off a full turn is the full turn.
    if (std::abs(end - start) < 1e-9 || std::abs(std::abs(end - start) - kTwoPi) < 1e-9) end = start;
    arc.ControlPoints.Put(0, ToPoint2D(c));
    // Control point 1 is the rim point at angle 0 and only carries the radius; points 2 and 3
    // carry the start and end angles.
    arc.ControlPoints.Put(1, Point2D(c.X + r, c.Y));
    arc.ControlPoints.Put(2, PolarPoint(ToPoint2D(c), r, start));
    arc.ControlPoints.SetPoint(3, PolarPoint(ToPoint2D(c), r, end));
}

std::unique_ptr<TArco2D> MakeArc(const TPlanePoint& c, double r, double start, double end) {
    return std::make_unique<TArco2D>(-1, ToPoint2D(c), Point2D(c.X + r, c.Y), Angle0To2Pi(start),
                                     Angle0To2Pi(end));
}

void TUndoSteps::Record(std::uint8_t kind, std::span<const std::int32_t> ids) {
    if (!undo_) return;
    // Passing !first_ makes every call after the first join the previous step; without a recorder
    // nothing is recorded and first_ stays true.
    undo_->Record(kind, ids, !first_);
    first_ = false;
}

void ReplaceCircle(TEditTarget t, TUndoSteps& steps, TShape& shape, std::optional<std::uint8_t> layer) {
    if (!shape.IsCircle) return;
    auto arc = MakeArc(shape.A.C, shape.A.R, 0, 0);
    TPrimitive2D* circle = shape.Object;
    const std::uint8_t to = layer ? *layer : static_cast<std::uint8_t>(t.Drawing.CurrentLayer);
    // The arc is added before the circle is deleted, so both IDs exist when the step (arc first,
    // then circle) is recorded.
    auto* added = static_cast<TArco2D*>(t.Drawing.AddObjectOnLayer(-1, to, std::move(arc)));
    const std::int32_t ids[] = {added->ID, circle->ID};
    steps.Record(ukDeleteThenReAdd, ids);
    t.Drawing.DeleteObject(circle->ID);
    // Callers go on editing shape.Object, now the arc, and IsCircle false makes a second call do
    // nothing.
    shape.Object = added;
    shape.IsCircle = false;
}

TPlanePoint Foot(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p) {
    return ProjectOnLine(a, b, p);
}

bool MovesFirstEnd(const TPlanePoint& p0, const TPlanePoint& p1, const TPlanePoint& target,
                   const TPlanePoint& k, TEndRule rule) {
    const TPlanePoint f = Foot(p0, p1, k);
    // Trim compares against the foot of the pick, fillet against the target point itself.
    const TPlanePoint& end = rule == TEndRule::Trim ? f : target;
    if (IsSamePlanePoint(end, p0)) return true;
    if (IsSamePlanePoint(end, p1)) return false;
    // Example: p0 (0,0), p1 (10,0), target (4,0), foot (7,0): (10,0)·(3,0) = 30 > 0, so p0 moves
    // to the target and the piece 4..10 with the pick on it remains.
    return DotProduct2D(p1 - p0, f - target) > 0;
}

TEditResult Unsupported() {
    TEditResult r;
    r.CaptionKey = "450";
    r.TextKeys = {"431", "432"};
    return r;
}

}  // namespace vornik::edit_detail
