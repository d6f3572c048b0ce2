#include "toolpath/cut_order.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vornik {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Moves must gain at least this much: rounding never makes a tour loop.
constexpr double kMinGain = 1e-9;
// The longest stretch of the tour a 2-opt move reverses.
constexpr std::size_t kMaxStretch = 400;

double Dist(const TPlanePoint& a, const TPlanePoint& b) {
    const double dx = a.X - b.X, dy = a.Y - b.Y;
    return std::sqrt(dx * dx + dy * dy);
}

TPlanePoint Lerp(const TPlanePoint& a, const TPlanePoint& b, double t) {
    return {a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)};
}

// The parameter of the foot of P on segment a-b, clamped to [0, 1].
double FootT(const TPlanePoint& p, const TPlanePoint& a, const TPlanePoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    return len2 > 0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
}

// The point x of segment a-b with the least |P - x| + |x - Q|. Along the
// segment's line the sum is convex, so the line's minimiser (the crossing of
// P-Q, or of P and Q mirrored onto P's side) clamped to the segment is it.
TPlanePoint BestVia(const TPlanePoint& p, const TPlanePoint& q, const TPlanePoint& a, const TPlanePoint& b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    if (len2 <= 0) return a;
    const double sp = dx * (p.Y - a.Y) - dy * (p.X - a.X);
    double sq = dx * (q.Y - a.Y) - dy * (q.X - a.X);
    TPlanePoint qq = q;
    if ((sp > 0 && sq > 0) || (sp < 0 && sq < 0)) {
        // Mirror Q on the line.
        const double t = ((q.X - a.X) * dx + (q.Y - a.Y) * dy) / len2;
        const TPlanePoint f = Lerp(a, b, t);
        qq = {2 * f.X - q.X, 2 * f.Y - q.Y};
        sq = -sq;
    }
    double t;
    if (std::fabs(sp - sq) > 1e-300 && (sp != 0 || sq != 0)) {
        // The crossing of P-Q' with the line, as a parameter along a-b.
        const double u = sp / (sp - sq);
        const TPlanePoint x = Lerp(p, qq, u);
        t = ((x.X - a.X) * dx + (x.Y - a.Y) * dy) / len2;
    } else {
        // Both on the line: any point between their feet is as good.
        t = (FootT(p, a, b) + FootT(q, a, b)) / 2;
    }
    return Lerp(a, b, std::clamp(t, 0.0, 1.0));
}

struct TBox {
    double MinX = kInf, MinY = kInf, MaxX = -kInf, MaxY = -kInf;
    void Add(const TPlanePoint& p) {
        MinX = std::min(MinX, p.X);
        MinY = std::min(MinY, p.Y);
        MaxX = std::max(MaxX, p.X);
        MaxY = std::max(MaxY, p.Y);
    }
    void Add(const TBox& b) {
        MinX = std::min(MinX, b.MinX);
        MinY = std::min(MinY, b.MinY);
        MaxX = std::max(MaxX, b.MaxX);
        MaxY = std::max(MaxY, b.MaxY);
    }
    bool Valid() const { return MinX <= MaxX; }
    bool Within(const TBox& o, double tol) const {
        return MinX >= o.MinX - tol && MaxX <= o.MaxX + tol && MinY >= o.MinY - tol && MaxY <= o.MaxY + tol;
    }
    TPlanePoint Centre() const { return {(MinX + MaxX) / 2, (MinY + MaxY) / 2}; }
    // The distance from P to the box (0 inside).
    double DistanceTo(const TPlanePoint& p) const {
        const double dx = std::max({MinX - p.X, 0.0, p.X - MaxX}),
                     dy = std::max({MinY - p.Y, 0.0, p.Y - MaxY});
        return std::sqrt(dx * dx + dy * dy);
    }
};

TBox BoxOf(const TCutContour& c) {
    TBox b;
    for (const auto& p : c.Points) b.Add(p);
    return b;
}

