#pragma once
// The machining side's own small geometry: identities, lines, arcs, circles,
// boxes, segment arithmetic and the curve of straight and arc segments on
// which chains, regions and toolpaths are built. Coordinates are drawing
// units, Y up; angles radians, counter-clockwise positive.
#include <cstdint>
#include <string_view>
#include <vector>

#include "geometry/point.h"
#include "geometry/stream.h"
#include "geometry/vertex.h"

namespace vornik {

// The running identity counter of chains and operations. The session owns
// one; the first identity handed out is 1.
class TGestioneID {
public:
    std::int32_t Count = 0;
    std::int32_t NextId() { return ++Count; }
};

// A discretised point.
struct TADblPunto {
    double X = 0, Y = 0;
};

// The line through two points.
struct TALinea {
    TPoint2D StartPoint, EndPoint;
    // Distance of P from the infinite line; the distance to StartPoint when
    // the two points coincide.
    double DistanceTo(const TPoint2D& p) const;
};

// An arc from StartPoint to EndPoint about Center, counter-clockwise when
// Ccw is 1, clockwise otherwise. The angles are those of the end points seen
// from the centre (radians, as atan2 gives them).
struct TAArco {
    double ArcTol = 0.1;  // kept for the record; no algorithm reads it
    double MaxRadius = 1000;
    TPoint2D StartPoint, EndPoint, Center;
    std::int32_t Ccw = 1;
    std::int32_t Tag = 0;
    double StartAngle = 0, EndAngle = 0;

    // Sets the angles from the points.
    void UpdateAngles();
    double Radius() const;
    // The sweep in the arc's direction, in [0, 2 pi).
    double Sweep() const;
    // The point at fraction t of the sweep; t within 1e-14 of 0 or 1 gives
    // the exact start or end point.
    TPoint2D PointAt(double t) const;
    // Sets Ccw so that P (on the circle) lies on the arc from start to end.
    void SetDirectionThrough(const TPoint2D& p);
    // Sweep times radius.
    double Length() const;
    // True when the arc is better a straight segment: its midpoint lies
    // within chordTol of the chord, or its radius exceeds MaxRadius.
    bool IsFlat(double chordTol) const;
};

struct TACerchio {
    TPoint2D Center;
    double Radius = 0;

    TACerchio() = default;
    TACerchio(const TPoint2D& c, double r) : Center(c), Radius(r) {}
    // The circle through three points; collinear or coincident points give
    // the degenerate circle (centre at the origin, radius 0).
    static TACerchio Through(const TPlanePoint& p1, const TPlanePoint& p2, const TPlanePoint& p3);
    // |distance(P, centre) - radius| < tol; always false for radius 0.
    bool IsOnCircle(const TPlanePoint& p, double tol) const;
};

// Bounding box; Valid is false until the first point.
struct TABox {
    bool Valid = false;
    double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;

    void AddPoint(double x, double y);
    void AddPoint(const TPlanePoint& p) { AddPoint(p.X, p.Y); }
    // The segment's end point and, for an arc, every axis extreme it passes.
    void AddSegment(const TAVertice& from, const TAVertice& to);
    void AddBox(const TABox& b);
    // This box lies within `outer` grown by tol on every side.
    bool IsInside(const TABox& outer, double tol) const;
};

// One segment of a path in the plane: from S to E, straight (Kind 0) or an
// arc about C (Kind +1 counter-clockwise, -1 clockwise). Stateless helper for
// the arc-angle arithmetic every curve shares; 3D vertices use their X and Y.
struct TSpan {
    std::int32_t Kind = kStraight;
    TPlanePoint S, E, C;

    static TSpan Of(const TAVertice& from, const TAVertice& to) {
        return {to.Kind, from.Point, to.Point, to.Center};
    }
    static TSpan Of(const TAVertice3d& from, const TAVertice3d& to) {
        return {to.Kind, {from.Point.X, from.Point.Y}, {to.Point.X, to.Point.Y}, {to.Center.X, to.Center.Y}};
    }

