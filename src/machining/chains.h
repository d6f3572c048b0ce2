#pragma once
// Chains: ordered, connected runs of drawing objects flattened into one
// curve. Drawing objects are linked end to end within ChainTol (a square
// window: |dx| and |dy| both at most ChainTol, bounds included); closed
// chains are made counter-clockwise. The functions take the drawing's
// objects as a list in drawing order, so any owner of objects can chain them.
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "machining/curve.h"
#include "model/primitives.h"

namespace vornik {

// One drawing object taking part in chaining.
struct TEntXCatena {
    std::int32_t ObjectId = -1;         // the object's ID; -1 for a class that cannot be chained
    TPoint2D StartPoint, EndPoint;      // drawing coordinates (transformation applied)
    bool Swapped = false;               // traversed from its end to its start
    const TObject2D* Object = nullptr;  // the drawing object, not owned
};
using TListEntXCatena = std::vector<TEntXCatena>;

// Lines, polylines, polygons, frames, circles, arcs, ellipses and splines;
// never points, texts, bitmaps, containers or blocks.
bool IsChainable(const TObject2D& object);
// The link of a chainable object with at least two distinct path points;
// nothing otherwise.
std::optional<TEntXCatena> MakeChainLink(const TObject2D& object);
// The vertices the object adds to a chain after its start point, in drawing
// coordinates, run backwards when swapped. Circles always run counter-clockwise
// from C + (r, 0) in two half arcs; a full arc gives two half arcs through
// the opposite point. Empty for classes that cannot be chained.
std::vector<TAVertice> ObjectChainVertices(const TObject2D& object, bool swapped);
// The same vertices appended to `out`.
void AppendObjectChainVertices(const TObject2D& object, bool swapped, std::vector<TAVertice>& out);

// Links elements of a link list into chains. Equivalent to scanning the
// remaining elements in list order for every link (the first element whose
// start, then end, matches the probe wins; one that matches by its end is
// swapped), but finds candidates through a grid of end points.
class TChainLinker {
public:
    // tol: the square window's half side, normally ChainTol.
    TChainLinker(TListEntXCatena& links, double tol);
    ~TChainLinker();
    TChainLinker(const TChainLinker&) = delete;
    TChainLinker& operator=(const TChainLinker&) = delete;

    // Links from the free element `seed`: grows at the seed's end; when
    // nothing meets the end of the seed alone, the seed is turned round once
    // and grown from its former start. Returns the joined elements in chain
    // order, the seed first, and marks them joined.
    std::vector<int> LinkFrom(int seed);
    // The first element not yet joined, or -1.
    int FirstFree();
    // Links from the first free element until every element is in a chain.
    std::vector<std::vector<int>> LinkAll();

private:
    struct Index;
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // The first free filing that meets the other end of the link filed at
    // `from`, or kNone.
    std::uint32_t FindBest(std::uint32_t from) const;

    TListEntXCatena& links_;
    double tol_;
    std::vector<bool> joined_;
    std::size_t free_ = 0;
    std::size_t remaining_;
    std::unique_ptr<Index> index_;
};

// A chain of drawing objects. Its display (chain lines, markers) belongs to
// the view, which draws it from the vertices.
class TCatena : public TACurva {
public:
    // The user placed the start (in the chain dialog): cut planning keeps it.
    // Held for the session: files keep the start itself, not that it was chosen.
    bool StartFixed = false;
};

// The chain families whose chains may be copied from one operation to the
// next: contour and pocket (1, 2), the lathe kinds (7, 11), laser cut (9).
// 0 for kinds of no family.
int ChainFamily(int operationKind);

// The chain list of one operation.
class TListaCatene {
public:
    std::vector<TCatena> Chains;
    bool ReverseAll = false;  // the operation's reverse-direction switch
    std::uint8_t Active = 1;

    int Count() const { return static_cast<int>(Chains.size()); }
    int ClosedCount() const;
    int OpenCount() const { return Count() - ClosedCount(); }
    void DeleteLast() {
        if (!Chains.empty()) Chains.pop_back();
    }
    // The caller also clears the operation's tabs.
    void DeleteAll() { Chains.clear(); }
    void ToggleReverseAll() { ReverseAll = !ReverseAll; }
    // Appends deep copies of `previous`'s chains (vertices, Closed, Flags,
    // Id, CompCode) and takes its ReverseAll, when both kinds belong to the
    // same family; otherwise copies nothing. Returns whether it copied.
    bool CopyFromPrevious(const TListaCatene& previous, int previousKind, int thisKind);
    // Moves chain `from` before chain `to` (the chain dialog's drag and drop).
    void Move(int from, int to);
};

// What chaining needs of a drawing: its objects in drawing order and which
// layers are visible.
struct TChainSource {
    std::span<const TObject2D* const> Objects;
    std::bitset<256> VisibleLayers = std::bitset<256>().set();
};

// The chain of the joined links `order` of `links`: a plain start vertex at
// the first link's start, then each object's vertices in its orientation;
// Closed when the ends meet within ChainTol; a new identity; made
// counter-clockwise when closed; Reversed cleared.
TCatena BuildChain(const TListEntXCatena& links, const std::vector<int>& order, TGestioneID& ids);

// Chains from a picked object with every visible chainable object of the
// drawing and appends the chain. False (nothing added) when the picked
// object cannot be chained: the caller warns with keys "450" / "463".
bool ChainFromObject(const TObject2D& picked, const TChainSource& drawing, TListaCatene& list,
                     TGestioneID& ids);
// Chains the selected objects (in selection order) until every one is in a
// chain; objects that cannot be chained are skipped.
void ChainSelection(std::span<const TObject2D* const> selection, TListaCatene& list, TGestioneID& ids);
// Chains every visible chainable object of the drawing in drawing order; with
// layer priority layer by layer from the lowest index, so objects of different
// layers never join.
void ChainAll(const TChainSource& drawing, bool layerPriority, TListaCatene& list, TGestioneID& ids);
// The point chain of the milling point operations: every visible point, arc
// centre and circle centre in drawing order, as straight vertices; nothing
// when there is none.
std::optional<TCatena> ChainAllPoints(const TChainSource& drawing, TGestioneID& ids);

// ---- points along a chain ----

// The computed points of the points-along command.
using TPtAlong = std::vector<TPoint2D>;

struct TPtAlongResult {
    double Length = 0;   // the chain's length
    double Spacing = 0;  // Length / (n - 1)
    TPtAlong Points;     // the points that make objects
};
// n points at equal distances along the chain, from its start; nothing when
// n is at most 1 or the chain has no length. A last point that falls on the
// first (within 0.0001, as on a closed chain) makes nothing.
TPtAlongResult ComputePointsAlong(const TACurva& chain, int n);
// The objects the command adds: for each point a circle of `radius` (when
// holes and radius > 0) and a point object (when points), on `layer`, ID -1.
std::vector<std::unique_ptr<TPrimitive2D>> MakePointsAlongObjects(const TPtAlong& points, bool holes,
                                                                  double radius, bool makePoints,
                                                                  std::uint8_t layer);

}  // namespace vornik
