#pragma once
// What the toolpath generators share: the report of a run, the depth passes
// that copy finished curves into the toolpath, and step-and-repeat.
#include <string>
#include <vector>

#include "machining/op_params.h"
#include "toolpath/nc_list.h"

namespace vornik {

struct TToolpathReport {
    // False when nothing could be calculated; the caption and text keys say why.
    bool Ok = true;
    std::string CaptionKey, TextKey;
    // Keys of messages about parts that were left out (an open chain in a
    // nested group: "467"; in a pocket group: "464").
    std::vector<std::string> Warnings;
    // A message of its own text shown before the failure (caption key
    // NoticeCaptionKey), e.g. for a method that does not exist.
    std::string Notice, NoticeCaptionKey;
    // The progress object asked to stop: nothing was calculated (Ok is false).
    bool Cancelled = false;
    // The cut order the run used (the operation's CutOrder) and the length
    // of the rapids through its toolpath from the origin.
    std::uint8_t CutOrder = 0;
    double Travel = 0;
};

// The straight rapid length through the toolpath: from `from` to the first
// curve, then from each curve's end to the next one's start, in XY.
double ToolpathTravel(const TNcList& toolpath, const TPlanePoint& from);

// Appends to `toolpath` a copy of every curve for each depth pass: pass a
// (1 .. PassCount, then the last pass when HasLastPass) at ZTop minus the
// steps of passes 1 .. a (PassDepth, LastPassDepth for the last one), Z
// added to the curves' own. The copies get `kindCode`. Pass-major: pass 1 of
// all curves, then pass 2, and so on; a PassCount below 1 counts as 1. The
// last pass moves the curves themselves into the toolpath; `curves` is left
// empty.
void AppendDepthPasses(const TParametriOperazione& p, std::vector<TCurvaNci3d>&& curves, TNcList& toolpath,
                       std::int32_t kindCode = kNcCutPath);

// When XformOn: appends, row by row, a copy of every curve already in the
// toolpath moved by each step-and-repeat offset (kind, flags and identity
// kept).
void StepAndRepeat(const TParametriOperazione& p, double systemTol, TNcList& toolpath);

}  // namespace vornik
