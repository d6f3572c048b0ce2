#include "model/splines.h"

#include <algorithm>
#include <cmath>

#include "geometry/exceptions.h"

namespace vornik {

VORNIK_DEFINE_GRAPHIC_CLASS(TBSpline2D)
VORNIK_DEFINE_GRAPHIC_CLASS(TPZBSpline2D)

namespace {

TRect2D CopyControlPoints(const TPointsSet2D& cps, TPointsSet2D& profile) {
    for (const TPoint2D& p : cps.Points()) profile.Put(profile.Count(), p);
    return profile.Extension();
}

// A profile point of a spline of order k takes about k * k steps, and a file
// may hold any order up to 255 (a degree up to the point count) with any
// precision up to 65535: a few kilobytes would then keep the program busy
// for minutes, at every redraw. Orders up to 4 (cubic curves) get every
// sample asked for; higher orders at high precisions get fewer, so that one
// profile never takes more than this.
constexpr long long kMaxProfileSteps = 1LL << 20;

int SamplesWithinBudget(int samples, int order) {
    const long long most = std::max(2LL, kMaxProfileSteps / (static_cast<long long>(order) * order));
    return static_cast<int>(std::min<long long>(samples, most));
}

}  // namespace

// ---- TBSpline2D ----

TBSpline2D::TBSpline2D(std::int32_t id, std::span<const TPoint2D> points)
    : TCurve2D(id, static_cast<int>(points.size())) {
    FillControlPoints(points, true);
}

namespace {

// Knot j of the clamped uniform vector of order k over n control points.
double UniformKnot(int j, int n, int k) {
    if (j < k) return 0;
    if (j > n - 1) return (n - 1) - k + 2;
    return j - k + 1;
}

}  // namespace

TRect2D TBSpline2D::FillProfile(TPointsSet2D& profile, int n) {
    const int count = ControlPoints.Count();
    const int k = Order;
    if (count < k || k < 1) return CopyControlPoints(ControlPoints, profile);
    if (n == 0) return kEmptyRect2D;
    n = SamplesWithinBudget(n, k);
    std::vector<TPoint2D> cps;
    for (const TPoint2D& p : ControlPoints.Points()) cps.push_back(CartesianPoint2D(p));
    // The knot vector's range; count - 2 for the usual order 3.
    const double range = count - k + 1;
    std::vector<double> b(static_cast<std::size_t>(k) + 1);
    for (int i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / n * range;
        // Cox-de Boor over the k functions that can be non-zero in the span
        // of t: b[idx] holds B(s - k + 1 + idx, order, t); a term with a zero
        // denominator is 0.
        const int s = std::clamp(k - 1 + static_cast<int>(std::floor(t)), k - 1, count - 1);
        std::fill(b.begin(), b.end(), 0.0);
        b[static_cast<std::size_t>(k - 1)] = 1;
        for (int order = 2; order <= k; ++order) {
            for (int idx = 0; idx < k; ++idx) {
                const int j = s - k + 1 + idx;
                const double kj = UniformKnot(j, count, k), kj1 = UniformKnot(j + 1, count, k);
                const double kjo1 = UniformKnot(j + order - 1, count, k),
                             kjo = UniformKnot(j + order, count, k);
                double v = 0;
                if (kjo1 != kj) v += (t - kj) * b[static_cast<std::size_t>(idx)] / (kjo1 - kj);
                if (kjo != kj1) v += (kjo - t) * b[static_cast<std::size_t>(idx) + 1] / (kjo - kj1);
                b[static_cast<std::size_t>(idx)] = v;
            }
        }
        double x = 0, y = 0;
        for (int idx = 0; idx < k; ++idx) {
            const TPoint2D& c = cps[static_cast<std::size_t>(s - k + 1 + idx)];
            x += b[static_cast<std::size_t>(idx)] * c.X;
            y += b[static_cast<std::size_t>(idx)] * c.Y;
        }
        profile.Put(i, Point2D(x, y));
    }
    profile.Put(n, cps.back());
    return profile.Extension();
}

void TBSpline2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TCurve2D::LoadFromStream(r, ctx);
    Order = r.ReadU8();
}

void TBSpline2D::SaveToStream(TStreamWriter& w) const {
    TCurve2D::SaveToStream(w);
    w.WriteU8(Order);
}

void TBSpline2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TCurve2D::Assign(source);
    if (const auto* src = dynamic_cast<const TBSpline2D*>(&source)) Order = src->Order;
}

// ---- TPZBSpline2D ----

TPZBSpline2D::TPZBSpline2D(std::int32_t id) : TCurve2D(id, 1) {
    SetCurvePrecision(MaxCurveSeg());
    FillControlPoints(std::array{Point2D(0, 0)}, true);
}

TPZBSpline2D::TPZBSpline2D(std::int32_t id, std::span<const TPoint2D> points)
    : TCurve2D(id, static_cast<int>(points.size())) {
    SetCurvePrecision(MaxCurveSeg());
    FillControlPoints(points, true);
}

