/*
 * Converts curves into Clipper's scaled integer paths and back, and offsets open paths to one
 * side. CurveToPath scales each point through ToClipperInt and splits arcs into ArcChordCount
 * chords; PathToCurve divides the integers back into straight vertices. TPZClipperOffset collects
 * paths with AddPath, then ExecuteOneSided builds each offset path from the segments' right
 * normals and passes it to RemoveLoops, which cuts away the loops that concave joins leave.
 * Coordinates that overflow, or are not numbers, throw before they reach the library.
 */
#include "machining/clipper_bridge.h"

#include <algorithm>
#include <cmath>

#include "geometry/exceptions.h"
#include "geometry/intersections.h"
#include "geometry/plane.h"

namespace vornik {

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

cInt ToClipperInt(double v) {
    // Example: 1.23456 scales to 12345.6 and rounds to 12346. The range test below is negated so
    // that a NaN also fails it.
    const double s = std::round(v * kClipperScale);
    // Clipper's own range for 64-bit coordinates; beyond it the library throws
    // a message of its own, and a NaN would not convert at all.
    constexpr double kRange = 4.6e18;
    if (!(std::fabs(s) < kRange)) throw EKernixException("TArea: Coordinate outside allowed range");
    return static_cast<cInt>(s);
}

// Example: r = 10, chordTol = 0.1 gives step = 2 acos(0.99) ≈ 0.283, so a quarter turn (1.571)
// needs ceil(5.55) = 6 chords.
int ArcChordCount(double r, double sweep, double chordTol) {
    constexpr int kMaxChords = 200;
    // A radius that is zero, negative or NaN yields a single chord.
    if (!(r > 0)) return 1;
    const double step = 2 * ArcCos((r - chordTol) / r);
    // A step that is zero or NaN, as when chordTol is 0 and the argument is exactly 1, falls back
    // to the maximum.
    if (!(step > 0)) return kMaxChords;
    const double n = std::ceil(std::fabs(sweep) / step);
    // Also catches a NaN count, which no comparison passes.
    if (!(n < kMaxChords)) return kMaxChords;
    // A zero sweep gives n = 0, which is raised to one chord.
    return std::max(1, static_cast<int>(n));
}

Path CurveToPath(const TACurva& curve, double chordTol, bool reversed) {
    const std::vector<TAVertice>& v = curve.Vertices;
    if (v.empty()) return {};
    Path path;
    path.reserve(v.size());
    // The points go straight into the integer path; the last one, kept in
    // full precision, decides whether it repeats the first.
    TPlanePoint last = v[0].Point;
    auto add = [&](const TPlanePoint& p) {
        path.emplace_back(ToClipperInt(p.X), ToClipperInt(p.Y));
        last = p;
    };
    add(v[0].Point);
    for (std::size_t i = 1; i < v.size(); ++i) {
        // Skipping a repeated vertex avoids building a zero-length span.
        if (IsSamePlanePoint(v[i].Point, v[i - 1].Point)) continue;
        const TSpan span = TSpan::Of(v[i - 1], v[i]);
        if (span.IsArc()) {
            const int n = ArcChordCount(span.Radius(), span.Sweep(), chordTol);
            // Only interior points are added for k = 1 .. n-1; the span's end point below
            // completes the n chords.
            for (int k = 1; k < n; ++k) add(span.PointAt(static_cast<double>(k) / n));
        }
        add(span.E);
    }
    // Comparing doubles rather than rounded integers drops the closing point of a closed curve; a
    // path of one point is kept.
    if (path.size() > 1 && IsSamePlanePoint(last, v[0].Point)) path.pop_back();
    if (reversed) std::reverse(path.begin(), path.end());
    return path;
}

TACurva PathToCurve(const Path& path, bool close) {
    TACurva c;
    c.Vertices.reserve(path.size() + 1);
    for (const IntPoint& p : path) c.AddVertex(TAVertice({FromClipperInt(p.X), FromClipperInt(p.Y)}, 0));
    if (close && !path.empty()) c.AddVertex(c.Vertices.front());
    return c;
}

// ---- one-sided offset ----

void TPZClipperOffset::AddPath(const Path& path, ClipperLib::JoinType join) {
    // Consecutive equal points are dropped, so every segment has a nonzero length for RightNormal.
    Source s{{}, join};
    for (const IntPoint& p : path)
        if (s.Points.empty() || !(s.Points.back() == p)) s.Points.push_back(p);
    // At least two distinct points guarantee that normals[0] and normals[len-2] exist in
    // ExecuteOneSided.
    if (s.Points.size() >= 2) paths_.push_back(std::move(s));
}

namespace {

IntPoint RoundPoint(double x, double y) {
    return IntPoint(static_cast<cInt>(std::llround(x)), static_cast<cInt>(std::llround(y)));
}

// Unit normal to the right of the direction A -> B.
TVector2D RightNormal(const IntPoint& a, const IntPoint& b) {
    const double dx = static_cast<double>(b.X - a.X), dy = static_cast<double>(b.Y - a.Y);
    const double f = 1 / std::sqrt(dx * dx + dy * dy);
    return {dy * f, -dx * f};
}

}  // namespace

void TPZClipperOffset::ExecuteOneSided(Paths& solution, double delta) const {
    solution.clear();
    const double absDelta = std::fabs(delta);
    double y = ArcTolerance <= 0 ? 0.25 : ArcTolerance;
    if (y > absDelta * 0.25) y = absDelta * 0.25;
    // Example: |delta| = 100 units, tolerance 0.25: acos(0.9975) ≈ 0.0707, so about 7.07 steps per
    // radian, and a right-angle round join gets 11 steps.
    const double stepsPerRad = absDelta > 0 ? kPi / ArcCos(1 - y / absDelta) / kTwoPi : 0;
    // With MiterLimit 2, miterLim is 0.5, so turns with cosA >= -0.5 are mitered; there the miter
    // point lies at most 2 delta from the vertex.
    const double miterLim = MiterLimit > 2 ? 2 / (MiterLimit * MiterLimit) : 0.5;

    for (const Source& src : paths_) {
        const Path& p = src.Points;
        const std::size_t len = p.size();
        std::vector<TVector2D> normals(len - 1);
        for (std::size_t j = 0; j + 1 < len; ++j) normals[j] = RightNormal(p[j], p[j + 1]);
        Path out;
        auto push = [&](const IntPoint& at, const TVector2D& n, double d) {
            out.push_back(
                RoundPoint(static_cast<double>(at.X) + n.X * d, static_cast<double>(at.Y) + n.Y * d));
        };
        push(p[0], normals[0], delta);
        for (std::size_t j = 1; j + 1 < len; ++j) {
            const TVector2D nk = normals[j - 1], nj = normals[j];
            double sinA = CrossProduct2D(nk, nj);
            const double cosA = DotProduct2D(nk, nj);
            // The two offset points differ by less than one integer unit, so a single point is
            // enough.
            if (std::fabs(sinA * delta) < 1.0 && cosA > 0) {
                // Nearly straight on: one point is enough.
                push(p[j], nk, delta);
                continue;
            }
            sinA = std::clamp(sinA, -1.0, 1.0);
            if (sinA * delta < 0) {
                // Concave side: the loop this makes is cut away afterwards.
                push(p[j], nk, delta);
                out.push_back(p[j]);
                push(p[j], nj, delta);
                continue;
            }
            const double px = static_cast<double>(p[j].X), py = static_cast<double>(p[j].Y);
            auto square = [&]() {
                // The two square-join points sit at tan(a/4) along each segment's direction past
                // the offset normals.
                const double dx = std::tan(std::atan2(sinA, cosA) / 4);
                out.push_back(RoundPoint(px + delta * (nk.X - nk.Y * dx), py + delta * (nk.Y + nk.X * dx)));
                out.push_back(RoundPoint(px + delta * (nj.X + nj.Y * dx), py + delta * (nj.Y - nj.X * dx)));
            };
            if (src.Join == ClipperLib::jtMiter) {
                const double r = 1 + cosA;
                if (r >= miterLim)
                    push(p[j], nk + nj, delta / r);
                else
                    square();
            } else if (src.Join == ClipperLib::jtSquare) {
                square();
            } else {
                const double a = std::atan2(sinA, cosA);
                const int steps = std::max(static_cast<int>(std::lround(stepsPerRad * std::fabs(a))), 1);
                // The loop pushes `steps` rotations starting from nk; the push below closes the
                // join at nj.
                for (int i = 0; i < steps; ++i) push(p[j], RotateVector2D(nk, a * i / steps), delta);
                push(p[j], nj, delta);
            }
        }
        // The end point is offset along the last segment's normal, matching the first point's use
        // of normals[0].
        push(p[len - 1], normals[len - 2], delta);
        solution.push_back(RemoveLoops(out));
    }
}

Path RemoveLoops(const Path& path) {
    const std::size_t n = path.size();
    // Fewer than four points have no pair of non-adjacent segments that could cross.
    if (n < 4) return path;
    std::vector<TPlanePoint> pts(n);
    for (std::size_t i = 0; i < n; ++i)
        pts[i] = {static_cast<double>(path[i].X), static_cast<double>(path[i].Y)};
    Path out;
    out.push_back(path[0]);
    std::size_t i = 0;
    while (i + 1 < n) {
        std::size_t best = 0;
        TPlanePoint cross;
        // The next segment shares an end point with this one and never counts.
        for (std::size_t j = i + 2; j + 1 < n; ++j) {
            if (auto x = SegmentIntersection(pts[i], pts[i + 1], pts[j], pts[j + 1])) {
                best = j;
                cross = *x;
            }
        }
        if (best == 0) {
            out.push_back(RoundPoint(pts[i + 1].X, pts[i + 1].Y));
            ++i;
            continue;
        }
        const IntPoint x = RoundPoint(cross.X, cross.Y);
        out.push_back(x);
        // The crossing replaces the start of segment best, so the walk continues from it along
        // that segment.
        pts[best] = {static_cast<double>(x.X), static_cast<double>(x.Y)};
        i = best;
    }
    return out;
}

}  // namespace vornik