double AbsArea(const std::vector<TPlanePoint>& pts) {
    double a = 0;
    for (std::size_t i = 0, n = pts.size(); i < n; ++i) {
        const auto& p = pts[i];
        const auto& q = pts[(i + 1) % n];
        a += p.X * q.Y - q.X * p.Y;
    }
    return std::fabs(a) / 2;
}

// 1 inside, 0 outside, -1 on the outline (within tol).
int PointInPolygon(const TPlanePoint& p, const std::vector<TPlanePoint>& poly, double tol) {
    bool inside = false;
    const std::size_t n = poly.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const auto& a = poly[j];
        const auto& b = poly[i];
        if (Dist(p, Lerp(a, b, FootT(p, a, b))) <= tol) return -1;
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < (b.X - a.X) * (p.Y - a.Y) / (b.Y - a.Y) + a.X)
            inside = !inside;
    }
    return inside ? 1 : 0;
}

// A uniform grid of boxes: every entry listed in each cell its box covers.
class TBoxGrid {
public:
    void Build(const TBox& all, std::size_t cellsWanted) {
        all_ = all;
        side_ =
            std::max<std::size_t>(1, static_cast<std::size_t>(std::sqrt(static_cast<double>(cellsWanted))));
        side_ = std::min<std::size_t>(side_, 2048);
        cw_ = std::max((all.MaxX - all.MinX) / static_cast<double>(side_), 1e-12);
        ch_ = std::max((all.MaxY - all.MinY) / static_cast<double>(side_), 1e-12);
        cells_.assign(side_ * side_, {});
    }
    std::size_t CellX(double x) const {
        const double c = std::floor((x - all_.MinX) / cw_);
        return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(side_ - 1)));
    }
    std::size_t CellY(double y) const {
        const double c = std::floor((y - all_.MinY) / ch_);
        return static_cast<std::size_t>(std::clamp(c, 0.0, static_cast<double>(side_ - 1)));
    }
    void Insert(int id, const TBox& b) {
        for (std::size_t x = CellX(b.MinX); x <= CellX(b.MaxX); ++x)
            for (std::size_t y = CellY(b.MinY); y <= CellY(b.MaxY); ++y) cells_[x * side_ + y].push_back(id);
    }
    const std::vector<int>& Cell(std::size_t x, std::size_t y) const { return cells_[x * side_ + y]; }
    template <class Less>
    void SortCells(Less&& less) {
        for (auto& cell : cells_) std::sort(cell.begin(), cell.end(), less);
    }
    std::vector<int>& Cell(std::size_t x, std::size_t y) { return cells_[x * side_ + y]; }
    std::size_t Side() const { return side_; }
    std::size_t CellCount() const { return side_ * side_; }
    // Cells at Chebyshev ring r around the cell are at least this far from any point of it.
    double RingBound(std::size_t r) const {
        return r == 0 ? 0 : static_cast<double>(r - 1) * std::min(cw_, ch_);
    }

    // Calls f(x, y) for each cell of ring r around (cx, cy); false when the
    // ring lies wholly outside the grid.
    template <class F>
    bool Ring(std::size_t cx, std::size_t cy, std::size_t r, F&& f) const {
        const long long s = static_cast<long long>(side_),
                        x0 = static_cast<long long>(cx) - static_cast<long long>(r),
                        x1 = static_cast<long long>(cx) + static_cast<long long>(r),
                        y0 = static_cast<long long>(cy) - static_cast<long long>(r),
                        y1 = static_cast<long long>(cy) + static_cast<long long>(r);
        if (x0 < 0 && y0 < 0 && x1 >= s && y1 >= s) return false;
        for (long long x = std::max(0LL, x0); x <= std::min(s - 1, x1); ++x)
            for (long long y = std::max(0LL, y0); y <= std::min(s - 1, y1); ++y) {
                if (x != x0 && x != x1 && y != y0 && y != y1) {
                    // Inside the ring: on to its far side.
                    if (y1 >= s) break;
                    y = y1 - 1;
                    continue;
                }
                f(static_cast<std::size_t>(x), static_cast<std::size_t>(y));
            }
        return true;
    }

