#pragma once
// The offset command's geometry: the parallel of one drawing object at a
// distance. Lines, arcs and circles get their exact parallels; every other
// outline is chained and moved by the segment-wise offsetter the laser cut's
// kerf uses, so a drawn offset and a kerf of the same distance agree and arcs
// stay arcs.
#include <memory>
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
TDrawOffset OffsetObject(const TObject2D& source, double distance, bool flip, double systemTol,
                         double chainTol);

// The parallel of a chain (several objects joined end to end) by the same
// rules as an outline object; the results go on `layer`.
TDrawOffset OffsetChain(const TCatena& chain, double distance, bool flip, double systemTol, double chainTol,
                        std::uint8_t layer);

}  // namespace vornik
