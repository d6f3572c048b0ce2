#include "toolpath/tabs.h"

#include "geometry/plane.h"

#include <cmath>

namespace vornik {

namespace {

// The position as segment + fraction of the segment, for ordering.
double Param(const TCurva3d& c, const TCurvePosition& pos) {
    const TAVertice3d& a = c.Vertices[static_cast<std::size_t>(pos.Segment - 1)];
    const TAVertice3d& b = c.Vertices[static_cast<std::size_t>(pos.Segment)];
    double f = 0;
    if (b.Kind == kStraight) {
        const double dx = b.Point.X - a.Point.X, dy = b.Point.Y - a.Point.Y, len2 = dx * dx + dy * dy;
        f = len2 > 0 ? ((pos.Point.X - a.Point.X) * dx + (pos.Point.Y - a.Point.Y) * dy) / len2 : 0;
    } else {
        const int dir = b.Kind == kArcCCW ? 1 : -1;
        const double a0 = std::atan2(a.Point.Y - b.Center.Y, a.Point.X - b.Center.X);
        const double a1 = std::atan2(b.Point.Y - b.Center.Y, b.Point.X - b.Center.X);
        const double ap = std::atan2(pos.Point.Y - b.Center.Y, pos.Point.X - b.Center.X);
        const double sweep = SweepAngle(dir, a0, a1), part = SweepAngle(dir, a0, ap);
        f = sweep > 0 && part <= sweep + 1e-12 ? part / sweep : (part > sweep ? 0 : 1);
    }
    return pos.Segment + std::clamp(f, 0.0, 1.0);
}

// The vertex that ends the part of segment `seg` up to `p`: the segment's kind and centre.
TAVertice3d EndingAt(const TCurva3d& c, int seg, const TSpacePoint& p) {
    TAVertice3d v = c.Vertices[static_cast<std::size_t>(seg)];
    v.Point = p;
    v.Center.Z = p.Z;
    return v;
}

TAVertice3d Straight(const TSpacePoint& p) { return TAVertice3d(p); }

void FullTab(std::vector<TCurvaNci3d>& curves, std::size_t k, const TCurvePosition& s, const TCurvePosition& e) {
    TCurvaNci3d& c = curves[k];
    const bool wrapped = c.Closed && Param(c, s) > Param(c, e);
    TCurvaNci3d tail = c;
    tail.Vertices.clear();
    tail.Flags &= 0xFF00;  // only the first part keeps the first-path mark
    tail.AddVertex(Straight(e.Point));
    for (std::size_t i = static_cast<std::size_t>(e.Segment); i < c.Vertices.size(); ++i)
        tail.AddVertex(c.Vertices[i]);
    if (wrapped) {
        // The tab covers the start of the closed curve: one open curve from E round to S.
        for (int i = 1; i < s.Segment; ++i) tail.AddVertex(c.Vertices[static_cast<std::size_t>(i)]);
        tail.AddVertex(EndingAt(c, s.Segment, s.Point));
        tail.Flags = c.Flags;
        tail.Closed = false;
        c = std::move(tail);
        return;
    }
    c.Vertices.resize(static_cast<std::size_t>(s.Segment));
    c.AddVertex(EndingAt(curves[k], s.Segment, s.Point));
    c.Closed = false;
    tail.Closed = false;
    curves.insert(curves.begin() + static_cast<std::ptrdiff_t>(k) + 1, std::move(tail));
}

void PartialTab(TCurvaNci3d& c, const TCurvePosition& s, const TCurvePosition& e, double thickness) {
    const bool wrapped = c.Closed && Param(c, s) > Param(c, e);
    auto raise = [thickness](TAVertice3d v) {
        v.Point.Z = thickness;
        v.Center.Z = thickness;
        return v;
    };
    const int n = c.Count();
    std::vector<TAVertice3d> out;
    out.reserve(static_cast<std::size_t>(n) + 4);
    auto copy = [&](int from, int to, bool raised) {  // vertices [from, to)
        for (int i = from; i < to; ++i) {
            const TAVertice3d& v = c.Vertices[static_cast<std::size_t>(i)];
            out.push_back(raised ? raise(v) : v);
        }
    };
    // Up at S: the segment ends at S on the path's level, then a vertical move.
    auto up = [&] {
        out.push_back(EndingAt(c, s.Segment, s.Point));
        out.push_back(Straight({s.Point.X, s.Point.Y, thickness}));
    };
    // Down at E: the raised segment ends above E, then a vertical move down.
    auto down = [&] {
        out.push_back(raise(EndingAt(c, e.Segment, e.Point)));
        out.push_back(Straight(e.Point));
    };
    if (!wrapped) {
        copy(0, s.Segment, false);
        up();
        copy(s.Segment, e.Segment, true);
        down();
        copy(e.Segment, n, false);
    } else {
        // The tab covers the start of the closed curve.
        copy(0, e.Segment, true);
        down();
        copy(e.Segment, s.Segment, false);
        up();
        copy(s.Segment, n, true);
    }
    c.Vertices = std::move(out);
}

}  // namespace

void ApplyTabs(std::vector<TCurvaNci3d>& curves, const TListaTab& tabs, std::int32_t chainId, double spotDiameter) {
    const double half = (tabs.Width + spotDiameter) / 2;
    for (const TDatiTab& tab : tabs.Tabs) {
        if (tab.ChainId != chainId) continue;
        std::size_t best = curves.size();
        TNearestPoint nearest;
        for (std::size_t k = 0; k < curves.size(); ++k) {
            if (curves[k].Count() < 2) continue;
            TNearestPoint n = curves[k].Nearest(tab.ChainPoint);
            if (best == curves.size() || n.Distance < nearest.Distance) {
                best = k;
                nearest = n;
            }
        }
        if (best == curves.size()) continue;
        TCurvaNci3d& c = curves[best];
        const TCurvePosition at{nearest.Segment, nearest.Point};
        const TCurvePosition s = c.WalkBackward(at, half), e = c.WalkForward(at, half);
        if (tabs.Full) FullTab(curves, best, s, e);
        else PartialTab(c, s, e, tabs.Thickness);
    }
}

std::optional<TDatiTab> TabAtNearestChainPoint(const TListaCatene& chains, const TPlanePoint& cursor) {
    std::optional<TDatiTab> found;
    double best = 1e300;
    for (const auto& chain : chains.Chains) {
        TCurva3d c;
        c.FromPlanar(chain, 0);
        if (c.Count() < 2) continue;
        const TNearestPoint n = c.Nearest(cursor);
        if (n.Distance < best) {
            best = n.Distance;
            TDatiTab tab;
            tab.CursorPoint = cursor;
            tab.ChainPoint = {n.Point.X, n.Point.Y};
            tab.ChainDistance = n.Distance;
            tab.ChainId = chain.Id;
            tab.SegmentIndex = n.Segment;
            found = tab;
        }
    }
    return found;
}

}  // namespace vornik
