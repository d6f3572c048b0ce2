#include "machining/draw_offset.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/plane.h"
#include "machining/chains.h"
#include "machining/segment_offset.h"

namespace vornik {

namespace {

// An arc's or a circle's centre, radius and (arcs) angles in drawing
// coordinates; none for other objects.
struct TRound {
    TPoint2D C;
    double R = 0, Start = 0, End = 0;
    bool Arc = false;
};
std::optional<TRound> RoundOf(const TObject2D& source) {
    if (const auto* arc = dynamic_cast<const TArco2D*>(&source)) {
        const TArcGeometry g = arc->GetArcGeometry();
        return TRound{g.C, g.R, g.StartAngle, g.EndAngle, true};
    }
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&source)) {
        const TPoint2D c = circle->WorldControlPoint(0), q = circle->WorldControlPoint(1);
        return TRound{c, std::hypot(q.X - c.X, q.Y - c.Y)};
    }
    return std::nullopt;
}

// A result curve as drawing objects: one polyline when it is all straight,
// otherwise a line per straight segment and a counter-clockwise arc per arc.
void AddCurveObjects(const TACurva& curve, std::uint8_t layer,
                     std::vector<std::unique_ptr<TPrimitive2D>>& out) {
    if (curve.Count() < 2) return;
    bool arcs = false;
    for (const TAVertice& v : curve.Vertices) arcs = arcs || v.Kind != kStraight;
    if (!arcs) {
        std::vector<TPoint2D> points;
        points.reserve(curve.Vertices.size());
        for (const TAVertice& v : curve.Vertices) points.emplace_back(v.Point.X, v.Point.Y);
        out.push_back(std::make_unique<TPolyline2D>(-1, points));
        out.back()->Layer = layer;
        return;
    }
    for (int i = 1; i < curve.Count(); ++i) {
        const TSpan s = TSpan::Of(curve.Vertices[static_cast<std::size_t>(i - 1)],
                                  curve.Vertices[static_cast<std::size_t>(i)]);
        const TPoint2D a(s.S.X, s.S.Y), b(s.E.X, s.E.Y), c(s.C.X, s.C.Y);
        if (!s.IsArc()) {
            out.push_back(std::make_unique<TLine2D>(-1, a, b));
        } else {
            // The drawing's arcs run counter-clockwise: a clockwise arc from a
            // to b is the counter-clockwise arc from b to a.
            const double sa = std::atan2(a.Y - c.Y, a.X - c.X), ea = std::atan2(b.Y - c.Y, b.X - c.X);
            out.push_back(std::make_unique<TArco2D>(-1, c, a, s.Kind > 0 ? sa : ea, s.Kind > 0 ? ea : sa));
        }
        out.back()->Layer = layer;
    }
}

TDrawOffset OffsetObjectOnce(const TObject2D& source, double distance, bool flip, double systemTol,
                             double chainTol);
TDrawOffset OffsetChainOnce(const TCatena& chain, double distance, bool flip, double systemTol,
                            double chainTol, std::uint8_t layer);

// `copies` parallels at distance, 2 distance, ...: the first's outcome is
// the result's; the run ends at the first copy that leaves nothing.
template <class OneOffset>
TDrawOffset Repeated(double distance, int copies, const OneOffset& one) {
    TDrawOffset r = one(distance);
    for (int k = 2; k <= copies && r.Outcome == TOffsetOutcome::Made; ++k) {
        TDrawOffset next = one(distance * k);
        if (next.Outcome != TOffsetOutcome::Made) break;
        for (auto& o : next.Objects) r.Objects.push_back(std::move(o));
    }
    return r;
}

}  // namespace

TDrawOffset OffsetObject(const TObject2D& source, double distance, bool flip, double systemTol,
                         double chainTol, int copies) {
    return Repeated(distance, copies,
                    [&](double d) { return OffsetObjectOnce(source, d, flip, systemTol, chainTol); });
}

