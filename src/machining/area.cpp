#include "machining/area.h"

#include <algorithm>
#include <cmath>

#include "geometry/plane.h"
#include "machining/clipper_bridge.h"

namespace vornik {

using ClipperLib::Path;
using ClipperLib::Paths;

namespace {

// Radii and distances this small are taken as 0.002 (with their sign), so the
// shapes built from them keep an inside.
double AtLeastTiny(double d) {
    if (std::fabs(d) < 1e-7) return d < 0 ? -0.002 : 0.002;
    return d;
}

// Turns the polygon to start at its longest edge. The library starts its
// polygons anywhere, often inside a rounded corner, and the arc refit cannot
// join the pieces of an arc split across the start; a long edge is a side.
void StartAtLongestEdge(Path& p) {
    std::size_t best = 0;
    double bestLen = -1;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const ClipperLib::IntPoint& a = p[i];
        const ClipperLib::IntPoint& b = p[(i + 1) % p.size()];
        const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
        if (dx * dx + dy * dy > bestLen) {
            bestLen = dx * dx + dy * dy;
            best = i;
        }
    }
    std::rotate(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(best), p.end());
}

// Library polygons back as closed curves of straight vertices, refitted. The
// polygons are turned in place.
TListaDiCurve PathsToCurves(Paths& paths, bool arcFit, double chordTol, double maxRadius) {
    TListaDiCurve out;
    out.reserve(paths.size());
    for (Path& p : paths) {
        if (p.empty()) continue;
        StartAtLongestEdge(p);
        TACurva c = PathToCurve(p, true);
        if (arcFit) c.ArcRefit(chordTol, maxRadius);
        c.Closed = IsSamePlanePoint(c.Vertices.front().Point, c.Vertices.back().Point);
        out.push_back(std::move(c));
    }
    return out;
}

Paths ToPaths(const TListaDiCurve& curves, double chordTol, bool reversed) {
    Paths paths;
    paths.reserve(curves.size());
    for (const TACurva& c : curves) {
        Path p = CurveToPath(c, chordTol, reversed);
        if (!p.empty()) paths.push_back(std::move(p));
    }
    return paths;
}

// Clipper rounds joins with chords this far from the true arc, in integer
// units: the region's own chord tolerance, so the refit finds the arcs again.
double ArcToleranceOf(double chordTol) {
    const double t = chordTol * kClipperScale;
    return t > 0.25 ? t : 0.25;
}

}  // namespace

TArea::TArea() : ChordTol(ChainTol()) {}
TArea::TArea(double chordTol) : ChordTol(chordTol) {}

TArea TArea::Capsule(const TPoint2D& a, const TPoint2D& b, double d, double chordTol) {
    d = AtLeastTiny(d);
    TArea area(chordTol);
    const TPlanePoint pa = PlanePoint(a), pb = PlanePoint(b);
    TVector2D n = Normalize2D(pb - pa);
    if (n.X == 0 && n.Y == 0) n = {1, 0};
    // Right side of A -> B, then the half circle about B, the left side back
    // and the half circle about A: counter-clockwise for a positive d.
    const TVector2D right = RightPerpendicular(n) * d;
    TACurva c;
    c.AddVertex(TAVertice(pa + right, 0));
    c.AddVertex(TAVertice(pb + right, 0));
    c.AddVertex(TAVertice(kArcCCW, pb - right, pb, 0));
    c.AddVertex(TAVertice(kStraight, pa - right, {}, 0));
    c.AddVertex(TAVertice(kArcCCW, pa + right, pa, 0));
    c.Closed = true;
    area.AddCurve(c);
    return area;
}

void TArea::OffsetClosed(double d) {
    ClipperLib::ClipperOffset offset(2.0, ArcToleranceOf(ChordTol));
    offset.AddPaths(ToPaths(Curves, ChordTol, false), ClipperLib::jtRound, ClipperLib::etClosedPolygon);
    Paths result;
    offset.Execute(result, static_cast<double>(ToClipperInt(d)));
    Curves = PathsToCurves(result, ArcFit, ChordTol, MaxArcFit);
}

void TArea::OffsetOpen(double d) {
    TPZClipperOffset offset(2.0, ArcToleranceOf(ChordTol));
    for (const TACurva& c : Curves) {
        // An open path keeps its last point even when it meets the first.
        Path p = CurveToPath(c, ChordTol, false);
        if (c.Count() > 1 && p.size() > 1 &&
            IsSamePlanePoint(c.Vertices.front().Point, c.Vertices.back().Point))
            p.push_back(p.front());
        offset.AddPath(p, ClipperLib::jtRound);
    }
    Paths result;
    offset.ExecuteOneSided(result, static_cast<double>(ToClipperInt(d)));
    TListaDiCurve out;
    for (const Path& p : result) {
        if (p.empty()) continue;
        TACurva c = PathToCurve(p, false);
        if (ArcFit) c.ArcRefit(ChordTol, 1000);
        out.push_back(std::move(c));
    }
    Curves = std::move(out);
}

void TArea::Boolean(const TArea& other, int clipType) {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(Curves, ChordTol, true), ClipperLib::ptSubject, true);
    clipper.AddPaths(ToPaths(other.Curves, ChordTol, true), ClipperLib::ptClip, true);
    Paths result;
    clipper.Execute(static_cast<ClipperLib::ClipType>(clipType), result);
    Curves = PathsToCurves(result, ArcFit, ChordTol, MaxArcFit);
}

void TArea::Difference(const TArea& other) {
    Boolean(other, ClipperLib::ctDifference);
}

void TArea::Intersection(const TArea& other) {
    Boolean(other, ClipperLib::ctIntersection);
}

bool TArea::IsInside(const TArea& outer) const {
    ClipperLib::Clipper clipper;
    clipper.AddPaths(ToPaths(Curves, ChordTol, true), ClipperLib::ptSubject, true);
    clipper.AddPaths(ToPaths(outer.Curves, ChordTol, true), ClipperLib::ptClip, true);
    Paths result;
    clipper.Execute(ClipperLib::ctDifference, result);
    return result.empty();
}

TABox TArea::BoundingBox() const {
    TABox box;
    for (const TACurva& c : Curves) box.AddBox(c.BoundingBox());
    return box;
}

bool TArea::CapsuleLeaves(const TPoint2D& a, const TPoint2D& b, double d) const {
    return !Capsule(a, b, d, ChordTol).IsInside(*this);
}

bool TArea::CircleLeaves(const TPoint2D& p, double r1, double r2) const {
    return !TAreaCerchio(p, r1 + r2, ChordTol).IsInside(*this);
}

TAreaCerchio::TAreaCerchio(const TPoint2D& c, double r, double chordTol) : TArea(chordTol) {
    r = AtLeastTiny(r);
    const TPlanePoint pc = PlanePoint(c);
    TACurva circle;
    circle.AddVertex(TAVertice({pc.X + r, pc.Y}, 0));
    circle.AddVertex(TAVertice(kArcCW, {pc.X - r, pc.Y}, pc, 0));
    circle.AddVertex(TAVertice(kArcCW, {pc.X + r, pc.Y}, pc, 0));
    circle.Closed = true;
    AddCurve(circle);
}

}  // namespace vornik
