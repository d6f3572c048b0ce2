#include "machining/chains.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "geometry/plane.h"
#include "model/primitive_geometry.h"

namespace vornik {

// ---- objects as chain pieces ----

namespace {

TPlanePoint World(const TObject2D& o, const TPoint2D& p) {
    return PrimitivePlanePoint(p, o);
}

// +1 when the object's transformation keeps the sense of rotation, -1 when
// it mirrors.
int TransformSense(const TObject2D& o) {
    if (!o.HasTransform()) return 1;
    const TMatrix4 m = o.GetModelTransform();
    return m.M[0][0] * m.M[1][1] - m.M[0][1] * m.M[1][0] < 0 ? -1 : 1;
}

// The path points of a polyline-like object in drawing coordinates.
std::vector<TPlanePoint> PathPoints(const TObject2D& o) {
    std::vector<TPlanePoint> pts;
    if (const auto* poly = dynamic_cast<const TPolyline2D*>(&o)) {
        const TPointsSet2D& cps = poly->ControlPoints;
        for (int i = 0; i < cps.Count(); ++i) pts.push_back(World(o, cps.Get(i)));
        // A polygon's closing edge is implied: make it a real segment.
        if (dynamic_cast<const TPolygon2D*>(&o) && pts.size() > 1 && !(pts.front() == pts.back()))
            pts.push_back(pts.front());
        return pts;
    }
    if (const auto* outline = dynamic_cast<const TOutline2D*>(&o)) {
        // The profile exists only between Begin and End for curves that do not keep it.
        auto* curve = const_cast<TOutline2D*>(outline);
        curve->BeginUseProfilePoints();
        const TPointsSet2D& prof = curve->ProfilePoints();
        for (int i = 0; i < prof.Count(); ++i) pts.push_back(World(o, prof.Get(i)));
        curve->EndUseProfilePoints();
    }
    return pts;
}

struct TArcEnds {
    TPlanePoint C, S, E;
    std::int32_t Kind;
    bool Full;
};

TArcEnds ArcEnds(const TArco2D& arc) {
    TArcEnds a;
    a.C = World(arc, arc.ControlPoints.Get(0));
    // Control points 2 and 3 only give directions from the centre; the arc
    // runs between the points of its circle in those directions.
    a.S = World(arc, arc.StartOnArc());
    a.E = World(arc, arc.EndOnArc());
    a.Kind = (arc.Direction() == kArcCounterClockwise ? kArcCCW : kArcCW) * TransformSense(arc);
    a.Full = IsSamePlanePoint(a.S, a.E);
    return a;
}

struct TCircleEnds {
    TPlanePoint C;
    double R;
    TPlanePoint Start() const { return {C.X + R, C.Y}; }
};

TCircleEnds CircleEnds(const TCerchio2D& circle) {
    const TPlanePoint c = World(circle, circle.ControlPoints.Get(0));
    const TPlanePoint p = World(circle, circle.ControlPoints.Get(1));
    return {c, PlaneDistance(c, p)};
}

bool HasPoints(const TPrimitive2D& p, int n) {
    return p.ControlPoints.Count() >= n;
}

}  // namespace

bool IsChainable(const TObject2D& object) {
    return dynamic_cast<const TLine2D*>(&object) || dynamic_cast<const TOutline2D*>(&object);
}

std::optional<TEntXCatena> MakeChainLink(const TObject2D& object) {
    TEntXCatena link;
    link.ObjectId = object.ID;
    link.Object = &object;
    if (const auto* line = dynamic_cast<const TLine2D*>(&object)) {
        if (!HasPoints(*line, 2)) return std::nullopt;
        link.StartPoint = ToPoint2D(World(object, line->ControlPoints.Get(0)));
        link.EndPoint = ToPoint2D(World(object, line->ControlPoints.Get(1)));
        return link;
    }
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&object)) {
        if (!HasPoints(*circle, 2)) return std::nullopt;
        link.StartPoint = link.EndPoint = ToPoint2D(CircleEnds(*circle).Start());
        return link;
    }
    if (const auto* arc = dynamic_cast<const TArco2D*>(&object)) {
        if (!HasPoints(*arc, 4)) return std::nullopt;
        const TArcEnds a = ArcEnds(*arc);
        link.StartPoint = ToPoint2D(a.S);
        link.EndPoint = ToPoint2D(a.E);
        return link;
    }
    if (!dynamic_cast<const TOutline2D*>(&object)) return std::nullopt;
    const std::vector<TPlanePoint> pts = PathPoints(object);
    if (pts.size() < 2) return std::nullopt;
    link.StartPoint = ToPoint2D(pts.front());
    link.EndPoint = ToPoint2D(pts.back());
    return link;
}

