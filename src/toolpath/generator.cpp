/*
 * Shared toolpath steps: stacking finished curves into depth passes, repeating the toolpath for
 * step-and-repeat, and measuring its rapid travel.
 */
#include "toolpath/generator.h"

#include <algorithm>
#include <cmath>

namespace vornik {

void AppendDepthPasses(const TParametriOperazione& p, std::vector<TCurvaNci3d>&& curves, TNcList& toolpath,
                       std::int32_t kindCode) {
    // PassCount 2 with HasLastPass gives 3 passes; the third adds LastPassDepth instead of
    // PassDepth.
    const int passes = std::max(1, p.PassCount) + (p.HasLastPass ? 1 : 0);
    toolpath.reserve(toolpath.size() + curves.size() * static_cast<std::size_t>(passes));
    double depth = 0;
    for (int a = 1; a <= passes; ++a) {
        // Depth accumulates, so with PassDepth 0.5 and LastPassDepth 0.2 the passes sit at ZTop -
        // 0.5, - 1.0, - 1.2.
        depth += (p.HasLastPass && a > p.PassCount) ? p.LastPassDepth : p.PassDepth;
        const double z = p.ZTop - depth;
        if (a < passes) {
            for (const auto& c : curves) {
                TCurvaNci3d copy;
                copy.CopyShifted(c, z);
                copy.KindCode = kindCode;
                toolpath.push_back(std::move(copy));
            }
            continue;
        }
        // The last pass takes the curves themselves: with one pass (a laser
        // cut) nothing is copied at all.
        for (auto& c : curves) {
            c.ShiftZ(z);
            c.KindCode = kindCode;
            toolpath.push_back(std::move(c));
        }
    }
    curves.clear();
}

void StepAndRepeat(const TParametriOperazione& p, double systemTol, TNcList& toolpath) {
    if (!p.XformOn || toolpath.empty()) return;
    // The count is taken before appending, so copies are only made of the original curves and
    // never of earlier copies.
    const std::size_t original = toolpath.size();
    const auto offsets = p.CopyOffsets(systemTol);
    toolpath.reserve(original * (offsets.size() + 1));
    for (const auto& offset : offsets)
        for (std::size_t i = 0; i < original; ++i)
            toolpath.push_back(toolpath[i].Translated(offset.X, offset.Y));
}

double ToolpathTravel(const TNcList& toolpath, const TPlanePoint& from) {
    double travel = 0;
    TPlanePoint at = from;
    for (const auto& c : toolpath) {
        // An empty curve adds no rapid and leaves the current position where it was.
        if (c.Vertices.empty()) continue;
        const auto& s = c.Vertices.front().Point;
        travel += std::hypot(s.X - at.X, s.Y - at.Y);
        at = {c.Vertices.back().Point.X, c.Vertices.back().Point.Y};
    }
    return travel;
}

}  // namespace vornik
