// Trim and break: two picked objects cut against each other.
#include <algorithm>
#include <cmath>

#include "geometry/intersections.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/edit/edit_support.h"
#include "model/undo.h"

namespace vornik {

using namespace edit_detail;

namespace {

// The intersection of the infinite lines, by their equations; none for
// parallel lines (exactly: a1 b2 = a2 b1).
std::optional<TPlanePoint> LinesMeet(const TShape& l1, const TShape& l2) {
    const TLineEquation e1 = LineEquation(l1.P0, l1.P1), e2 = LineEquation(l2.P0, l2.P1);
    // The determinant of the two equations as a 2×2 system; zero means parallel or coincident
    // lines, which have no single meeting point.
    const double det = e1.a * e2.b - e2.a * e1.b;
    if (det == 0) return std::nullopt;
    // a x + b y = -c for both.
    return TPlanePoint{(-e1.c * e2.b + e2.c * e1.b) / det, (-e1.a * e2.c + e2.a * e1.c) / det};
}

// The arc's point nearest to k: its radial projection when that lies within
// the sweep, otherwise the nearer end.
TPlanePoint NearestOnArc(const TArcDesc& a, const TPlanePoint& k) {
    // A pick at the centre gives no direction for the radial projection, so the start point is
    // returned.
    if (IsSamePlanePoint(k, a.C)) return a.S;
    // The pick is pushed out along the ray from the centre: for C=(0,0), R=2 and k=(3,4), x is
    // (1.2,1.6).
    const TPlanePoint x = a.C + Normalize2D(k - a.C) * a.R;
    if (WithinSweep(a, x)) return x;
    // On a tie the start wins.
    return PlaneDistanceSqr(k, a.S) <= PlaneDistanceSqr(k, a.E) ? a.S : a.E;
}

// The end rule of trim for arcs: the new start and end angle when the end
// on the far side of the pick point moves to i.
std::pair<double, double> TrimmedArc(const TArcDesc& a, const TPlanePoint& i, const TPlanePoint& k) {
    // Whichever end moves, its new angle is the direction from the centre to i.
    const double ai = VectorAngle(a.C, i);
    // A cut already at an end leaves the arc's extent as it is and only recomputes that end's
    // angle.
    if (IsSamePlanePoint(i, a.S)) return {ai, a.EndAngle};
    if (IsSamePlanePoint(i, a.E)) return {a.StartAngle, ai};
    const TPlanePoint x = NearestOnArc(a, k);
    // The sign shows which side of the line from the start through the pick's projection the cut
    // lies on: zero or positive keeps the start and moves the end to i, negative moves the start.
    if (CrossProduct2D(x - a.S, i - a.S) >= 0) return {a.StartAngle, ai};
    return {ai, a.EndAngle};
}

// MovesFirstEnd, under the trim rule, chooses which end becomes i; the other end stays, so one end
// of the result is always i.
std::pair<TPlanePoint, TPlanePoint> TrimmedLine(const TShape& l, const TPlanePoint& i, const TPlanePoint& k) {
    if (MovesFirstEnd(l.P0, l.P1, i, k, TEndRule::Trim)) return {i, l.P1};
    return {l.P0, i};
}

// Ties keep the earlier index (strict less-than). An empty list gives 0, so every caller first
// checks that the list is not empty.
std::size_t NearestIndex(const std::vector<TPlanePoint>& pts, const TPlanePoint& k) {
    std::size_t best = 0;
    for (std::size_t j = 1; j < pts.size(); ++j)
        if (PlaneDistanceSqr(pts[j], k) < PlaneDistanceSqr(pts[best], k)) best = j;
    return best;
}

// ShapeOf yields None for every kind it cannot describe as a line or an arc.
bool IsSupportedShape(const TShape& s) {
    return s.Kind != TShape::None;
}

}  // namespace

TEditResult TrimObjects(TEditTarget t, std::int32_t first, std::int32_t second, const TPoint2D& pick1,
                        const TPoint2D& pick2) {
    TShape a = ShapeOf(t.Drawing.GetObject(first)), b = ShapeOf(t.Drawing.GetObject(second));
    // Support is checked before identity, so picking one unsupported object twice reports
    // Unsupported, while one supported object picked twice just returns no change.
    if (!IsSupportedShape(a) || !IsSupportedShape(b)) return Unsupported();
    if (first == second) return {};
    TPlanePoint k1 = PlanePoint(pick1), k2 = PlanePoint(pick2);
    TEditResult result;
    // The undo group is open before any change, and each step is recorded before the objects it
    // names are altered.
    TUndoSteps steps(t.Undo);

    // The meeting point lies on the infinite lines, so an end may move outward to reach it as well
    // as inward.
    if (a.Kind == TShape::Line && b.Kind == TShape::Line) {
        const auto i = LinesMeet(a, b);
        if (!i) return result;
        const auto [a0, a1] = TrimmedLine(a, *i, k1);
        const auto [b0, b1] = TrimmedLine(b, *i, k2);
        const std::int32_t ids[] = {first, second};
        steps.Record(ukTrimLines, ids);
        SetLine(*a.Object, a0, a1);
        SetLine(*b.Object, b0, b1);
        result.Changed = true;
        return result;
    }
    if (a.Kind == TShape::Line || b.Kind == TShape::Line) {
        // The line always uses the line's pick point.
        if (a.Kind != TShape::Line) {
            // After the swap a is always the line with pick k1, and b is the arc with pick k2.
            std::swap(a, b);
            std::swap(k1, k2);
        }
        std::vector<TPlanePoint> pts;
        LineArcIntersections(a.P0, a.P1, b.A, pts);
        // A line of zero length has no direction to trim along, so it is left as it is.
        if (pts.empty() || IsSamePlanePoint(a.P0, a.P1)) return result;
        // Of two crossings, the one nearer the arc's pick is used.
        const TPlanePoint i = pts[NearestIndex(pts, k2)];
        const auto [l0, l1] = TrimmedLine(a, i, k1);
        const auto [start, end] = TrimmedArc(b.A, i, k2);
        // b goes through ReplaceCircle before the IDs are read, so ids holds b.Object's ID as it
        // is after that call; the cast to TArco2D below relies on b.Object being an arc by then.
        ReplaceCircle(t, steps, b, std::nullopt);
        const std::int32_t ids[] = {a.Object->ID, b.Object->ID};
        steps.Record(ukTrimLineArc, ids);
        SetLine(*a.Object, l0, l1);
        SetArc(static_cast<TArco2D&>(*b.Object), b.A.C, b.A.R, start, end);
        result.Changed = true;
        return result;
    }
    std::vector<TPlanePoint> pts, kept;
    CircleCircleIntersections(a.A, b.A, pts);
    for (const TPlanePoint& p : pts) {
        if (!WithinSweep(a.A, p) || !WithinSweep(b.A, p)) continue;
        // A crossing at an arc's end would trim nothing, so only interior crossings on both sweeps
        // are kept.
        if (IsSamePlanePoint(p, a.A.S) || IsSamePlanePoint(p, a.A.E) || IsSamePlanePoint(p, b.A.S) ||
            IsSamePlanePoint(p, b.A.E))
            continue;
        kept.push_back(p);
    }
    if (kept.empty()) return result;
    // Here the first pick chooses among the crossings.
    const TPlanePoint i = kept[NearestIndex(kept, k1)];
    const auto [s1, e1] = TrimmedArc(a.A, i, k1);
    const auto [s2, e2] = TrimmedArc(b.A, i, k2);
    ReplaceCircle(t, steps, a, std::nullopt);
    ReplaceCircle(t, steps, b, std::nullopt);
    const std::int32_t ids[] = {a.Object->ID, b.Object->ID};
    steps.Record(ukTrimArcs, ids);
    SetArc(static_cast<TArco2D&>(*a.Object), a.A.C, a.A.R, s1, e1);
    SetArc(static_cast<TArco2D&>(*b.Object), b.A.C, b.A.R, s2, e2);
    result.Changed = true;
    return result;
}

// ---- break ----

namespace {

// The line from p0 to p1 cut at the points: each next cut the nearest to the
// previous one, pieces no longer than SystemTol left out.
std::vector<std::unique_ptr<TGraphicObject>> LinePieces(const TShape& l, std::vector<TPlanePoint> cuts) {
    // Greedy ordering from P0: for P0=(0,0), P1=(10,0) and cuts (7,0),(3,0), the chain is
    // (0,0),(3,0),(7,0),(10,0), giving three lines.
    std::vector<TPlanePoint> chain{l.P0};
    while (!cuts.empty()) {
        const std::size_t j = NearestIndex(cuts, chain.back());
        chain.push_back(cuts[j]);
        cuts.erase(cuts.begin() + static_cast<std::ptrdiff_t>(j));
    }
    chain.push_back(l.P1);
    std::vector<std::unique_ptr<TGraphicObject>> pieces;
    // A cut at or next to an end leaves a piece of near-zero length, and that piece is dropped.
    for (std::size_t j = 0; j + 1 < chain.size(); ++j)
        if (PlaneDistance(chain[j], chain[j + 1]) > SystemTol())
            pieces.push_back(std::make_unique<TLine2D>(-1, ToPoint2D(chain[j]), ToPoint2D(chain[j + 1])));
    return pieces;
}

// The arc cut at the points along its own sweep; pieces of zero sweep left out.
std::vector<std::unique_ptr<TGraphicObject>> ArcPieces(const TArcDesc& a,
                                                       const std::vector<TPlanePoint>& cuts) {
    // Offsets along the sweep from the start angle, clamped to the sweep and sorted, with 0 and
    // the full sweep at the two ends.
    std::vector<double> at{0};
    for (const TPlanePoint& p : cuts) at.push_back(std::min(SweptTo(a, p), a.Sweep));
    std::sort(at.begin(), at.end());
    at.push_back(a.Sweep);
    std::vector<std::unique_ptr<TGraphicObject>> pieces;
    // The length tolerance is divided by the radius so it can be compared as an angle (length = R
    // × angle); a zero radius keeps the plain tolerance.
    const double tol = a.R > 0 ? SystemTol() / a.R : SystemTol();
    for (std::size_t j = 0; j + 1 < at.size(); ++j)
        if (at[j + 1] - at[j] > tol)
            pieces.push_back(MakeArc(a.C, a.R, a.StartAngle + at[j], a.StartAngle + at[j + 1]));
    return pieces;
}

// A cut of a polyline: on segment Segment at Distance from its start.
struct TPolyCut {
    // Index of the segment from points[Segment] to points[Segment + 1].
    int Segment = 0;
    // Distance of P from that segment's start vertex, used to order cuts within one segment.
    double Distance = 0;
    TPlanePoint P;
};

std::vector<std::unique_ptr<TGraphicObject>> PolylinePieces(std::span<const TPoint2D> points,
                                                            std::vector<TPolyCut> cuts) {
    // Sorted by segment, then by distance, so the single pass below meets the cuts in order along
    // the polyline.
    std::sort(cuts.begin(), cuts.end(), [](const TPolyCut& x, const TPolyCut& y) {
        return x.Segment != y.Segment ? x.Segment < y.Segment : x.Distance < y.Distance;
    });
    std::vector<std::unique_ptr<TGraphicObject>> pieces;
    // points is not empty here, because the caller only reaches this function once there is at
    // least one cut, which needs a segment.
    std::vector<TPoint2D> piece{points[0]};
    auto emit = [&] {
        // A piece with fewer than two points is never turned into a polyline.
        if (piece.size() >= 2) pieces.push_back(std::make_unique<TPolyline2D>(-1, piece));
    };
    auto add = [&](const TPoint2D& p) {
        // Consecutive duplicates are skipped, so a cut that falls on the next vertex adds no
        // zero-length segment.
        if (!IsSamePoint2D(piece.back(), p)) piece.push_back(p);
    };
    // c runs once through all cuts across all segments, which works only because they are sorted.
    std::size_t c = 0;
    for (int s = 0; s + 1 < static_cast<int>(points.size()); ++s) {
        for (; c < cuts.size() && cuts[c].Segment == s; ++c) {
            // A crossing at (or within 0.001 of) a vertex does not split.
            if (cuts[c].Distance <= 0.001) continue;
            add(ToPoint2D(cuts[c].P));
            emit();
            // The next piece starts at the cut. For example, points (0,0),(10,0),(10,10) with a
            // cut at (4,0) on segment 0 give (0,0)-(4,0) and (4,0)-(10,0)-(10,10).
            piece = {ToPoint2D(cuts[c].P)};
        }
        add(points[s + 1]);
    }
    emit();
    return pieces;
}

std::vector<TPoint2D> WorldPoints(TPrimitive2D& p, bool& ok) {
    TPolylineConversion conv = ToPolyline(p);
    ok = conv.Polyline != nullptr;
    if (!ok) return {};
    std::vector<TPoint2D> pts;
    const TPolyline2D& poly = *conv.Polyline;
    for (int i = 0; i < poly.ControlPoints.Count(); ++i)
        pts.push_back(conv.IsNew() ? poly.ControlPoints.Get(i) : poly.WorldControlPoint(i));
    return pts;
}

}  // namespace

TEditResult BreakObjects(TEditTarget t, std::int32_t first, std::int32_t second) {
    TGraphicObject* o1 = t.Drawing.GetObject(first);
    TGraphicObject* o2 = t.Drawing.GetObject(second);
    auto* p1 = dynamic_cast<TPrimitive2D*>(o1);
    auto* p2 = dynamic_cast<TPrimitive2D*>(o2);
    // Bitmaps are primitives as well, but they cannot be broken.
    if (!p1 || !p2 || dynamic_cast<TBitmap2D*>(o1) || dynamic_cast<TBitmap2D*>(o2)) return Unsupported();
    TEditResult result;
    if (first == second) return result;
    TShape a = ShapeOf(o1), b = ShapeOf(o2);
    std::vector<std::unique_ptr<TGraphicObject>> piecesA, piecesB;
    std::vector<TPlanePoint> cuts;

    // When both objects have a line or arc shape, the exact segment and arc crossings are used;
    // otherwise both are turned into point lists and every segment of one is tested against every
    // segment of the other.
    if (a.Kind != TShape::None && b.Kind != TShape::None) {
        if (a.Kind == TShape::Line && b.Kind == TShape::Line) {
            if (auto i = SegmentIntersection(a.P0, a.P1, b.P0, b.P1)) cuts.push_back(*i);
        } else if (a.Kind == TShape::Line) {
            SegmentArcIntersections(a.P0, a.P1, b.A, cuts);
        } else if (b.Kind == TShape::Line) {
            SegmentArcIntersections(b.P0, b.P1, a.A, cuts);
        } else {
            ArcArcIntersections(a.A, b.A, cuts);
        }
        if (cuts.empty()) return result;
        // Each crossing lies on both objects, so the same list of cuts splits both of them.
        piecesA = a.Kind == TShape::Line ? LinePieces(a, cuts) : ArcPieces(a.A, cuts);
        piecesB = b.Kind == TShape::Line ? LinePieces(b, cuts) : ArcPieces(b.A, cuts);
    } else {
        bool okA = false, okB = false;
        const std::vector<TPoint2D> pa = WorldPoints(*p1, okA), pb = WorldPoints(*p2, okB);
        if (!okA || !okB) return Unsupported();
        std::vector<TPolyCut> cutsA, cutsB;
        for (int i = 0; i + 1 < static_cast<int>(pa.size()); ++i)
            for (int j = 0; j + 1 < static_cast<int>(pb.size()); ++j) {
                const auto x = SegmentIntersection(PlanePoint(pa[i]), PlanePoint(pa[i + 1]),
                                                   PlanePoint(pb[j]), PlanePoint(pb[j + 1]));
                if (!x) continue;
                cuts.push_back(*x);
                // Each cut is kept twice, once per polyline, with its own segment index and
                // distance from that segment's start.
                cutsA.push_back({i, PlaneDistance(PlanePoint(pa[i]), *x), *x});
                cutsB.push_back({j, PlaneDistance(PlanePoint(pb[j]), *x), *x});
            }
        if (cuts.empty()) return result;
        piecesA = PolylinePieces(pa, cutsA);
        piecesB = PolylinePieces(pb, cutsB);
    }

    TUndoSteps steps(t.Undo);
    ReplaceCircle(t, steps, a, o1->Layer);
    ReplaceCircle(t, steps, b, o2->Layer);
    // When the shape has no object, as on the polyline path, the picked object itself is the one
    // replaced.
    TGraphicObject* cut1 = a.Object ? a.Object : o1;
    TGraphicObject* cut2 = b.Object ? b.Object : o2;
    // The two originals come first and the new pieces follow; the deletions below depend on that
    // order.
    std::vector<std::int32_t> ids{cut1->ID, cut2->ID};
    auto addAll = [&](std::vector<std::unique_ptr<TGraphicObject>>& pieces, std::uint8_t layer) {
        for (auto& piece : pieces) {
            TGraphicObject* added = t.Drawing.AddObjectOnLayer(-1, layer, std::move(piece));
            ids.push_back(added->ID);
            result.NewIds.push_back(added->ID);
        }
    };
    addAll(piecesA, cut1->Layer);
    addAll(piecesB, cut2->Layer);
    // The step is recorded after the pieces are added but before the originals are deleted, so it
    // can name all of them.
    steps.Record(ukBreak, ids);
    t.Drawing.DeleteObject(ids[0]);
    t.Drawing.DeleteObject(ids[1]);
    // Every cut point is returned as a mark.
    for (const TPlanePoint& p : cuts) result.Marks.push_back(ToPoint2D(p));
    result.Changed = true;
    return result;
}

}  // namespace vornik
