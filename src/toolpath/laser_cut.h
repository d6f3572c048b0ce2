#pragma once
// The laser-cut generator: turns the chains of a laser cut (or labels)
// operation into its toolpath: kerf offset, start choice, leads, tabs,
// repeated passes and step-and-repeat. Three methods: per chain through the
// polygon library (0), nested regions (1) and segment-wise offset (2). The
// operation's CutOrder, when set, replaces each method's own order (see
// toolpath/cut_order.h).
#include <span>
#include <string>
#include <vector>

#include "config/reporting.h"
#include "toolpath/generator.h"
#include "toolpath/operations.h"

namespace vornik {

using TLaserCutReport = TToolpathReport;

class TLaserCut {
public:
    TLaserCut(TOpManagerField& op, IProgress& progress, double systemTol, double chainTol);

    // Replaces the operation's toolpath. No chains: "450" / "459". A run the
    // progress object stops ends at the next chain (or offset cluster) and
    // fails with Cancelled set and an empty toolpath.
    TLaserCutReport Run();

    // The offset distance of every pass, in order (laser cut: one).
    std::vector<double> PassOffsets() const;

private:
    // The chains in the operation's cut order with their planned starts and
    // directions (the operation's own list for the method's order).
    const std::vector<TCatena>& Chains() const;
    void PlanChains();
    // Orders one pass of the nested method's curves by the cut order from
    // `from`, which ends at the last curve's end.
    void OrderPass(TListaDiCurve& curves, TPlanePoint& from) const;
    void Follow();
    void PerChain(bool segmentWise);
    void Nested(TLaserCutReport& report);
    // The paths of one chain, one offset pass per distance in `offsets`.
    void ChainCurves(const TCatena& chain, bool segmentWise, std::span<const double> offsets);
    void AddNc(const TACurva& curve, std::vector<TCurvaNci3d>& out);
    void ChooseStart(const TCatena& chain, TListaDiCurve& result, int passes, std::vector<TCurvaNci3d>& out);
    void Finish(TACurva& curve, bool withLeads);
    // Moves the curves into the toolpath, once per depth pass; leaves them empty.
    void DepthPasses(std::vector<TCurvaNci3d>& curves);

    TOpManagerField& op_;
    const TParametriOperazione& p_;
    IProgress& progress_;
    double systemTol_, chainTol_;
    double offset_ = 0;
    bool cancelled_ = false;  // the progress object asked to stop
    std::vector<TCurvaNci3d> paths3D_;
    std::vector<TCatena> planned_;
    bool usePlanned_ = false;
};

}  // namespace vornik
