#pragma once
// Turning a computed toolpath back into drawing objects: every straight move
// becomes a line and every arc move an arc, lifted to the Z of the move's
// start when that is not 0.
#include "model/primitives.h"
#include "toolpath/nc_list.h"

#include <memory>
#include <vector>

namespace vornik {

// The objects for every path of at least two points, on `layer`, with ID -1
// (the drawing gives them IDs when they are added).
std::vector<std::unique_ptr<TPrimitive2D>> ToolpathToGeometry(const TNcList& toolpath, std::uint8_t layer,
                                                              double systemTol);

}  // namespace vornik