void AppendObjectChainVertices(const TObject2D& object, bool swapped, std::vector<TAVertice>& v) {
    if (const auto* line = dynamic_cast<const TLine2D*>(&object)) {
        if (!HasPoints(*line, 2)) return;
        v.emplace_back(World(object, line->ControlPoints.Get(swapped ? 0 : 1)), 0);
        return;
    }
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&object)) {
        if (!HasPoints(*circle, 2)) return;
        const TCircleEnds c = CircleEnds(*circle);
        v.emplace_back(kArcCCW, TPlanePoint{c.C.X - c.R, c.C.Y}, c.C, 0);
        v.emplace_back(kArcCCW, c.Start(), c.C, 0);
        return;
    }
    if (const auto* arc = dynamic_cast<const TArco2D*>(&object)) {
        if (!HasPoints(*arc, 4)) return;
        const TArcEnds a = ArcEnds(*arc);
        const std::int32_t kind = swapped ? -a.Kind : a.Kind;
        const TPlanePoint end = swapped ? a.S : a.E;
        if (a.Full) v.emplace_back(kind, a.C * 2 - a.S, a.C, 0);
        v.emplace_back(kind, end, a.C, 0);
        return;
    }
    std::vector<TPlanePoint> pts = PathPoints(object);
    if (pts.size() < 2) return;
    if (swapped) std::reverse(pts.begin(), pts.end());
    for (std::size_t i = 1; i < pts.size(); ++i) v.emplace_back(pts[i], 0);
}

std::vector<TAVertice> ObjectChainVertices(const TObject2D& object, bool swapped) {
    std::vector<TAVertice> v;
    AppendObjectChainVertices(object, swapped, v);
    return v;
}

// ---- linking ----

namespace {

bool Matches(const TPlanePoint& a, const TPlanePoint& b, double tol) {
    return IsEqualTol(tol, a.X, b.X) && IsEqualTol(tol, a.Y, b.Y);
}

}  // namespace

// End points bucketed by grid cells several times wider than the window.
// Every end point is filed under each cell its window touches (one, seldom
// two or four), so a probe looks in its own cell only. The filings are laid
// out cell by cell along a Z-order curve, and each one carries the other end
// of its link and where that end's cell lies: each step of a chain then reads
// one run of filings, close to where the previous step read, which keeps a
// large drawing's linking from waiting on memory at every step. Cells too far apart for the curve's
// resolution share a group; that only adds candidates, which the exact
// window test then rejects.
struct TChainLinker::Index {
    struct Filing {
        std::uint32_t End = 0;  // link index * 2 + (0 start, 1 end)
        // The filings of the group holding the own cell of the link's other end.
        std::uint32_t OtherBegin = 0, OtherEnd = 0;
        TPlanePoint Point;       // the end point
        TPlanePoint OtherPoint;  // the link's other end point
    };
    double Size = 1;                 // cell side
    double Reach = 0;                // the window's half side with a margin for rounding
    std::vector<Filing> Filings;     // by group, then by End
    std::vector<std::uint32_t> Own;  // by end: its filing in its own cell

