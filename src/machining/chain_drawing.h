#pragma once
// Chaining a whole drawing component: the objects in drawing order and the
// visibility of its layers, handed to the chaining functions. Both front ends
// chain through here.
#include <vector>

#include "machining/chains.h"
#include "model/drawing.h"

namespace vornik {

// What chaining reads of a drawing: its objects in drawing order and which
// layers are visible. Holds pointers into the drawing; valid while the
// drawing is not changed.
class TDrawingChainSource {
public:
    explicit TDrawingChainSource(const TPZ_01Cmp2D& drawing);
    TDrawingChainSource(const TDrawingChainSource&) = delete;
    TDrawingChainSource& operator=(const TDrawingChainSource&) = delete;

    const TChainSource& Source() const { return source_; }

private:
    std::vector<const TObject2D*> objects_;
    TChainSource source_;
};

// Chains every visible chainable object of the drawing, in drawing order,
// into `list` (layer by layer with `layerPriority`); chain identities come
// from `ids`.
void ChainDrawing(const TPZ_01Cmp2D& drawing, bool layerPriority, TListaCatene& list, TGestioneID& ids);

// The identity counter for chains added to `list`: it continues after the
// highest identity the list holds, so a tab's chain identity stays unique
// within its operation.
TGestioneID ChainIdsAfter(const TListaCatene& list);

}  // namespace vornik
