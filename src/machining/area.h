#pragma once
// Regions made of closed curves, offset and combined through the Clipper
// library, with the helper shapes the toolpath generators test against.
// Clipper's own failures are not caught here: the generator that called an
// operation reports them.
#include <cstdint>

#include "machining/curve.h"

namespace vornik {

class TArea {
public:
    // Chord tolerance ChainTol: the largest distance between an arc and the
    // chords that replace it for the library.
    TArea();
    explicit TArea(double chordTol);
    virtual ~TArea() = default;
    TArea(const TArea&) = default;
    TArea& operator=(const TArea&) = default;

    // The outline at distance d around the segment A-B: two straight sides
    // and two counter-clockwise half circles about A and B. |d| below 1e-7
    // becomes 0.002 with the sign of d.
    static TArea Capsule(const TPoint2D& a, const TPoint2D& b, double d, double chordTol);

    TListaDiCurve Curves;
    bool ArcFit = true;      // refit every library result with arcs
    double ChordTol;         // drawing units
    double MaxArcFit = 100;  // largest radius of refitted arcs after closed offsets, drawing units

    void AddCurve(const TACurva& c) { Curves.push_back(c); }
    void Clear() { Curves.clear(); }
    bool IsEmpty() const { return Curves.empty(); }

    // Offsets the closed curves by d (positive grows, negative shrinks) with
    // round joins; the result replaces the curves (none when shrunk away).
    void OffsetClosed(double d);
    // Offsets the curves as open paths to one side by d (positive to the
    // right of the direction of travel) with round joins, loops cut away,
    // refitted with arcs up to radius 1000; the curves are not closed.
    void OffsetOpen(double d);
    // This minus other; the result replaces this region's curves.
    void Difference(const TArea& other);
    void Intersection(const TArea& other);
    // This region minus `outer` is empty.
    bool IsInside(const TArea& outer) const;
    TABox BoundingBox() const;
    // The capsule of half-width d around A-B leaves this region.
    bool CapsuleLeaves(const TPoint2D& a, const TPoint2D& b, double d) const;
    // The circle of radius r1 + r2 around P leaves this region.
    bool CircleLeaves(const TPoint2D& p, double r1, double r2) const;

private:
    void Boolean(const TArea& other, int clipType);
};

// A region of one circle made of two clockwise half arcs from (C.X + r, C.Y);
// |r| below 1e-7 becomes 0.002 with the sign of r.
class TAreaCerchio : public TArea {
public:
    TAreaCerchio(const TPoint2D& c, double r, double chordTol);
};

// A region of the toolpath generators with its number of passes.
class TNcArea : public TArea {
public:
    using TArea::TArea;
    std::int32_t PassCount = 0;
};

}  // namespace vornik