private:
    TBox all_;
    std::size_t side_ = 1;
    double cw_ = 1, ch_ = 1;
    std::vector<std::vector<int>> cells_;
};

// The planner's working state for the shortest order.
class TTourPlanner {
public:
    TTourPlanner(std::span<const TCutContour> contours, const TPlanePoint& from,
                 const std::vector<int>& parent)
        : c_(contours), from_(from), parent_(parent), n_(contours.size()) {
        children_.resize(n_);
        for (std::size_t i = 0; i < n_; ++i)
            if (parent_[i] >= 0)
                children_[static_cast<std::size_t>(parent_[i])].push_back(static_cast<int>(i));
        entry_.resize(n_);
        exit_.resize(n_);
        reversed_.assign(n_, 0);
        boxes_.resize(n_);
        for (std::size_t i = 0; i < n_; ++i) {
            boxes_[i] = BoxOf(c_[i]);
            SetEnds(i, false);
        }
    }

    void NearestNeighbour();
    void Improve();
    TCutPlan Result() const;

private:
    bool Usable(std::size_t i) const { return !c_[i].Points.empty(); }
    void SetEnds(std::size_t i, bool reversed) {
        const auto& pts = c_[i].Points;
        if (pts.empty()) {
            entry_[i] = exit_[i] = from_;
            return;
        }
        reversed_[i] = reversed ? 1 : 0;
        entry_[i] = reversed ? pts.back() : pts.front();
        exit_[i] = c_[i].Closed ? entry_[i] : (reversed ? pts.front() : pts.back());
    }
    bool Flippable(std::size_t i) const { return c_[i].Closed || !c_[i].FixedStart; }
    // The cheapest way through contour i from P (to Q when given): the cost,
    // and the entry, exit and direction that give it.
    // Ways that cannot cost less than `limit` may be left unexplored: the
    // result is then infinite.
    double Via(std::size_t i, const TPlanePoint& p, const TPlanePoint* q, TPlanePoint& in, TPlanePoint& out,
               bool& rev, double limit = kInf) const;
    TPlanePoint PrevExit(std::size_t k) const {
        return k == 0 ? from_ : exit_[static_cast<std::size_t>(tour_[k - 1])];
    }
    double EdgeIn(std::size_t k) const {
        return Dist(PrevExit(k), entry_[static_cast<std::size_t>(tour_[k])]);
    }
    void Renumber(std::size_t lo, std::size_t hi) {
        for (std::size_t k = lo; k <= hi && k < tour_.size(); ++k)
            pos_[static_cast<std::size_t>(tour_[k])] = k;
    }
    void Neighbours();
    bool OrOpt();
    bool TwoOpt();
    bool ChooseStarts();

    std::span<const TCutContour> c_;
    TPlanePoint from_;
    const std::vector<int>& parent_;
    std::size_t n_;
    std::vector<std::vector<int>> children_;
    std::vector<TPlanePoint> entry_, exit_;
    std::vector<char> reversed_;
    std::vector<TBox> boxes_;
    std::vector<int> tour_;
    std::vector<std::size_t> pos_;
    std::vector<std::vector<int>> near_;
};

