/*
 * Fills the closed chains of a laser pocket operation with cut paths: inward offset rings or a
 * hatch of parallel lines, followed by finishing contours offset just inside each outline. Run
 * checks the step and the pocket's size, then FillGroups splits the chains into nesting groups,
 * turns each into a region, fills it with Rings or Hatch, adds Finishing contours and emits NC
 * curves, either straight into the depth passes or, for the shortest order, after a tour of the
 * groups. Both fills pass their pieces to Link, which joins pieces into one path wherever the
 * straight move between them stays inside the region. Once Cancelled has set the cancel flag,
 * nothing here clears it: the fills stop and Run fails with an empty toolpath.
 */
#include "toolpath/laser_pocket.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>

#include "machining/leads.h"
#include "machining/nesting.h"
#include "toolpath/cut_order.h"

namespace vornik {

namespace {

// Hatch pieces meet the strip lines, and each other, within this distance.
constexpr double kStripTol = 0.002;
// The most rings or hatch lines across a pocket.
constexpr double kMaxLines = 1e6;

double Dist(const TPlanePoint& a, const TPlanePoint& b) {
    return std::hypot(a.X - b.X, a.Y - b.Y);
}

// The tolerance is per axis, so points within a square of side 2 x tol count as the same.
bool Same(const TPlanePoint& a, const TPlanePoint& b, double tol) {
    return std::fabs(a.X - b.X) <= tol && std::fabs(a.Y - b.Y) <= tol;
}

// Rotates about the origin; arc centres turn with their points, so arcs keep their shape.
void Rotate(TACurva& c, double cosA, double sinA) {
    auto turn = [&](TPlanePoint& p) {
        const double x = p.X * cosA - p.Y * sinA, y = p.X * sinA + p.Y * cosA;
        p = {x, y};
    };
    for (TAVertice& v : c.Vertices) {
        turn(v.Point);
        if (v.Kind != kStraight) turn(v.Center);
    }
}

// Continues `path` with `next`: from the path's end straight to the start of
// `next` unless they meet, then along `next`. The result is an open path.
void Append(TACurva& path, const TACurva& next, bool meets) {
    // The first vertex of `next` is never copied: either the path's end already stands on it or
    // this straight move reaches it.
    if (!meets) path.AddVertex(TAVertice(kStraight, next.Vertices.front().Point, {0, 0}, 0));
    path.Vertices.insert(path.Vertices.end(), next.Vertices.begin() + 1, next.Vertices.end());
    path.Closed = false;
}

}  // namespace

TLaserPocket::TLaserPocket(TOpManagerField& op, IProgress& progress, double systemTol, double chainTol)
    : op_(op), p_(*op.Params), progress_(progress), systemTol_(systemTol), chainTol_(chainTol) {}

// The line spacing as a percentage of twice CompOffset: CompOffset 0.1 and StepOver 50 give 0.1.
double TLaserPocket::Step() const {
    return 2 * p_.CompOffset * p_.StepOver / 100;
}

// How far inside the outline the fill begins, past the finishing contours: two finishes of 0.05,
// CompOffset 0.1 and no stock give 0.2.
double TLaserPocket::FirstDistance() const {
    return p_.FinishCount * p_.FinishStep + p_.CompOffset + p_.StockXY;
}

// The fraction inside the current group is clamped to 1, so an underestimated total still never
// moves progress into the next group.
bool TLaserPocket::Cancelled(double total, double done) {
    const double fraction = total > 0 ? std::min(done / total, 1.0) : 0;
    if (progress_.Step(groupCount_, groupIndex_ + fraction)) cancelled_ = true;
    return cancelled_;
}

TToolpathReport TLaserPocket::Run() {
    TToolpathReport report;
    if (op_.Chains.Chains.empty()) return {false, "450", "459", {}, {}, {}};
    op_.Toolpath.clear();
    // A zero, negative or NaN step would make the ring and strip loops endless.
    if (!(Step() > 0)) return {false, "450", "465", {}, {}, {}};
    // A step so small that the pocket would take millions of rings or lines
    // is a mistyped value, not a job.
    TABox box;
    for (const auto& c : op_.Chains.Chains) box.AddBox(c.BoundingBox());
    // Example: a 100-wide pocket with step 0.00005 needs two million lines and is refused.
    if (box.Valid && std::max(box.MaxX - box.MinX, box.MaxY - box.MinY) / Step() > kMaxLines)
        return {false, "450", "465", {}, {}, {}};
    progress_.Begin();
    bool done = false;
    try {
        done = FillGroups(report);
        if (done) StepAndRepeat(p_, systemTol_, op_.Toolpath);
    } catch (const std::exception&) {
        done = false;
    }
    progress_.Finish();
    // Warnings gathered before the failure are kept in the failed report.
    if (!done) {
        op_.Toolpath.clear();
        TToolpathReport failed{false, "450", "465", report.Warnings, {}, {}};
        failed.Cancelled = cancelled_;
        return failed;
    }
    report.CutOrder = p_.CutOrder;
    report.Travel = ToolpathTravel(op_.Toolpath, {0, 0});
    return report;
}

bool TLaserPocket::FillGroups(TToolpathReport& report) {
    const auto& chains = op_.Chains.Chains;
    std::vector<const TACurva*> ptrs;
    for (const auto& c : chains) ptrs.push_back(&c);
    // Each group is an outer chain with the chains nested in it; CurveIndex points back into
    // `chains`.
    const auto groups = AnalyseNesting(ptrs, chainTol_);
    groupCount_ = static_cast<double>(groups.size());
    // A group holds its islands and everything in them, so no group lies in
    // another: drawing order and inner-first are the groups' own order. The
    // shortest order keeps each group's paths and tours the groups.
    const bool tour = p_.CutOrder == static_cast<std::uint8_t>(ECutOrder::Shortest);
    std::vector<std::vector<TCurvaNci3d>> filled;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        groupIndex_ = static_cast<double>(g);
        std::vector<int> open;
        TNcArea region(chainTol_);
        for (auto& c : OrientNestGroup(ptrs, groups[g], &open)) region.AddCurve(c);
        if (!region.IsEmpty()) {
            TListaDiCurve paths;
            // PocketType 1 fills with rings, any other value with hatch lines.
            if (!(p_.PocketType == 1 ? Rings(region, paths) : Hatch(region, paths))) return false;
            Finishing(region, paths);
            std::vector<TCurvaNci3d> made;
            made.reserve(paths.size());
            for (auto& path : paths) {
                // Every path of a group carries the Id of the group's first chain.
                path.Id = chains[static_cast<std::size_t>(groups[g].front().CurveIndex)].Id;
                TCurvaNci3d nc;
                nc.FromPlanar(path, 0);
                nc.KindCode = kNcCutPath;
                made.push_back(std::move(nc));
            }
            if (tour)
                filled.push_back(std::move(made));
            else
                AppendDepthPasses(p_, std::move(made), op_.Toolpath);
        }
        // An open chain is reported and dropped; the groups after it are not filled.
        if (!open.empty()) {
            report.Warnings.push_back("464");
            break;
        }
    }
    if (tour) {
        // Each group as a fixed run from its first path's start to its last path's end.
        std::vector<TCutContour> runs;
        for (const auto& made : filled) {
            TCutContour run;
            run.Closed = false;
            run.FixedStart = true;
            // A group that made no paths gets a run with no points.
            if (!made.empty() && !made.front().Vertices.empty() && !made.back().Vertices.empty()) {
                const auto& a = made.front().Vertices.front().Point;
                const auto& b = made.back().Vertices.back().Point;
                run.Points = {{a.X, a.Y}, {b.X, b.Y}};
            }
            runs.push_back(std::move(run));
        }
        // The tour starts at the origin; each step's Contour indexes `filled`, which is in group
        // order.
        for (const auto& step : PlanCuts(runs, {0, 0}, ECutOrder::Shortest).Steps)
            AppendDepthPasses(p_, std::move(filled[step.Contour]), op_.Toolpath);
    }
    return true;
}

