#pragma once
// Nesting analysis: which closed curves lie inside which, so the toolpath
// generators can cut inner outlines before outer ones and orient them.
// Curve A is inside curve B when the region of A minus the region of B is
// empty.
#include <cstdint>
#include <span>
#include <vector>

#include "machining/chains.h"
#include "machining/curve.h"

namespace vornik {

struct TNido {
    std::int32_t CurveIndex = 0;  // index in the analysed list
    std::int32_t Depth = 0;       // 0 outermost; inner: 1 + the group's inner curves containing it
    friend bool operator==(const TNido&, const TNido&) = default;
};
using TNidoGroup = std::vector<TNido>;

// Groups, one per curve that is inside no other, in index order: the outer
// curve (depth 0) first, then every other curve inside it in index order
// with its depth. A single curve gives one group. `prefilter` (on unless a
// test compares) skips every pair whose bounding boxes rule containment out
// before asking the library. chordTol: the discretisation of arcs.
std::vector<TNidoGroup> AnalyseNesting(std::span<const TACurva* const> curves, double chordTol,
                                       bool prefilter = true);
std::vector<TNidoGroup> AnalyseNesting(const TListaDiCurve& curves, double chordTol, bool prefilter = true);
std::vector<TNidoGroup> AnalyseNesting(const std::vector<TCatena>& chains, double chordTol,
                                       bool prefilter = true);

// The group's curves in group order, each oriented by its depth (even
// counter-clockwise, odd clockwise). Open curves are left out and their
// indices listed in `openDropped` (the caller reports them).
TListaDiCurve OrientNestGroup(std::span<const TACurva* const> curves, const TNidoGroup& group,
                              std::vector<int>* openDropped = nullptr);

}  // namespace vornik
