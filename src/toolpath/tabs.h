#pragma once
// Tabs on a calculated path: the stretch of width + spot diameter around each
// tab point is left uncut (a full tab splits the curve) or cut only to the
// tab's thickness (a partial tab raises the curve there).
#include "machining/op_params.h"
#include "toolpath/nc_list.h"

#include <vector>

namespace vornik {

// Applies every tab of `tabs` whose ChainId is `chainId` to `curves`, the
// NC curves just made from that chain. `spotDiameter` widens each tab.
void ApplyTabs(std::vector<TCurvaNci3d>& curves, const TListaTab& tabs, std::int32_t chainId, double spotDiameter);

}  // namespace vornik
