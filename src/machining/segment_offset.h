#pragma once
// The segment-wise offsetter: every segment of a curve is moved sideways on
// its own, the moved segments are joined at the corners, crossings are split,
// and the valid loops are walked out and returned as curves. Arcs stay exact
// arcs (no chords, no refit), unlike the polygon-library route of TArea.
// Coordinates are drawing units, Y up; angles radians, counter-clockwise
// positive; a positive distance offsets to the left of the travel direction.
#include <vector>

#include "config/reporting.h"
#include "machining/curve.h"

namespace vornik {

// One segment: straight for Bulge 0, otherwise an arc about CenterPoint with
// Bulge = tan(sweep / 4), positive counter-clockwise. The centre is kept
// exactly through moves and splits rather than recomputed from the bulge.
struct TNcAutoPoly {
    TPlanePoint StartPoint, EndPoint;
    double Bulge = 0;
    TPlanePoint CenterPoint;

    bool IsArc() const { return Bulge != 0; }
    // The centre an arc of this bulge through the two end points has.
    TPlanePoint BulgeCenter() const;
    // The travel direction (radians) at the start and at the end.
    double StartDirection() const;
    double EndDirection() const;
};

using TNcLista = std::vector<TNcAutoPoly>;

// A candidate segment at a loop junction with its turn angle.
struct TAngoloAssociato {
    double Angle = 0;
    int Segment = -1;
};

class TSegmentOffset {
public:
    // systemTol decides equal points and crossings; chainTol decides when a
    // corner's two moved ends are close enough to be joined without an arc.
    // progress (may be null) is served while splitting and walking; its stop
    // request ends the splitting (no loops are walked) or the walk (with the
    // loops found so far), and Stopped tells it.
    TSegmentOffset(double systemTol, double chainTol, IProgress* progress = nullptr);

    // The result curves of one curve offset by d (positive: left). A closed
    // curve gives closed loops; an open one gives the open path from its
    // moved start plus any closed loops its self-overlaps leave. An inward
    // offset that swallows a closed curve gives nothing.
    TListaDiCurve OffsetCurve(const TACurva& curve, bool closed, double d);

    // Whether the progress object asked to stop: the results are incomplete.
    bool Stopped() const { return stopped_; }

    // Replaces every curve of the region by the result curves of its offset.
    void Offset(TListaDiCurve& region, bool closed, double d);

private:
    TNcLista Segments(const TACurva& curve) const;
    TNcLista MoveAndJoin(const TNcLista& source, bool closed, double d) const;
    void Split(TNcLista& list);
    std::vector<TNcLista> WalkLoops(const TNcLista& list, const TNcLista& source, bool closed, double d);
    TACurva ToCurve(const TNcLista& loop) const;

    double systemTol_, chainTol_;
    IProgress* progress_;
    bool stopped_ = false;
};

}  // namespace vornik
