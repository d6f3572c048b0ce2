#include "toolpath/laser_cut.h"

#include <algorithm>
#include <cmath>

#include "machining/area.h"
#include "machining/leads.h"
#include "machining/nesting.h"
#include "machining/segment_offset.h"
#include "toolpath/cut_order.h"
#include "toolpath/tabs.h"

namespace vornik {

namespace {

constexpr double kFar = 1e8;  // "nothing chosen yet" for the start choice

double Dist(const TPlanePoint& a, const TPlanePoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// max(|dx|, |dy|): a lower bound of Dist(a, b) that holds after rounding too.
double MaxNorm(const TPlanePoint& a, const TPlanePoint& b) {
    return std::max(std::fabs(a.X - b.X), std::fabs(a.Y - b.Y));
}

// The foot of the perpendicular from p on segment a-b, clamped to it.
TPlanePoint Foot(const TPlanePoint& p, const TPlanePoint& a, const TPlanePoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
    return {a.X + t * dx, a.Y + t * dy};
}

// The sweep from angle a0 to a1 in direction dir (1 ccw, -1 cw), in [0, 2 pi).
double Sweep(double a0, double a1, int dir) {
    double s = dir > 0 ? a1 - a0 : a0 - a1;
    while (s < 0) s += 2 * 3.14159265358979323846;
    while (s >= 2 * 3.14159265358979323846) s -= 2 * 3.14159265358979323846;
    return s;
}

// The radial projection of p onto the arc a->b (b's kind and centre) when it
// lies within the arc, else the nearer end point.
TPlanePoint ArcCandidate(const TPlanePoint& p, const TAVertice& a, const TAVertice& b) {
    const TPlanePoint c = b.Center;
    const double r = Dist(a.Point, c);
    const double ap = std::atan2(p.Y - c.Y, p.X - c.X);
    const int dir = b.Kind == kArcCCW ? 1 : -1;
    const double a0 = std::atan2(a.Point.Y - c.Y, a.Point.X - c.X),
                 a1 = std::atan2(b.Point.Y - c.Y, b.Point.X - c.X);
    if (Dist(p, c) > 0 && Sweep(a0, ap, dir) <= Sweep(a0, a1, dir))
        return {c.X + r * std::cos(ap), c.Y + r * std::sin(ap)};
    return Dist(p, a.Point) <= Dist(p, b.Point) ? a.Point : b.Point;
}

// Inserts p into segment `seg` (ending at vertex seg) unless it lies within
// tol (square window) of an end, and makes that vertex the start.
void StartAt(TACurva& c, int seg, const TPlanePoint& p, double tol) {
    auto near = [&](const TPlanePoint& q) {
        return std::fabs(q.X - p.X) <= tol && std::fabs(q.Y - p.Y) <= tol;
    };
    int start;
    if (near(c.Vertices[static_cast<std::size_t>(seg - 1)].Point)) {
        start = seg - 1;
    } else if (near(c.Vertices[static_cast<std::size_t>(seg)].Point)) {
        start = seg;
    } else {
        const TAVertice& end = c.Vertices[static_cast<std::size_t>(seg)];
        TAVertice v(end.Kind, p, end.Center, end.Tag);  // a split arc keeps its kind and centre
        c.Vertices.insert(c.Vertices.begin() + seg, v);
        start = seg;
    }
    if (start == 0 || start == c.Count() - 1) return;
    c.RotateStart(start);
}

// The collected curves of the nested method, one index range per nesting
// group (starting at `starts`), put together where the groups' boxes grown by
// `grow` meet: such groups may merge when offset and must be offset in one
// call. The others are offset cluster by cluster, which gives the same
// outlines far faster than one call for a whole sheet. Clusters come in the
// order of their first group; curves keep their order within a cluster.
std::vector<std::vector<std::size_t>> OffsetClusters(const TListaDiCurve& curves,
                                                     const std::vector<std::size_t>& starts, double grow) {
    const std::size_t groups = starts.size();
    std::vector<TABox> boxes(groups);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t end = g + 1 < groups ? starts[g + 1] : curves.size();
        for (std::size_t k = starts[g]; k < end; ++k) boxes[g].AddBox(curves[k].BoundingBox());
    }
    std::vector<std::size_t> parent(groups);
    for (std::size_t g = 0; g < groups; ++g) parent[g] = g;
    auto root = [&](std::size_t g) {
        while (parent[g] != g) g = parent[g] = parent[parent[g]];
        return g;
    };
    std::vector<std::size_t> byX(parent);
    std::sort(byX.begin(), byX.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].MinX < boxes[b].MinX; });
    std::vector<std::size_t> active;
    for (std::size_t g : byX) {
        const TABox& b = boxes[g];
        std::erase_if(active, [&](std::size_t a) { return boxes[a].MaxX + 2 * grow < b.MinX; });
        for (std::size_t a : active)
            if (boxes[a].MinY <= b.MaxY + 2 * grow && b.MinY <= boxes[a].MaxY + 2 * grow) {
                const std::size_t ra = root(a), rg = root(g);
                parent[std::max(ra, rg)] = std::min(ra, rg);
            }
        active.push_back(g);
    }
    std::vector<std::vector<std::size_t>> clusters;
    std::vector<std::size_t> slot(groups, groups);
    for (std::size_t g = 0; g < groups; ++g) {
        const std::size_t r = root(g);
        if (slot[r] == groups) {
            slot[r] = clusters.size();
            clusters.emplace_back();
        }
        const std::size_t end = g + 1 < groups ? starts[g + 1] : curves.size();
        for (std::size_t k = starts[g]; k < end; ++k) clusters[slot[r]].push_back(k);
    }
    return clusters;
}

}  // namespace

