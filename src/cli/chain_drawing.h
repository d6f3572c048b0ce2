#pragma once
// Chain-all for the subcommands that make operations from a whole drawing.
#include "machining/chains.h"
#include "model/drawing.h"

namespace vornik::cli {

// Chains every visible chainable object of the drawing, in drawing order,
// into `list` (layer by layer with `layerPriority`).
void ChainDrawing(const TPZ_01Cmp2D& drawing, bool layerPriority, TListaCatene& list);

}  // namespace vornik::cli
