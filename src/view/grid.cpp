#include "view/grid.h"

#include <cmath>

namespace vornik {

void SetGridSizeX(TGridArea& area, int origin, double size) {
    switch (origin) {
        case 0:
        case 1:
            area.MinX = 0, area.MaxX = size;
            break;
        case 2:
        case 3:
            area.MinX = -size, area.MaxX = 0;
            break;
        default:
            area.MinX = -size / 2, area.MaxX = size / 2;
            break;
    }
}

void SetGridSizeY(TGridArea& area, int origin, double size) {
    switch (origin) {
        case 0:
        case 3:
            area.MinY = 0, area.MaxY = size;
            break;
        case 1:
        case 2:
            area.MinY = -size, area.MaxY = 0;
            break;
        default:
            area.MinY = -size / 2, area.MaxY = size / 2;
            break;
    }
}

void SetGridOrigin(TGridArea& area, int origin) {
    const double w = std::fabs(area.MaxX - area.MinX), h = std::fabs(area.MaxY - area.MinY);
    SetGridSizeX(area, origin, w);
    SetGridSizeY(area, origin, h);
}

double GridLineCount(const TGridSpec& grid) {
    if (grid.StepX <= 0 || grid.StepY <= 0) return 0;
    double nx = (grid.Area.MaxX - grid.Area.MinX) / grid.StepX;
    if (grid.SubX > 0) nx *= grid.SubX;
    double ny = (grid.Area.MaxY - grid.Area.MinY) / grid.StepY;
    if (grid.SubY > 0) ny *= grid.SubY;
    return nx + ny;
}

double FirstGridLine(double min, double step) {
    const double sign = min > 0 ? 1 : (min < 0 ? -1 : 0);
    // fmod keeps the sign of min, so -50 mod 3 is -2 and the first line is -48.
    return min + sign * std::fmod(min, step);
}

namespace {

// Lines across one axis: at `first` + k x step up to `max`, each from lo to hi
// on the other axis; sub-lines after each line when `sub` >= 1.
void AxisLines(double first, double max, double step, int sub, bool withSub, double lo, double hi,
               bool vertical, std::vector<double>& main, std::vector<double>& subLines) {
    auto add = [vertical](std::vector<double>& strip, double at, double a, double b) {
        if (vertical)
            strip.insert(strip.end(), {at, a, at, b});
        else
            strip.insert(strip.end(), {a, at, b, at});
    };
    bool up = true, subUp = true;
    // Guard against rounding piling up over many steps: count by index.
    const double tol = step * 1e-9;
    for (long k = 0;; ++k) {
        const double at = first + static_cast<double>(k) * step;
        if (at > max + tol) break;
        add(main, at, up ? lo : hi, up ? hi : lo);
        up = !up;
        if (!withSub) continue;
        for (int s = 1; s < sub; ++s) {
            const double subAt = at + step * s / sub;
            if (subAt >= max - tol) break;
            add(subLines, subAt, subUp ? lo : hi, subUp ? hi : lo);
            subUp = !subUp;
        }
    }
}

}  // namespace

TGridLines BuildGridLines(const TGridSpec& grid) {
    TGridLines g;
    if (grid.StepX <= 0 || grid.StepY <= 0) return g;
    const auto& a = grid.Area;
    const bool withSub = grid.SubX >= 1 && grid.SubY >= 1;
    AxisLines(FirstGridLine(a.MinX, grid.StepX), a.MaxX, grid.StepX, grid.SubX, withSub, a.MinY, a.MaxY, true,
              g.Vertical, g.VerticalSub);
    AxisLines(FirstGridLine(a.MinY, grid.StepY), a.MaxY, grid.StepY, grid.SubY, withSub, a.MinX, a.MaxX,
              false, g.Horizontal, g.HorizontalSub);
    return g;
}

}  // namespace vornik