double TTourPlanner::Via(std::size_t i, const TPlanePoint& p, const TPlanePoint* q, TPlanePoint& in,
                         TPlanePoint& out, bool& rev, double limit) const {
    const TCutContour& c = c_[i];
    const auto& pts = c.Points;
    rev = false;
    // Every way through the contour touches its box.
    if (boxes_[i].Valid() && boxes_[i].DistanceTo(p) + (q ? boxes_[i].DistanceTo(*q) : 0) >= limit)
        return kInf;
    if (c.Closed && !c.FixedStart && pts.size() > 1) {
        double best = kInf;
        for (std::size_t k = 0, m = pts.size(); k < m; ++k) {
            const TPlanePoint& a = pts[k];
            const TPlanePoint& b = pts[(k + 1) % m];
            const TPlanePoint x = q ? BestVia(p, *q, a, b) : Lerp(a, b, FootT(p, a, b));
            const double cost = Dist(p, x) + (q ? Dist(x, *q) : 0);
            if (cost < best) {
                best = cost;
                in = x;
            }
        }
        out = in;
        return best;
    }
    auto costOf = [&](const TPlanePoint& s, const TPlanePoint& e) {
        return Dist(p, s) + (q ? Dist(e, *q) : 0);
    };
    const TPlanePoint s = pts.front(), e = c.Closed ? pts.front() : pts.back();
    const double forward = costOf(s, e);
    if (!c.Closed && !c.FixedStart) {
        const double backward = costOf(e, s);
        if (backward < forward) {
            rev = true;
            in = e;
            out = s;
            return backward;
        }
    }
    in = s;
    out = e;
    return forward;
}

void TTourPlanner::NearestNeighbour() {
    tour_.clear();
    tour_.reserve(n_);
    std::vector<int> pending(n_, 0);
    for (std::size_t i = 0; i < n_; ++i) pending[i] = static_cast<int>(children_[i].size());
    // The contours that can be cut next: in a grid, or (without points) at once.
    std::vector<int> available, pointless;
    std::vector<char> done(n_, 0);
    TBox all;
    for (const auto& b : boxes_)
        if (b.Valid()) all.Add(b);
    if (!all.Valid()) all.Add(from_);
    TBoxGrid grid;
    // Rebuilt when the number of contours in it strays far from the number of cells.
    auto rebuild = [&] {
        std::erase_if(available, [&](int i) { return done[static_cast<std::size_t>(i)] != 0; });
        grid.Build(all, std::max<std::size_t>(1, available.size()));
        for (int i : available) grid.Insert(i, boxes_[static_cast<std::size_t>(i)]);
    };
    std::size_t live = 0;
    auto release = [&](std::size_t i, bool insert) {
        if (!Usable(i)) {
            pointless.push_back(static_cast<int>(i));
            return;
        }
        available.push_back(static_cast<int>(i));
        ++live;
        if (insert) grid.Insert(static_cast<int>(i), boxes_[i]);
    };
    for (std::size_t i = 0; i < n_; ++i)
        if (pending[i] == 0) release(i, false);
    rebuild();
    std::vector<std::size_t> stamp(n_, 0);
    std::size_t query = 0;
    TPlanePoint at = from_;
    while (tour_.size() < n_) {
        int best = -1;
        TPlanePoint bestIn = at, bestOut = at;
        bool bestRev = false;
        if (!pointless.empty()) {
            best = pointless.back();
            pointless.pop_back();
        } else {
            if (live * 16 < grid.CellCount() || live > 4 * grid.CellCount() + 16) rebuild();
            ++query;
            double bestD = kInf;
            const std::size_t cx = grid.CellX(at.X), cy = grid.CellY(at.Y);
            for (std::size_t r = 0;; ++r) {
                if (best >= 0 && grid.RingBound(r) > bestD) break;
                const bool any = grid.Ring(cx, cy, r, [&](std::size_t x, std::size_t y) {
                    auto& cell = grid.Cell(x, y);
                    std::erase_if(cell, [&](int i) { return done[static_cast<std::size_t>(i)] != 0; });
                    for (int i : cell) {
                        const auto u = static_cast<std::size_t>(i);
                        if (stamp[u] == query) continue;
                        stamp[u] = query;
                        TPlanePoint in, out;
                        bool rev;
                        const double d =
                            Via(u, at, nullptr, in, out, rev, best < 0 ? kInf : bestD * (1 + 1e-12) + 1e-300);
                        if (d < bestD || (d == bestD && i < best)) {
                            bestD = d;
                            best = i;
                            bestIn = in;
                            bestOut = out;
                            bestRev = rev;
                        }
                    }
                });
                if (!any) break;
            }
            if (best < 0) break;  // cannot happen: something is always ready
            --live;
        }
        const auto b = static_cast<std::size_t>(best);
        done[b] = 1;
        tour_.push_back(best);
        if (Usable(b)) {
            reversed_[b] = bestRev ? 1 : 0;
            entry_[b] = bestIn;
            exit_[b] = bestOut;
            at = bestOut;
        }
        if (parent_[b] >= 0) {
            const auto p = static_cast<std::size_t>(parent_[b]);
            if (--pending[p] == 0) release(p, true);
        }
    }
    pos_.assign(n_, 0);
    if (n_ > 0) Renumber(0, n_ - 1);
}

