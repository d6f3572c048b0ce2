#pragma once
// The offset command's geometry: the parallel of one drawing object at a
// distance. Lines, arcs and circles get their exact parallels; every other
// outline is chained and moved by the segment-wise offsetter the laser cut's
// kerf uses, so a drawn offset and a kerf of the same distance agree and arcs
// stay arcs.
#include <memory>
#include <optional>
#include <vector>

#include "machining/chains.h"
#include "model/primitives.h"

namespace vornik {

enum class TOffsetOutcome : std::uint8_t {
    Made,
    NotAnOutline,  // points, texts, pictures, blocks: nothing to offset
    NoRadiusLeft,  // an arc or circle offset inward by its radius or more
    Vanished,      // an outline offset inward beyond its size
    BadDistance,   // not a finite number above 0
};

struct TDrawOffset {
    TOffsetOutcome Outcome = TOffsetOutcome::Made;
    // New objects (ID -1, on the source's layer), in drawing coordinates.
    std::vector<std::unique_ptr<TPrimitive2D>> Objects;
};

// The parallel of `source` at `distance`. Without `flip`: a line to its left,
// an arc or circle inward (radius less the distance), a closed outline
// outward, an open one to the right of its travel; `flip` takes the other
// side. Closed outlines are chained within chainTol and made
// counter-clockwise first; results without arcs become one polyline each,
// those with arcs lines and arcs.
// With `copies` above 1 the parallels at 2, 3, ... times the distance
// follow, each from the source; an inward run stops at the first that
// leaves nothing and keeps those before it.
TDrawOffset OffsetObject(const TObject2D& source, double distance, bool flip, double systemTol,
                         double chainTol, int copies = 1);

// The parallel of a chain (several objects joined end to end) by the same
// rules as an outline object; the results go on `layer`.
TDrawOffset OffsetChain(const TCatena& chain, double distance, bool flip, double systemTol, double chainTol,
                        std::uint8_t layer, int copies = 1);

// The distance and side of a parallel that passes through a point.
struct TOffsetSide {
    double Distance = 0;
    bool Flip = false;
};

// The parallel of `source` through `p`: the distance is p's from the source
// (a line taken endless, an arc as its whole circle, so the parallel meets
// p even beside the object's ends); the side is the one whose parallel
// passes through p. None when p lies on the source or neither side gives a
// parallel (the centre of a circle).
std::optional<TOffsetSide> OffsetThrough(const TObject2D& source, const TPoint2D& p, double systemTol,
                                         double chainTol);
std::optional<TOffsetSide> OffsetThrough(const TCatena& chain, const TPoint2D& p, double systemTol,
                                         double chainTol);

// The distance from p to the nearest point of a run of chain vertices.
double DistanceToVertices(const std::vector<TAVertice>& vertices, const TPoint2D& p);

}  // namespace vornik