TDrawOffset OffsetChain(const TCatena& chain, double distance, bool flip, double systemTol, double chainTol,
                        std::uint8_t layer, int copies) {
    return Repeated(distance, copies,
                    [&](double d) { return OffsetChainOnce(chain, d, flip, systemTol, chainTol, layer); });
}

double DistanceToVertices(const std::vector<TAVertice>& vertices, const TPoint2D& p) {
    const TPlanePoint q{p.X, p.Y};
    if (vertices.size() == 1) return std::hypot(vertices[0].Point.X - p.X, vertices[0].Point.Y - p.Y);
    double best = std::numeric_limits<double>::infinity();
    if (vertices.empty()) return best;
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        const TPlanePoint n = TSpan::Of(vertices[i - 1], vertices[i]).Nearest(q);
        best = std::min(best, std::hypot(n.X - p.X, n.Y - p.Y));
    }
    return best;
}

namespace {

// The object's path as chain vertices, its start point first.
std::vector<TAVertice> ObjectPath(const TObject2D& object) {
    std::vector<TAVertice> path;
    const auto link = MakeChainLink(object);
    if (!link) return path;
    path.emplace_back(TPlanePoint{link->StartPoint.X, link->StartPoint.Y}, TPlanePoint{});
    for (const TAVertice& v : ObjectChainVertices(object, false)) path.push_back(v);
    return path;
}

// How near p a result's parallels pass.
double DistanceToObjects(const TDrawOffset& r, const TPoint2D& p) {
    double best = std::numeric_limits<double>::infinity();
    for (const auto& o : r.Objects) best = std::min(best, DistanceToVertices(ObjectPath(*o), p));
    return best;
}

// Of the two sides at `distance`, the one whose parallel passes through p
// (within the chaining tolerance: the outlines' parallels are made within it).
template <class OneOffset>
std::optional<TOffsetSide> NearerSide(double distance, double systemTol, double chainTol, const TPoint2D& p,
                                      const OneOffset& one) {
    if (!(distance > systemTol) || !std::isfinite(distance)) return std::nullopt;
    std::optional<TOffsetSide> best;
    double bestGap = std::max(chainTol, systemTol);
    for (const bool flip : {false, true}) {
        const TDrawOffset r = one(distance, flip);
        if (r.Outcome != TOffsetOutcome::Made) continue;
        const double gap = DistanceToObjects(r, p);
        if (gap <= bestGap) {
            bestGap = gap;
            best = TOffsetSide{distance, flip};
        }
    }
    return best;
}

}  // namespace

std::optional<TOffsetSide> OffsetThrough(const TObject2D& source, const TPoint2D& p, double systemTol,
                                         double chainTol) {
    // A line's parallel is endless and an arc's is its whole circle: the
    // side follows from where p lies, even beside the object's ends.
    if (const auto* line = dynamic_cast<const TLine2D*>(&source)) {
        const TPoint2D a = line->WorldControlPoint(0), b = line->WorldControlPoint(1);
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        if (len <= systemTol) return std::nullopt;
        const double cross = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
        const double distance = std::abs(cross) / len;
        if (!(distance > systemTol)) return std::nullopt;
        return TOffsetSide{distance, cross < 0};
    }
    if (const auto round = RoundOf(source)) {
        const TPoint2D c = round->C;
        const double r = round->R;
        const double fromCentre = std::hypot(p.X - c.X, p.Y - c.Y), distance = std::abs(fromCentre - r);
        // Inward a parallel through the centre would have no radius.
        if (!(distance > systemTol) || fromCentre <= systemTol) return std::nullopt;
        return TOffsetSide{distance, fromCentre > r};
    }
    if (!IsChainable(source)) return std::nullopt;
    return NearerSide(
        DistanceToVertices(ObjectPath(source), p), systemTol, chainTol, p,
        [&](double d, bool flip) { return OffsetObjectOnce(source, d, flip, systemTol, chainTol); });
}