    bool IsArc() const { return Kind != kStraight; }
    // |S - C|.
    double Radius() const;
    // The unsigned sweep in the arc's direction in [0, 2 pi); 0 for a straight
    // segment. Start and end radii whose angle's cosine is above
    // 0.9999999999 give 0, below -0.9999999999 exactly pi, so half circles
    // are exact.
    double Sweep() const;
    // Positive counter-clockwise.
    double SignedSweep() const { return Kind > 0 ? Sweep() : -Sweep(); }
    // Straight: |E - S|; arc: sweep times radius.
    double Length() const;
    // The point at distance `along` from S along the segment (clamped to it).
    TPlanePoint PointAtLength(double along) const;
    // The point at fraction t of the segment (of the sweep for arcs).
    TPlanePoint PointAt(double t) const;
    // The nearest point of the segment to P (perpendicular foot clamped to
    // the segment; radial projection for arcs, else the nearer end) and its
    // distance from S along the segment.
    TPlanePoint Nearest(const TPlanePoint& p, double* along = nullptr) const;
    // The segment's term of the signed area (positive for clockwise turns).
    double AreaTerm() const;
};

// A curve of straight and arc segments: chains, region outlines, offsets.
// The first vertex is only the start point.
class TACurva {
public:
    TACurva() = default;
    virtual ~TACurva() = default;
    TACurva(const TACurva&) = default;
    TACurva& operator=(const TACurva&) = default;
    TACurva(TACurva&&) = default;
    TACurva& operator=(TACurva&&) = default;

    std::int32_t Id = 0;
    std::uint16_t Flags = 0;
    std::int16_t CompCode = 0;
    bool Closed = false;
    bool Reversed = false;
    std::vector<TAVertice> Vertices;

    int Count() const { return static_cast<int>(Vertices.size()); }
    bool Empty() const { return Vertices.empty(); }
    // Deep copy of the vertices with Closed, Flags, Id and CompCode (not Reversed).
    void Assign(const TACurva& source);
    void AddVertex(const TAVertice& v) { Vertices.push_back(v); }
    // Removes the vertices and clears Closed.
    void Clear();

    // Runs the curve the other way: the old last vertex becomes the plain
    // start, every further vertex takes the negated kind and the centre of the
    // old vertex that followed it, tags stay with their points; toggles Reversed.
    void Reverse();
    // Positive for a clockwise curve (Y up), arcs counted exactly.
    double SignedArea() const;
    // Closed with positive signed area.
    bool IsClockwise() const { return Closed && SignedArea() > 0; }
    double Length() const;
    TABox BoundingBox() const;
    // Makes vertex n (1 .. count - 1) the start of a closed curve; the curve
    // stays closed with the same segments. Does nothing for n outside that
    // range or fewer than three vertices.
    void RotateStart(int n);
    // Starts a closed curve at its point nearest to P, splitting the segment
    // there unless an end of it lies within ChainTol (square window).
    void StartNearest(const TPlanePoint& p);

    // Free copies of the first and second vertex; the "last" forms negate
    // Kind (the segment as seen travelling backwards). Throw ECADOutOfBound
    // when the curve has too few vertices.
    TAVertice FirstVertex() const;
    TAVertice SecondVertex() const;
    TAVertice LastVertex() const;
    TAVertice SecondToLastVertex() const;

    // Replaces runs of straight vertices that follow a circle within
    // 1.4 x chordTol by arcs; arcs flatter than chordTol or with a radius above
    // maxRadius become straight segments. Leaves the curve untouched when no
    // arc results.
    void ArcRefit(double chordTol, double maxRadius);

    // Stream form of the given file version tag (see SaveToStream); throws
    // ECADFileNotValid "LoadFromStream: Invalid stream." on a short or broken
    // stream, leaving the curve empty.
    virtual void LoadFromStream(TStreamReader& r, std::string_view version);
    // int32 vertex count - 1, byte Closed, uint16 Reversed, int32 Id, then
    // the vertices (44 bytes each).
    virtual void SaveToStream(TStreamWriter& w) const;
};

// A curve of toolpaths stored by files older than "PZ-003": read and dropped.
class TCurvaNci : public TACurva {
public:
    std::int32_t NciKind = 0;  // not stored
    double NciValue = 0;
    std::int32_t NciCount = 0;

    void LoadFromStream(TStreamReader& r, std::string_view version) override;
    void SaveToStream(TStreamWriter& w) const override;
};

using TListaDiCurve = std::vector<TACurva>;

// The first version tag whose curves store their flags and identity.
inline constexpr std::string_view kCurveIdVersion = "PZ-001";

}  // namespace vornik
