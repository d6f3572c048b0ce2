#pragma once
// GoogleTest assertions for geometry values. Each failure prints both values,
// the tolerance and the largest difference found:
//   EXPECT_PT_NEAR(a, b, tol)     points (2D, 3D, plane), vectors: every coordinate within tol
//   EXPECT_ANGLE_NEAR(a, b, tol)  two angles in radians, compared as numbers
//   EXPECT_SAME_DIRECTION(a, b, tol)  two angles in radians, compared modulo 2 pi
// and ASSERT_ forms of each. Geometry values print as (X, Y[, Z][; W]).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "geometry/point.h"

namespace vornik {

inline void PrintTo(const TPoint2D& p, std::ostream* os) {
    *os << "(" << p.X << ", " << p.Y << "; W " << p.W << ")";
}
inline void PrintTo(const TPoint3D& p, std::ostream* os) {
    *os << "(" << p.X << ", " << p.Y << ", " << p.Z << "; W " << p.W << ")";
}
inline void PrintTo(const TVector2D& v, std::ostream* os) {
    *os << "(" << v.X << ", " << v.Y << ")";
}
inline void PrintTo(const TVector3D& v, std::ostream* os) {
    *os << "(" << v.X << ", " << v.Y << ", " << v.Z << ")";
}
inline void PrintTo(const TRect2D& r, std::ostream* os) {
    *os << "[";
    PrintTo(r.FirstEdge, os);
    *os << " .. ";
    PrintTo(r.SecondEdge, os);
    *os << "]";
}

namespace test {

inline std::vector<double> Coords(const TPoint2D& p) {
    return {p.X, p.Y, p.W};
}
inline std::vector<double> Coords(const TPoint3D& p) {
    return {p.X, p.Y, p.Z, p.W};
}
inline std::vector<double> Coords(const TVector2D& v) {
    return {v.X, v.Y};
}
inline std::vector<double> Coords(const TVector3D& v) {
    return {v.X, v.Y, v.Z};
}

template <typename T>
std::string Show(const T& v) {
    std::ostringstream os;
    os.precision(17);
    PrintTo(v, &os);
    return os.str();
}

template <typename T>
::testing::AssertionResult PointsNear(const char* ea, const char* eb, const char* et, const T& a, const T& b,
                                      double tol) {
    std::vector<double> ca = Coords(a), cb = Coords(b);
    double worst = 0;
    for (std::size_t i = 0; i < ca.size(); ++i) {
        double d = std::fabs(ca[i] - cb[i]);
        if (!(d <= tol)) worst = std::isnan(d) ? d : std::max(worst, d);
    }
    if (worst == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << ea << " = " << Show(a) << "\n"
           << eb << " = " << Show(b) << "\ndiffer by " << worst << ", more than " << et << " = " << tol;
}

inline ::testing::AssertionResult AnglesNear(const char* ea, const char* eb, const char* et, double a,
                                             double b, double tol) {
    double d = std::fabs(a - b);
    if (d <= tol) return ::testing::AssertionSuccess();
    std::ostringstream os;
    os.precision(17);
    os << ea << " = " << a << " rad (" << a * 180 / kPi << " deg)\n"
       << eb << " = " << b << " rad (" << b * 180 / kPi << " deg)\ndiffer by " << d << ", more than " << et
       << " = " << tol;
    return ::testing::AssertionFailure() << os.str();
}

inline ::testing::AssertionResult SameDirection(const char* ea, const char* eb, const char* et, double a,
                                                double b, double tol) {
    double d = std::remainder(a - b, kTwoPi);
    if (std::fabs(d) <= tol) return ::testing::AssertionSuccess();
    return AnglesNear(ea, eb, et, a, b, tol) << " (compared modulo 2 pi: " << d << ")";
}

}  // namespace test
}  // namespace vornik

#define EXPECT_PT_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vornik::test::PointsNear, a, b, tol)
#define ASSERT_PT_NEAR(a, b, tol) ASSERT_PRED_FORMAT3(::vornik::test::PointsNear, a, b, tol)
#define EXPECT_ANGLE_NEAR(a, b, tol) EXPECT_PRED_FORMAT3(::vornik::test::AnglesNear, a, b, tol)
#define ASSERT_ANGLE_NEAR(a, b, tol) ASSERT_PRED_FORMAT3(::vornik::test::AnglesNear, a, b, tol)
#define EXPECT_SAME_DIRECTION(a, b, tol) EXPECT_PRED_FORMAT3(::vornik::test::SameDirection, a, b, tol)
#define ASSERT_SAME_DIRECTION(a, b, tol) ASSERT_PRED_FORMAT3(::vornik::test::SameDirection, a, b, tol)