TLaserCut::TLaserCut(TOpManagerField& op, IProgress& progress, double systemTol, double chainTol)
    : op_(op), p_(*op.Params), progress_(progress), systemTol_(systemTol), chainTol_(chainTol) {}

std::vector<double> TLaserCut::PassOffsets() const {
    std::vector<double> d;
    int rough = p_.RoughCount, finish = p_.FinishCount;
    while (rough > 0) {
        --rough;
        d.push_back((offset_ + rough * p_.RoughStep + finish * p_.FinishStep) * p_.CompSide);
    }
    while (finish > 0) {
        --finish;
        d.push_back((offset_ + finish * p_.FinishStep) * p_.CompSide);
    }
    return d;
}

TLaserCutReport TLaserCut::Run() {
    TLaserCutReport report;
    if (op_.Chains.Chains.empty()) return {false, "450", "459", {}, {}, {}};
    op_.Toolpath.clear();
    paths3D_.clear();
    offset_ = p_.CompSide != 0 ? p_.CompOffset + p_.StockXY : 0;
    usePlanned_ = false;
    planned_.clear();
    progress_.Begin();
    // The nested method orders its offset outlines itself.
    if (p_.CutOrder != 0 && (p_.Method != 1 || std::fabs(offset_) <= systemTol_)) PlanChains();
    if (std::fabs(offset_) <= systemTol_)
        Follow();
    else if (p_.Method == 1)
        Nested(report);
    else
        PerChain(p_.Method == 2);
    if (cancelled_) {
        // A stopped run leaves nothing half made.
        op_.Toolpath.clear();
        progress_.Finish();
        TLaserCutReport stopped{false, "450", "720", report.Warnings, {}, {}};
        stopped.Cancelled = true;
        return stopped;
    }
    StepAndRepeat(p_, systemTol_, op_.Toolpath);
    progress_.Finish();
    report.CutOrder = p_.CutOrder;
    report.Travel = ToolpathTravel(op_.Toolpath, {0, 0});
    return report;
}

const std::vector<TCatena>& TLaserCut::Chains() const {
    return usePlanned_ ? planned_ : op_.Chains.Chains;
}

