/*
 * Closed-form plane constructions on points, lines and circles, each working on doubles with no
 * shared state. They cover the foot of a perpendicular, the nearest point on a circle, the
 * touching points seen from a point, the common tangents of two circles scored against pick
 * points, and the tangent running in a given direction. FootOnLine, NearestOnCircle,
 * TangentPointsFromPoint and TangentOfTwoCircles each check their degenerate case before they
 * divide.
 */
#include "geometry/tangents.h"

#include <array>
#include <cmath>
#include <limits>

namespace vornik {

TPoint2D FootOnLine(const TPoint2D& a, const TPoint2D& b, const TPoint2D& p) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    if (len2 == 0) return a;
    // t is P's position along AB, 0 at A and 1 at B. A=(0,0), B=(2,0), P=(1,5) gives t=0.5 and the
    // foot (1,0).
    const double t = ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2;
    return {a.X + t * dx, a.Y + t * dy};
}

std::optional<TPoint2D> NearestOnCircle(const TPoint2D& c, double r, const TPoint2D& p) {
    const double d = std::hypot(p.X - c.X, p.Y - c.Y);
    if (d == 0) return std::nullopt;
    // Scales the unit vector from C toward P by r. C=(0,0), r=2, P=(3,4) gives d=5 and the point
    // (1.2,1.6).
    return TPoint2D(c.X + r * (p.X - c.X) / d, c.Y + r * (p.Y - c.Y) / d);
}

std::vector<TPoint2D> TangentPointsFromPoint(const TPoint2D& c, double r, const TPoint2D& p, double tol) {
    const double dx = p.X - c.X, dy = p.Y - c.Y, d = std::hypot(dx, dy);
    // The on-circle test runs first, so a point just inside the circle but within tol still
    // returns itself rather than nothing.
    if (std::abs(d - r) <= tol) return {p};
    if (d < r || r <= 0) return {};
    // Seen from C, a touching point lies at angle acos(r / d) either side of P.
    const double base = std::atan2(dy, dx), half = std::acos(r / d);
    // Example: C=(0,0), r=1, P=(2,0) gives base 0 and half = acos(0.5) = 60°, so the points are
    // (0.5,-0.866) and (0.5,0.866).
    return {TPoint2D(c.X + r * std::cos(base - half), c.Y + r * std::sin(base - half)),
            TPoint2D(c.X + r * std::cos(base + half), c.Y + r * std::sin(base + half))};
}

std::optional<std::pair<TPoint2D, TPoint2D>> TangentOfTwoCircles(const TPoint2D& c1, double r1,
                                                                 const TPoint2D& c2, double r2,
                                                                 const TPoint2D& k1, const TPoint2D& k2) {
    const double d = std::hypot(c2.X - c1.X, c2.Y - c1.Y);
    if (d == 0) return std::nullopt;
    // Unit vector from the first centre to the second; all four candidates are built from it.
    const double ux = (c2.X - c1.X) / d, uy = (c2.Y - c1.Y) / d;
    struct TCandidate {
        double e;
        int s1, s2;
    };
    // The upper and lower outer tangents, then the two crossing ones.
    const std::array<TCandidate, 4> candidates{
        {{r2 - r1, 1, 1}, {r2 - r1, -1, -1}, {r1 + r2, -1, 1}, {r1 + r2, 1, -1}}};
    std::optional<std::pair<TPoint2D, TPoint2D>> best;
    double bestScore = std::numeric_limits<double>::infinity();
    for (const TCandidate& k : candidates) {
        // f is the radius difference or sum over the centre distance. h2 below zero means that
        // tangent does not exist, and the negated test also skips a NaN.
        const double f = k.e / d, h2 = 1 - f * f;
        // No such tangent: one circle inside the other, or overlapping for a crossing one.
        if (!(h2 >= 0)) continue;
        const double h = std::sqrt(h2);
        // n is the unit normal of the candidate line, and each touching point is its centre moved
        // by -s·r·n. Example: c1=(0,0), c2=(4,0), r1=r2=1 with the first candidate gives n=(0,-1),
        // t1=(0,1) and t2=(4,1), the upper outer tangent.
        const double nx = h * uy + f * k.s2 * ux, ny = f * k.s2 * uy - h * ux;
        const TPoint2D t1(c1.X - k.s1 * r1 * nx, c1.Y - k.s1 * r1 * ny);
        const TPoint2D t2(c2.X - k.s2 * r2 * nx, c2.Y - k.s2 * r2 * ny);
        // The score is the summed distance of the two touching points from their picks; with a
        // strict < a tie keeps the earlier candidate.
        const double score = std::hypot(t1.X - k1.X, t1.Y - k1.Y) + std::hypot(t2.X - k2.X, t2.Y - k2.Y);
        if (score < bestScore) {
            bestScore = score;
            best = std::make_pair(t1, t2);
        }
    }
    return best;
}

std::pair<TPoint2D, TPoint2D> TangentAtAngle(const TPoint2D& c, double r, double angle, double length,
                                             const TPoint2D& p) {
    const TPoint2D q(c.X + r * std::cos(angle), c.Y + r * std::sin(angle));
    // The sign of the cross product tells which side of the ray from C through Q the point P lies
    // on.
    const double cross = (q.X - c.X) * (p.Y - c.Y) - (q.Y - c.Y) * (p.X - c.X);
    // On the cursor's side of the direction from the centre.
    const double side = cross < 0 ? angle - M_PI / 2 : angle + M_PI / 2;
    // The start lies a quarter turn from angle. C=(0,0), r=1, angle 0, P=(0,5) gives a cross of 5,
    // side π/2, start (0,1) and end (length,1).
    const TPoint2D t(c.X + r * std::cos(side), c.Y + r * std::sin(side));
    return {t, TPoint2D(t.X + length * std::cos(angle), t.Y + length * std::sin(angle))};
}

}  // namespace vornik
