#pragma once
// Tabs on a calculated path: the stretch of width + spot diameter around each
// tab point is left uncut (a full tab splits the curve) or cut only to the
// tab's thickness (a partial tab raises the curve there).
#include <optional>
#include <vector>

#include "machining/chains.h"
#include "machining/op_params.h"
#include "toolpath/nc_list.h"

namespace vornik {

// Applies every tab of `tabs` whose ChainId is `chainId` to `curves`, the
// NC curves just made from that chain. `spotDiameter` widens each tab.
void ApplyTabs(std::vector<TCurvaNci3d>& curves, const TListaTab& tabs, std::int32_t chainId, double spotDiameter);

// A tab where the user pointed: the nearest point over every chain of the
// list (the foot of the perpendicular on straight segments, the radial
// projection on arcs; the first chain wins on equal distances), with its
// distance, chain identity and segment index. Nothing when no chain has a
// segment.
std::optional<TDatiTab> TabAtNearestChainPoint(const TListaCatene& chains, const TPlanePoint& cursor);

}  // namespace vornik
