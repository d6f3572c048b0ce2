/*
 * Decides which closed curves lie inside which and builds nesting groups from that. A uniform grid
 * of bounding boxes narrows each curve's possible containers. A polygon difference through the
 * Clipper library then settles each candidate pair, with polygons and answers cached.
 * AnalyseNesting turns the containment lists into one group per outermost curve with depths.
 * OrientNestGroup copies a group's closed curves with directions set by depth. The cache keeps the
 * caller's span, so the pointed-to curves must live through the analysis.
 */
#include "machining/nesting.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "machining/clipper_bridge.h"

namespace vornik {

namespace {

// Inside tests between the curves, each polygon made once and each pair
// asked of the library at most once.
class TInsideCache {
public:
    TInsideCache(std::span<const TACurva* const> curves, double chordTol) : curves_(curves), tol_(chordTol) {
        paths_.resize(curves.size());
        made_.assign(curves.size(), 0);
    }

    // Order matters: (a,b) asks whether a lies in b and is cached apart from (b,a). Coincident
    // curves leave an empty difference both ways, so each counts as inside the other.
    bool Inside(int a, int b) {
        const auto key = std::make_pair(a, b);
        if (auto it = known_.find(key); it != known_.end()) return it->second;
        ClipperLib::Clipper clipper;
        clipper.AddPath(PathOf(a), ClipperLib::ptSubject, true);
        clipper.AddPath(PathOf(b), ClipperLib::ptClip, true);
        ClipperLib::Paths result;
        clipper.Execute(ClipperLib::ctDifference, result);
        const bool inside = result.empty();
        known_.emplace(key, inside);
        return inside;
    }

private:
    const ClipperLib::Path& PathOf(int i) {
        if (!made_[static_cast<std::size_t>(i)]) {
            paths_[static_cast<std::size_t>(i)] =
                CurveToPath(*curves_[static_cast<std::size_t>(i)], tol_, true);
            made_[static_cast<std::size_t>(i)] = 1;
        }
        return paths_[static_cast<std::size_t>(i)];
    }

    std::span<const TACurva* const> curves_;
    double tol_;
    std::vector<ClipperLib::Path> paths_;
    std::vector<char> made_;
    std::map<std::pair<int, int>, bool> known_;
};

// For every curve, the curves whose box can contain its box, in index order.
// A uniform grid over all boxes holds every box in the cells it covers; a box
// that contains another covers the cell of the other's centre.
std::vector<std::vector<int>> ContainerCandidates(std::span<const TACurva* const> curves, double slack,
                                                  bool prefilter) {
    const int n = static_cast<int>(curves.size());
    std::vector<std::vector<int>> cand(static_cast<std::size_t>(n));
    // Without the prefilter every other curve is a candidate, and the exact test decides each
    // pair.
    if (!prefilter) {
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < n; ++b)
                if (a != b) cand[static_cast<std::size_t>(a)].push_back(b);
        return cand;
    }
    std::vector<TABox> boxes(static_cast<std::size_t>(n));
    TABox all;
    for (int i = 0; i < n; ++i) {
        boxes[static_cast<std::size_t>(i)] = curves[static_cast<std::size_t>(i)]->BoundingBox();
        all.AddBox(boxes[static_cast<std::size_t>(i)]);
    }
    // With no valid box at all, every list stays empty and no pair is tested.
    if (!all.Valid) return cand;
    // The grid is about √n cells a side, so 10 curves give a 3×3 grid. The extents are kept above
    // zero so that points or a flat row still map to cells.
    const int side = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(n))));
    const double w = std::max(all.MaxX - all.MinX, 1e-9), h = std::max(all.MaxY - all.MinY, 1e-9);
    auto cellX = [&](double x) {
        return std::clamp(static_cast<int>((x - all.MinX) / w * side), 0, side - 1);
    };
    auto cellY = [&](double y) {
        return std::clamp(static_cast<int>((y - all.MinY) / h * side), 0, side - 1);
    };
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (int i = 0; i < n; ++i) {
        const TABox& b = boxes[static_cast<std::size_t>(i)];
        if (!b.Valid) continue;
        // Each box, grown by slack, is listed in every cell it touches, in ascending index. This
        // keeps the candidate lists in index order.
        for (int gx = cellX(b.MinX - slack); gx <= cellX(b.MaxX + slack); ++gx)
            for (int gy = cellY(b.MinY - slack); gy <= cellY(b.MaxY + slack); ++gy)
                grid[static_cast<std::size_t>(gx) * static_cast<std::size_t>(side) +
                     static_cast<std::size_t>(gy)]
                    .push_back(i);
    }
    for (int a = 0; a < n; ++a) {
        const TABox& ba = boxes[static_cast<std::size_t>(a)];
        if (!ba.Valid) continue;
        // Any container's box covers this box's centre, so the container is listed in the centre's
        // cell. A curve with an invalid box gets no candidates.
        const int gx = cellX((ba.MinX + ba.MaxX) / 2), gy = cellY((ba.MinY + ba.MaxY) / 2);
        for (int b : grid[static_cast<std::size_t>(gx) * static_cast<std::size_t>(side) +
                          static_cast<std::size_t>(gy)])
            if (b != a && ba.IsInside(boxes[static_cast<std::size_t>(b)], slack))
                cand[static_cast<std::size_t>(a)].push_back(b);
    }
    return cand;
}

}  // namespace