void TTourPlanner::Neighbours() {
    // The few contours whose box centres are nearest, through a grid of centres.
    constexpr std::size_t kNear = 8;
    near_.assign(n_, {});
    TBox all;
    std::vector<TPlanePoint> centre(n_);
    for (std::size_t i = 0; i < n_; ++i) {
        centre[i] = boxes_[i].Valid() ? boxes_[i].Centre() : from_;
        all.Add(centre[i]);
    }
    TBoxGrid grid;
    grid.Build(all, n_ / 2 + 1);
    for (std::size_t i = 0; i < n_; ++i) {
        TBox b;
        b.Add(centre[i]);
        grid.Insert(static_cast<int>(i), b);
    }
    std::vector<std::pair<double, int>> found;
    for (std::size_t i = 0; i < n_; ++i) {
        found.clear();
        const std::size_t cx = grid.CellX(centre[i].X), cy = grid.CellY(centre[i].Y);
        for (std::size_t r = 0;; ++r) {
            if (found.size() >= kNear && grid.RingBound(r) > found[kNear - 1].first) break;
            const bool any = grid.Ring(cx, cy, r, [&](std::size_t x, std::size_t y) {
                for (int j : grid.Cell(x, y))
                    if (static_cast<std::size_t>(j) != i)
                        found.emplace_back(Dist(centre[i], centre[static_cast<std::size_t>(j)]), j);
            });
            std::sort(found.begin(), found.end());
            if (found.size() > kNear) found.resize(kNear);
            if (!any) break;
        }
        for (const auto& f : found) near_[i].push_back(f.second);
    }
}

bool TTourPlanner::OrOpt() {
    bool improved = false;
    for (std::size_t x = 0; x < n_; ++x) {
        if (!Usable(x)) continue;
        const std::size_t i = pos_[x];
        // What taking x out of the tour saves.
        const TPlanePoint pe = PrevExit(i);
        const bool last = i + 1 == n_;
        const double out =
            Dist(pe, entry_[x]) + (last ? 0
                                        : Dist(exit_[x], entry_[static_cast<std::size_t>(tour_[i + 1])]) -
                                              Dist(pe, entry_[static_cast<std::size_t>(tour_[i + 1])]));
        // x stays after its children and before its parent.
        long long lo = -1, hi = static_cast<long long>(n_);
        for (int ch : children_[x])
            lo = std::max(lo, static_cast<long long>(pos_[static_cast<std::size_t>(ch)]));
        if (parent_[x] >= 0) hi = static_cast<long long>(pos_[static_cast<std::size_t>(parent_[x])]);
        double bestGain = kMinGain;
        long long bestAfter = -2;  // insert after this position (-1: first)
        TPlanePoint bestIn{}, bestOut{};
        bool bestRev = false;
        auto tryAfter = [&](long long k) {
            // Between tour[k] and tour[k + 1], positions of the current tour.
            if (k == static_cast<long long>(i) || k == static_cast<long long>(i) - 1) return;
            if (k < lo || k + 1 > hi) return;
            const TPlanePoint a =
                k < 0 ? from_ : exit_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(k)])];
            const bool atEnd = k + 1 >= static_cast<long long>(n_);
            const TPlanePoint* b =
                atEnd ? nullptr : &entry_[static_cast<std::size_t>(tour_[static_cast<std::size_t>(k + 1)])];
            TPlanePoint in, outp;
            bool rev;
            const double base = b ? Dist(a, *b) : 0;
            const double cost = Via(x, a, b, in, outp, rev, out - bestGain + base) - base;
            const double gain = out - cost;
            if (gain > bestGain) {
                bestGain = gain;
                bestAfter = k;
                bestIn = in;
                bestOut = outp;
                bestRev = rev;
            }
        };
        tryAfter(-1);
        for (int c : near_[x]) {
            const auto k = static_cast<long long>(pos_[static_cast<std::size_t>(c)]);
            tryAfter(k);
            tryAfter(k - 1);
        }
        if (bestAfter < -1) continue;
        // Move x: the insertion point counts positions of the tour with x in it.
        tour_.erase(tour_.begin() + static_cast<std::ptrdiff_t>(i));
        const std::size_t to =
            static_cast<std::size_t>(bestAfter + 1) - (static_cast<long long>(i) <= bestAfter ? 1 : 0);
        tour_.insert(tour_.begin() + static_cast<std::ptrdiff_t>(to), static_cast<int>(x));
        Renumber(std::min(i, to), std::max(i, to));
        reversed_[x] = bestRev ? 1 : 0;
        entry_[x] = bestIn;
        exit_[x] = bestOut;
        improved = true;
    }
    return improved;
}

