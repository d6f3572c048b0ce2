#include "machining/segment_offset.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <tuple>

#include "geometry/intersections.h"
#include "geometry/plane.h"

namespace vornik {

namespace {

// Two straight segments turning by at most this much are extended to meet
// instead of being joined by a tiny arc.
constexpr double kExtendAngle = kPi / 180;
// A loop whose first segment comes this much closer than the offset distance
// to the source curve belongs to a cut-away overlap.
constexpr double kAcceptSlack = 0.01;

double Angle(const TPlanePoint& from, const TPlanePoint& to) {
    return std::atan2(to.Y - from.Y, to.X - from.X);
}

// a brought into (-pi, pi].
double Wrap(double a) {
    while (a <= -kPi) a += 2 * kPi;
    while (a > kPi) a -= 2 * kPi;
    return a;
}

// The arc as the intersection functions take it: counter-clockwise from S to E.
TArcDesc ArcDescOf(const TNcAutoPoly& s) {
    const TPlanePoint& from = s.Bulge > 0 ? s.StartPoint : s.EndPoint;
    const TPlanePoint& to = s.Bulge > 0 ? s.EndPoint : s.StartPoint;
    TArcDesc arc = MakeArcDesc(s.CenterPoint, PlaneDistance(from, s.CenterPoint), Angle(s.CenterPoint, from),
                               Angle(s.CenterPoint, to));
    arc.S = from;  // keep the exact end points, not their round trip through angles
    arc.E = to;
    return arc;
}

double DistanceToSegment(const TNcAutoPoly& s, const TPlanePoint& p) {
    if (!s.IsArc()) return PlaneDistance(p, ClosestPointOnSegment(s.StartPoint, s.EndPoint, p));
    const double r = PlaneDistance(s.StartPoint, s.CenterPoint);
    return PlaneDistance(
        p, NearestPointOnArcDir(s.CenterPoint, s.StartPoint, s.EndPoint, s.Bulge > 0 ? 1 : -1, r, p));
}

struct TBox {
    double MinX, MinY, MaxX, MaxY;
    bool Overlaps(const TBox& o, double tol) const {
        return MinX <= o.MaxX + tol && o.MinX <= MaxX + tol && MinY <= o.MaxY + tol && o.MinY <= MaxY + tol;
    }
};

// A box that holds the segment (the whole circle for arcs: cheap and enough
// to skip far pairs).
TBox BoxOf(const TNcAutoPoly& s) {
    if (s.IsArc()) {
        const double r = PlaneDistance(s.StartPoint, s.CenterPoint);
        return {s.CenterPoint.X - r, s.CenterPoint.Y - r, s.CenterPoint.X + r, s.CenterPoint.Y + r};
    }
    return {std::min(s.StartPoint.X, s.EndPoint.X), std::min(s.StartPoint.Y, s.EndPoint.Y),
            std::max(s.StartPoint.X, s.EndPoint.X), std::max(s.StartPoint.Y, s.EndPoint.Y)};
}

// The segments filed under the cells of a grid their boxes touch, so the
// ones near a box are found without looking at all of them. A box over many
// cells (the whole circle of a wide arc) is kept aside and offered to every
// query: it costs what it always cost, and the grid stays small. The grid's
// size is set by the first boxes; later ones are filed within it.
class TBoxGrid {
public:
    TBoxGrid(const std::vector<TBox>& boxes, double tol) : tol_(tol) {
        double minX = HUGE_VAL, minY = HUGE_VAL, maxX = -HUGE_VAL, maxY = -HUGE_VAL, dims = 0;
        for (const TBox& b : boxes) {
            minX = std::min(minX, b.MinX);
            minY = std::min(minY, b.MinY);
            maxX = std::max(maxX, b.MaxX);
            maxY = std::max(maxY, b.MaxY);
            dims += std::max(b.MaxX - b.MinX, b.MaxY - b.MinY);
        }
        const double n = static_cast<double>(boxes.size()), w = maxX - minX, h = maxY - minY;
        if (boxes.empty() || !std::isfinite(w) || !std::isfinite(h)) {
            nx_ = ny_ = 0;  // everything aside
        } else {
            cell_ = std::max({std::sqrt(w * h / n), std::max(w, h) / n, dims / n, 4 * tol, 1e-9});
            while ((w / cell_ + 1) * (h / cell_ + 1) > 4 * n + 16) cell_ *= 2;
            x0_ = minX - tol;
            y0_ = minY - tol;
            nx_ = static_cast<std::size_t>((w + 2 * tol) / cell_) + 1;
            ny_ = static_cast<std::size_t>((h + 2 * tol) / cell_) + 1;
            cells_.resize(nx_ * ny_);
        }
        for (std::size_t i = 0; i < boxes.size(); ++i) Add(i, boxes[i]);
    }

