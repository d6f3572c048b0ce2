// Fillet: the corner of two lines, arcs or circles blended with an arc.
#include <cmath>

#include "geometry/intersections.h"
#include "model/drawing.h"
#include "model/edit/edit_support.h"
#include "model/undo.h"

namespace vornik {

using namespace edit_detail;

namespace {

// a x + b y = c.
struct TEquation {
    double a = 0, b = 0, c = 0;
    double At(const TPlanePoint& p) const { return a * p.X + b * p.Y - c; }
    double Norm() const { return std::sqrt(a * a + b * b); }
};

TEquation EquationOf(const TShape& l) {
    TEquation e;
    e.a = l.P1.Y - l.P0.Y;
    e.b = l.P0.X - l.P1.X;
    e.c = e.a * l.P0.X + e.b * l.P0.Y;
    return e;
}

// The line moved by r toward the side of k (k must not lie on it).
TEquation OffsetToward(const TEquation& e, const TPlanePoint& k, double r) {
    TEquation o = e;
    o.c += (e.At(k) > 0 ? 1 : -1) * e.Norm() * r;
    return o;
}

std::optional<TPlanePoint> Meet(const TEquation& e1, const TEquation& e2) {
    const double det = e1.a * e2.b - e2.a * e1.b;
    if (det == 0) return std::nullopt;
    return TPlanePoint{(e1.c * e2.b - e2.c * e1.b) / det, (e1.a * e2.c - e2.a * e1.c) / det};
}

// Two points of the line a x + b y = c.
std::pair<TPlanePoint, TPlanePoint> PointsOf(const TEquation& e) {
    const double n2 = e.a * e.a + e.b * e.b;
    const TPlanePoint p{e.a * e.c / n2, e.b * e.c / n2};
    return {p, TPlanePoint{p.X - e.b, p.Y + e.a}};
}

// The new ends of the line whose end nearer the pick side moves to the tangent point.
std::pair<TPlanePoint, TPlanePoint> FilletLine(const TShape& l, const TPlanePoint& t, const TPlanePoint& k) {
    if (MovesFirstEnd(l.P0, l.P1, t, k, TEndRule::Fillet)) return {t, l.P1};
    return {l.P0, t};
}

// The arc fillet rule: the new (start, end) angles, or none when the arc
// stays (the tangent point lies beyond its sweep). The side of the chord
// S -> E is not asked: on an arc of more than half a turn it rejects points
// that lie on the arc; the sweep test covers what it was meant for.
std::optional<std::pair<double, double>> FilletArc(const TArcDesc& a, const TPlanePoint& t,
                                                   const TPlanePoint& k) {
    const double dT = SweptTo(a, t), dK = SweptTo(a, k);
    const double ta = VectorAngle(a.C, t);
    if (dT >= dK) {
        if (dT >= a.Sweep) return std::nullopt;
        return std::make_pair(a.StartAngle, ta);
    }
    return std::make_pair(ta, a.StartAngle + a.Sweep);
}

// The fillet arc about o from t1 to t2, counter-clockwise.
std::unique_ptr<TArco2D> FilletArcBetween(const TPlanePoint& o, double r, const TPlanePoint& t1,
                                          const TPlanePoint& t2) {
    double start = VectorAngle(o, t1), end = VectorAngle(o, t2);
    if (CrossProduct2D(t1 - o, t2 - o) < 0) std::swap(start, end);
    return MakeArc(o, r, start, end);
}

// Which way the circle is offset: outward when k lies outside it.
double OffsetSign(const TArcDesc& a, const TPlanePoint& k) {
    return PlaneDistance(k, a.C) > a.R ? 1 : -1;
}

TPlanePoint OnCircleToward(const TArcDesc& a, const TPlanePoint& o) {
    return a.C + Normalize2D(o - a.C) * a.R;
}

bool OnLine(const TEquation& e, const TPlanePoint& p) {
    return std::abs(e.At(p)) <= SystemTol() * e.Norm();
}

// The centres of the circle of radius r touching two objects on the sides
// their picks say: each object is moved by r toward the other's pick, and
// where the moved ones meet is the centre (the one nearest k1 of two).

std::optional<TPlanePoint> CentreOfLines(const TShape& a, const TShape& b, const TPlanePoint& k1,
                                         const TPlanePoint& k2, double r) {
    if (IsSamePlanePoint(a.P0, a.P1) || IsSamePlanePoint(b.P0, b.P1)) return std::nullopt;
    const TEquation e1 = EquationOf(a), e2 = EquationOf(b);
    if (e2.a * e1.b == e1.a * e2.b) return std::nullopt;
    if (OnLine(e1, k2) || OnLine(e2, k1)) return std::nullopt;
    return Meet(OffsetToward(e1, k2, r), OffsetToward(e2, k1, r));
}

std::optional<TPlanePoint> Nearest(const std::vector<TPlanePoint>& centres, const TPlanePoint& k) {
    if (centres.empty()) return std::nullopt;
    TPlanePoint o = centres[0];
    for (const TPlanePoint& c : centres)
        if (PlaneDistanceSqr(c, k) < PlaneDistanceSqr(o, k)) o = c;
    return o;
}

// `line` picked at kLine, `arc` at kArc.
std::optional<TPlanePoint> CentreOfLineArc(const TShape& line, const TShape& arc, const TPlanePoint& kLine,
                                           const TPlanePoint& kArc, double r) {
    if (IsSamePlanePoint(line.P0, line.P1) || arc.A.R <= 0) return std::nullopt;
    const TEquation e = EquationOf(line);
    if (OnLine(e, kArc)) return std::nullopt;
    const auto [q0, q1] = PointsOf(OffsetToward(e, kArc, r));
    const TArcDesc offset = ArcDesc(arc.A.C, arc.A.R + OffsetSign(arc.A, kLine) * r, 0, 0);
    if (offset.R <= 0) return std::nullopt;
    std::vector<TPlanePoint> centres;
    LineArcIntersections(q0, q1, offset, centres);
    return Nearest(centres, kLine);
}

std::optional<TPlanePoint> CentreOfArcs(const TShape& a, const TShape& b, const TPlanePoint& k1,
                                        const TPlanePoint& k2, double r) {
    if (a.A.R <= 0 || b.A.R <= 0) return std::nullopt;
    const TArcDesc oa = ArcDesc(a.A.C, a.A.R + OffsetSign(a.A, k2) * r, 0, 0);
    const TArcDesc ob = ArcDesc(b.A.C, b.A.R + OffsetSign(b.A, k1) * r, 0, 0);
    if (oa.R <= 0 || ob.R <= 0) return std::nullopt;
    std::vector<TPlanePoint> centres;
    CircleCircleIntersections(oa, ob, centres);
    return Nearest(centres, k1);
}

}  // namespace

TEditResult FilletObjects(TEditTarget t, std::int32_t first, std::int32_t second, const TPoint2D& pick1,
                          const TPoint2D& pick2, double radius) {
    TShape a = ShapeOf(t.Drawing.GetObject(first)), b = ShapeOf(t.Drawing.GetObject(second));
    if (a.Kind == TShape::None || b.Kind == TShape::None) return Unsupported();
    TEditResult result;
    if (first == second || radius <= 0) return result;
    TPlanePoint k1 = PlanePoint(pick1), k2 = PlanePoint(pick2);
    TUndoSteps steps(t.Undo);

    if (a.Kind == TShape::Line && b.Kind == TShape::Line) {
        const auto o = CentreOfLines(a, b, k1, k2, radius);
        if (!o) return result;
        const TPlanePoint t1 = Foot(a.P0, a.P1, *o), t2 = Foot(b.P0, b.P1, *o);
        const auto [a0, a1] = FilletLine(a, t1, k1);
        const auto [b0, b1] = FilletLine(b, t2, k2);
        auto* arc = t.Drawing.AddObject(-1, FilletArcBetween(*o, radius, t1, t2));
        const std::int32_t ids[] = {first, second, arc->ID};
        steps.Record(ukFilletLines, ids);
        SetLine(*a.Object, a0, a1);
        SetLine(*b.Object, b0, b1);
        result.NewIds.push_back(arc->ID);
        result.Changed = true;
        return result;
    }
    if (a.Kind == TShape::Line || b.Kind == TShape::Line) {
        const bool lineFirst = a.Kind == TShape::Line;
        if (!lineFirst) {
            std::swap(a, b);
            std::swap(k1, k2);
        }
        const auto centre = CentreOfLineArc(a, b, k1, k2, radius);
        if (!centre) return result;
        const TPlanePoint o = *centre;
        const TPlanePoint tl = Foot(a.P0, a.P1, o), ta = OnCircleToward(b.A, o);
        const auto [l0, l1] = FilletLine(a, tl, k1);
        const auto arcAngles = FilletArc(b.A, ta, k2);
        ReplaceCircle(t, steps, b, std::nullopt);
        auto* arc = t.Drawing.AddObject(
            -1, lineFirst ? FilletArcBetween(o, radius, tl, ta) : FilletArcBetween(o, radius, ta, tl));
        // The replay restores three snapshots before it deletes one: the
        // fillet arc is listed twice so that the delete finds it.
        const std::int32_t ids[] = {a.Object->ID, b.Object->ID, arc->ID, arc->ID};
        steps.Record(ukFilletLineArc, ids);
        SetLine(*a.Object, l0, l1);
        if (arcAngles)
            SetArc(static_cast<TArco2D&>(*b.Object), b.A.C, b.A.R, arcAngles->first, arcAngles->second);
        result.NewIds.push_back(arc->ID);
        result.Changed = true;
        return result;
    }
    const auto centre = CentreOfArcs(a, b, k1, k2, radius);
    if (!centre) return result;
    const TPlanePoint o = *centre;
    const TPlanePoint t1 = OnCircleToward(a.A, o), t2 = OnCircleToward(b.A, o);
    const auto angles1 = FilletArc(a.A, t1, k1);
    const auto angles2 = FilletArc(b.A, t2, k2);
    ReplaceCircle(t, steps, a, std::nullopt);
    ReplaceCircle(t, steps, b, std::nullopt);
    auto* arc = t.Drawing.AddObject(-1, FilletArcBetween(o, radius, t1, t2));
    const std::int32_t ids[] = {a.Object->ID, b.Object->ID, arc->ID};
    steps.Record(ukFilletArcs, ids);
    if (angles1) SetArc(static_cast<TArco2D&>(*a.Object), a.A.C, a.A.R, angles1->first, angles1->second);
    if (angles2) SetArc(static_cast<TArco2D&>(*b.Object), b.A.C, b.A.R, angles2->first, angles2->second);
    result.NewIds.push_back(arc->ID);
    result.Changed = true;
    return result;
}

TEditResult CircleTouchingObjects(TEditTarget t, std::int32_t first, std::int32_t second,
                                  const TPoint2D& pick1, const TPoint2D& pick2, double radius) {
    const TShape a = ShapeOf(t.Drawing.GetObject(first)), b = ShapeOf(t.Drawing.GetObject(second));
    if (a.Kind == TShape::None || b.Kind == TShape::None) return Unsupported();
    TEditResult result;
    if (first == second || radius <= 0) return result;
    const TPlanePoint k1 = PlanePoint(pick1), k2 = PlanePoint(pick2);
    std::optional<TPlanePoint> o;
    if (a.Kind == TShape::Line && b.Kind == TShape::Line)
        o = CentreOfLines(a, b, k1, k2, radius);
    else if (a.Kind == TShape::Line)
        o = CentreOfLineArc(a, b, k1, k2, radius);
    else if (b.Kind == TShape::Line)
        o = CentreOfLineArc(b, a, k2, k1, radius);
    else
        o = CentreOfArcs(a, b, k1, k2, radius);
    if (!o) {
        // Parallel lines, or objects too far apart for the radius.
        result.CaptionKey = "450";
        result.TextKeys = {"strNoTouchingCircle"};
        return result;
    }
    auto* circle = t.Drawing.AddObject(
        -1, std::make_unique<TCerchio2D>(-1, TPoint2D(o->X, o->Y), TPoint2D(o->X + radius, o->Y)));
    const std::int32_t ids[] = {circle->ID};
    if (t.Undo) t.Undo->Record(ukCreate, ids);
    result.NewIds.push_back(circle->ID);
    result.Changed = true;
    return result;
}

}  // namespace vornik
