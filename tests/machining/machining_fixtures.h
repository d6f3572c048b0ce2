#pragma once
// Small curves the machining tests share.
#include "machining/curve.h"

namespace vornik::test {

// Closed polygon through the points, closed by repeating the first.
inline TACurva Polygon(std::initializer_list<TPlanePoint> pts) {
    TACurva c;
    for (const TPlanePoint& p : pts) c.AddVertex(TAVertice(p, 0));
    c.AddVertex(c.Vertices.front());
    c.Closed = true;
    return c;
}

// Counter-clockwise axis-aligned square from (x, y) with side s.
inline TACurva Square(double x, double y, double s) {
    return Polygon({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}});
}

// Counter-clockwise circle as two half arcs from (cx + r, cy).
inline TACurva Circle(double cx, double cy, double r) {
    TACurva c;
    c.AddVertex(TAVertice({cx + r, cy}, 0));
    c.AddVertex(TAVertice(kArcCCW, {cx - r, cy}, {cx, cy}, 0));
    c.AddVertex(TAVertice(kArcCCW, {cx + r, cy}, {cx, cy}, 0));
    c.Closed = true;
    return c;
}

}  // namespace vornik::test