    void Add(std::size_t item, const TBox& b) {
        if (cells_.empty()) {
            big_.push_back(item);
            return;
        }
        const auto [ix0, iy0, ix1, iy1] = Cells(b);
        if ((ix1 - ix0 + 1) * (iy1 - iy0 + 1) > kMaxCells) {
            big_.push_back(item);
            return;
        }
        for (std::size_t y = iy0; y <= iy1; ++y)
            for (std::size_t x = ix0; x <= ix1; ++x) cells_[y * nx_ + x].push_back(item);
    }

    // The items filed where `b` lies (each at least once): every item whose
    // box overlaps b is among them.
    void Near(const TBox& b, std::vector<std::size_t>& out) const {
        out.assign(big_.begin(), big_.end());
        if (cells_.empty()) return;
        const auto [ix0, iy0, ix1, iy1] = Cells(b);
        for (std::size_t y = iy0; y <= iy1; ++y)
            for (std::size_t x = ix0; x <= ix1; ++x) {
                const auto& c = cells_[y * nx_ + x];
                out.insert(out.end(), c.begin(), c.end());
            }
    }

private:
    static constexpr std::size_t kMaxCells = 64;

    std::size_t Index(double v, double origin, std::size_t count) const {
        const double k = std::floor((v - origin) / cell_);
        if (!(k > 0)) return 0;
        return std::min(count - 1, static_cast<std::size_t>(std::min(k, 1e15)));
    }
    std::tuple<std::size_t, std::size_t, std::size_t, std::size_t> Cells(const TBox& b) const {
        return {Index(b.MinX - tol_, x0_, nx_), Index(b.MinY - tol_, y0_, ny_),
                Index(b.MaxX + tol_, x0_, nx_), Index(b.MaxY + tol_, y0_, ny_)};
    }

