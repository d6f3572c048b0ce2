#pragma once
// The drawing-view tasks of the machining commands, run by the CAD program:
// chaining a selection (the state that follows the object or window
// selection and hands the selected objects over) and placing tabs (the
// pending tab follows the nearest chain point under the cursor; a click
// places it and starts the next).
#include <functional>
#include <optional>
#include <vector>

#include "drafting/tasks.h"
#include "machining/op_params.h"

namespace vornik {

// The selection tasks' parameter for chaining: when the selection is done
// (Enter, or the window released) the chaining state hands it to OnChain.
class TChainSelectParam : public TPZ_51WinSelectObjectsParam {
public:
    std::function<void(const std::vector<TGraphicObject*>& selected)> OnChain;
};

// Hands the selection to OnChain and ends at once.
class TSelezioneInCatena : public TPZ_00Task {
    VORNIK_TASK(TSelezioneInCatena)
};

class TMuoveDinamicoParam : public TPZ_00CommonParam {
public:
    // The tab at the nearest chain point to a cursor point; nothing when
    // there is no chain.
    std::function<std::optional<TDatiTab>(const TPlanePoint& cursor)> Nearest;
    // Draws the pending tab's marker (none: no pending tab).
    std::function<void(const TDatiTab* pending)> Preview;
    // Places the pending tab.
    std::function<void(const TDatiTab& tab)> Commit;
    std::optional<TDatiTab> Pending;
};

// The tab placement: a mouse move moves the pending tab to the nearest chain
// point, a left click places it, Done or Cancel ends the task without it.
// Any other parameter: "TMuoveDinamico: Invalid param".
class TMuoveDinamico : public TPZ_00Task {
    VORNIK_TASK(TMuoveDinamico)
};

}  // namespace vornik
