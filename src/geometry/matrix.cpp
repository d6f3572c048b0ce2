/*
 * Implements the row-vector 4x4 matrix. Elementary matrices reset to the identity and set a few
 * elements. Translate, Rotate, Scale and MirrorBy post-multiply by a fresh elementary matrix, so
 * each new step acts after the existing ones. Determinant and inverse use cofactor expansion
 * through the two local helpers. Streams hold either 16 doubles or the legacy 9, which
 * FromLegacy3x3 spreads over rows and columns 0, 1 and 3.
 */
#include "geometry/matrix.h"

#include <cmath>

#include "geometry/stream.h"

namespace vornik {

namespace {

// Matrices whose determinant is this small are treated as singular.
constexpr double kSingularDeterminant = 1e-5;

// Determinant of the 3x3 minor of m without row r and column c.
double Minor(const double m[4][4], int r, int c) {
    // For r 0 and c 1 the kept rows are 1, 2, 3 and the kept columns are 0, 2, 3. The 3x3
    // determinant is then expanded along the first kept row.
    int rows[3], cols[3];
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != r) rows[k++] = i;
    for (int i = 0, k = 0; i < 4; ++i)
        if (i != c) cols[k++] = i;
    auto e = [&](int i, int j) { return m[rows[i]][cols[j]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1)) -
           e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0)) +
           e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

double Cofactor(const double m[4][4], int r, int c) {
    // The checkerboard sign is positive where row plus column is even, so the cofactor at (0, 1)
    // is the negated minor.
    return ((r + c) % 2 == 0 ? 1 : -1) * Minor(m, r, c);
}

}  // namespace

TMatrix4& TMatrix4::SetIdentity() {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) M[r][c] = r == c ? 1 : 0;
    return *this;
}

TMatrix4& TMatrix4::Translation(double dx, double dy, double dz) {
    SetIdentity();
    M[3][0] = dx;
    M[3][1] = dy;
    M[3][2] = dz;
    return *this;
}

TMatrix4& TMatrix4::RotationZ(double angle, bool inDegrees) {
    double a = inDegrees ? DegToRad(angle) : angle;
    SetIdentity();
    // With row vectors, (1, 0) maps to (cos a, sin a) and (0, 1) maps to (-sin a, cos a). At 90
    // degrees (1, 0) becomes (0, 1), a counter-clockwise turn.
    M[0][0] = std::cos(a);
    M[0][1] = std::sin(a);
    M[1][0] = -std::sin(a);
    M[1][1] = std::cos(a);
    return *this;
}

TMatrix4& TMatrix4::Scaling(double sx, double sy, double sz) {
    SetIdentity();
    M[0][0] = sx;
    M[1][1] = sy;
    M[2][2] = sz;
    return *this;
}

TMatrix4& TMatrix4::Mirror(int kind) {
    SetIdentity();
    if (kind == 0 || kind == 2) M[1][1] = -M[1][1];
    if (kind == 1 || kind == 2) M[0][0] = -M[0][0];
    return *this;
}

TMatrix4& TMatrix4::Multiply(const TMatrix4& a, const TMatrix4& b) {
    // The product goes into a temporary first, because the receiver may be a or b. Writing into M
    // directly would overwrite inputs that are still being read.
    double r[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a.M[i][k] * b.M[k][j];
            r[i][j] = s;
        }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M[i][j] = r[i][j];
    return *this;
}

TMatrix4& TMatrix4::Translate(double dx, double dy, double dz) {
    return Multiply(*this, TMatrix4().Translation(dx, dy, dz));
}
TMatrix4& TMatrix4::Rotate(double angle, bool inDegrees) {
    return Multiply(*this, TMatrix4().RotationZ(angle, inDegrees));
}
TMatrix4& TMatrix4::Scale(double sx, double sy, double sz) {
    return Multiply(*this, TMatrix4().Scaling(sx, sy, sz));
}
TMatrix4& TMatrix4::MirrorBy(int kind) {
    return Multiply(*this, TMatrix4().Mirror(kind));
}
TMatrix4& TMatrix4::PreRotateZDeg(double degrees) {
    // The rotation is the left factor, so under the row-vector convention it acts on points before
    // the receiver's existing transformation.
    return Multiply(TMatrix4().RotationZ(-degrees, true), *this);
}

