#include "machining/curve.h"

#include <algorithm>
#include <cmath>

#include "geometry/exceptions.h"
#include "geometry/plane.h"
#include "model/graphic_object.h"

namespace vornik {

// ---- TALinea ----

double TALinea::DistanceTo(const TPoint2D& p) const {
    const TPlanePoint a = PlanePoint(StartPoint), b = PlanePoint(EndPoint), q = PlanePoint(p);
    const double len = PlaneDistance(a, b);
    if (len == 0) return PlaneDistance(a, q);
    return std::fabs(CrossProduct2D(b - a, q - a)) / len;
}

// ---- TAArco ----

void TAArco::UpdateAngles() {
    StartAngle = VectorAngle(Center, StartPoint);
    EndAngle = VectorAngle(Center, EndPoint);
}

double TAArco::Radius() const {
    return PointDistance2D(Center, StartPoint);
}

double TAArco::Sweep() const {
    double s = StartAngle, e = EndAngle;
    if (Ccw == 1) {
        if (e < s) e += kTwoPi;
        return e - s;
    }
    if (s < e) s += kTwoPi;
    return s - e;
}

TPoint2D TAArco::PointAt(double t) const {
    if (std::fabs(t) < 1e-14) return StartPoint;
    if (std::fabs(t - 1) < 1e-14) return EndPoint;
    const double a = t * (Ccw == 1 ? Sweep() : -Sweep());
    return Center + RotateVector2D(StartPoint - Center, a);
}

void TAArco::SetDirectionThrough(const TPoint2D& p) {
    // Counter-clockwise angles from the start: P lies on the counter-clockwise
    // arc when it comes no later than the end point.
    auto ccwFromStart = [&](double a) {
        double d = a - StartAngle;
        while (d < 0) d += kTwoPi;
        return d;
    };
    const double toEnd = ccwFromStart(EndAngle), toP = ccwFromStart(VectorAngle(Center, p));
    Ccw = toP <= toEnd + 1e-13 ? 1 : 0;
}

double TAArco::Length() const {
    return Sweep() * Radius();
}

bool TAArco::IsFlat(double chordTol) const {
    if (Radius() > MaxRadius) return true;
    return TALinea{StartPoint, EndPoint}.DistanceTo(PointAt(0.5)) <= chordTol;
}

// ---- TACerchio ----

TACerchio TACerchio::Through(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3) {
    // Perpendicular bisectors, solved relative to P1 to keep the digits.
    const TVector2D b = p2 - p1, c = p3 - p1;
    const double d = 2 * CrossProduct2D(b, c);
    const double bb = DotProduct2D(b, b), cc = DotProduct2D(c, c);
    const double ux = (c.Y * bb - b.Y * cc) / d, uy = (b.X * cc - c.X * bb) / d;
    if (d == 0 || !std::isfinite(ux) || !std::isfinite(uy)) return {};
    return {Point2D(p1.X + ux, p1.Y + uy), std::sqrt(ux * ux + uy * uy)};
}

bool TACerchio::IsOnCircle(const TPlanePoint& p, double tol) const {
    if (Radius <= 0) return false;
    return std::fabs(PlaneDistance(p, PlanePoint(Center)) - Radius) < tol;
}

// ---- TABox ----

void TABox::AddPoint(double x, double y) {
    if (!Valid) {
        Valid = true;
        MinX = MaxX = x;
        MinY = MaxY = y;
        return;
    }
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

void TABox::AddSegment(const TAVertice& from, const TAVertice& to) {
    AddPoint(to.Point);
    const TSpan span = TSpan::Of(from, to);
    if (!span.IsArc()) return;
    const double r = span.Radius(), sweep = span.Sweep();
    const double start = VectorAngle(span.C, span.S);
    for (int q = 0; q < 4; ++q) {
        const double axis = q * kPi / 2;
        // Angle from the start to the axis direction, in the arc's direction.
        double d = span.Kind > 0 ? axis - start : start - axis;
        d = std::fmod(d, kTwoPi);
        if (d < 0) d += kTwoPi;
        if (d < sweep) AddPoint(span.C.X + r * std::cos(axis), span.C.Y + r * std::sin(axis));
    }
}

void TABox::AddBox(const TABox& b) {
    if (!b.Valid) return;
    AddPoint(b.MinX, b.MinY);
    AddPoint(b.MaxX, b.MaxY);
}

bool TABox::IsInside(const TABox& outer, double tol) const {
    return Valid && outer.Valid && MinX >= outer.MinX - tol && MinY >= outer.MinY - tol &&
           MaxX <= outer.MaxX + tol && MaxY <= outer.MaxY + tol;
}

// ---- TSpan ----

double TSpan::Radius() const {
    return PlaneDistance(S, C);
}

double TSpan::Sweep() const {
    if (!IsArc()) return 0;
    const TVector2D vs = S - C, ve = E - C;
    const double ls = VectorLength2D(vs), le = VectorLength2D(ve);
    if (ls == 0 || le == 0) return 0;
    const double cosA = DotProduct2D(vs, ve) / (ls * le);
    if (cosA > 0.9999999999) return 0;
    if (cosA < -0.9999999999) return kPi;
    double a = std::atan2(CrossProduct2D(vs, ve), DotProduct2D(vs, ve));  // counter-clockwise, (-pi, pi]
    if (Kind < 0) a = -a;
    if (a < 0) a += kTwoPi;
    return a;
}

double TSpan::Length() const {
    if (!IsArc()) return PlaneDistance(S, E);
    return Sweep() * Radius();
}

TPlanePoint TSpan::PointAt(double t) const {
    if (t <= 0) return S;
    if (t >= 1) return E;
    if (!IsArc()) return S + (E - S) * t;
    return C + RotateVector2D(S - C, t * SignedSweep());
}

TPlanePoint TSpan::PointAtLength(double along) const {
    const double len = Length();
    if (len <= 0) return S;
    return PointAt(along / len);
}

TPlanePoint TSpan::Nearest(const TPlanePoint& p, double* along) const {
    if (!IsArc()) {
        const TPlanePoint q = ClosestPointOnSegment(S, E, p);
        if (along) *along = PlaneDistance(S, q);
        return q;
    }
    const double r = Radius();
    TPlanePoint q;
    const TVector2D cp = p - C;
    const double lp = VectorLength2D(cp);
    bool onArc = false;
    if (lp > 0) {
        q = C + cp * (r / lp);
        const double sweep = Sweep();
        const double a = TSpan{Kind, S, q, C}.Sweep();
        onArc = a <= sweep;
    }
    if (!onArc) q = PlaneDistanceSqr(p, S) < PlaneDistanceSqr(p, E) ? S : E;
    if (along) *along = TSpan{Kind, S, q, C}.Sweep() * r;
    return q;
}

double TSpan::AreaTerm() const {
    if (!IsArc()) return (E.X - S.X) * (S.Y + E.Y) / 2;
    const double r = Radius();
    return ((C.X - S.X) * (C.Y + S.Y) - (C.X - E.X) * (C.Y + E.Y) - r * r * SignedSweep()) / 2;
}

// ---- TACurva ----

void TACurva::Assign(const TACurva& source) {
    if (&source == this) return;
    Vertices = source.Vertices;
    Closed = source.Closed;
    Flags = source.Flags;
    Id = source.Id;
    CompCode = source.CompCode;
}

void TACurva::Clear() {
    Vertices.clear();
    Closed = false;
}

void TACurva::Reverse() {
    const int n = Count();
    if (n > 0) {
        std::vector<TAVertice> out;
        out.reserve(Vertices.size());
        const TAVertice& last = Vertices[n - 1];
        TAVertice first(last.Point, last.Tag);
        first.Ident = last.Ident;
        out.push_back(first);
        for (int k = n - 2; k >= 0; --k) {
            TAVertice v(-Vertices[k + 1].Kind, Vertices[k].Point, Vertices[k + 1].Center, Vertices[k].Tag);
            v.Ident = Vertices[k].Ident;
            out.push_back(v);
        }
        Vertices = std::move(out);
    }
    Reversed = !Reversed;
}

double TACurva::SignedArea() const {
    double sum = 0;
    for (int i = 1; i < Count(); ++i) sum += TSpan::Of(Vertices[i - 1], Vertices[i]).AreaTerm();
    return sum;
}

double TACurva::Length() const {
    double sum = 0;
    for (int i = 1; i < Count(); ++i) sum += TSpan::Of(Vertices[i - 1], Vertices[i]).Length();
    return sum;
}

TABox TACurva::BoundingBox() const {
    TABox box;
    if (Vertices.empty()) return box;
    box.AddPoint(Vertices[0].Point);
    for (int i = 1; i < Count(); ++i) box.AddSegment(Vertices[i - 1], Vertices[i]);
    return box;
}

void TACurva::RotateStart(int n) {
    const int m = Count() - 1;
    if (m < 2 || n < 1 || n > m) return;
    // In place: [v0, v(n+1) .. vm, v1 .. vn], then the old start (the same
    // point as vm) gives way to a plain start at vn.
    std::rotate(Vertices.begin() + 1, Vertices.begin() + n + 1, Vertices.end());
    const TAVertice& vn = Vertices.back();
    TAVertice start(vn.Point, vn.Tag);
    start.Ident = vn.Ident;
    Vertices.front() = start;
}

void TACurva::StartNearest(const TPlanePoint& p) {
    const int m = Count() - 1;
    if (m < 1) return;
    int best = 1;
    TPlanePoint bestPoint;
    double bestDist = 0;
    for (int i = 1; i <= m; ++i) {
        const TPlanePoint q = TSpan::Of(Vertices[i - 1], Vertices[i]).Nearest(p);
        const double d = PlaneDistanceSqr(p, q);
        if (i == 1 || d < bestDist) {
            best = i;
            bestDist = d;
            bestPoint = q;
        }
    }
    int index;
    if (IsSamePlanePoint(bestPoint, Vertices[best - 1].Point, ChainTol())) {
        index = best - 1;
    } else if (IsSamePlanePoint(bestPoint, Vertices[best].Point, ChainTol())) {
        index = best;
    } else {
        // The split arc keeps its kind and centre on both parts.
        TAVertice split(Vertices[best].Kind, bestPoint, Vertices[best].Center, 0);
        Vertices.insert(Vertices.begin() + best, split);
        index = best;
    }
    RotateStart(index);
}

namespace {

void RequireVertices(const TACurva& c, int n, const char* what) {
    if (c.Count() < n) throw ECADOutOfBound(std::string("TACurva.") + what + ": Index out of bound");
}

}  // namespace

TAVertice TACurva::FirstVertex() const {
    RequireVertices(*this, 1, "FirstVertex");
    return Vertices[0];
}

TAVertice TACurva::SecondVertex() const {
    RequireVertices(*this, 2, "SecondVertex");
    return Vertices[1];
}

TAVertice TACurva::LastVertex() const {
    RequireVertices(*this, 1, "LastVertex");
    TAVertice v = Vertices.back();
    v.Kind = -v.Kind;
    return v;
}

TAVertice TACurva::SecondToLastVertex() const {
    RequireVertices(*this, 2, "SecondToLastVertex");
    TAVertice v = Vertices[Vertices.size() - 2];
    v.Kind = -v.Kind;
    return v;
}

// ---- arc refit ----

namespace {

struct TRunFit {
    bool Fits = false;
    TPlanePoint Center;
    std::int32_t Kind = kArcCCW;
};

// What earlier checks of a growing run learnt, so that the next, longer run
// of the same start is mostly accepted without walking all its points again:
// the circle of the last full distance check and the largest distance of any
// run point or midpoint from it (points added since are folded in as they
// come), and, for long runs, the range of the inner points' angles from the
// run's start about that centre (radians, in the arc's direction). One run
// then costs linear time while its circle settles.
struct TRunFitCache {
    bool Valid = false;
    TPlanePoint Center;
    double Radius = 0;
    int Points = 0;  // run points [0, Points) are in Deviation
    double Deviation = 0;
    bool Angles = false;  // MinAngle and MaxAngle hold for inner points [1, Inner)
    std::int32_t Kind = kArcCCW;
    int Inner = 1;
    double MinAngle = kTwoPi, MaxAngle = 0;
};

// The angle from a to b about c in the direction `kind`, in [0, 2 pi). The
// same angle TSpan::Sweep gives, without its snapping of nearly 0 and nearly
// pi, which the callers' margins cover.
double AngleAbout(const TPlanePoint& c, const TPlanePoint& a, const TPlanePoint& b, std::int32_t kind) {
    const TVector2D va = a - c, vb = b - c;
    double t = std::atan2(CrossProduct2D(va, vb), DotProduct2D(va, vb));
    if (kind < 0) t = -t;
    return t < 0 ? t + kTwoPi : t;
}

// TAArco::IsFlat of an arc whose angles are not set yet. The arc's rise
// over its chord follows from the chord and the radius; only a rise within
// rounding of the tolerance, or an arc of about a half turn, needs the
// angles and the midpoint of the exact test.
bool IsFlatArc(TAArco& arc, double chordTol) {
    const double r = arc.Radius();
    if (r > arc.MaxRadius) return true;
    const TPlanePoint s = PlanePoint(arc.StartPoint), e = PlanePoint(arc.EndPoint),
                      c = PlanePoint(arc.Center);
    const double halfChord = PlaneDistance(s, e) / 2;
    // Under a half turn the centre lies left of the chord for a
    // counter-clockwise arc.
    const double side = (arc.Ccw == 1 ? 1 : -1) * CrossProduct2D(e - s, c - s);
    const double scale = 1 + std::fabs(c.X) + std::fabs(c.Y) + r;
    if (halfChord < r && std::fabs(side) > 1e-6 * scale * scale) {
        const double apothem = std::sqrt(r * r - halfChord * halfChord);
        const double rise = side > 0 ? r - apothem : r + apothem;
        const double margin = 1e-9 * scale;
        if (rise > chordTol + margin) return false;
        if (rise < chordTol - margin) return true;
    }
    arc.UpdateAngles();
    return arc.IsFlat(chordTol);
}

// Whether the points of a run lie on one arc of less than 3.15 radians: every
// point and every midpoint of consecutive points within 1.4 x chordTol of the
// circle through the first, middle and last point, the arc from first to last
// in the direction the run turns, and every inner point within that arc.
TRunFit FitRun(const std::vector<TAVertice>& v, const std::vector<int>& run, double chordTol,
               TRunFitCache& cache) {
    TRunFit fit;
    const int n = static_cast<int>(run.size());
    if (n < 3) return fit;
    auto at = [&](int i) -> const TPlanePoint& { return v[static_cast<std::size_t>(run[i])].Point; };
    const TPlanePoint p0 = at(0), pm = at((n - 1) / 2), pn = at(n - 1);
    const TACerchio circle = TACerchio::Through(p0, pm, pn);
    if (circle.Radius <= 0) return fit;
    const double lim = 1.4 * chordTol;
    const std::int32_t kind = CrossProduct2D(pm - p0, pn - pm) > 0 ? kArcCCW : kArcCW;
    const TPlanePoint c = PlanePoint(circle.Center);
    fit.Center = c;
    fit.Kind = kind;
    // The sweep of the arc from first to last point, only when needed.
    double sweep = -1;
    auto arcTooLong = [&]() {
        if (sweep < 0) sweep = TSpan{kind, p0, pn, c}.Sweep();
        return sweep >= 3.15;
    };
    // Margins that keep the shortcuts' answers the full check's: rounding of
    // the distances, and TSpan::Sweep's snapping of angles within 1.5e-5 of 0
    // and pi.
    constexpr double kAngleMargin = 1e-4;
    // From this many points on a run keeps its angles too.
    constexpr int kLongRun = 16;

    // Distances. Moving the circle's centre by d and its radius by dr moves
    // no point further than d + dr from it, and turns no point's direction
    // from the centre by more than asin(d / rho) <= 1.6 d / rho, rho the
    // nearest any point comes to the old centre (d < rho / 2).
    double turn = -1;  // the bound on that turn when the cached circle serves
    if (cache.Valid) {
        auto deviation = [&](const TPlanePoint& p) {
            return std::fabs(PlaneDistance(p, cache.Center) - cache.Radius);
        };
        for (int i = cache.Points; i < n; ++i) {
            cache.Deviation = std::max(cache.Deviation, deviation(at(i)));
            if (i > 0) cache.Deviation = std::max(cache.Deviation, deviation(MidPoint(at(i - 1), at(i))));
        }
        cache.Points = n;
        const double d = PlaneDistance(c, cache.Center), dr = std::fabs(circle.Radius - cache.Radius);
        const double rho = cache.Radius - cache.Deviation;
        const double slack = 1e-6 * lim + 1e-12 * (std::fabs(c.X) + std::fabs(c.Y) + circle.Radius);
        if (cache.Deviation + d + dr < lim - slack && d < rho / 2) turn = 2 * 1.6 * d / rho;
    }
    if (turn < 0) {
        // The full distance check, which restarts the cache on this circle.
        cache = {};
        double deviation = 0;
        // The test of TACerchio::IsOnCircle, keeping the distances.
        auto onCircle = [&](const TPlanePoint& p) {
            const double e = std::fabs(PlaneDistance(p, c) - circle.Radius);
            deviation = std::max(deviation, e);
            return e < lim;
        };
        for (int i = 0; i < n; ++i) {
            if (!onCircle(at(i))) return fit;
            if (i > 0 && !onCircle(MidPoint(at(i - 1), at(i)))) return fit;
        }
        cache.Valid = true;
        cache.Center = c;
        cache.Radius = circle.Radius;
        cache.Points = n;
        cache.Deviation = deviation;
        turn = 0;
    }

    // Angles of a long run: the inner points' range about the cached centre,
    // widened by the turn, well inside the arc.
    if (n >= kLongRun) {
        if (arcTooLong()) return fit;
        if (!cache.Angles || cache.Kind != kind) {
            cache.Angles = true;
            cache.Kind = kind;
            cache.Inner = 1;
            cache.MinAngle = kTwoPi;
            cache.MaxAngle = 0;
        }
        for (int i = cache.Inner; i < n - 1; ++i) {
            const double a = AngleAbout(cache.Center, p0, at(i), kind);
            cache.MinAngle = std::min(cache.MinAngle, a);
            cache.MaxAngle = std::max(cache.MaxAngle, a);
        }
        cache.Inner = n - 1;
        if (cache.MinAngle - turn >= kAngleMargin && cache.MaxAngle + turn <= sweep - kAngleMargin) {
            fit.Fits = true;
            return fit;
        }
    }

    // Angles point by point. An arc turning by at least 4e-4 radians short
    // of a half turn, told by the sine of its sweep, is not too long, and an
    // inner point whose direction from the centre lies more than 1e-4 radians
    // inside both the start's and the end's is within it: neither needs the
    // exact sweep.
    const TVector2D va = p0 - c, vb = pn - c;
    const double sign = kind == kArcCCW ? 1 : -1, aa = DotProduct2D(va, va), bb = DotProduct2D(vb, vb);
    const double sinSweep = sign * CrossProduct2D(va, vb);
    const bool sectorTest = sinSweep > 0 && sinSweep * sinSweep >= 16 * kAngleMargin * kAngleMargin * aa * bb;
    if (!sectorTest && arcTooLong()) return fit;
    const double minSin2 = kAngleMargin * kAngleMargin;
    for (int i = 1; i < n - 1; ++i) {
        if (sectorTest) {
            const TVector2D vq = at(i) - c;
            const double fromStart = sign * CrossProduct2D(va, vq), toEnd = sign * CrossProduct2D(vq, vb);
            const double qq = DotProduct2D(vq, vq);
            if (fromStart > 0 && toEnd > 0 && fromStart * fromStart >= minSin2 * aa * qq &&
                toEnd * toEnd >= minSin2 * qq * bb)
                continue;
            if (arcTooLong()) return fit;
        }
        if (TSpan{kind, p0, at(i), c}.Sweep() > sweep + 1e-9) return fit;
    }
    fit.Fits = true;
    return fit;
}

}  // namespace

void TACurva::ArcRefit(double chordTol, double maxRadius) {
    if (Count() < 3) return;
    const std::vector<TAVertice>& v = Vertices;
    std::vector<TAVertice> out;
    out.reserve(v.size());
    out.push_back(v[0]);
    std::vector<int> run{0};
    TRunFit pending;
    TRunFitCache cache;
    int arcs = 0;

    auto emitStraight = [&](int from) {
        for (std::size_t i = static_cast<std::size_t>(from); i < run.size(); ++i) out.push_back(v[run[i]]);
    };
    auto emitPending = [&]() {
        const TAVertice& end = v[run.back()];
        TAArco arc;
        arc.MaxRadius = maxRadius;
        arc.StartPoint = ToPoint2D(v[run.front()].Point);
        arc.EndPoint = ToPoint2D(end.Point);
        arc.Center = ToPoint2D(pending.Center);
        arc.Ccw = pending.Kind == kArcCCW ? 1 : 0;
        if (IsFlatArc(arc, chordTol)) {
            TAVertice s = end;
            s.Kind = kStraight;
            s.Center = {};
            out.push_back(s);
        } else {
            TAVertice a = end;
            a.Kind = pending.Kind;
            a.Center = pending.Center;
            out.push_back(a);
            ++arcs;
        }
    };
    auto flush = [&]() {
        if (pending.Fits)
            emitPending();
        else
            emitStraight(1);
        pending = {};
    };

    for (int i = 1; i < Count(); ++i) {
        if (v[i].Kind != kStraight) {
            flush();
            out.push_back(v[i]);
            run.assign(1, i);
            cache = {};
            continue;
        }
        run.push_back(i);
        if (run.size() < 3) continue;
        const TRunFit fit = FitRun(v, run, chordTol, cache);
        if (fit.Fits) {
            pending = fit;
            continue;
        }
        run.pop_back();
        if (pending.Fits) {
            emitPending();
        } else {
            // Slide: the run's second point is final; the run restarts at it.
            out.push_back(v[run[1]]);
            run.erase(run.begin());
        }
        pending = {};
        cache = {};
        if (run.size() > 1) run.erase(run.begin(), run.end() - 1);
        run.push_back(i);
        if (run.size() >= 3) {
            const TRunFit again = FitRun(v, run, chordTol, cache);
            if (again.Fits) pending = again;
        }
    }
    flush();
    if (arcs > 0) Vertices = std::move(out);
}

// ---- streams ----

void TACurva::LoadFromStream(TStreamReader& r, std::string_view version) {
    Clear();
    Flags = 0;
    Id = 0;
    Reversed = false;
    try {
        const std::int32_t n = r.ReadI32();
        if (n < -1) r.Fail();
        Closed = r.ReadBool();
        if (!VersionLess(version, kCurveIdVersion)) {
            const std::uint16_t state = r.ReadU16();
            Flags = state;
            Reversed = state != 0;
            Id = r.ReadI32();
        }
        const auto count = static_cast<std::uint64_t>(n + 1);
        r.RequireRecords(count, TAVertice::kStreamSize);
        Vertices.reserve(count);
        for (std::uint64_t i = 0; i < count; ++i) Vertices.emplace_back(r);
    } catch (...) {
        Clear();
        throw;
    }
}

void TACurva::SaveToStream(TStreamWriter& w) const {
    w.WriteI32(Count() - 1);
    w.WriteBool(Closed);
    w.WriteU16(Reversed ? 1 : 0);
    w.WriteI32(Id);
    for (const TAVertice& v : Vertices) v.SaveToStream(w);
}

void TCurvaNci::LoadFromStream(TStreamReader& r, std::string_view version) {
    TACurva::LoadFromStream(r, version);
    try {
        NciValue = r.ReadDouble();
        NciCount = r.ReadI32();
    } catch (...) {
        Clear();
        throw;
    }
}

void TCurvaNci::SaveToStream(TStreamWriter& w) const {
    TACurva::SaveToStream(w);
    w.WriteDouble(NciValue);
    w.WriteI32(NciCount);
}

}  // namespace vornik
