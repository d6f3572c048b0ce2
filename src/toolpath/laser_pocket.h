#pragma once
// The laser pocket generator: fills the closed chains of a laser pocket
// operation with concentric rings (PocketType 1) or a zig-zag hatch
// (PocketType 0), then cuts the finishing contours. Islands (chains inside
// chains) are left out; links between rings or hatch lines keep the laser on
// only where a spot-wide band around them stays inside the pocket.
//
// Distances are drawing units; HatchAngle is in degrees, counter-clockwise.
#include <vector>

#include "config/reporting.h"
#include "machining/area.h"
#include "toolpath/generator.h"
#include "toolpath/operations.h"

namespace vornik {

class TLaserPocket {
public:
    TLaserPocket(TOpManagerField& op, IProgress& progress, double systemTol, double chainTol);

    // Replaces the operation's toolpath. No chains: "450" / "459". A step of
    // 0 or less (or one that would need over a million lines), a run cancelled through the progress object,
    // or a failure of the polygon library: "450" / "465" with an empty toolpath (Cancelled tells
    // the cancelled run). An open chain in a nesting
    // group is dropped with warning "464" and no later group is filled.
    TToolpathReport Run();

    // 2 x CompOffset x StepOver / 100: the distance between rings or lines.
    double Step() const;
    // FinishCount x FinishStep + CompOffset + StockXY: the outermost ring or
    // the edge of the hatch, measured inward from the chains.
    double FirstDistance() const;

private:
    bool FillGroups(TToolpathReport& report);
    // Each returns false when the run was cancelled; `paths` receives the
    // group's paths in cutting order.
    bool Rings(const TNcArea& region, TListaDiCurve& paths);
    bool Hatch(const TNcArea& region, TListaDiCurve& paths);
    void Finishing(const TNcArea& region, TListaDiCurve& paths);
    // Links the pieces into paths: each next piece (the nearest one when
    // `nearest`, else the next in order) continues the current path when it
    // starts where the path ends or when the capsule of half-width
    // `halfWidth` around the connection stays inside `region`.
    void Link(TListaDiCurve pieces, bool nearest, const TNcArea& region, double halfWidth,
              TListaDiCurve& paths) const;
    // Pieces of one strip outline: each straight edge on the strip's lower
    // line with the outline that follows it up to the upper line.
    void ExtractPieces(const TACurva& outline, double lower, double upper);
    bool Cancelled(double total, double done);

    TOpManagerField& op_;
    const TParametriOperazione& p_;
    IProgress& progress_;
    double systemTol_, chainTol_;
    double groupCount_ = 1, groupIndex_ = 0;
    bool cancelled_ = false;

    // The hatch rotation: by minus and plus the hatch angle.
    double CosMinus = 1, SinMinus = 0, CosPlus = 1, SinPlus = 0;
    bool ReverseStrip = true;  // toggled per hatch strip, the first one reversed
    TListaDiCurve Pieces;
    std::vector<TListaDiCurve> Joined;
};

}  // namespace vornik
