#include "view/camera.h"

#include <algorithm>
#include <cmath>

namespace vornik {

namespace {

struct V3 {
    double x, y, z;
};
V3 Sub(V3 a, V3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
V3 Cross(V3 a, V3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(V3 a, V3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Len(V3 a) {
    return std::sqrt(Dot(a, a));
}
V3 Norm(V3 a) {
    double l = Len(a);
    return l > 0 ? V3{a.x / l, a.y / l, a.z / l} : a;
}
V3 FromPoint(const TPoint3D& p) {
    return {p.X, p.Y, p.Z};
}

// Rotation of v about the unit axis k by angle a (radians), Rodrigues.
V3 Rotate(V3 v, V3 k, double a) {
    const double c = std::cos(a), s = std::sin(a);
    V3 kxv = Cross(k, v);
    double kv = Dot(k, v);
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c)};
}

bool Invert(const TViewMatrix& m, TViewMatrix& out) {
    // Gauss-Jordan on a copy; the view matrices are well conditioned.
    double a[4][8];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c) a[r][c] = c < 4 ? m[r * 4 + c] : (c - 4 == r ? 1.0 : 0.0);
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (std::fabs(a[pivot][col]) < 1e-300) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
        const double d = a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] /= d;
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
        }
    }
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r * 4 + c] = a[r][c + 4];
    return true;
}

}  // namespace

TViewMatrix MultiplyViewMatrix(const TViewMatrix& a, const TViewMatrix& b) {
    TViewMatrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    return r;
}

