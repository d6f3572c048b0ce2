#include "simulation/toolpath_geometry.h"

#include <cmath>

namespace vornik {

std::vector<std::unique_ptr<TPrimitive2D>> ToolpathToGeometry(const TNcList& toolpath, std::uint8_t layer,
                                                              double systemTol) {
    std::vector<std::unique_ptr<TPrimitive2D>> objects;
    for (const auto& curve : toolpath) {
        auto made = NcCurveToDrawingObjects(curve, layer);
        // Object k is the segment that starts at vertex k: paths at depth keep their height.
        for (std::size_t k = 0; k < made.size(); ++k) {
            const double z = curve.Vertices[k].Point.Z;
            if (std::fabs(z) > systemTol) {
                TMatrix4 lift;
                lift.Translation(0, 0, z);
                made[k]->SetModelTransform(lift);
            }
            objects.push_back(std::move(made[k]));
        }
    }
    return objects;
}

}  // namespace vornik
