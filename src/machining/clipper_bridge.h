#pragma once
// The one place where curves meet the Clipper library's integers: curves are
// discretised into polygons scaled by kClipperScale and rounded to 64-bit
// integers, and polygons come back as curves of straight vertices. The
// one-sided offsetter of open paths lives here too.
#include <clipper.hpp>
#include <vector>

#include "machining/curve.h"

namespace vornik {

// 10000 integer units per drawing unit: a resolution of 0.0001.
inline constexpr double kClipperScale = 10000;

ClipperLib::cInt ToClipperInt(double v);
inline double FromClipperInt(ClipperLib::cInt v) {
    return static_cast<double>(v) / kClipperScale;
}

// The number of chords an arc of radius r and sweep |sweep| is split into
// for a chord error of at most chordTol: ceil(|sweep| / (2 acos((r - t) / r))),
// clamped to 1 .. 200.
int ArcChordCount(double r, double sweep, double chordTol);

// The curve as an integer polygon: a vertex equal to the previous one
// (SystemTol) is skipped, an arc contributes ArcChordCount points ending at
// its end point, and a last point equal to the first is dropped. `reversed`
// gives the points in reverse order.
ClipperLib::Path CurveToPath(const TACurva& curve, double chordTol, bool reversed = false);

// A polygon as a curve of straight vertices (divided by the scale); `close`
// appends a copy of the first vertex.
TACurva PathToCurve(const ClipperLib::Path& path, bool close);

// Offsets open paths to one side: each output path starts at the first
// point moved by delta along the first segment's right normal (right of the
// direction of travel for a positive delta), follows the library's joins at
// the inner vertices (round, or miter with square fallback beyond the miter
// limit; on the concave side the two offset points with the vertex between
// them) and ends at the last point moved along the last segment's normal.
// No return pass, no union: the self-intersection loops the concave joins
// make are cut away at their crossings instead.
class TPZClipperOffset {
public:
    // miterLimit is a multiple of delta; arcTolerance in integer units.
    explicit TPZClipperOffset(double miterLimit = 2.0, double arcTolerance = 0.25)
        : MiterLimit(miterLimit), ArcTolerance(arcTolerance) {}

    double MiterLimit;
    double ArcTolerance;

    void AddPath(const ClipperLib::Path& path, ClipperLib::JoinType join);
    void Clear() { paths_.clear(); }
    // One output path per input path with at least two distinct points.
    void ExecuteOneSided(ClipperLib::Paths& solution, double delta) const;

private:
    struct Source {
        ClipperLib::Path Points;
        ClipperLib::JoinType Join;
    };
    std::vector<Source> paths_;
};

// Cuts the loops out of an open integer path: from each segment the walk
// jumps to the crossing point of the last later segment that crosses it
// (segments sharing an end point do not count).
ClipperLib::Path RemoveLoops(const ClipperLib::Path& path);

}  // namespace vornik