    double tol_ = 0, cell_ = 1, x0_ = 0, y0_ = 0;
    std::size_t nx_ = 0, ny_ = 0;
    std::vector<std::vector<std::size_t>> cells_;
    std::vector<std::size_t> big_;
};

// Where the segment `s` reaches p, as a number growing along it: the
// distance for straight segments, the sweep from the start for arcs.
double Along(const TNcAutoPoly& s, const TPlanePoint& p) {
    if (!s.IsArc()) return PlaneDistance(s.StartPoint, p);
    double a = Angle(s.CenterPoint, p) - Angle(s.CenterPoint, s.StartPoint);
    if (s.Bulge < 0) a = -a;
    while (a < 0) a += 2 * kPi;
    while (a >= 2 * kPi) a -= 2 * kPi;
    return a;
}

// The part of `s` from a to b (both on it); arcs keep their centre and get
// the bulge of the part's sweep.
TNcAutoPoly Part(const TNcAutoPoly& s, const TPlanePoint& a, const TPlanePoint& b) {
    TNcAutoPoly part = s;
    part.StartPoint = a;
    part.EndPoint = b;
    if (s.IsArc()) {
        double sweep = Along(s, b) - Along(s, a);
        if (sweep <= 0) sweep += 2 * kPi;
        part.Bulge = std::tan(sweep / 4) * (s.Bulge > 0 ? 1 : -1);
    }
    return part;
}

}  // namespace

TPlanePoint TNcAutoPoly::BulgeCenter() const {
    const double x1 = StartPoint.X, y1 = StartPoint.Y, x2 = EndPoint.X, y2 = EndPoint.Y;
    const double k = (1 / Bulge - Bulge) / 2;
    return {(x1 + x2 - (y2 - y1) * k) / 2, (y1 + y2 + (x2 - x1) * k) / 2};
}

double TNcAutoPoly::StartDirection() const {
    if (!IsArc()) return Angle(StartPoint, EndPoint);
    return Angle(CenterPoint, StartPoint) + (Bulge > 0 ? kPi / 2 : -kPi / 2);
}

double TNcAutoPoly::EndDirection() const {
    if (!IsArc()) return Angle(StartPoint, EndPoint);
    return Angle(CenterPoint, EndPoint) + (Bulge > 0 ? kPi / 2 : -kPi / 2);
}

TSegmentOffset::TSegmentOffset(double systemTol, double chainTol, IProgress* progress)
    : systemTol_(systemTol), chainTol_(chainTol), progress_(progress) {}

TNcLista TSegmentOffset::Segments(const TACurva& curve) const {
    TNcLista list;
    for (int i = 1; i < curve.Count(); ++i) {
        const TAVertice& a = curve.Vertices[static_cast<std::size_t>(i - 1)];
        const TAVertice& b = curve.Vertices[static_cast<std::size_t>(i)];
        if (IsSamePlanePoint(a.Point, b.Point, systemTol_)) continue;
        TNcAutoPoly s;
        s.StartPoint = a.Point;
        s.EndPoint = b.Point;
        if (b.Kind != kStraight) {
            const double sweep = TSpan::Of(a, b).Sweep();
            if (sweep > 0) {
                s.Bulge = std::tan(sweep / 4) * (b.Kind == kArcCCW ? 1 : -1);
                s.CenterPoint = b.Center;
            }
        }
        list.push_back(s);
    }
    return list;
}

TNcLista TSegmentOffset::MoveAndJoin(const TNcLista& source, bool closed, double d) const {
    const std::size_t n = source.size();
    TNcLista moved;
    moved.reserve(n);
    for (const auto& s : source) {
        TNcAutoPoly m = s;
        if (!s.IsArc()) {
            std::tie(m.StartPoint, m.EndPoint) = OffsetSegment(s.StartPoint, s.EndPoint, d);
        } else {
            // Counter-clockwise arcs have the centre on their left.
            const double r = PlaneDistance(s.StartPoint, s.CenterPoint);
            const double scale = (s.Bulge > 0 ? r - d : r + d) / r;
            m.StartPoint = s.CenterPoint + (s.StartPoint - s.CenterPoint) * scale;
            m.EndPoint = s.CenterPoint + (s.EndPoint - s.CenterPoint) * scale;
        }
        moved.push_back(m);
    }

    // Joins prev (ending at Q) and next (starting at R) around the unmoved
    // corner point P; returns the connecting arc of a rounded gap, if any.
    auto join = [&](TNcAutoPoly& prev, TNcAutoPoly& next, std::size_t a,
                    std::size_t b) -> std::optional<TNcAutoPoly> {
        const TPlanePoint P = source[a].EndPoint, Q = prev.EndPoint, R = next.StartPoint;
        const double a1 = source[a].EndDirection(), a2 = source[b].StartDirection();
        const double turn = Wrap(a2 - a1);
        const bool uTurn = std::fabs(turn) > kPi - 1e-9;
        const double gapLen = PlaneDistance(Q, R);
        const bool bothStraight = !source[a].IsArc() && !source[b].IsArc();
        auto extend = [&] {
            double h = (kPi - Wrap(a1 - a2)) / 2;
            if (std::fabs(std::sin(h)) < 0.04) h = kPi / 2;
            const TPlanePoint m = P + TPlanePoint{std::cos(a1 + h), std::sin(a1 + h)} * (d / std::sin(h));
            prev.EndPoint = m;
            next.StartPoint = m;
        };
        // The moved segments part from each other when the corner turns away
        // from the offset side (or turns back on itself).
        const bool gap = gapLen > systemTol_ && (turn * d < 0 || uTurn);
        if (gap) {
            const double e = uTurn ? (d > 0 ? -kPi : kPi) : turn;
            if (gapLen > chainTol_ && !(bothStraight && std::fabs(e) <= kExtendAngle)) {
                TNcAutoPoly arc;
                arc.StartPoint = Q;
                arc.EndPoint = R;
                arc.Bulge = std::tan(e / 4);
                arc.CenterPoint = P;
                return arc;
            }
            if (bothStraight)
                extend();
            else
                next.StartPoint = Q;
        } else if (gapLen <= chainTol_) {
            next.StartPoint = Q;
        }
        // Otherwise an overlap: the crossing is found and cut by the split.
        return std::nullopt;
    };

    TNcLista out;
    out.reserve(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0) {
            TNcAutoPoly next = moved[i];
            const auto arc = join(out.back(), next, i - 1, i);
            if (arc) out.push_back(*arc);
            out.push_back(next);
        } else {
            out.push_back(moved[0]);
        }
    }
    if (closed && n > 1) {
        TNcAutoPoly first = out.front();
        const auto arc = join(out.back(), first, n - 1, 0);
        out.front() = first;
        if (arc) out.push_back(*arc);
    }
    // Arcs shrunk to their centre leave points that the joins already bridged.
    std::erase_if(
        out, [&](const TNcAutoPoly& s) { return IsSamePlanePoint(s.StartPoint, s.EndPoint, systemTol_); });
    return out;
}