bool TTourPlanner::TwoOpt() {
    bool improved = false;
    std::vector<char> inRange(n_, 0);
    for (std::size_t a = 0; a < n_; ++a) {
        for (int cc : near_[a]) {
            // Reverse tour[i .. j] so that a (at i - 1) is followed by c.
            const std::size_t i = pos_[a] + 1, j = pos_[static_cast<std::size_t>(cc)];
            // Long stretches cost more to check than they are likely to gain.
            if (j < i + 1 || j - i > kMaxStretch) continue;
            const auto ti = static_cast<std::size_t>(tour_[i]), tj = static_cast<std::size_t>(tour_[j]);
            const TPlanePoint pe = exit_[a];
            const bool atEnd = j + 1 >= n_;
            const TPlanePoint* next = atEnd ? nullptr : &entry_[static_cast<std::size_t>(tour_[j + 1])];
            const double before = Dist(pe, entry_[ti]) + (next ? Dist(exit_[tj], *next) : 0);
            const double after = Dist(pe, exit_[tj]) + (next ? Dist(entry_[ti], *next) : 0);
            if (before - after <= kMinGain) continue;
            // The stretch must hold no contour with the one around it, and no fixed open one.
            bool ok = true;
            for (std::size_t k = i; k <= j; ++k) inRange[static_cast<std::size_t>(tour_[k])] = 1;
            for (std::size_t k = i; k <= j && ok; ++k) {
                const auto t = static_cast<std::size_t>(tour_[k]);
                if (!Flippable(t) || (parent_[t] >= 0 && inRange[static_cast<std::size_t>(parent_[t])]))
                    ok = false;
            }
            for (std::size_t k = i; k <= j; ++k) inRange[static_cast<std::size_t>(tour_[k])] = 0;
            if (!ok) continue;
            std::reverse(tour_.begin() + static_cast<std::ptrdiff_t>(i),
                         tour_.begin() + static_cast<std::ptrdiff_t>(j) + 1);
            for (std::size_t k = i; k <= j; ++k) {
                const auto t = static_cast<std::size_t>(tour_[k]);
                if (!c_[t].Closed) {
                    std::swap(entry_[t], exit_[t]);
                    reversed_[t] = reversed_[t] ? 0 : 1;
                }
            }
            Renumber(i, j);
            improved = true;
        }
    }
    return improved;
}

