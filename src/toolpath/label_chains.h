#pragma once
// A labels operation cuts the strokes of its label's text: every polyline of
// the label's last apply becomes one chain of plain vertices, its points in
// order.
#include "toolpath/operations.h"

namespace vornik {

// Replaces the operation's chains (and its tabs, which belonged to the old
// chains) by the polylines of its label's container; no container, no
// chains. A chain whose ends meet is closed.
void SetLabelChains(TOpManagerField& op);

}  // namespace vornik
