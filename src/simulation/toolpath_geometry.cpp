#include "simulation/toolpath_geometry.h"

#include <cmath>

namespace vornik {

std::vector<std::unique_ptr<TPrimitive2D>> ToolpathToGeometry(std::span<const TProgramPath> paths, int layer,
                                                              double systemTol) {
    std::vector<std::unique_ptr<TPrimitive2D>> objects;
    for (const auto& path : paths) {
        const auto& pts = path.Points;
        for (std::size_t k = 1; k < pts.size(); ++k) {
            const TAVertice3d& q = pts[k - 1];
            const TAVertice3d& p = pts[k];
            const TPoint2D qa(q.Point.X, q.Point.Y), pa(p.Point.X, p.Point.Y);
            std::unique_ptr<TPrimitive2D> object;
            if (p.Kind == kStraight) {
                object = std::make_unique<TLine2D>(0, qa, pa);
            } else {
                const TPoint2D c(p.Center.X, p.Center.Y);
                const double r = std::hypot(q.Point.X - c.X, q.Point.Y - c.Y);
                const double aq = std::atan2(qa.Y - c.Y, qa.X - c.X), ap = std::atan2(pa.Y - c.Y, pa.X - c.X);
                const bool ccw = p.Kind == kArcCCW;
                object = std::make_unique<TArco2D>(0, c, TPoint2D(c.X + r, c.Y), ccw ? aq : ap, ccw ? ap : aq);
            }
            object->Layer = static_cast<std::uint8_t>(layer);
            // Paths at depth keep their height.
            if (std::fabs(q.Point.Z) > systemTol) {
                TMatrix4 lift;
                lift.Translation(0, 0, q.Point.Z);
                object->SetModelTransform(lift);
            }
            objects.push_back(std::move(object));
        }
    }
    return objects;
}

}  // namespace vornik