void TLaserCut::PlanChains() {
    const auto& chains = op_.Chains.Chains;
    const auto order = static_cast<ECutOrder>(p_.CutOrder);
    const bool reverse = op_.Chains.ReverseAll;
    // A start the user placed or put at mid-segment stays; an open chain with
    // a kerf offset keeps its direction, which decides the side of the offset.
    const bool offsetOpen = std::fabs(offset_) > systemTol_;
    std::vector<TCutContour> contours;
    contours.reserve(chains.size());
    for (const auto& chain : chains) {
        TCutContour c =
            CutContourOf(chain, chainTol_, chain.Closed ? p_.LeadAtMid != 0 || chain.StartFixed : offsetOpen);
        // Open chains are cut backwards with ReverseAll.
        if (!chain.Closed && reverse) std::reverse(c.Points.begin(), c.Points.end());
        contours.push_back(std::move(c));
    }
    const TCutPlan plan = PlanCuts(contours, {0, 0}, order);
    planned_.clear();
    planned_.reserve(plan.Steps.size());
    for (const auto& step : plan.Steps) {
        TCatena c = chains[step.Contour];
        if (order == ECutOrder::Shortest && c.Closed && !contours[step.Contour].FixedStart)
            c.StartNearest(step.Start);
        if (!c.Closed && step.Reversed) c.Reverse();
        planned_.push_back(std::move(c));
    }
    usePlanned_ = true;
}

void TLaserCut::OrderPass(TListaDiCurve& curves, TPlanePoint& from) const {
    const auto order = static_cast<ECutOrder>(p_.CutOrder);
    std::vector<TCutContour> contours;
    contours.reserve(curves.size());
    for (const auto& c : curves) contours.push_back(CutContourOf(c, chainTol_, order != ECutOrder::Shortest));
    const TCutPlan plan = PlanCuts(contours, from, order);
    TListaDiCurve ordered;
    ordered.reserve(curves.size());
    for (const auto& step : plan.Steps) {
        TACurva& c = curves[step.Contour];
        if (order == ECutOrder::Shortest) c.StartNearest(step.Start);
        if (!c.Vertices.empty()) from = c.Vertices.back().Point;
        ordered.push_back(std::move(c));
    }
    curves = std::move(ordered);
}

void TLaserCut::AddNc(const TACurva& curve, std::vector<TCurvaNci3d>& out) {
    TCurvaNci3d nc;
    nc.FromPlanar(curve, 0);
    nc.KindCode = kNcCutPath;
    out.push_back(std::move(nc));
}

void TLaserCut::Finish(TACurva& curve, bool withLeads) {
    if (p_.LeadAtMid && curve.Closed) StartAtMid(curve);
    if (withLeads)
        AddLeads(curve,
                 {p_.CompSide, op_.Chains.ReverseAll, p_.LeadInType, p_.LeadOutType, p_.LeadInLength,
                  p_.LeadOutLength},
                 systemTol_);
    if (p_.EmitG41G42 && p_.CompSide != 0) {
        const bool outside = p_.CompSide < 0;
        curve.CompCode = static_cast<std::int16_t>((outside != op_.Chains.ReverseAll) ? 42 : 41);
    }
}

void TLaserCut::Follow() {
    std::vector<TCurvaNci3d> all;
    const double total = static_cast<double>(Chains().size());
    double done = 0;
    for (const auto& chain : Chains()) {
        if (progress_.Step(total, done++)) {
            cancelled_ = true;
            return;
        }
        TACurva c = chain;
        if (p_.LeadAtMid && c.Closed) StartAtMid(c);
        std::vector<TCurvaNci3d> made;
        AddNc(c, made);
        // Closed chains run counter-clockwise, or clockwise with ReverseAll;
        // open chains keep their direction unless ReverseAll is set.
        if (c.IsClockwise() != op_.Chains.ReverseAll) made.back().Reverse();
        if (p_.MakeTabs && !p_.Tabs.Tabs.empty()) {
            const auto* laser = p_.Laser();
            ApplyTabs(made, p_.Tabs, chain.Id, laser ? laser->Diameter : 0);
        }
        for (auto& m : made) all.push_back(std::move(m));
    }
    paths3D_ = std::move(all);
    DepthPasses(paths3D_);
}