bool TTourPlanner::ChooseStarts() {
    bool improved = false;
    for (std::size_t k = 0; k < n_; ++k) {
        const auto x = static_cast<std::size_t>(tour_[k]);
        if (!Usable(x)) continue;
        const TPlanePoint pe = PrevExit(k);
        const TPlanePoint* next = k + 1 < n_ ? &entry_[static_cast<std::size_t>(tour_[k + 1])] : nullptr;
        const double now = Dist(pe, entry_[x]) + (next ? Dist(exit_[x], *next) : 0);
        TPlanePoint in, out;
        bool rev;
        const double cost = Via(x, pe, next, in, out, rev, now);
        if (cost < now - kMinGain) {
            entry_[x] = in;
            exit_[x] = out;
            reversed_[x] = rev ? 1 : 0;
            improved = true;
        }
    }
    return improved;
}

void TTourPlanner::Improve() {
    if (n_ < 2) {
        ChooseStarts();
        return;
    }
    Neighbours();
    for (int round = 0; round < 12; ++round) {
        bool any = ChooseStarts();
        any = OrOpt() || any;
        any = TwoOpt() || any;
        if (!any) break;
    }
}

TCutPlan TTourPlanner::Result() const {
    TCutPlan plan;
    plan.Steps.reserve(tour_.size());
    for (int t : tour_) {
        const auto u = static_cast<std::size_t>(t);
        plan.Steps.push_back({u, entry_[u], exit_[u], reversed_[u] != 0});
    }
    plan.Travel = PlanTravel(plan.Steps, from_);
    return plan;
}

TCutStep DrawnStep(std::span<const TCutContour> contours, std::size_t i, const TPlanePoint& from) {
    const auto& pts = contours[i].Points;
    if (pts.empty()) return {i, from, from, false};
    return {i, pts.front(), contours[i].Closed ? pts.front() : pts.back(), false};
}

}  // namespace

std::string_view CutOrderName(std::uint8_t order) {
    switch (static_cast<ECutOrder>(order)) {
        case ECutOrder::AsDrawn:
            return "as-drawn";
        case ECutOrder::InnerFirst:
            return "inner-first";
        case ECutOrder::Shortest:
            return "shortest";
        default:
            return "method";
    }
}

TCutContour CutContourOf(const TACurva& curve, double chordTol, bool fixedStart) {
    TCutContour c;
    c.Closed = curve.Closed;
    c.FixedStart = fixedStart;
    if (curve.Vertices.empty()) return c;
    c.Points.push_back(curve.Vertices.front().Point);
    const double tol = std::max(chordTol, 1e-6);
    for (std::size_t i = 1; i < curve.Vertices.size(); ++i) {
        const TSpan s = TSpan::Of(curve.Vertices[i - 1], curve.Vertices[i]);
        if (s.IsArc()) {
            const double r = s.Radius(), sweep = s.Sweep();
            // Chords of at most the tolerance's sagitta, at least one per quarter turn.
            const double step = r > tol ? 2 * std::acos(1 - tol / r) : std::numbers::pi / 2;
            const int n =
                std::clamp(static_cast<int>(std::ceil(sweep / std::min(step, std::numbers::pi / 2))), 1, 256);
            for (int k = 1; k < n; ++k) c.Points.push_back(s.PointAt(static_cast<double>(k) / n));
        }
        c.Points.push_back(s.E);
    }
    if (c.Closed && c.Points.size() > 1 && Dist(c.Points.front(), c.Points.back()) <= 1e-12)
        c.Points.pop_back();
    return c;
}