namespace {

// The span s with knot(s) <= u < knot(s + 1) for a degree-p spline over
// n + 1 control points, clamped to p..n so that parameters at or beyond the
// vector's ends use its first or last span.
int FindSpan(const std::vector<double>& U, int n, int p, double u) {
    if (u >= U[static_cast<std::size_t>(n + 1)] || IsEqual(u, U.back())) return n;
    if (u <= U[static_cast<std::size_t>(p)]) return p;
    int low = p, high = n + 1;
    int mid = (low + high) / 2;
    while (u < U[static_cast<std::size_t>(mid)] || u >= U[static_cast<std::size_t>(mid + 1)]) {
        if (u < U[static_cast<std::size_t>(mid)])
            high = mid;
        else
            low = mid;
        mid = (low + high) / 2;
    }
    return mid;
}

// The p + 1 non-zero basis functions of degree p in span s (triangular scheme).
void BasisFunctions(int s, double u, int p, const std::vector<double>& U, std::vector<double>& N) {
    std::vector<double> left(static_cast<std::size_t>(p + 1)), right(static_cast<std::size_t>(p + 1));
    N.assign(static_cast<std::size_t>(p + 1), 0.0);
    N[0] = 1;
    for (int j = 1; j <= p; ++j) {
        left[static_cast<std::size_t>(j)] = u - U[static_cast<std::size_t>(s + 1 - j)];
        right[static_cast<std::size_t>(j)] = U[static_cast<std::size_t>(s + j)] - u;
        double saved = 0;
        for (int r = 0; r < j; ++r) {
            double den = right[static_cast<std::size_t>(r + 1)] + left[static_cast<std::size_t>(j - r)];
            double temp = den != 0 ? N[static_cast<std::size_t>(r)] / den : 0;
            N[static_cast<std::size_t>(r)] = saved + right[static_cast<std::size_t>(r + 1)] * temp;
            saved = left[static_cast<std::size_t>(j - r)] * temp;
        }
        N[static_cast<std::size_t>(j)] = saved;
    }
}

// A knot vector the evaluation can use: count n + p + 1, non-decreasing,
// finite, with a non-empty range.
bool UsableKnots(const std::vector<double>& U, int count, int p) {
    if (p < 1 || count < p + 1) return false;
    if (U.size() != static_cast<std::size_t>(count + p + 1)) return false;
    for (std::size_t i = 0; i < U.size(); ++i) {
        if (!std::isfinite(U[i])) return false;
        if (i > 0 && U[i] < U[i - 1]) return false;
    }
    return U.back() > U.front();
}

}  // namespace

TRect2D TPZBSpline2D::FillProfile(TPointsSet2D& profile, int precision) {
    const int count = ControlPoints.Count();
    const int p = Degree;
    if (count < p) return CopyControlPoints(ControlPoints, profile);
    int m = precision;
    if (m < count) {
        m = std::min(count, static_cast<int>(TPointsSetBase::kMaxPoints));
        SetCurvePrecision(static_cast<std::uint16_t>(m));
    }
    while (Weights.size() < static_cast<std::size_t>(count)) Weights.push_back(1.0);
    weighted_.clear();
    for (int i = 0; i < count; ++i) {
        TPoint2D c = CartesianPoint2D(ControlPoints.Get(i));
        double w = Weights[static_cast<std::size_t>(i)];
        weighted_.push_back({w * c.X, w * c.Y, w});
    }
    // A knot vector that cannot belong to these points (a damaged import)
    // shows the control polygon rather than reading outside the vectors.
    if (!UsableKnots(Knots, count, p) || m < 2) return CopyControlPoints(ControlPoints, profile);
    m = SamplesWithinBudget(m, p + 1);
    const int n = count - 1;
    const double u0 = Knots.front(), u1 = Knots.back();
    std::vector<double> N;
    for (int i = 0; i < m; ++i) {
        double u = u0 + i * (u1 - u0) / (m - 1);
        int s = FindSpan(Knots, n, p, u);
        BasisFunctions(s, u, p, Knots, N);
        TVector3D sum;
        for (int j = 0; j <= p; ++j)
            sum = sum + weighted_[static_cast<std::size_t>(s - p + j)] * N[static_cast<std::size_t>(j)];
        profile.Put(i, sum.Z != 0 ? Point2D(sum.X / sum.Z, sum.Y / sum.Z) : Point2D(sum.X, sum.Y));
    }
    return profile.Extension();
}

namespace {

void WriteDoubles(TStreamWriter& w, const std::vector<double>& v) {
    w.WriteI32(static_cast<std::int32_t>(v.size()));
    for (double d : v) w.WriteDouble(d);
}

std::vector<double> ReadDoubles(TStreamReader& r) {
    std::int32_t count = r.ReadI32();
    if (count < 0) r.Fail();
    r.RequireRecords(static_cast<std::uint64_t>(count), 8);
    std::vector<double> v(static_cast<std::size_t>(count));
    for (double& d : v) d = r.ReadDouble();
    return v;
}

}  // namespace

void TPZBSpline2D::LoadFromStream(TStreamReader& r, const TStreamContext& ctx) {
    TCurve2D::LoadFromStream(r, ctx);
    Closed = r.ReadBool();
    Periodic = r.ReadBool();
    Rational = r.ReadBool();
    Planar = r.ReadBool();
    Linear = r.ReadBool();
    Degree = r.ReadI32();
    Knots = ReadDoubles(r);
    Weights = ReadDoubles(r);
    KnotCount = static_cast<std::int32_t>(Knots.size());
    PointCount = ControlPoints.Count();
}

void TPZBSpline2D::SaveToStream(TStreamWriter& w) const {
    TCurve2D::SaveToStream(w);
    for (bool b : {Closed, Periodic, Rational, Planar, Linear}) w.WriteBool(b);
    w.WriteI32(Degree);
    WriteDoubles(w, Knots);
    WriteDoubles(w, Weights);
}

void TPZBSpline2D::Assign(const TGraphicObject& source) {
    if (&source == this) return;
    TCurve2D::Assign(source);
    const auto* src = dynamic_cast<const TPZBSpline2D*>(&source);
    if (!src) return;
    Closed = src->Closed;
    Periodic = src->Periodic;
    Rational = src->Rational;
    Planar = src->Planar;
    Linear = src->Linear;
    Degree = src->Degree;
    Knots = src->Knots;
    Weights = src->Weights;
    KnotCount = src->KnotCount;
    PointCount = src->PointCount;
}

}  // namespace vornik