void TLaserCut::ChooseStart(const TCatena& chain, TListaDiCurve& result, int passes,
                            std::vector<TCurvaNci3d>& out) {
    const bool reverse = op_.Chains.ReverseAll;
    if (result.size() > 1) {
        std::vector<const TACurva*> ptrs;
        for (const auto& c : result) ptrs.push_back(&c);
        for (const auto& group : AnalyseNesting(ptrs, chainTol_))
            for (const auto& n : group)
                if (n.Depth > 0) result[static_cast<std::size_t>(n.CurveIndex)].Flags = 1;
    }
    for (auto& c : result) {
        const bool inner = (c.Flags & 0xFF) == 1;
        const bool wantClockwise = inner != reverse;
        if (c.Closed && c.IsClockwise() != wantClockwise) c.Reverse();
    }
    // The chain's first segment S -> T (the last one, backwards, with ReverseAll).
    TAVertice S = chain.Vertices.front(), T = chain.Vertices.size() > 1 ? chain.Vertices[1] : S;
    if (reverse && chain.Count() > 1) {
        S = chain.LastVertex();
        T = chain.SecondToLastVertex();
    }
    const bool firstStraight = T.Kind == kStraight;
    std::size_t bestCurve = 0;
    double bestMeasure = kFar;
    int bestSeg = 0;
    TPlanePoint bestPoint = S.Point;
    for (std::size_t k = 0; k < result.size(); ++k) {
        const TACurva& c = result[k];
        double straightMin = kFar, arcMin = kFar;
        int seg = 0;
        TPlanePoint choice{0, 0};
        bool chosen = false;
        for (int i = 1; i < c.Count(); ++i) {
            const TAVertice& a = c.Vertices[static_cast<std::size_t>(i - 1)];
            const TAVertice& b = c.Vertices[static_cast<std::size_t>(i)];
            if (b.Kind == kStraight && !firstStraight) {
                // A chain that starts with an arc: a straight segment offers
                // its point nearest to the start, measured like an arc's.
                const TPlanePoint cand = Foot(S.Point, a.Point, b.Point);
                const double m = Dist(cand, S.Point);
                if (m <= arcMin) {
                    arcMin = m;
                    choice = cand;
                    seg = i;
                    chosen = true;
                }
            } else if (b.Kind == kStraight) {
                // A distance is never below its larger coordinate difference:
                // a segment this bound rules out needs no distances.
                if (MaxNorm(a.Point, S.Point) + MaxNorm(b.Point, T.Point) > straightMin) continue;
                const double m = Dist(a.Point, S.Point) + Dist(b.Point, T.Point);
                if (m <= straightMin) {
                    straightMin = m;
                    choice = Foot(S.Point, a.Point, b.Point);
                    seg = i;
                    chosen = true;
                }
            } else {
                // The candidate lies at the start's or the end's distance
                // from the centre, so no nearer to S than the difference of
                // that and S's distance; the margin covers rounding.
                const double ra = Dist(a.Point, b.Center), rb = Dist(b.Point, b.Center);
                const double sc = Dist(S.Point, b.Center);
                const double slack = 1e-9 * (1 + std::fabs(S.Point.X) + std::fabs(S.Point.Y) + sc + ra + rb);
                if (std::min(std::fabs(sc - ra), std::fabs(sc - rb)) > arcMin + slack) continue;
                const TPlanePoint cand = ArcCandidate(S.Point, a, b);
                const double m = Dist(cand, S.Point);
                if (m <= arcMin) {
                    arcMin = m;
                    choice = cand;
                    seg = i;
                    chosen = true;
                    straightMin = kFar;
                }
            }
        }
        // Of several result curves, the one whose choice lies nearest to
        // the chain's start wins (the earlier one on equal distances).
        const double measure = Dist(choice, S.Point);
        if (chosen && measure < bestMeasure) {
            bestMeasure = measure;
            bestCurve = k;
            bestSeg = seg;
            bestPoint = choice;
        }
    }
    for (std::size_t k = 0; k < result.size(); ++k) {
        TACurva& c = result[k];
        if (k == bestCurve && bestSeg > 0) {
            if (c.Closed) StartAt(c, bestSeg, bestPoint, chainTol_);
            c.Flags = static_cast<std::uint16_t>((c.Flags & 0xFF00) | (passes > 1 ? 17 : 1));
            Finish(c, true);
        }
        AddNc(c, out);
    }
    // The chosen curve leads the chain's paths.
    if (bestCurve != 0 && bestCurve < out.size())
        std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(bestCurve),
                    out.begin() + static_cast<std::ptrdiff_t>(bestCurve) + 1);
}

