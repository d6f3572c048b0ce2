#pragma once
// The numeric vocabulary of the kernel: homogeneous points, free vectors,
// plane points, boxes, and the tolerance rules by which coordinates count as
// equal. Coordinates are drawing units, Y up; angles are radians,
// counter-clockwise from the positive X axis.
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/tolerance.h"

namespace vornik {

inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2 * std::numbers::pi;

// Homogeneous 2D point. Every constructor gives W = 1; another W arises only
// from a transformation (see Homogeneous).
struct TPoint2D {
    double X = 0, Y = 0, W = 1;
    constexpr TPoint2D() = default;
    constexpr TPoint2D(double x, double y) : X(x), Y(y) {}
    static constexpr TPoint2D Homogeneous(double x, double y, double w) {
        TPoint2D p(x, y);
        p.W = w;
        return p;
    }
    friend constexpr bool operator==(const TPoint2D&, const TPoint2D&) = default;
};

// Homogeneous 3D point, W = 1 from every constructor.
struct TPoint3D {
    double X = 0, Y = 0, Z = 0, W = 1;
    constexpr TPoint3D() = default;
    constexpr TPoint3D(double x, double y, double z) : X(x), Y(y), Z(z) {}
    static constexpr TPoint3D Homogeneous(double x, double y, double z, double w) {
        TPoint3D p(x, y, z);
        p.W = w;
        return p;
    }
    friend constexpr bool operator==(const TPoint3D&, const TPoint3D&) = default;
};

// Free vectors (directions, displacements): no W.
struct TVector2D {
    double X = 0, Y = 0;
    friend constexpr bool operator==(const TVector2D&, const TVector2D&) = default;
};

struct TVector3D {
    double X = 0, Y = 0, Z = 0;
    friend constexpr bool operator==(const TVector3D&, const TVector3D&) = default;
};

// A plane point is two doubles with the layout of a vector: path vertices and
// the plane geometry functions work on these, taking X and Y as they are.
using TPlanePoint = TVector2D;
// A space point of a 3D path vertex: three doubles, no W.
using TSpacePoint = TVector3D;

// Axis-aligned boxes. Normalised: FirstEdge is left/bottom, SecondEdge
// right/top. The all-zero box is the empty box (IsEmptyRect).
struct TRect2D {
    TPoint2D FirstEdge, SecondEdge;
    friend constexpr bool operator==(const TRect2D&, const TRect2D&) = default;
};

struct TRect3D {
    TPoint3D FirstEdge, SecondEdge;
    friend constexpr bool operator==(const TRect3D&, const TRect3D&) = default;
};

using TArrayOfRealType = std::vector<double>;
using TArrOfArrOfRealType = std::vector<TArrayOfRealType>;
using TArrayOfPoint2d = std::vector<TPoint2D>;

// ---- construction and conversion ----

constexpr TPoint2D Point2D(double x, double y) {
    return {x, y};
}
constexpr TPoint3D Point3D(double x, double y, double z) {
    return {x, y, z};
}
// (p.X, p.Y, 1).
constexpr TPoint2D ToPoint2D(const TPlanePoint& p) {
    return {p.X, p.Y};
}
// X and Y of a point as they are, without division by W.
constexpr TPlanePoint PlanePoint(const TPoint2D& p) {
    return {p.X, p.Y};
}

// Divides by W when W is neither 1 nor 0; otherwise the point unchanged (a
// W of 0 is a direction at infinity and is left alone rather than divided).
inline TPoint2D CartesianPoint2D(const TPoint2D& p) {
    if (p.W != 1 && p.W != 0) return {p.X / p.W, p.Y / p.W};
    return p;
}
inline TPoint3D CartesianPoint3D(const TPoint3D& p) {
    if (p.W != 1 && p.W != 0) return {p.X / p.W, p.Y / p.W, p.Z / p.W};
    return p;
}

// ---- vector arithmetic ----

constexpr TVector2D operator+(const TVector2D& a, const TVector2D& b) {
    return {a.X + b.X, a.Y + b.Y};
}
constexpr TVector2D operator-(const TVector2D& a, const TVector2D& b) {
    return {a.X - b.X, a.Y - b.Y};
}
constexpr TVector2D operator-(const TVector2D& a) {
    return {-a.X, -a.Y};
}
constexpr TVector2D operator*(const TVector2D& v, double s) {
    return {v.X * s, v.Y * s};
}
constexpr TVector2D operator*(double s, const TVector2D& v) {
    return v * s;
}
constexpr TVector3D operator+(const TVector3D& a, const TVector3D& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
constexpr TVector3D operator-(const TVector3D& a, const TVector3D& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
constexpr TVector3D operator-(const TVector3D& a) {
    return {-a.X, -a.Y, -a.Z};
}
constexpr TVector3D operator*(const TVector3D& v, double s) {
    return {v.X * s, v.Y * s, v.Z * s};
}
constexpr TVector3D operator*(double s, const TVector3D& v) {
    return v * s;
}

// Point plus vector keeps W; point minus point ignores W (see Vector2D for
// the homogeneous difference).
constexpr TPoint2D operator+(const TPoint2D& p, const TVector2D& v) {
    return TPoint2D::Homogeneous(p.X + v.X, p.Y + v.Y, p.W);
}
constexpr TPoint2D operator-(const TPoint2D& p, const TVector2D& v) {
    return TPoint2D::Homogeneous(p.X - v.X, p.Y - v.Y, p.W);
}
constexpr TVector2D operator-(const TPoint2D& a, const TPoint2D& b) {
    return {a.X - b.X, a.Y - b.Y};
}
constexpr TPoint3D operator+(const TPoint3D& p, const TVector3D& v) {
    return TPoint3D::Homogeneous(p.X + v.X, p.Y + v.Y, p.Z + v.Z, p.W);
}
constexpr TPoint3D operator-(const TPoint3D& p, const TVector3D& v) {
    return TPoint3D::Homogeneous(p.X - v.X, p.Y - v.Y, p.Z - v.Z, p.W);
}
constexpr TVector3D operator-(const TPoint3D& a, const TPoint3D& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

// P2 - P1; both points are made cartesian first only when their W differ.
inline TVector2D Vector2D(const TPoint2D& p1, const TPoint2D& p2) {
    if (p1.W != p2.W) return CartesianPoint2D(p2) - CartesianPoint2D(p1);
    return p2 - p1;
}

inline double VectorLength2D(const TVector2D& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y);
}
inline double VectorLength3D(const TVector3D& v) {
    return std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
}
inline double PointDistance2D(const TPoint2D& p1, const TPoint2D& p2) {
    return VectorLength2D(Vector2D(p1, p2));
}

// Unit vector; a zero vector comes back unchanged.
inline TVector2D Normalize2D(const TVector2D& v) {
    double sq = v.X * v.X + v.Y * v.Y;
    if (sq > 0) return v * (1 / std::sqrt(sq));
    return v;
}
inline TVector3D Normalize3D(const TVector3D& v) {
    double sq = v.X * v.X + v.Y * v.Y + v.Z * v.Z;
    if (sq > 0) return v * (1 / std::sqrt(sq));
    return v;
}

constexpr double DotProduct2D(const TVector2D& a, const TVector2D& b) {
    return a.X * b.X + a.Y * b.Y;
}
// a.X b.Y - a.Y b.X: positive when b lies counter-clockwise of a.
constexpr double CrossProduct2D(const TVector2D& a, const TVector2D& b) {
    return a.X * b.Y - a.Y * b.X;
}
constexpr double DotProduct3D(const TVector3D& a, const TVector3D& b) {
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}
constexpr TVector3D CrossProduct3D(const TVector3D& a, const TVector3D& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

// Turns v counter-clockwise by a radians.
inline TVector2D RotateVector2D(const TVector2D& v, double a) {
    double c = std::cos(a), s = std::sin(a);
    return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

// The point at distance r from p in direction a (radians); W = 1.
inline TPoint2D PolarPoint(const TPoint2D& p, double r, double a) {
    return {p.X + r * std::cos(a), p.Y + r * std::sin(a)};
}

// ---- angles ----

// Direction of p2 - p1, in (-pi, pi].
inline double VectorAngle(const TPlanePoint& p1, const TPlanePoint& p2) {
    return std::atan2(p2.Y - p1.Y, p2.X - p1.X);
}
inline double VectorAngle(const TPoint2D& p1, const TPoint2D& p2) {
    return VectorAngle(PlanePoint(p1), PlanePoint(p2));
}
// The same direction in [0, 2 pi).
inline double VectorAngle2Pi(const TPlanePoint& p1, const TPlanePoint& p2) {
    double a = VectorAngle(p1, p2);
    return a < 0 ? a + kTwoPi : a;
}
inline double VectorAngle2Pi(const TPoint2D& p1, const TPoint2D& p2) {
    return VectorAngle2Pi(PlanePoint(p1), PlanePoint(p2));
}

// Arc cosine in [0, pi] as atan2(sqrt(1 - c^2), c). Arguments that rounding
// pushed just outside [-1, 1] are taken as -1 or 1 so that the angle of two
// parallel vectors is 0, not NaN.
inline double ArcCos(double c) {
    if (c > 1) c = 1;
    if (c < -1) c = -1;
    return std::atan2(std::sqrt(1 - c * c), c);
}

// Unsigned angle between two vectors in [0, pi]; both must be non-zero
// (VectorsAngleSafe accepts zero vectors).
inline double VectorsAngle(const TVector2D& v1, const TVector2D& v2) {
    return ArcCos(DotProduct2D(v1, v2) / (VectorLength2D(v1) * VectorLength2D(v2)));
}

constexpr double RadToDeg(double a) {
    return a * 180 / kPi;
}
constexpr double DegToRad(double a) {
    return a * kPi / 180;
}

// ---- tolerance tests (all inclusive) ----

constexpr bool IsEqualTol(double tol, double a, double b) {
    double d = b - a;
    return -tol <= d && d <= tol;
}
inline bool IsEqual(double a, double b) {
    return IsEqualTol(SystemTol(), a, b);
}
inline bool IsNotEqual(double a, double b) {
    return !IsEqual(a, b);
}
// b > a, or a and b equal within SystemTol.
inline bool IsGreaterOrEqual(double a, double b) {
    return b > a || IsEqual(a, b);
}

// Same point within tol on X and Y; points with different W are compared as
// cartesian points, with equal W without division.
inline bool IsSamePoint2D(const TPoint2D& p1, const TPoint2D& p2, double tol) {
    TPoint2D a = p1, b = p2;
    if (a.W != b.W) {
        a = CartesianPoint2D(a);
        b = CartesianPoint2D(b);
    }
    return IsEqualTol(tol, a.X, b.X) && IsEqualTol(tol, a.Y, b.Y);
}
inline bool IsSamePoint2D(const TPoint2D& p1, const TPoint2D& p2) {
    return IsSamePoint2D(p1, p2, SystemTol());
}
// X, Y and Z within SystemTol, without conversion.
inline bool IsSamePoint3D(const TPoint3D& p1, const TPoint3D& p2) {
    return IsEqual(p1.X, p2.X) && IsEqual(p1.Y, p2.Y) && IsEqual(p1.Z, p2.Z);
}

}  // namespace vornik