bool TLaserPocket::Rings(const TNcArea& region, TListaDiCurve& paths) {
    const double step = Step(), q = FirstDistance();
    const TABox box = region.BoundingBox();
    // Only a progress estimate: rings until half the box's smaller side is used up, at least one.
    const double expected =
        std::max(1.0, (std::min(box.MaxX - box.MinX, box.MaxY - box.MinY) / 2 - q) / step);
    TListaDiCurve rings;
    for (int k = 0;; ++k) {
        TNcArea ring = region;
        // Each ring is taken from the original region, so offset errors do not add up from ring to
        // ring.
        ring.OffsetClosed(-(q + k * step));
        if (ring.IsEmpty()) break;
        for (auto& c : ring.Curves) {
            // Spiral in-out cuts the innermost ring first.
            if (p_.SpiralOrZigZag)
                rings.insert(rings.begin(), std::move(c));
            else
                rings.push_back(std::move(c));
        }
        // `expected` can be smaller than the rings actually made; Cancelled clamps the fraction.
        if (Cancelled(expected, k + 1)) return false;
    }
    if (op_.Chains.ReverseAll)
        for (auto& c : rings) c.Reverse();
    // The half width q keeps a connecting move as far from the outline as the first ring.
    Link(std::move(rings), true, region, q, paths);
    return true;
}