void TLaserCut::ChainCurves(const TCatena& chain, bool segmentWise, std::span<const double> offsets) {
    const int passes = static_cast<int>(offsets.size());
    std::vector<TCurvaNci3d> made;
    TCatena c = chain;
    if (c.Closed && c.IsClockwise()) c.Reverse();
    for (double d : offsets) {
        TNcArea region(chainTol_);
        region.PassCount = passes;
        region.AddCurve(c);
        std::vector<TCurvaNci3d> pass;
        if (segmentWise) {
            // Positive distances offset to the left, inside a counter-clockwise chain.
            TSegmentOffset offsetter(systemTol_, chainTol_, &progress_);
            region.Curves = offsetter.OffsetCurve(c, c.Closed, d);
            if (offsetter.Stopped()) {
                cancelled_ = true;
                return;
            }
            for (auto& r : region.Curves) {
                if (op_.Chains.ReverseAll) r.Reverse();
                Finish(r, true);
                AddNc(r, pass);
            }
        } else if (c.Closed) {
            region.OffsetClosed(-d);
            ChooseStart(c, region.Curves, passes, pass);
        } else {
            region.OffsetOpen(-d);
            for (auto& r : region.Curves) {
                Finish(r, true);
                AddNc(r, pass);
            }
        }
        if (p_.MakeTabs && !p_.Tabs.Tabs.empty()) {
            const auto* laser = p_.Laser();
            ApplyTabs(pass, p_.Tabs, chain.Id, laser ? laser->Diameter : 0);
        }
        for (auto& m : pass) made.push_back(std::move(m));
    }
    if (p_.DepthOrder) {
        DepthPasses(made);
    } else {
        for (auto& m : made) paths3D_.push_back(std::move(m));
    }
}

void TLaserCut::PerChain(bool segmentWise) {
    const std::vector<double> offsets = PassOffsets();
    const double total = static_cast<double>(Chains().size());
    double done = 0;
    for (const auto& chain : Chains()) {
        ChainCurves(chain, segmentWise, offsets);
        if (cancelled_ || progress_.Step(total, ++done)) {
            cancelled_ = true;
            return;
        }
    }
    if (!p_.DepthOrder) DepthPasses(paths3D_);
}