    std::int64_t CellOf(double v) const {
        const double q = std::floor(v / Size);
        // Far or broken coordinates share one cell; the exact test sorts them out.
        return std::fabs(q) < 1e15 ? static_cast<std::int64_t>(q) : 0;
    }

    // Calls f(cx, cy, end, own) for every cell the window of every end point
    // touches; own marks the cell of the point itself. The window is narrower
    // than a cell, so its two edges name every cell it touches.
    template <class F>
    void ForEachFiling(const TListEntXCatena& links, F f) const {
        for (std::size_t i = 0; i < links.size(); ++i) {
            const TPoint2D* pts[2] = {&links[i].StartPoint, &links[i].EndPoint};
            for (std::uint32_t e = 0; e < 2; ++e) {
                const TPoint2D& p = *pts[e];
                // Reach grows with the coordinates so the subtraction's rounding
                // never moves an edge inside a matching point.
                const double rx = Reach + std::fabs(p.X) * 1e-15, ry = Reach + std::fabs(p.Y) * 1e-15;
                const std::int64_t x0 = CellOf(p.X - rx), x1 = CellOf(p.X + rx);
                const std::int64_t y0 = CellOf(p.Y - ry), y1 = CellOf(p.Y + ry);
                const std::int64_t ox = CellOf(p.X), oy = CellOf(p.Y);
                const auto end = static_cast<std::uint32_t>(i * 2 + e);
                f(x0, y0, end, x0 == ox && y0 == oy);
                if (x1 != x0) f(x1, y0, end, x1 == ox && y0 == oy);
                if (y1 != y0) f(x0, y1, end, x0 == ox && y1 == oy);
                if (x1 != x0 && y1 != y0) f(x1, y1, end, x1 == ox && y1 == oy);
            }
        }
    }

    // Interleaves the bits of x and y: cells close together get close keys.
    static std::uint32_t ZOrder(std::uint16_t x, std::uint16_t y) {
        auto spread = [](std::uint32_t v) {
            v = (v | v << 8) & 0x00FF00FFu;
            v = (v | v << 4) & 0x0F0F0F0Fu;
            v = (v | v << 2) & 0x33333333u;
            v = (v | v << 1) & 0x55555555u;
            return v;
        };
        return spread(x) | spread(y) << 1;
    }

    void Build(const TListEntXCatena& links) {
        std::int64_t minX = 0, minY = 0, maxX = 0, maxY = 0;
        std::size_t count = 0;
        ForEachFiling(links, [&](std::int64_t cx, std::int64_t cy, std::uint32_t, bool) {
            if (count++ == 0) {
                minX = maxX = cx;
                minY = maxY = cy;
            }
            minX = std::min(minX, cx), maxX = std::max(maxX, cx);
            minY = std::min(minY, cy), maxY = std::max(maxY, cy);
        });
        // Coarser groups when the cells span more than the key can tell apart
        // (16 bits a side keep the items small, so sorting them moves little).
        int shift = 0;
        while (((maxX - minX) >> shift) > 0xFFFF || ((maxY - minY) >> shift) > 0xFFFF) ++shift;

        constexpr std::uint32_t kOwn = 0x80000000;  // set in Item::End for the end's own cell
        struct Item {
            std::uint32_t Key;
            std::uint32_t End;
        };
        std::vector<Item> items;
        items.reserve(count);
        ForEachFiling(links, [&](std::int64_t cx, std::int64_t cy, std::uint32_t end, bool own) {
            items.push_back({ZOrder(static_cast<std::uint16_t>((cx - minX) >> shift),
                                    static_cast<std::uint16_t>((cy - minY) >> shift)),
                             own ? end | kOwn : end});
        });
        SortByKey(items);

        // The group of every filing, and every end's own filing.
        std::vector<std::uint32_t> group(items.size()), groupBegin;
        Own.assign(links.size() * 2, 0);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (i == 0 || items[i].Key != items[i - 1].Key)
                groupBegin.push_back(static_cast<std::uint32_t>(i));
            group[i] = static_cast<std::uint32_t>(groupBegin.size() - 1);
            if (items[i].End & kOwn) Own[items[i].End & ~kOwn] = static_cast<std::uint32_t>(i);
        }
        groupBegin.push_back(static_cast<std::uint32_t>(items.size()));
        Filings.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const std::uint32_t end = items[i].End & ~kOwn;
            const TEntXCatena& l = links[end / 2];
            const std::uint32_t other = group[Own[end ^ 1]];
            const TPlanePoint start = PlanePoint(l.StartPoint), last = PlanePoint(l.EndPoint);
            Filings[i] = {end, groupBegin[other], groupBegin[other + 1], end % 2 ? last : start,
                          end % 2 ? start : last};
        }
    }

    // Stable sort by key, a byte at a time from the lowest (bytes that are
    // the same in every key are skipped): linear in the number of filings.
    template <class T>
    static void SortByKey(std::vector<T>& items) {
        std::vector<T> buffer(items.size());
        for (int shift = 0; shift < 32; shift += 8) {
            std::size_t counts[257] = {};
            for (const T& t : items) ++counts[(t.Key >> shift & 0xFF) + 1];
            if (std::find(std::begin(counts), std::end(counts), items.size()) != std::end(counts)) continue;
            for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
            for (const T& t : items) buffer[counts[t.Key >> shift & 0xFF]++] = t;
            items.swap(buffer);
        }
    }
};