// Joins the pieces greedily from the first. With `nearest`, the next piece is the unused one whose
// either end lies closest to the current end (first found on ties), reversed when its last end is
// closer; otherwise pieces follow in their given order. A piece that meets the end, or whose
// straight link stays inside the region within `halfWidth`, continues the path; else the path is
// finished and the piece starts a new one.
void TLaserPocket::Link(TListaDiCurve pieces, bool nearest, const TNcArea& region, double halfWidth,
                        TListaDiCurve& paths) const {
    if (pieces.empty()) return;
    std::vector<char> used(pieces.size(), 0);
    TACurva current = std::move(pieces.front());
    used[0] = 1;
    for (std::size_t left = pieces.size() - 1; left > 0; --left) {
        const TPlanePoint end = current.Vertices.back().Point;
        std::size_t pick = 0;
        bool fromLast = false;
        if (nearest) {
            double best = 0;
            bool found = false;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                if (used[i]) continue;
                const double dFirst = Dist(pieces[i].Vertices.front().Point, end);
                const double dLast = Dist(pieces[i].Vertices.back().Point, end);
                const double d = std::min(dFirst, dLast);
                if (!found || d < best) {
                    found = true;
                    best = d;
                    pick = i;
                    fromLast = dLast < dFirst;
                }
            }
        } else {
            while (used[pick]) ++pick;
        }
        used[pick] = 1;
        TACurva next = std::move(pieces[pick]);
        if (fromLast) next.Reverse();
        const TPlanePoint start = next.Vertices.front().Point;
        if (Same(start, end, systemTol_)) {
            Append(current, next, true);
        } else if (!region.CapsuleLeaves(ToPoint2D(end), ToPoint2D(start), halfWidth)) {
            Append(current, next, false);  // the laser stays on over the pocket
        } else {
            paths.push_back(std::move(current));
            current = std::move(next);
        }
    }
    paths.push_back(std::move(current));
}

void TLaserPocket::ExtractPieces(const TACurva& outline, double lower, double upper) {
    const auto& v = outline.Vertices;
    // Assumes the closed outline repeats its first vertex at the end, so Count() - 1 vertices
    // start n segments.
    const int n = outline.Count() - 1;  // segments 1 .. n, the last one closing the outline
    if (n < 2) return;
    auto onLine = [](const TPlanePoint& p, double y) { return std::fabs(p.Y - y) <= kStripTol; };
    // A bottom edge is a straight segment of nonzero length on the strip's lower line: the hatch
    // line itself.
    auto isBottom = [&](int i) {
        const TAVertice& a = v[static_cast<std::size_t>(i - 1)];
        const TAVertice& b = v[static_cast<std::size_t>(i)];
        return b.Kind == kStraight && onLine(a.Point, lower) && onLine(b.Point, lower) &&
               std::fabs(b.Point.X - a.Point.X) > kStripTol;
    };
    for (int i = 1; i <= n; ++i) {
        if (!isBottom(i)) continue;
        TACurva piece;
        piece.AddVertex(TAVertice(v[static_cast<std::size_t>(i - 1)].Point, 0));
        piece.AddVertex(v[static_cast<std::size_t>(i)]);
        // Along the outline up to the upper line; a walk that meets the next
        // edge on the lower line stops before it (that edge starts its own
        // piece, which joins this one); one that finds neither keeps only the
        // hatch line.
        bool ends = false;
        const std::size_t lineOnly = piece.Vertices.size();
        for (int step = 1; step < n; ++step) {
            // Segment indices wrap from n back to 1: with n = 4 and i = 3, the walk visits 4, 1,
            // 2.
            const int j = (i - 1 + step) % n + 1;
            if (isBottom(j)) {
                ends = true;
                break;
            }
            piece.AddVertex(v[static_cast<std::size_t>(j)]);
            if (onLine(v[static_cast<std::size_t>(j)].Point, upper)) {
                ends = true;
                break;
            }
        }
        // Without an upper-line vertex or a following bottom edge the side walk is dropped,
        // leaving only the hatch line.
        if (!ends) piece.Vertices.resize(lineOnly);
        Pieces.push_back(std::move(piece));
    }
}

