#include "geometry/intersections.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace vornik {

std::optional<TPlanePoint> SegmentIntersection(const TPlanePoint& p1, const TPlanePoint& p2,
                                               const TPlanePoint& p3, const TPlanePoint& p4) {
    if (IsSamePlanePoint(p1, p3) || IsSamePlanePoint(p1, p4) || IsSamePlanePoint(p2, p3) ||
        IsSamePlanePoint(p2, p4))
        return std::nullopt;
    if (std::max(p1.X, p2.X) < std::min(p3.X, p4.X) || std::max(p3.X, p4.X) < std::min(p1.X, p2.X))
        return std::nullopt;
    if (std::max(p1.Y, p2.Y) < std::min(p3.Y, p4.Y) || std::max(p3.Y, p4.Y) < std::min(p1.Y, p2.Y))
        return std::nullopt;
    TVector2D r = p2 - p1, s = p4 - p3, q = p3 - p1;
    double k = CrossProduct2D(r, s);
    double h = CrossProduct2D(q, s);  // t = h / k along P1-P2
    double n = CrossProduct2D(q, r);  // u = n / k along P3-P4
    bool within = k > 0 ? (0 <= h && h <= k && 0 <= n && n <= k) : (k <= h && h <= 0 && k <= n && n <= 0);
    if (!within) return std::nullopt;
    if (std::fabs(k) > SystemTol()) return p1 + r * (h / k);
    // Parallel within the tolerance and overlapping.
    if (!IsEqual((p3.X - p1.X) * (p2.Y - p1.Y), (p3.Y - p1.Y) * (p2.X - p1.X))) return p4;
    // Collinear: P3, unless P3 lies beyond the first segment; then the first
    // end point that lies on both segments, so the point is never off either.
    auto onBoth = [&](const TPlanePoint& x) {
        return ProjectsOnSegment(p1, p2, x) && ProjectsOnSegment(p3, p4, x);
    };
    for (const TPlanePoint& x : {p3, p4, p1})
        if (onBoth(x)) return x;
    return p3;
}

namespace {

// Arc and line through P0, P1 in a frame where the centre is the origin and
// the line is horizontal; `onSegment` also requires the point to project
// onto the segment.
void LineArcImpl(const TPlanePoint& p0, const TPlanePoint& p1, const TArcDesc& arc, bool onSegment,
                 std::vector<TPlanePoint>& out) {
    const double theta = VectorAngle(p0, p1);
    auto toFrame = [&](const TPlanePoint& p) { return RotateVector2D(p - arc.C, -theta); };
    const TPlanePoint s = toFrame(arc.S), e = toFrame(arc.E), a = toFrame(p0), b = toFrame(p1);
    const double y = a.Y;
    const double r = arc.R;
    TPlanePoint candidates[2];
    int count = 0;
    if (IsEqual(r, std::fabs(y))) {
        candidates[count++] = {0, y};
    } else if (std::fabs(y) < r) {
        double h = std::sqrt(r * r - y * y);
        candidates[count++] = {h, y};
        candidates[count++] = {-h, y};
    }
    for (int i = 0; i < count; ++i) {
        const TPlanePoint& x = candidates[i];
        // The arc's end points belong to it; rounding of the end points
        // (sin pi is not 0) must not drop a crossing there.
        bool onArc = CrossProduct2D(x - s, e - s) >= 0 || IsSamePlanePoint(x, s) || IsSamePlanePoint(x, e);
        if (!onArc) continue;
        if (onSegment && !ProjectsOnSegment(a, b, x)) continue;
        out.push_back(RotateVector2D(x, theta) + arc.C);
    }
}

// Steps 1 to 5 shared by the arc and circle intersections: the candidate
// points of the two full circles relative to arc1's centre.
int CircleCandidates(const TArcDesc& arc1, const TArcDesc& arc2, TPlanePoint (&candidates)[2]) {
    const TVector2D d = arc2.C - arc1.C;
    const double r1 = arc1.R, r2 = arc2.R;
    const double d2 = DotProduct2D(d, d);
    const double inner = (r1 - r2) * (r1 - r2), outer = (r1 + r2) * (r1 + r2);
    // Outer tangency is tolerant (step below) on both sides: centres a rounding
    // error too far apart still touch. The inner side stays exact, because a
    // tolerant inner tangency of nearly concentric circles has no sound point.
    if (!(inner <= d2 && (d2 <= outer || IsEqual(d2, outer)))) return 0;
    if (IsEqual(d2, outer)) {
        candidates[0] = d * (r1 / (r1 + r2));
        return 1;
    }
    if (IsNotEqual(d2, inner)) {
        const double dist = std::sqrt(d2);
        const double x = (dist + (r1 * r1 - r2 * r2) / dist) / 2;
        // Rounding near tangency can push x just past r1.
        const double y = std::sqrt(std::max(0.0, r1 * r1 - x * x));
        const double angle = std::atan2(d.Y, d.X);
        candidates[0] = RotateVector2D({x, y}, angle);
        candidates[1] = RotateVector2D({x, -y}, angle);
        return 2;
    }
    if (inner != 0) {
        candidates[0] = d * (r1 / (r1 - r2));
        return 1;
    }
    return 0;  // equal concentric circles
}

}  // namespace