TChainLinker::TChainLinker(TListEntXCatena& links, double tol)
    : links_(links), tol_(tol), joined_(links.size(), false), remaining_(links.size()), index_(new Index) {
    // The margin keeps rounding at the window's edge from losing a matching
    // point; a wider reach only adds candidates.
    index_->Reach = tol * (1 + 1e-6);
    index_->Size = tol > 0 ? tol * 32 : 1.0;
    index_->Build(links);
}

TChainLinker::~TChainLinker() = default;

std::uint32_t TChainLinker::FindBest(std::uint32_t from) const {
    const Index::Filing& p = index_->Filings[from];
    // Filings run in link order within a group, and a link's start before its
    // end: the first free match is the one the list scan would take.
    for (std::uint32_t k = p.OtherBegin; k < p.OtherEnd; ++k) {
        const Index::Filing& f = index_->Filings[k];
        if (!joined_[f.End / 2] && Matches(f.Point, p.OtherPoint, tol_)) return k;
    }
    return kNone;
}

std::vector<int> TChainLinker::LinkFrom(int seed) {
    const auto s = static_cast<std::uint32_t>(seed);
    std::vector<int> chain{seed};
    joined_[s] = true;
    --remaining_;
    // A filing of the link at the chain's end, whose other end grows the chain.
    std::uint32_t from = index_->Own[s * 2];
    bool grown = false, flipped = false;
    auto turn = [](TEntXCatena& l) {
        std::swap(l.StartPoint, l.EndPoint);
        l.Swapped = !l.Swapped;
    };
    while (remaining_ > 0) {
        const std::uint32_t found = FindBest(from);
        if (found == kNone) {
            if (grown) break;
            // Nothing meets the seed's end: try its start once, else leave it as it was.
            turn(links_[s]);
            if (flipped) break;
            flipped = true;
            from = index_->Own[s * 2 + 1];
            continue;
        }
        const std::uint32_t end = index_->Filings[found].End, next = end / 2;
        if (end % 2) turn(links_[next]);
        joined_[next] = true;
        --remaining_;
        chain.push_back(static_cast<int>(next));
        from = found;
        grown = true;
    }
    return chain;
}

int TChainLinker::FirstFree() {
    while (free_ < joined_.size() && joined_[free_]) ++free_;
    return free_ < joined_.size() ? static_cast<int>(free_) : -1;
}

