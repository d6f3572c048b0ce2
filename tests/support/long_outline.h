#pragma once
// A closed outline of many points, written as an SVG path and as DXF
// polylines, for the tests and the benchmark of long paths. The points lie
// on a circle about the origin, 0.05 apart, counter-clockwise in the file's
// own coordinates, the first point (radius, 0).
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>

namespace vornik::test {

inline double LongOutlineRadius(int points) {
    return points * 0.05 / (2 * std::numbers::pi);
}

// Point i of the outline.
inline void LongOutlinePoint(int points, int i, double& x, double& y) {
    const double r = LongOutlineRadius(points), a = 2 * std::numbers::pi * i / points;
    x = r * std::cos(a);
    y = r * std::sin(a);
}

inline void AppendNumber(std::string& s, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// One path element: a move to point 0, lines to the others, closed by Z.
inline std::string LongOutlineSvg(int points) {
    std::string s = "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n<path d=\"M";
    s.reserve(static_cast<std::size_t>(points) * 36 + 200);
    for (int i = 0; i < points; ++i) {
        double x, y;
        LongOutlinePoint(points, i, x, y);
        if (i == 1) s += " L";
        s += ' ';
        AppendNumber(s, x);
        s += ' ';
        AppendNumber(s, y);
    }
    s += " Z\"/>\n</svg>\n";
    return s;
}

// A closed LWPOLYLINE (lightweight) or POLYLINE with VERTEX entities in the
// ENTITIES section of a minimal R12/R2000 file.
inline std::string LongOutlineDxf(int points, bool lightweight) {
    std::string s = "0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\n";
    s += lightweight ? "AC1015" : "AC1009";
    s += "\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n";
    s.reserve(static_cast<std::size_t>(points) * (lightweight ? 44 : 70) + 200);
    s += lightweight ? "0\nLWPOLYLINE\n8\n0\n90\n" + std::to_string(points) + "\n70\n1\n"
                     : "0\nPOLYLINE\n8\n0\n66\n1\n70\n1\n";
    for (int i = 0; i < points; ++i) {
        double x, y;
        LongOutlinePoint(points, i, x, y);
        s += lightweight ? "10\n" : "0\nVERTEX\n8\n0\n10\n";
        AppendNumber(s, x);
        s += "\n20\n";
        AppendNumber(s, y);
        s += '\n';
    }
    if (!lightweight) s += "0\nSEQEND\n";
    s += "0\nENDSEC\n0\nEOF\n";
    return s;
}

}  // namespace vornik::test