// Rotates the inner region so the hatch lines are horizontal, cuts it into strips one step high
// and takes, from each strip's outline, every bottom edge plus the side walked up to the upper
// line. That upper end is where the next strip's line starts, so consecutive pieces join into a
// zig-zag.
bool TLaserPocket::Hatch(const TNcArea& region, TListaDiCurve& paths) {
    const double step = Step(), q = FirstDistance();
    TNcArea inner = region;
    inner.OffsetClosed(-q);
    if (inner.IsEmpty()) return true;
    const double angle = p_.HatchAngle * std::numbers::pi / 180;
    CosMinus = std::cos(-angle);
    SinMinus = std::sin(-angle);
    CosPlus = std::cos(angle);
    SinPlus = std::sin(angle);
    // Rotation by minus the hatch angle; CosPlus and SinPlus turn the pieces back afterwards.
    for (auto& c : inner.Curves) Rotate(c, CosMinus, SinMinus);
    const TABox box = inner.BoundingBox();
    // The + 1 before truncation adds a strip, so the strips cover the box's top: height 1 and step
    // 0.3 give 4 strips.
    const int strips = static_cast<int>((box.MaxY - box.MinY) / step + 1);
    Pieces.clear();
    Joined.clear();
    ReverseStrip = true;
    for (int k = 0; k < strips; ++k) {
        const double lower = box.MinY + k * step, upper = box.MinY + (k + 1) * step;
        TArea strip(chainTol_);
        TACurva rect;
        rect.Closed = true;
        // The rectangle reaches 1 past the box on both sides, so the intersection's left and right
        // sides come from the region, not the strip.
        for (const auto& [x, y] : {std::pair{box.MinX - 1, lower},
                                   {box.MaxX + 1, lower},
                                   {box.MaxX + 1, upper},
                                   {box.MinX - 1, upper},
                                   {box.MinX - 1, lower}})
            rect.AddVertex(TAVertice(TPlanePoint{x, y}, 0));
        strip.AddCurve(rect);
        strip.Intersection(inner);
        for (auto& outline : strip.Curves) {
            // Reversing every other strip's outline flips the direction of its bottom edges, which
            // gives the back-and-forth lines.
            if (ReverseStrip) outline.Reverse();
            ExtractPieces(outline, lower, upper);
        }
        ReverseStrip = !ReverseStrip;
        if (Cancelled(strips, k + 1)) return false;
    }
    // Back to the drawing's directions, then joined where one piece ends
    // where another starts (the zig-zag of consecutive strips).
    for (auto& piece : Pieces) {
        Rotate(piece, CosPlus, SinPlus);
        const TPlanePoint first = piece.Vertices.front().Point;
        // Searching from the newest group finds the zig-zag just being built before older ones.
        auto group = std::find_if(Joined.rbegin(), Joined.rend(), [&](const TListaDiCurve& g) {
            return Same(g.back().Vertices.back().Point, first, kStripTol);
        });
        if (group != Joined.rend())
            group->push_back(std::move(piece));
        else
            Joined.push_back({std::move(piece)});
    }
    TListaDiCurve joined;
    for (auto& g : Joined) {
        TACurva path = std::move(g.front());
        for (std::size_t i = 1; i < g.size(); ++i) Append(path, g[i], true);
        joined.push_back(std::move(path));
    }
    Pieces.clear();
    Joined.clear();
    // Links in the given order (not the nearest), keeping the strips' bottom-to-top sequence.
    Link(std::move(joined), false, region, q, paths);
    return true;
}

// Contours are made from the outermost finishing distance inwards in count, i.e. the one farthest
// inside comes first: FinishStep 0.05 and CompOffset 0.1 with two finishes give offsets 0.15 then
// 0.1.
void TLaserPocket::Finishing(const TNcArea& region, TListaDiCurve& paths) {
    const TLeadSettings leads{p_.CompSide,    false,           p_.LeadInType,
                              p_.LeadOutType, p_.LeadInLength, p_.LeadOutLength};
    for (int left = p_.FinishCount; left > 0; --left) {
        TNcArea contours = region;
        contours.OffsetClosed(-((left - 1) * p_.FinishStep + p_.CompOffset + p_.StockXY));
        for (auto& c : contours.Curves) {
            if (op_.Chains.ReverseAll) c.Reverse();
            const bool havePrevious = !paths.empty() && !paths.back().Empty();
            // Each contour starts nearest the previous path's end to shorten the move.
            if (havePrevious) c.StartNearest(paths.back().Vertices.back().Point);
            if (p_.LeadAtMid && c.Closed) StartAtMid(c);
            AddLeads(c, leads, systemTol_);
            // KeepDown joins a contour to the previous path when they meet or when the straight
            // move stays at least CompOffset inside the region; otherwise it stands alone.
            if (p_.KeepDown && havePrevious) {
                const TPlanePoint end = paths.back().Vertices.back().Point, start = c.Vertices.front().Point;
                if (Same(start, end, systemTol_)) {
                    Append(paths.back(), c, true);
                    continue;
                }
                if (!region.CapsuleLeaves(ToPoint2D(end), ToPoint2D(start), p_.CompOffset)) {
                    Append(paths.back(), c, false);
                    continue;
                }
            }
            paths.push_back(std::move(c));
        }
    }
}

}  // namespace vornik