std::vector<int> EnclosingContours(std::span<const TCutContour> contours) {
    const std::size_t n = contours.size();
    std::vector<int> parent(n, -1);
    std::vector<TBox> boxes(n);
    std::vector<double> area(n, 0);
    TBox all;
    for (std::size_t i = 0; i < n; ++i) {
        boxes[i] = BoxOf(contours[i]);
        if (boxes[i].Valid()) all.Add(boxes[i]);
        if (contours[i].Closed && contours[i].Points.size() > 2) area[i] = AbsArea(contours[i].Points);
    }
    if (!all.Valid()) return parent;
    // Points closer than this to an outline count as on it.
    const double tol = 1e-9 * (1 + std::max({std::fabs(all.MinX), std::fabs(all.MaxX), std::fabs(all.MinY),
                                             std::fabs(all.MaxY), all.MaxX - all.MinX, all.MaxY - all.MinY}));
    TBoxGrid grid;
    grid.Build(all, n);
    for (std::size_t i = 0; i < n; ++i)
        if (area[i] > 0) grid.Insert(static_cast<int>(i), boxes[i]);
    // Smallest outlines first: the first one around a contour is the one directly around it.
    grid.SortCells([&](int x, int y) {
        const double ax = area[static_cast<std::size_t>(x)], ay = area[static_cast<std::size_t>(y)];
        return ax != ay ? ax < ay : x < y;
    });
    for (std::size_t a = 0; a < n; ++a) {
        const auto& pts = contours[a].Points;
        if (pts.empty()) continue;
        const TPlanePoint c = boxes[a].Centre();
        for (int bi : grid.Cell(grid.CellX(c.X), grid.CellY(c.Y))) {
            const auto b = static_cast<std::size_t>(bi);
            if (b == a || !boxes[a].Within(boxes[b], tol)) continue;
            if (contours[a].Closed && !(area[b] > area[a])) continue;
            // The first point of a off b's outline decides; one lying
            // wholly on it is not inside.
            int side = -1;
            for (std::size_t k = 0; k < pts.size() && side < 0; ++k)
                side = PointInPolygon(pts[k], contours[b].Points, tol);
            if (side == 1) {
                parent[a] = bi;
                break;
            }
        }
    }
    return parent;
}

double PlanTravel(std::span<const TCutStep> steps, const TPlanePoint& from) {
    double travel = 0;
    TPlanePoint at = from;
    for (const auto& s : steps) {
        travel += Dist(at, s.Start);
        at = s.End;
    }
    return travel;
}

TCutPlan PlanNearestNeighbour(std::span<const TCutContour> contours, const TPlanePoint& from) {
    const std::vector<int> parent = EnclosingContours(contours);
    TTourPlanner planner(contours, from, parent);
    planner.NearestNeighbour();
    return planner.Result();
}

TCutPlan PlanCuts(std::span<const TCutContour> contours, const TPlanePoint& from, ECutOrder order) {
    const std::size_t n = contours.size();
    TCutPlan plan;
    if (order == ECutOrder::Shortest) {
        const std::vector<int> parent = EnclosingContours(contours);
        TTourPlanner planner(contours, from, parent);
        planner.NearestNeighbour();
        planner.Improve();
        return planner.Result();
    }
    if (order == ECutOrder::InnerFirst) {
        // In drawing order, each contour once everything inside it is cut
        // (depth first, children in drawing order).
        const std::vector<int> parent = EnclosingContours(contours);
        std::vector<std::vector<std::size_t>> children(n);
        for (std::size_t i = 0; i < n; ++i)
            if (parent[i] >= 0) children[static_cast<std::size_t>(parent[i])].push_back(i);
        std::vector<char> cut(n, 0);
        std::vector<std::pair<std::size_t, std::size_t>> stack;  // contour, next child
        for (std::size_t first = 0; first < n; ++first) {
            if (cut[first]) continue;
            stack.emplace_back(first, 0);
            while (!stack.empty()) {
                auto& [c, next] = stack.back();
                if (next < children[c].size()) {
                    const std::size_t child = children[c][next++];
                    if (!cut[child]) stack.emplace_back(child, 0);
                } else {
                    cut[c] = 1;
                    plan.Steps.push_back(DrawnStep(contours, c, from));
                    stack.pop_back();
                }
            }
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) plan.Steps.push_back(DrawnStep(contours, i, from));
    }
    plan.Travel = PlanTravel(plan.Steps, from);
    return plan;
}

}  // namespace vornik