void TSegmentOffset::Split(TNcLista& list) {
    auto crossings = [&](const TNcAutoPoly& a, const TNcAutoPoly& b) {
        std::vector<TPlanePoint> pts;
        if (!a.IsArc() && !b.IsArc()) {
            if (auto x = SegmentIntersection(a.StartPoint, a.EndPoint, b.StartPoint, b.EndPoint))
                pts.push_back(*x);
        } else if (!a.IsArc()) {
            SegmentArcIntersections(a.StartPoint, a.EndPoint, ArcDescOf(b), pts);
        } else if (!b.IsArc()) {
            SegmentArcIntersections(b.StartPoint, b.EndPoint, ArcDescOf(a), pts);
        } else {
            ArcArcIntersections(ArcDescOf(a), ArcDescOf(b), pts);
        }
        // Only crossings strictly inside both segments split them.
        std::erase_if(pts, [&](const TPlanePoint& p) {
            return IsSamePlanePoint(p, a.StartPoint, systemTol_) ||
                   IsSamePlanePoint(p, a.EndPoint, systemTol_) ||
                   IsSamePlanePoint(p, b.StartPoint, systemTol_) ||
                   IsSamePlanePoint(p, b.EndPoint, systemTol_);
        });
        return pts;
    };
    auto parts = [&](const TNcAutoPoly& s, std::vector<TPlanePoint> pts) {
        std::sort(pts.begin(), pts.end(),
                  [&](const TPlanePoint& p, const TPlanePoint& q) { return Along(s, p) < Along(s, q); });
        TNcLista out;
        TPlanePoint from = s.StartPoint;
        for (const auto& p : pts) {
            if (IsSamePlanePoint(p, from, systemTol_)) continue;
            out.push_back(Part(s, from, p));
            from = p;
        }
        out.push_back(Part(s, from, s.EndPoint));
        return out;
    };
    // The grid files segments by a lasting number; a split retires the two
    // numbers it cuts and files its parts under new ones.
    constexpr std::size_t kGone = std::size_t(-1);
    std::vector<TBox> boxes;         // by number
    std::vector<std::size_t> ids;    // the number of each list position
    std::vector<std::size_t> where;  // the list position of each number, or kGone
    for (const auto& s : list) boxes.push_back(BoxOf(s));
    TBoxGrid grid(boxes, systemTol_);
    for (std::size_t k = 0; k < list.size(); ++k) {
        ids.push_back(k);
        where.push_back(k);
    }
    std::vector<std::size_t> near;
    const std::size_t tenth = std::max<std::size_t>(1, list.size() / 10);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (progress_ && i % tenth == 0 && progress_->StepNoTotal()) stopped_ = true;
        if (stopped_) return;
        // The later segments crossing segment i, in list order; after a
        // split segment i is its first part and is tested again.
        for (bool again = true; again;) {
            again = false;
            const TBox& box = boxes[ids[i]];
            grid.Near(box, near);
            for (std::size_t& n : near) n = where[n];
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            for (const std::size_t j : near) {
                if (j == kGone || j <= i || !box.Overlaps(boxes[ids[j]], systemTol_)) continue;
                const auto pts = crossings(list[i], list[j]);
                if (pts.empty()) continue;
                const TNcLista pj = parts(list[j], pts), pi = parts(list[i], pts);
                where[ids[i]] = where[ids[j]] = kGone;
                auto fresh = [&](const TNcLista& pieces) {
                    std::vector<std::size_t> out;
                    for (const auto& piece : pieces) {
                        out.push_back(boxes.size());
                        boxes.push_back(BoxOf(piece));
                        grid.Add(out.back(), boxes.back());
                        where.push_back(kGone);
                    }
                    return out;
                };
                const std::vector<std::size_t> idj = fresh(pj), idi = fresh(pi);
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(j), pj.begin(), pj.end());
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(j));
                ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(j), idj.begin(), idj.end());
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
                list.insert(list.begin() + static_cast<std::ptrdiff_t>(i), pi.begin(), pi.end());
                ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(i));
                ids.insert(ids.begin() + static_cast<std::ptrdiff_t>(i), idi.begin(), idi.end());
                for (std::size_t k = i; k < ids.size(); ++k) where[ids[k]] = k;
                again = true;
                break;
            }
        }
    }
}

