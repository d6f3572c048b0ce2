/*
 * Adds lead-in and lead-out moves to a toolpath, and can move a closed path's start into its first
 * segment. Each vertex carries the kind and centre of the segment that ends at it, so a direction
 * is a straight chord or the tangent about that segment's centre. AddLeads turns the direction at
 * the path's first and last point into the normal on the compensation side. It then places a
 * straight lead or a quarter arc along that normal. StartAtMid splits the first segment in half
 * and restarts the path at the split.
 */
#include "machining/leads.h"

#include <cmath>

namespace vornik {

namespace {

TPlanePoint Unit(double x, double y) {
    const double len = std::hypot(x, y);
    // A zero-length vector gives (0,0), so a lead built from it collapses onto the path's end
    // point instead of dividing by zero.
    return len > 0 ? TPlanePoint{x / len, y / len} : TPlanePoint{0, 0};
}

// The travel direction at the start (or end) of a segment that ends at `to`
// and starts at `from`; for an arc, the tangent at `at` (from or to).
TPlanePoint Direction(const TAVertice& from, const TAVertice& to, const TPlanePoint& at) {
    if (to.Kind == kStraight) return Unit(to.Point.X - from.Point.X, to.Point.Y - from.Point.Y);
    // The radius vector at `at`. A counter-clockwise arc travels along it turned a quarter left, a
    // clockwise one turned right.
    const double rx = at.X - to.Center.X, ry = at.Y - to.Center.Y;
    return to.Kind == kArcCCW ? Unit(-ry, rx) : Unit(ry, -rx);
}

// The normal of t on side s: +1 the left of travel, -1 the right.
TPlanePoint SideNormal(const TPlanePoint& t, int s) { return s > 0 ? TPlanePoint{-t.Y, t.X} : TPlanePoint{t.Y, -t.X}; }

}  // namespace

void AddLeads(TACurva& path, const TLeadSettings& leads, double systemTol) {
    if (leads.CompSide == 0 || path.Count() < 2) return;
    // ReverseAll flips the side: CompSide +1 with reverse on puts the leads on the right of
    // travel.
    const int s = leads.CompSide * (leads.ReverseAll ? -1 : 1);
    const int side = s > 0 ? 1 : -1;
    if (std::fabs(leads.LeadInLength) > systemTol && (leads.LeadInType == 1 || leads.LeadInType == 2)) {
        const double L = leads.LeadInLength;
        const TAVertice first = path.Vertices[0];
        const TPlanePoint S = first.Point;
        const TPlanePoint t = Direction(first, path.Vertices[1], S);
        const TPlanePoint n = SideNormal(t, side);
        if (leads.LeadInType == 1) {
            path.Vertices.insert(path.Vertices.begin(), TAVertice({S.X + L * n.X, S.Y + L * n.Y}, {0, 0}));
        } else {
            // The arc about C runs from C − L·t to S, a quarter turn that meets S along t, so
            // there is no corner. For example, S (0,0), t (1,0), left side and L 2 give C (0,2)
            // and a lead start at (−2,2).
            const TPlanePoint C{S.X + L * n.X, S.Y + L * n.Y};
            path.Vertices[0].Kind = side;
            path.Vertices[0].Center = C;
            path.Vertices.insert(path.Vertices.begin(), TAVertice({C.X - L * t.X, C.Y - L * t.Y}, {0, 0}));
        }
    }
    if (std::fabs(leads.LeadOutLength) > systemTol && (leads.LeadOutType == 1 || leads.LeadOutType == 2)) {
        const double L = leads.LeadOutLength;
        // Taken after the lead-in, so the lead-out always leaves from the path's original end.
        const std::size_t n1 = path.Vertices.size() - 1;
        const TAVertice& last = path.Vertices[n1];
        const TPlanePoint E = last.Point;
        const TPlanePoint t = Direction(path.Vertices[n1 - 1], last, E);
        const TPlanePoint n = SideNormal(t, side);
        if (leads.LeadOutType == 1) {
            path.Vertices.push_back(TAVertice({E.X + L * n.X, E.Y + L * n.Y}, {0, 0}));
        } else {
            const TPlanePoint C{E.X + L * n.X, E.Y + L * n.Y};
            // The arc leaves E along t and turns a quarter about C to C + L·t.
            path.Vertices.push_back(TAVertice(side, {C.X + L * t.X, C.Y + L * t.Y}, C, 0));
        }
    }
}

void StartAtMid(TACurva& path) {
    if (!path.Closed || path.Count() < 3) return;
    const TAVertice a = path.Vertices[0], b = path.Vertices[1];
    TAVertice mid;
    if (b.Kind == kStraight) {
        mid = TAVertice({(a.Point.X + b.Point.X) / 2, (a.Point.Y + b.Point.Y) / 2}, {0, 0});
    } else {
        const double r = std::hypot(a.Point.X - b.Center.X, a.Point.Y - b.Center.Y);
        const double a0 = std::atan2(a.Point.Y - b.Center.Y, a.Point.X - b.Center.X);
        const double a1 = std::atan2(b.Point.Y - b.Center.Y, b.Point.X - b.Center.X);
        double sweep = b.Kind == kArcCCW ? a1 - a0 : a0 - a1;
        while (sweep <= 0) sweep += 2 * 3.14159265358979323846;
        const double am = a0 + (b.Kind == kArcCCW ? sweep / 2 : -sweep / 2);
        mid = TAVertice(b.Kind, {b.Center.X + r * std::cos(am), b.Center.Y + r * std::sin(am)}, b.Center, b.Tag);
    }
    // Both halves keep b's kind and centre, and b stays as the end of the second half.
    path.Vertices.insert(path.Vertices.begin() + 1, mid);
    path.RotateStart(1);
}

}  // namespace vornik
