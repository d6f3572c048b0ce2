#pragma once
// The NC list: a calculated toolpath as an ordered list of 3D curves of
// straight and arc segments with a Z on every vertex, a laser value per
// vertex and a kind code per curve. Nothing in it refers to drawing objects,
// so a stored toolpath can be posted without recalculation. Vertices are
// stored contiguously so consumers can view a curve's points in place.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "geometry/stream.h"
#include "geometry/vertex.h"
#include "machining/curve.h"
#include "model/primitives.h"

namespace vornik {

// Kind codes of NC curves.
enum : std::int32_t {
    kNcCutPath = 0,       // start vertex, then feed moves
    kNcGreyScanRun = 76,  // engraving run, grey value per point
    kNcGreyDots = 77,     // engraving dots, grey value per point
    kNcScanRun = 78,      // engraving run, black and white
    kNcDots = 79,         // engraving dots, black and white
    kNcDrillCycle1 = 81,  // drilling cycles 1 to 3: every vertex a hole
    kNcDrillCycle3 = 83,
};

// A place on a curve: segment i runs from vertex i - 1 to vertex i (i >= 1).
struct TCurvePosition {
    int Segment = 1;
    TSpacePoint Point;
};

struct TNearestPoint {
    double Distance = 0;  // in the XY plane
    TSpacePoint Point;
    int Segment = 1;
};

class TCurva3d {
public:
    TCurva3d() = default;
    virtual ~TCurva3d() = default;
    TCurva3d(const TCurva3d&) = default;
    TCurva3d& operator=(const TCurva3d&) = default;
    TCurva3d(TCurva3d&&) = default;
    TCurva3d& operator=(TCurva3d&&) = default;

    std::int32_t Id = 0;        // the chain it came from; 0 for engraving curves
    std::uint16_t Flags = 0;    // low byte 1: first path of a chain or inner curve; high byte: pass number
    std::int16_t CompCode = 0;  // 0, or 41 / 42 to switch cutter compensation on for this curve
    bool Closed = false;
    bool Reversed = false;
    std::vector<TAVertice3d> Vertices;

    int Count() const { return static_cast<int>(Vertices.size()); }
    bool Empty() const { return Vertices.empty(); }
    std::span<const TAVertice3d> Points() const { return Vertices; }
    void AddVertex(const TAVertice3d& v) { Vertices.push_back(v); }
    // Removes the vertices and clears Closed.
    void Clear();

    // Replaces this curve by the planar curve at height z: kinds, points,
    // centres and tags, with Closed, Flags, Id and CompCode.
    void FromPlanar(const TACurva& curve, double z);
    // Replaces this curve by a copy of `source` with dz added to every Z.
    void CopyShifted(const TCurva3d& source, double dz);
    // Adds dz to the Z of every point and centre.
    void ShiftZ(double dz);

    // Positive for a clockwise curve in the XY plane, arcs exact.
    double SignedArea() const;
    bool IsClockwise() const { return Closed && SignedArea() > 0; }
    // As for planar curves: order reversed, arc kinds negated and moved to
    // the preceding segment, tags kept with their points, Reversed toggled.
    void Reverse();
    // When `next` starts where this curve ends (SystemTol on X, Y and Z),
    // appends its other vertices and returns true; the caller then drops it.
    bool AppendIfJoined(const TCurva3d& next);
    // The point of the curve nearest to P in the XY plane (straight segments
    // by the perpendicular foot, arcs radially); Z interpolated along the
    // segment. Segment 1 and the first point for a curve of one vertex.
    // Throws ECADOutOfBound for an empty curve.
    TNearestPoint Nearest(const TPlanePoint& p) const;
    // The place `length` before (after) `from` on segment `from.Segment`,
    // across segment ends; closed curves wrap round, open curves stop at
    // their start (end). Arcs are measured by sweep times radius.
    TCurvePosition WalkBackward(const TCurvePosition& from, double length) const;
    TCurvePosition WalkForward(const TCurvePosition& from, double length) const;
    // Length in the XY plane.
    double Length() const;

    // Stream form (see SaveToStream) of the given file version tag; throws
    // ECADFileNotValid "LoadFromStream: Invalid stream." on a short or
    // broken stream, leaving the curve empty.
    virtual void LoadFromStream(TStreamReader& r, std::string_view version);
    // int32 vertex count - 1, byte Closed, uint16 Flags, int32 Id, then the
    // vertices (56 bytes each).
    virtual void SaveToStream(TStreamWriter& w) const;
};

class TCurvaNci3d : public TCurva3d {
public:
    std::int32_t KindCode = kNcCutPath;

    // A copy moved by (dx, dy), every field kept (step and repeat).
    TCurvaNci3d Translated(double dx, double dy) const;

    // Adds int32 KindCode after the curve.
    void LoadFromStream(TStreamReader& r, std::string_view version) override;
    void SaveToStream(TStreamWriter& w) const override;
};

using TListaDiCurve3d = std::vector<TCurva3d>;
// An operation's toolpath.
using TNcList = std::vector<TCurvaNci3d>;

// The first vertex of the first curve that has one; nothing when none has.
const TAVertice3d* FirstNcVertex(const TNcList& list);
// The last vertex of the last curve; nothing when it is empty or there is none.
const TAVertice3d* LastNcVertex(const TNcList& list);
std::size_t TotalNcVertices(const TNcList& list);

// The toolpath as drawing objects for the caller to add: a line (TLine2D) for
// every straight segment and a counter-clockwise arc (TArco2D) for every
// arc, ID -1, on `layer`, in the XY plane.
std::vector<std::unique_ptr<TPrimitive2D>> NcCurveToDrawingObjects(const TCurva3d& curve, std::uint8_t layer);

}  // namespace vornik