void TLaserCut::Nested(TLaserCutReport& report) {
    const auto& chains = op_.Chains.Chains;
    std::vector<const TACurva*> ptrs;
    for (const auto& c : chains) ptrs.push_back(&c);
    TListaDiCurve collected;
    std::vector<std::size_t> groupStarts;
    for (const auto& group : AnalyseNesting(ptrs, chainTol_)) {
        std::vector<int> open;
        TListaDiCurve oriented = OrientNestGroup(ptrs, group, &open);
        if (!oriented.empty()) groupStarts.push_back(collected.size());
        for (auto& c : oriented) collected.push_back(std::move(c));
        if (!open.empty()) {
            report.Warnings.push_back("467");
            break;
        }
    }
    if (collected.empty()) return;
    const TPlanePoint origin = collected.front().Vertices.front().Point;
    const auto offsets = PassOffsets();
    std::vector<TCurvaNci3d> made;
    TPlanePoint passFrom{0, 0};
    for (int n = static_cast<int>(offsets.size()); n >= 1; --n) {
        const double d = offsets[offsets.size() - static_cast<std::size_t>(n)];
        TListaDiCurve offsetCurves;
        const auto clusters = OffsetClusters(collected, groupStarts, std::fabs(d) + chainTol_);
        double done = 0;
        for (const auto& cluster : clusters) {
            if (progress_.Step(static_cast<double>(clusters.size()), done++)) {
                cancelled_ = true;
                return;
            }
            TNcArea region(chainTol_);
            for (std::size_t k : cluster) region.AddCurve(collected[k]);
            region.OffsetClosed(-d);
            if (region.Curves.size() > 1) {
                for (const auto& group : AnalyseNesting(region.Curves, chainTol_))
                    for (const auto& nest : group)
                        if (nest.Depth > 0)
                            region.Curves[static_cast<std::size_t>(nest.CurveIndex)].Flags = 1;
            }
            for (auto& c : region.Curves) offsetCurves.push_back(std::move(c));
        }
        for (auto& c : offsetCurves) {
            c.Flags = static_cast<std::uint16_t>((c.Flags & 0xFF) + n * 256);
            const bool wantClockwise = !op_.Chains.ReverseAll;
            if ((c.SignedArea() > 0) != wantClockwise) c.Reverse();
            // Start at the existing vertex nearest to the first chain's start.
            int best = 0;
            for (int i = 1; i < c.Count(); ++i)
                if (Dist(c.Vertices[static_cast<std::size_t>(i)].Point, origin) <
                    Dist(c.Vertices[static_cast<std::size_t>(best)].Point, origin))
                    best = i;
            if (best > 0 && best < c.Count() - 1) c.RotateStart(best);
        }
        // The cut order, when set, orders each pass from where the last one ended.
        if (p_.CutOrder != 0) OrderPass(offsetCurves, passFrom);
        for (auto& c : offsetCurves) AddNc(c, made);
    }
    // Cut rules: 1 nearest neighbour within each pass, 2 inner curves first.
    auto nearestOrder = [](std::vector<TCurvaNci3d> list, TSpacePoint from) {
        std::vector<TCurvaNci3d> ordered;
        while (!list.empty()) {
            std::size_t pick = 0;
            for (std::size_t i = 1; i < list.size(); ++i) {
                const auto& a = list[i].Vertices.front().Point;
                const auto& b = list[pick].Vertices.front().Point;
                if (std::hypot(a.X - from.X, a.Y - from.Y) < std::hypot(b.X - from.X, b.Y - from.Y)) pick = i;
            }
            from = list[pick].Vertices.back().Point;
            ordered.push_back(std::move(list[pick]));
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        return ordered;
    };
    auto byPass = [&](std::vector<TCurvaNci3d> list, TSpacePoint from) {
        std::vector<TCurvaNci3d> out;
        std::size_t i = 0;
        while (i < list.size()) {
            std::size_t j = i;
            while (j < list.size() && (list[j].Flags >> 8) == (list[i].Flags >> 8)) ++j;
            std::vector<TCurvaNci3d> run(
                std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(i)),
                std::make_move_iterator(list.begin() + static_cast<std::ptrdiff_t>(j)));
            for (auto& c : nearestOrder(std::move(run), from)) {
                from = c.Vertices.back().Point;
                out.push_back(std::move(c));
            }
            i = j;
        }
        return out;
    };
    if (p_.CutOrder != 0) {
        // Ordered pass by pass above.
    } else if (p_.CutRules == 1) {
        made = byPass(std::move(made), {0, 0, 0});
    } else if (p_.CutRules == 2) {
        std::vector<TCurvaNci3d> inner, outer;
        for (auto& c : made) ((c.Flags & 0xFF) == 1 ? inner : outer).push_back(std::move(c));
        inner = byPass(std::move(inner), {0, 0, 0});
        const TSpacePoint from = inner.empty() ? TSpacePoint{0, 0, 0} : inner.back().Vertices.back().Point;
        outer = byPass(std::move(outer), from);
        made = std::move(inner);
        for (auto& c : outer) made.push_back(std::move(c));
    }
    paths3D_ = std::move(made);
    DepthPasses(paths3D_);
}

void TLaserCut::DepthPasses(std::vector<TCurvaNci3d>& curves) {
    AppendDepthPasses(p_, std::move(curves), op_.Toolpath);
}

}  // namespace vornik
