#pragma once
// The view of a drawing's operations that the G-code writer and the
// simulation read: the operation's values and its toolpath in place.
#include "nc/program.h"
#include "toolpath/operations.h"

#include <vector>

namespace vornik {

// The writer's job values of an operation: its Z levels, comment and tool.
TGCodeJob JobOf(const TOpManagerField& op);
// The operation with its toolpath viewed in place; valid while `op` lives
// and its toolpath is unchanged.
TProgramOperation ProgramView(const TOpManagerField& op);
std::vector<TProgramOperation> ProgramViews(const TOpManager& manager);

}  // namespace vornik