std::array<double, 4> TransformRow(const std::array<double, 4>& v, const TViewMatrix& m) {
    std::array<double, 4> r{};
    for (int j = 0; j < 4; ++j) r[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
    return r;
}

TViewCamera::TViewCamera() = default;

void TViewCamera::SetViewport(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

double TViewCamera::Distance() const {
    return Len(FromPoint(Offset));
}

TViewMatrix TViewCamera::Rotation() const {
    // Look from the camera towards the target with Z up; the offset is kept
    // off the Z axis by the standard views, and a degenerate "right" falls
    // back to +X.
    const V3 f = Norm(V3{-Offset.X, -Offset.Y, -Offset.Z});
    V3 s = Cross(f, V3{0, 0, 1});
    if (Len(s) < 1e-12) s = V3{1, 0, 0};
    s = Norm(s);
    const V3 u = Cross(s, f);
    // Row-vector form: the transpose of the usual column-vector matrix.
    return {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
}

TViewMatrix TViewCamera::ModelView() const {
    TViewMatrix m = Rotation();
    const V3 eye{Target.X + Offset.X, Target.Y + Offset.Y, Target.Z + Offset.Z};
    const V3 s{m[0], m[4], m[8]}, u{m[1], m[5], m[9]}, nf{m[2], m[6], m[10]};
    m[12] = -Dot(s, eye);
    m[13] = -Dot(u, eye);
    m[14] = -Dot(nf, eye);
    return m;
}

TViewMatrix TViewCamera::Projection() const {
    const double hw = 5.0 / SceneScale;
    const double hh = hw * height_ / width_;
    const double d = Distance();
    const double n = d - DepthOfView, fa = d + DepthOfView;
    TViewMatrix p{};
    p[0] = 1.0 / hw;
    p[5] = 1.0 / hh;
    p[10] = -2.0 / (fa - n);
    p[14] = -(fa + n) / (fa - n);
    p[15] = 1;
    return p;
}

void TViewCamera::WorldToScreenF(const TPoint3D& p, double& x, double& y) const {
    const auto v = TransformRow({p.X, p.Y, p.Z, 1}, MultiplyViewMatrix(ModelView(), Projection()));
    x = width_ * (v[0] / 2 + 0.5);
    y = height_ - height_ * (v[1] / 2 + 0.5);
}

TViewCamera::Pixel TViewCamera::WorldToScreen(const TPoint3D& p) const {
    double x, y;
    WorldToScreenF(p, x, y);
    return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
}

TPoint3D TViewCamera::ScreenToWorld(double x, double y) const {
    TViewMatrix inv;
    if (!Invert(MultiplyViewMatrix(ModelView(), Projection()), inv)) return TPoint3D(Target.X, Target.Y, 0);
    const double nx = 2 * x / width_ - 1;
    const double ny = 2 * (height_ - y) / height_ - 1;
    auto unproject = [&](double depth) {
        auto v = TransformRow({nx, ny, 2 * depth - 1, 1}, inv);
        return V3{v[0] / v[3], v[1] / v[3], v[2] / v[3]};
    };
    const V3 a = unproject(0), b = unproject(1);
    const double dz = b.z - a.z;
    if (std::fabs(dz) < 1e-300) return TPoint3D(a.x, a.y, 0);
    const double t = -a.z / dz;
    return TPoint3D(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, 0);
}

void TViewCamera::ZoomToBox(const TPoint3D& p1, const TPoint3D& p2) {
    const TPoint3D c((p1.X + p2.X) / 2, (p1.Y + p2.Y) / 2, (p1.Z + p2.Z) / 2);
    const double r = std::max(Len(Sub(FromPoint(p2), FromPoint(p1))) / 2, 1e-9);
    const V3 dir = Norm(FromPoint(Offset));
    Offset = TPoint3D(dir.x * 10 * r, dir.y * 10 * r, dir.z * 10 * r);
    Target = c;
    SceneScale = 10 / (2 * r);
    DepthOfView = 20 * r;
}

void TViewCamera::ZoomToScreenRect(int x1, int y1, int x2, int y2) {
    const TPoint3D a = ScreenToWorld(std::min(x1, x2), std::min(y1, y2));
    const TPoint3D b = ScreenToWorld(std::max(x1, x2), std::max(y1, y2));
    ZoomToBox(a, b);
}

void TViewCamera::ZoomBy(double f) {
    SceneScale *= f;
    Offset = TPoint3D(Offset.X / f, Offset.Y / f, Offset.Z / f);
    DepthOfView /= f;
}

void TViewCamera::ZoomIn() {
    SceneScale *= 1.25;
    Offset = TPoint3D(Offset.X * 0.8, Offset.Y * 0.8, Offset.Z * 0.8);
    DepthOfView *= 0.8;
}

void TViewCamera::ZoomOut() {
    SceneScale *= 0.75;
    Offset = TPoint3D(Offset.X * 1.3333334, Offset.Y * 1.3333334, Offset.Z * 1.3333334);
    DepthOfView *= 1.333333333;
}

void TViewCamera::WheelZoom(int delta, int mx, int my) {
    const double f = std::pow(0.9, delta / 120.0);
    const int cx = width_ / 2, cy = height_ / 2;
    const double sx = cx + std::lround((mx - cx) * f - (mx - cx));
    const double sy = cy - std::lround((my - cy) - (my - cy) * f);
    const TPoint3D t = ScreenToWorld(sx, sy);
    Target = TPoint3D(t.X, t.Y, Target.Z);
    ZoomBy(f);
}

void TViewCamera::Pan(int prevX, int prevY, int curX, int curY) {
    const TPoint3D a = ScreenToWorld(prevX, prevY), b = ScreenToWorld(curX, curY);
    Target.X += a.X - b.X;
    Target.Y += a.Y - b.Y;
}

void TViewCamera::Orbit(double pitchDegrees, double turnDegrees) {
    constexpr double kDeg = 3.14159265358979323846 / 180;
    V3 off = FromPoint(Offset);
    const TViewMatrix r = Rotation();
    const V3 right{r[0], r[4], r[8]};
    V3 pitched = Rotate(off, right, -pitchDegrees * kDeg);
    // Never pass over the pole: the "up" direction would flip.
    if (Len(Cross(Norm(pitched), V3{0, 0, 1})) > 1e-6 &&
        Dot(Cross(pitched, V3{0, 0, 1}), Cross(off, V3{0, 0, 1})) > 0)
        off = pitched;
    off = Rotate(off, V3{0, 0, 1}, turnDegrees * kDeg);
    Offset = TPoint3D(off.x, off.y, off.z);
}

void TViewCamera::SetStandardView(StandardView v) {
    const double d = Distance();
    constexpr double k = 0.577350258827209;
    switch (v) {
        case StandardView::Top:
            Offset = TPoint3D(0, -1e-6 * d, d);
            break;
        case StandardView::Front:
            Offset = TPoint3D(0, -d, 0);
            break;
        case StandardView::Side:
            Offset = TPoint3D(d, 0, 0);
            break;
        case StandardView::Iso:
            Offset = TPoint3D(d * k, -d * k, d * k);
            break;
    }
}

}  // namespace vornik
