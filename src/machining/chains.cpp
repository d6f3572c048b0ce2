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

std::vector<TAVertice> ObjectChainVertices(const TObject2D& object, bool swapped) {
    std::vector<TAVertice> v;
    if (const auto* line = dynamic_cast<const TLine2D*>(&object)) {
        if (!HasPoints(*line, 2)) return v;
        v.emplace_back(World(object, line->ControlPoints.Get(swapped ? 0 : 1)), 0);
        return v;
    }
    if (const auto* circle = dynamic_cast<const TCerchio2D*>(&object)) {
        if (!HasPoints(*circle, 2)) return v;
        const TCircleEnds c = CircleEnds(*circle);
        v.emplace_back(kArcCCW, TPlanePoint{c.C.X - c.R, c.C.Y}, c.C, 0);
        v.emplace_back(kArcCCW, c.Start(), c.C, 0);
        return v;
    }
    if (const auto* arc = dynamic_cast<const TArco2D*>(&object)) {
        if (!HasPoints(*arc, 4)) return v;
        const TArcEnds a = ArcEnds(*arc);
        const std::int32_t kind = swapped ? -a.Kind : a.Kind;
        const TPlanePoint end = swapped ? a.S : a.E;
        if (a.Full) v.emplace_back(kind, a.C * 2 - a.S, a.C, 0);
        v.emplace_back(kind, end, a.C, 0);
        return v;
    }
    std::vector<TPlanePoint> pts = PathPoints(object);
    if (pts.size() < 2) return v;
    if (swapped) std::reverse(pts.begin(), pts.end());
    for (std::size_t i = 1; i < pts.size(); ++i) v.emplace_back(pts[i], 0);
    return v;
}

// ---- linking ----

namespace {

bool Matches(const TPoint2D& a, const TPoint2D& b, double tol) {
    return IsEqualTol(tol, a.X, b.X) && IsEqualTol(tol, a.Y, b.Y);
}

}  // namespace

// End points bucketed by grid cells a little larger than the window, so the
// points that can match a probe lie in the 3 x 3 cells around it. Cells are
// found through a hash of their coordinates; two cells sharing a hash only
// add candidates, which the exact window test then rejects.
struct TChainLinker::Index {
    double Cell;
    std::vector<std::uint64_t> Keys;   // open addressing: hash of the cell, 0 free
    std::vector<std::uint32_t> Begin;  // range of the cell's entries in Entries
    std::vector<std::uint32_t> End;
    std::vector<std::uint32_t> Entries;  // link index * 2 + (0 start, 1 end), by cell then index
    std::uint64_t Mask = 0;

    std::int64_t CellOf(double v) const {
        const double q = std::floor(v / Cell);
        // Far or broken coordinates share one cell; the exact test sorts them out.
        return std::fabs(q) < 1e15 ? static_cast<std::int64_t>(q) : 0;
    }
    static std::uint64_t Key(std::int64_t cx, std::int64_t cy) {
        std::uint64_t h = static_cast<std::uint64_t>(cx) * 0x9E3779B97F4A7C15ull;
        h ^= static_cast<std::uint64_t>(cy) + 0x7F4A7C159E3779B9ull + (h << 6) + (h >> 2);
        h ^= h >> 31;
        return h | 1;  // never 0, which marks a free slot
    }
    std::size_t Slot(std::uint64_t key) const {
        std::size_t s = static_cast<std::size_t>(key * 0xBF58476D1CE4E5B9ull >> 17) & Mask;
        while (Keys[s] != 0 && Keys[s] != key) s = (s + 1) & Mask;
        return s;
    }