TPoint2D TMatrix4::TransformPoint2D(const TPoint2D& p) const {
    // Only rows and columns 0, 1 and 3 are read, so row and column 2 play no part. The new W comes
    // from column 3.
    return TPoint2D::Homogeneous(p.X * M[0][0] + p.Y * M[1][0] + p.W * M[3][0],
                                 p.X * M[0][1] + p.Y * M[1][1] + p.W * M[3][1],
                                 p.X * M[0][3] + p.Y * M[1][3] + p.W * M[3][3]);
}

TPoint3D TMatrix4::TransformPoint3D(const TPoint3D& p) const {
    const double v[4] = {p.X, p.Y, p.Z, p.W};
    double r[4];
    for (int c = 0; c < 4; ++c) r[c] = v[0] * M[0][c] + v[1] * M[1][c] + v[2] * M[2][c] + v[3] * M[3][c];
    return TPoint3D::Homogeneous(r[0], r[1], r[2], r[3]);
}

double TMatrix4::Determinant() const {
    double d = 0;
    // Laplace expansion along row 0, using the signed 3x3 minors.
    for (int c = 0; c < 4; ++c) d += M[0][c] * Cofactor(M, 0, c);
    return d;
}

TMatrix4& TMatrix4::Invert() {
    double det = Determinant();
    // A near-singular matrix becomes the identity instead of receiving huge or infinite elements
    // from the division.
    if (std::fabs(det) <= kSingularDeterminant) return SetIdentity();
    double r[4][4];
    // The inverse is the transposed cofactor matrix divided by the determinant.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) r[i][j] = Cofactor(M, j, i) / det;
    // Every cofactor is taken from the unchanged M before any element is overwritten, which is why
    // the results go through a temporary.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M[i][j] = r[i][j];
    return *this;
}

TMatrix4& TMatrix4::Assign(const TMatrix4* a) {
    if (a == nullptr) return SetIdentity();
    *this = *a;
    return *this;
}

bool TMatrix4::IsIdentity() const {
    return *this == IdentityMatrix();
}

bool operator==(const TMatrix4& a, const TMatrix4& b) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (a.M[i][j] != b.M[i][j]) return false;
    return true;
}

void TMatrix4::SaveToStream(TStreamWriter& w) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) w.WriteDouble(M[i][j]);
}

void TMatrix4::LoadFromStream(TStreamReader& r) {
    // The size check runs before any read, so a short stream throws while the receiver is still
    // untouched.
    r.RequireRecords(16, sizeof(double));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) M[i][j] = r.ReadDouble();
}

TMatrix4 TMatrix4::FromLegacy3x3(const double a[3][3]) {
    // m starts as the identity, so M[2][2] stays 1 and row and column 2 leave Z unchanged.
    TMatrix4 m;
    m.M[0][0] = a[0][0];
    m.M[0][1] = a[0][1];
    m.M[0][3] = a[0][2];
    m.M[1][0] = a[1][0];
    m.M[1][1] = a[1][1];
    m.M[1][3] = a[1][2];
    m.M[3][0] = a[2][0];
    m.M[3][1] = a[2][1];
    m.M[3][3] = a[2][2];
    return m;
}

TMatrix4 TMatrix4::LoadLegacyFromStream(TStreamReader& r) {
    r.RequireRecords(9, sizeof(double));
    double a[3][3];
    for (auto& row : a)
        for (double& v : row) v = r.ReadDouble();
    return FromLegacy3x3(a);
}

const TMatrix4& IdentityMatrix() {
    // Constructed once, on the first call, and shared by every caller afterwards.
    static const TMatrix4 identity;
    return identity;
}

}  // namespace vornik