std::vector<TNcLista> TSegmentOffset::WalkLoops(const TNcLista& list, const TNcLista& source, bool closed,
                                                double d) {
    std::vector<TNcLista> loops;
    std::vector<bool> used(list.size(), false);
    auto accept = [&](const TNcAutoPoly& first) {
        const double least = std::fabs(d) - kAcceptSlack;
        for (const auto& s : source)
            if (DistanceToSegment(s, first.StartPoint) < least ||
                DistanceToSegment(s, first.EndPoint) < least)
                return false;
        return true;
    };
    auto take = [&](const std::vector<std::size_t>& seq, std::size_t from) {
        TNcLista loop;
        for (std::size_t k = from; k < seq.size(); ++k) {
            loop.push_back(list[seq[k]]);
            used[seq[k]] = true;
        }
        loops.push_back(std::move(loop));
    };
    // The segments by their start points: a point box per segment.
    std::vector<TBox> starts;
    starts.reserve(list.size());
    for (const auto& s : list)
        starts.push_back({s.StartPoint.X, s.StartPoint.Y, s.StartPoint.X, s.StartPoint.Y});
    const TBoxGrid byStart(starts, systemTol_);
    std::vector<std::size_t> near;
    std::vector<int> position(list.size(), -1);
    const std::size_t tenth = std::max<std::size_t>(1, list.size() / 10);
    for (std::size_t start = 0; start < list.size(); ++start) {
        if (progress_ && start % tenth == 0 && progress_->StepNoTotal()) stopped_ = true;
        if (stopped_) break;
        if (used[start]) continue;
        std::vector<std::size_t> seq{start};
        position[start] = 0;
        while (seq.size() <= list.size()) {
            const TNcAutoPoly& cur = list[seq.back()];
            const double arriving = cur.EndDirection();
            TAngoloAssociato best;
            // In list order, each once: the first of equal turns wins.
            byStart.Near({cur.EndPoint.X, cur.EndPoint.Y, cur.EndPoint.X, cur.EndPoint.Y}, near);
            std::sort(near.begin(), near.end());
            near.erase(std::unique(near.begin(), near.end()), near.end());
            for (const std::size_t k : near) {
                if (used[k] || !IsSamePlanePoint(list[k].StartPoint, cur.EndPoint, systemTol_)) continue;
                double a = list[k].StartDirection() + kPi - arriving;
                a = std::fmod(a, 2 * kPi);
                if (a < 0) a += 2 * kPi;
                // Turning straight back is the last choice either way.
                if (a < 1e-9 || a > 2 * kPi - 1e-9) a = d > 0 ? -1 : 3 * kPi;
                // The outermost turn on the offset side; the first on equal angles.
                if (best.Segment < 0 || (d > 0 ? a > best.Angle : a < best.Angle))
                    best = {a, static_cast<int>(k)};
            }
            if (best.Segment < 0) {
                // A dead end: only the path from an open curve's start counts.
                if (!closed && start == 0 && accept(list[seq.front()])) take(seq, 0);
                break;
            }
            const auto next = static_cast<std::size_t>(best.Segment);
            if (position[next] >= 0) {
                const auto from = static_cast<std::size_t>(position[next]);
                if (accept(list[seq[from]])) take(seq, from);
                break;
            }
            position[next] = static_cast<int>(seq.size());
            seq.push_back(next);
        }
        for (const std::size_t k : seq) position[k] = -1;
    }
    return loops;
}

TACurva TSegmentOffset::ToCurve(const TNcLista& loop) const {
    TACurva c;
    c.AddVertex(TAVertice(loop.front().StartPoint, {0, 0}));
    for (const auto& s : loop) {
        if (s.IsArc())
            c.AddVertex(TAVertice(s.Bulge > 0 ? kArcCCW : kArcCW, s.EndPoint, s.CenterPoint, 0));
        else
            c.AddVertex(TAVertice(s.EndPoint, {0, 0}));
    }
    if (c.Count() > 2 && IsSamePlanePoint(c.Vertices.back().Point, c.Vertices.front().Point, systemTol_)) {
        c.Vertices.back().Point = c.Vertices.front().Point;
        c.Closed = true;
    }
    return c;
}

TListaDiCurve TSegmentOffset::OffsetCurve(const TACurva& curve, bool closed, double d) {
    const TNcLista source = Segments(curve);
    if (source.empty()) return {};
    TNcLista list = MoveAndJoin(source, closed, d);
    Split(list);
    if (stopped_) return {};
    TListaDiCurve result;
    for (const auto& loop : WalkLoops(list, source, closed, d)) {
        TACurva c = ToCurve(loop);
        c.Id = curve.Id;
        result.push_back(std::move(c));
    }
    return result;
}

void TSegmentOffset::Offset(TListaDiCurve& region, bool closed, double d) {
    TListaDiCurve out;
    for (const auto& c : region)
        for (auto& r : OffsetCurve(c, closed, d)) out.push_back(std::move(r));
    region = std::move(out);
}

}  // namespace vornik