    void Build(const TListEntXCatena& links) {
        struct Item {
            std::uint64_t Key;
            std::uint32_t Entry;
        };
        std::vector<Item> items;
        items.reserve(links.size() * 2);
        for (std::size_t i = 0; i < links.size(); ++i) {
            const TPoint2D* pts[2] = {&links[i].StartPoint, &links[i].EndPoint};
            for (std::uint32_t e = 0; e < 2; ++e)
                items.push_back(
                    {Key(CellOf(pts[e]->X), CellOf(pts[e]->Y)), static_cast<std::uint32_t>(i * 2 + e)});
        }
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            return a.Key != b.Key ? a.Key < b.Key : a.Entry < b.Entry;
        });
        std::size_t cap = 16;
        while (cap < items.size() * 2) cap *= 2;
        Keys.assign(cap, 0);
        Begin.assign(cap, 0);
        End.assign(cap, 0);
        Mask = cap - 1;
        Entries.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            Entries[i] = items[i].Entry;
            const std::size_t s = Slot(items[i].Key);
            if (Keys[s] == 0) {
                Keys[s] = items[i].Key;
                Begin[s] = static_cast<std::uint32_t>(i);
            }
            End[s] = static_cast<std::uint32_t>(i + 1);
        }
    }
};

TChainLinker::TChainLinker(TListEntXCatena& links, double tol)
    : links_(links), tol_(tol), joined_(links.size(), 0), remaining_(links.size()), index_(new Index) {
    // Slightly larger than the window so that rounding in the division never
    // puts a matching point two cells away.
    index_->Cell = tol > 0 ? tol * (1 + 1e-6) : 1.0;
    index_->Build(links);
}

TChainLinker::~TChainLinker() = default;

int TChainLinker::FindBest(const TPoint2D& probe, bool& byEnd) const {
    const Index& ix = *index_;
    const std::int64_t cx = ix.CellOf(probe.X), cy = ix.CellOf(probe.Y);
    std::uint32_t best = UINT32_MAX;
    bool bestByEnd = false;
    for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (std::int64_t dy = -1; dy <= 1; ++dy) {
            const std::size_t s = ix.Slot(Index::Key(cx + dx, cy + dy));
            if (ix.Keys[s] == 0) continue;
            for (std::uint32_t k = ix.Begin[s]; k < ix.End[s]; ++k) {
                const std::uint32_t link = ix.Entries[k] / 2;
                if (link > best || joined_[link]) continue;
                const TEntXCatena& l = links_[link];
                // The start is tested before the end, as the list scan does.
                if (Matches(l.StartPoint, probe, tol_)) {
                    best = link;
                    bestByEnd = false;
                } else if (link < best && Matches(l.EndPoint, probe, tol_)) {
                    best = link;
                    bestByEnd = true;
                }
            }
        }
    }
    if (best == UINT32_MAX) return -1;
    byEnd = bestByEnd;
    return static_cast<int>(best);
}

std::vector<int> TChainLinker::LinkFrom(int seed) {
    std::vector<int> chain{seed};
    joined_[static_cast<std::size_t>(seed)] = 1;
    --remaining_;
    int current = seed;
    bool flipped = false;
    auto turn = [](TEntXCatena& l) {
        std::swap(l.StartPoint, l.EndPoint);
        l.Swapped = !l.Swapped;
    };
    while (remaining_ > 0) {
        bool byEnd = false;
        const int next = FindBest(links_[static_cast<std::size_t>(current)].EndPoint, byEnd);
        if (next < 0) {
            if (current != seed) break;
            // Nothing meets the seed's end: try its start once, else leave it as it was.
            turn(links_[static_cast<std::size_t>(seed)]);
            if (flipped) break;
            flipped = true;
            continue;
        }
        if (byEnd) turn(links_[static_cast<std::size_t>(next)]);
        joined_[static_cast<std::size_t>(next)] = 1;
        --remaining_;
        chain.push_back(next);
        current = next;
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
    chain.AddVertex(TAVertice(PlanePoint(links[static_cast<std::size_t>(order[0])].StartPoint), 0));
    for (int i : order) {
        const TEntXCatena& l = links[static_cast<std::size_t>(i)];
        if (!l.Object) continue;
        for (const TAVertice& v : ObjectChainVertices(*l.Object, l.Swapped)) chain.AddVertex(v);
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
    for (const std::vector<int>& order : linker.LinkAll())
        list.Chains.push_back(BuildChain(links, order, ids));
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