void SegmentArcIntersections(const TPlanePoint& p0, const TPlanePoint& p1, const TArcDesc& arc,
                             std::vector<TPlanePoint>& out) {
    LineArcImpl(p0, p1, arc, true, out);
}

void LineArcIntersections(const TPlanePoint& p0, const TPlanePoint& p1, const TArcDesc& arc,
                          std::vector<TPlanePoint>& out) {
    LineArcImpl(p0, p1, arc, false, out);
}

void ArcArcIntersections(const TArcDesc& arc1, const TArcDesc& arc2, std::vector<TPlanePoint>& out) {
    TPlanePoint candidates[2];
    const int count = CircleCandidates(arc1, arc2, candidates);
    const TPlanePoint s1 = arc1.S - arc1.C, e1 = arc1.E - arc1.C;
    const TPlanePoint s2 = arc2.S - arc1.C, e2 = arc2.E - arc1.C;
    for (int i = 0; i < count; ++i) {
        const TPlanePoint& x = candidates[i];
        if (!(CrossProduct2D(x - s1, e1 - s1) >= 0) || !(CrossProduct2D(x - s2, e2 - s2) >= 0)) continue;
        if (IsSamePlanePoint(x, s1) || IsSamePlanePoint(x, e1) || IsSamePlanePoint(x, s2) ||
            IsSamePlanePoint(x, e2))
            continue;
        out.push_back(x + arc1.C);
    }
}

void CircleCircleIntersections(const TArcDesc& arc1, const TArcDesc& arc2, std::vector<TPlanePoint>& out) {
    TPlanePoint candidates[2];
    const int count = CircleCandidates(arc1, arc2, candidates);
    for (int i = 0; i < count; ++i) out.push_back(candidates[i] + arc1.C);
}

TPlanePoint NearestPointOnArcDir(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                                 int direction, double r, const TPlanePoint& p) {
    const double dist = PlaneDistance(c, p);
    // Every point of the circle is equally near the centre: take the start.
    if (dist == 0) return s;
    const TPlanePoint x = c + (p - c) * (r / dist);
    if (IsOnArcSide(s, e, x, direction)) return x;
    return PlaneDistance(p, e) > PlaneDistance(p, s) ? s : e;
}

TPlanePoint NearestPointOnArc(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                              const TPlanePoint& p) {
    return NearestPointOnArcDir(c, s, e, 1, PlaneDistance(s, c), p);
}

TArrayOfPoint2d ArcToPointsTol(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                               bool clockwise, double tol) {
    const double r = PlaneDistance(s, c);
    const double aS = VectorAngle2Pi(c, s), aE = VectorAngle2Pi(c, e);
    double sw = clockwise ? aS - aE : aE - aS;
    if (sw < 0) sw += kTwoPi;
    // Step angle of a chord whose distance from the arc is tol. A radius of at
    // most tol / 2 (zero included) has no such chord: every chord of it is
    // within the tolerance, so one step covers the arc.
    const double step = r <= tol / 2 ? kTwoPi : 2 * ArcCos((r - tol) / r);
    const double steps = std::fabs(sw) / step;  // NaN or infinity only for a step of 0
    int n = 1;
    if (steps >= kMaxArcPoints)
        n = kMaxArcPoints;
    else if (steps > 1)
        n = static_cast<int>(std::ceil(steps));
    const double delta = (clockwise ? -sw : sw) / n;
    TArrayOfPoint2d points;
    points.reserve(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        const double a = aS + delta * i;
        points.push_back(Point2D(c.X + r * std::cos(a), c.Y + r * std::sin(a)));
    }
    return points;
}

TArrayOfPoint2d ArcToPoints(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e,
                            bool clockwise) {
    return ArcToPointsTol(c, s, e, clockwise, SimulTol());
}

TPointsSet2D ArcToPointsSet(const TPlanePoint& c, const TPlanePoint& s, const TPlanePoint& e, double tol,
                            bool clockwise) {
    TArrayOfPoint2d points = ArcToPointsTol(c, s, e, clockwise, tol);
    TPointsSet2D set(0);
    set.AddPoints(points);
    return set;
}

}  // namespace vornik