std::vector<std::vector<int>> TChainLinker::LinkAll() {
    std::vector<std::vector<int>> chains;
    for (int seed = FirstFree(); seed >= 0; seed = FirstFree()) chains.push_back(LinkFrom(seed));
    return chains;
}

// ---- chains and chain lists ----

int ChainFamily(int operationKind) {
    switch (operationKind) {
        case 1:
        case 2:
            return 1;
        case 7:
        case 11:
            return 2;
        case 9:
            return 3;
        default:
            return 0;
    }
}

int TListaCatene::ClosedCount() const {
    return static_cast<int>(
        std::count_if(Chains.begin(), Chains.end(), [](const TCatena& c) { return c.Closed; }));
}

bool TListaCatene::CopyFromPrevious(const TListaCatene& previous, int previousKind, int thisKind) {
    const int family = ChainFamily(thisKind);
    if (family == 0 || family != ChainFamily(previousKind)) return false;
    const std::vector<TCatena> copies = previous.Chains;  // the previous list may be this one
    for (const TCatena& c : copies) {
        TCatena copy;
        copy.Assign(c);
        copy.StartFixed = c.StartFixed;
        Chains.push_back(std::move(copy));
    }
    ReverseAll = previous.ReverseAll;
    return true;
}

void TListaCatene::Move(int from, int to) {
    const int n = Count();
    if (from < 0 || from >= n || to < 0 || to >= n || from == to) return;
    TCatena moved = std::move(Chains[static_cast<std::size_t>(from)]);
    Chains.erase(Chains.begin() + from);
    if (to > from) --to;
    Chains.insert(Chains.begin() + to, std::move(moved));
}

TCatena BuildChain(const TListEntXCatena& links, const std::vector<int>& order, TGestioneID& ids) {
    TCatena chain;
    if (order.empty()) return chain;
    chain.Vertices.reserve(order.size() + 1);
    chain.AddVertex(TAVertice(PlanePoint(links[static_cast<std::size_t>(order[0])].StartPoint), 0));
    for (int i : order) {
        const TEntXCatena& l = links[static_cast<std::size_t>(i)];
        if (l.Object) AppendObjectChainVertices(*l.Object, l.Swapped, chain.Vertices);
    }
    chain.Closed = chain.Count() > 1 &&
                   IsSamePlanePoint(chain.Vertices.front().Point, chain.Vertices.back().Point, ChainTol());
    chain.Id = ids.NextId();
    if (chain.Closed && chain.SignedArea() > 0) chain.Reverse();
    chain.Reversed = false;
    return chain;
}

namespace {

bool Eligible(const TObject2D& o, const std::bitset<256>& visibleLayers) {
    return o.Visible && visibleLayers.test(o.Layer) && IsChainable(o);
}

void AppendLinked(TListEntXCatena& links, TListaCatene& list, TGestioneID& ids) {
    TChainLinker linker(links, ChainTol());
    for (int seed = linker.FirstFree(); seed >= 0; seed = linker.FirstFree())
        list.Chains.push_back(BuildChain(links, linker.LinkFrom(seed), ids));
}

}  // namespace

bool ChainFromObject(const TObject2D& picked, const TChainSource& drawing, TListaCatene& list,
                     TGestioneID& ids) {
    std::optional<TEntXCatena> seed = IsChainable(picked) ? MakeChainLink(picked) : std::nullopt;
    if (!seed) return false;
    TListEntXCatena links{*seed};
    for (const TObject2D* o : drawing.Objects) {
        if (o == &picked || !Eligible(*o, drawing.VisibleLayers)) continue;
        if (std::optional<TEntXCatena> l = MakeChainLink(*o)) links.push_back(*l);
    }
    TChainLinker linker(links, ChainTol());
    list.Chains.push_back(BuildChain(links, linker.LinkFrom(0), ids));
    return true;
}