std::optional<TOffsetSide> OffsetThrough(const TCatena& chain, const TPoint2D& p, double systemTol,
                                         double chainTol) {
    return NearerSide(
        DistanceToVertices(chain.Vertices, p), systemTol, chainTol, p,
        [&](double d, bool flip) { return OffsetChainOnce(chain, d, flip, systemTol, chainTol, 0); });
}

namespace {

TDrawOffset OffsetObjectOnce(const TObject2D& source, double distance, bool flip, double systemTol,
                             double chainTol) {
    TDrawOffset r;
    if (!(distance > 0) || !std::isfinite(distance)) {
        r.Outcome = TOffsetOutcome::BadDistance;
        return r;
    }
    const std::uint8_t layer = source.Layer;
    if (const auto* line = dynamic_cast<const TLine2D*>(&source)) {
        const TPoint2D p0 = line->WorldControlPoint(0), p1 = line->WorldControlPoint(1);
        const double len = std::hypot(p1.X - p0.X, p1.Y - p0.Y);
        if (len <= systemTol) {
            r.Outcome = TOffsetOutcome::NotAnOutline;
            return r;
        }
        const double ux = (p1.X - p0.X) / len, uy = (p1.Y - p0.Y) / len;
        // Left of the direction, or right with flip.
        const double nx = flip ? uy : -uy, ny = flip ? -ux : ux;
        r.Objects.push_back(std::make_unique<TLine2D>(-1,
                                                      TPoint2D(p0.X + distance * nx, p0.Y + distance * ny),
                                                      TPoint2D(p1.X + distance * nx, p1.Y + distance * ny)));
        r.Objects.back()->Layer = layer;
        return r;
    }
    if (const auto round = RoundOf(source)) {
        const TPoint2D c = round->C;
        const double nr = flip ? round->R + distance : round->R - distance;
        // An inward parallel at or past the centre is no arc at all.
        if (nr <= systemTol) {
            r.Outcome = TOffsetOutcome::NoRadiusLeft;
            return r;
        }
        if (round->Arc)
            r.Objects.push_back(
                std::make_unique<TArco2D>(-1, c, TPoint2D(c.X + nr, c.Y), round->Start, round->End));
        else
            r.Objects.push_back(std::make_unique<TCerchio2D>(-1, c, TPoint2D(c.X + nr, c.Y)));
        r.Objects.back()->Layer = layer;
        return r;
    }
    if (!IsChainable(source)) {
        r.Outcome = TOffsetOutcome::NotAnOutline;
        return r;
    }
    TListaCatene chains;
    TGestioneID ids;
    const TObject2D* one[] = {&source};
    ChainSelection(one, chains, ids);
    if (chains.Chains.empty()) {
        r.Outcome = TOffsetOutcome::NotAnOutline;
        return r;
    }
    return OffsetChainOnce(chains.Chains.front(), distance, flip, systemTol, chainTol, layer);
}

TDrawOffset OffsetChainOnce(const TCatena& chain, double distance, bool flip, double systemTol,
                            double chainTol, std::uint8_t layer) {
    TDrawOffset r;
    if (!(distance > 0) || !std::isfinite(distance)) {
        r.Outcome = TOffsetOutcome::BadDistance;
        return r;
    }
    TCatena c = chain;
    if (c.Closed && c.IsClockwise()) c.Reverse();
    // Counter-clockwise, the left of the travel is the inside: outward is to
    // the right. Open chains go to the right of the travel.
    const double d = flip ? distance : -distance;
    TSegmentOffset offsetter(systemTol, chainTol);
    for (const TACurva& curve : offsetter.OffsetCurve(c, c.Closed, d)) {
        // Loops an open path's own overlaps leave are not the parallel.
        if (!c.Closed && curve.Closed) continue;
        AddCurveObjects(curve, layer, r.Objects);
    }
    if (r.Objects.empty()) r.Outcome = TOffsetOutcome::Vanished;
    return r;
}

}  // namespace

}  // namespace vornik