std::vector<TNidoGroup> AnalyseNesting(std::span<const TACurva* const> curves, double chordTol,
                                       bool prefilter) {
    const int n = static_cast<int>(curves.size());
    std::vector<TNidoGroup> groups;
    if (n == 0) return groups;
    // A polygon lies within its curve's exact box, and within chordTol of the
    // other's: boxes further apart than that cannot nest (the library's
    // rounding adds two integer units).
    const double slack = chordTol + 2 / kClipperScale;
    const std::vector<std::vector<int>> cand = ContainerCandidates(curves, slack, prefilter);
    TInsideCache cache(curves, chordTol);

    // containers[a]: the curves a lies inside, in index order; inner[b] the reverse.
    std::vector<std::vector<int>> containers(static_cast<std::size_t>(n)), inner(static_cast<std::size_t>(n));
    for (int a = 0; a < n; ++a)
        for (int b : cand[static_cast<std::size_t>(a)])
            if (cache.Inside(a, b)) {
                containers[static_cast<std::size_t>(a)].push_back(b);
                inner[static_cast<std::size_t>(b)].push_back(a);
            }
    // The inner lists are sorted so that each group below takes its inner curves in index order.
    for (auto& v : inner) std::sort(v.begin(), v.end());

    // A curve that lies inside any other heads no group. A curve inside two outermost curves joins
    // both groups.
    for (int i = 0; i < n; ++i)
        if (containers[static_cast<std::size_t>(i)].empty()) groups.push_back({TNido{i, 0}});
    // A single curve has nothing inside it, so its one group is already complete.
    if (n == 1) return groups;
    for (TNidoGroup& g : groups) {
        const int outer = g[0].CurveIndex;
        for (int k : inner[static_cast<std::size_t>(outer)]) g.push_back(TNido{k, 1});
        // An inner curve one level deeper for every inner curve of the group containing it.
        std::vector<char> inGroup(static_cast<std::size_t>(n), 0);
        for (std::size_t j = 1; j < g.size(); ++j) inGroup[static_cast<std::size_t>(g[j].CurveIndex)] = 1;
        // Depth starts at 1 and grows by one for each container that is itself an inner member of
        // this group. The outer curve is left unmarked so it is not counted twice. For example,
        // with outer 0, ring 1 inside 0 and hole 2 inside 0 and 1, the depths are 0, 1 and 2.
        for (std::size_t j = 1; j < g.size(); ++j)
            for (int m : containers[static_cast<std::size_t>(g[j].CurveIndex)])
                if (inGroup[static_cast<std::size_t>(m)]) ++g[j].Depth;
    }
    return groups;
}

std::vector<TNidoGroup> AnalyseNesting(const TListaDiCurve& curves, double chordTol, bool prefilter) {
    std::vector<const TACurva*> ptrs;
    ptrs.reserve(curves.size());
    for (const TACurva& c : curves) ptrs.push_back(&c);
    // The pointer vector lives until this call returns, which the span held by the cache requires.
    return AnalyseNesting(std::span<const TACurva* const>(ptrs), chordTol, prefilter);
}

std::vector<TNidoGroup> AnalyseNesting(const std::vector<TCatena>& chains, double chordTol, bool prefilter) {
    std::vector<const TACurva*> ptrs;
    ptrs.reserve(chains.size());
    for (const TCatena& c : chains) ptrs.push_back(&c);
    return AnalyseNesting(std::span<const TACurva* const>(ptrs), chordTol, prefilter);
}

TListaDiCurve OrientNestGroup(std::span<const TACurva* const> curves, const TNidoGroup& group,
                              std::vector<int>* openDropped) {
    TListaDiCurve out;
    // The result follows group order minus open curves, so once one is dropped, positions in the
    // result no longer match positions in the group.
    for (const TNido& nd : group) {
        const TACurva& c = *curves[static_cast<std::size_t>(nd.CurveIndex)];
        if (!c.Closed) {
            if (openDropped) openDropped->push_back(nd.CurveIndex);
            continue;
        }
        // Only the copy is reversed; the analysed curves keep their direction.
        TACurva copy = c;
        const bool wantClockwise = nd.Depth % 2 == 1;
        if (copy.IsClockwise() != wantClockwise) copy.Reverse();
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace vornik