void ChainSelection(std::span<const TObject2D* const> selection, TListaCatene& list, TGestioneID& ids) {
    TListEntXCatena links;
    for (const TObject2D* o : selection)
        if (std::optional<TEntXCatena> l = MakeChainLink(*o)) links.push_back(*l);
    AppendLinked(links, list, ids);
}

void ChainAll(const TChainSource& drawing, bool layerPriority, TListaCatene& list, TGestioneID& ids) {
    if (!layerPriority) {
        TListEntXCatena links;
        links.reserve(drawing.Objects.size());
        for (const TObject2D* o : drawing.Objects)
            if (Eligible(*o, drawing.VisibleLayers))
                if (std::optional<TEntXCatena> l = MakeChainLink(*o)) links.push_back(*l);
        AppendLinked(links, list, ids);
        return;
    }
    std::vector<TListEntXCatena> byLayer(256);
    for (const TObject2D* o : drawing.Objects)
        if (Eligible(*o, drawing.VisibleLayers))
            if (std::optional<TEntXCatena> l = MakeChainLink(*o)) byLayer[o->Layer].push_back(*l);
    for (TListEntXCatena& links : byLayer)
        if (!links.empty()) AppendLinked(links, list, ids);
}

std::optional<TCatena> ChainAllPoints(const TChainSource& drawing, TGestioneID& ids) {
    TCatena chain;
    for (const TObject2D* o : drawing.Objects) {
        if (!o->Visible || !drawing.VisibleLayers.test(o->Layer)) continue;
        const auto* p = dynamic_cast<const TPrimitive2D*>(o);
        if (!p || p->ControlPoints.Count() < 1) continue;
        if (dynamic_cast<const TPunto2D*>(o) || dynamic_cast<const TArco2D*>(o) ||
            dynamic_cast<const TCerchio2D*>(o))
            chain.AddVertex(TAVertice(World(*o, p->ControlPoints.Get(0)), 0));
    }
    if (chain.Empty()) return std::nullopt;
    chain.Id = ids.NextId();
    return chain;
}

// ---- points along a chain ----

TPtAlongResult ComputePointsAlong(const TACurva& chain, int n) {
    TPtAlongResult res;
    if (n <= 1 || chain.Count() < 1) return res;
    res.Length = chain.Length();
    res.Spacing = res.Length / (n - 1);
    if (!(res.Spacing > SystemTol())) return res;
    const double d = res.Spacing;
    const std::vector<TAVertice>& v = chain.Vertices;
    TPtAlong pts{ToPoint2D(v[0].Point)};
    double a = 0;
    for (std::size_t i = 1; i < v.size() && static_cast<int>(pts.size()) < n; ++i) {
        const TSpan span = TSpan::Of(v[i - 1], v[i]);
        const double len = span.Length();
        double pos = 0;  // where the current point lies on this segment
        while (static_cast<int>(pts.size()) < n) {
            const double e = len - pos;
            if (a + e >= d || IsEqual(a + e, d)) {
                pos += d - a;
                pts.push_back(ToPoint2D(span.PointAtLength(std::min(pos, len))));
                a = 0;
            } else {
                a += e;
                break;
            }
        }
    }
    if (pts.size() > 1 && IsSamePoint2D(pts.back(), pts.front(), 0.0001)) pts.pop_back();
    res.Points = std::move(pts);
    return res;
}

std::vector<std::unique_ptr<TPrimitive2D>> MakePointsAlongObjects(const TPtAlong& points, bool holes,
                                                                  double radius, bool makePoints,
                                                                  std::uint8_t layer) {
    std::vector<std::unique_ptr<TPrimitive2D>> out;
    for (const TPoint2D& p : points) {
        if (holes && radius > 0) {
            out.push_back(std::make_unique<TCerchio2D>(-1, p, Point2D(p.X + radius, p.Y)));
            out.back()->Layer = layer;
        }
        if (makePoints) {
            out.push_back(std::make_unique<TPunto2D>(-1, p));
            out.back()->Layer = layer;
        }
    }
    return out;
}

}  // namespace vornik
