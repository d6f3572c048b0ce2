#pragma once
// The drawing view's grid: its area by origin kind and size, and the grid
// lines as connected strips. GL-free.
#include <cstdint>
#include <vector>

namespace vornik {

struct TGridArea {
    double MinX = -50, MinY = -50, MaxX = 50, MaxY = 50;
};

// Origin kinds: 0 lower-left corner of the grid area, 1 upper left, 2 upper
// right, 3 lower right, 4 centre.
void SetGridSizeX(TGridArea& area, int origin, double size);
void SetGridSizeY(TGridArea& area, int origin, double size);
// Applies both sizes again (current widths) for another origin kind.
void SetGridOrigin(TGridArea& area, int origin);

// The lines of one grid, each a connected strip of (x, y) pairs; successive
// lines alternate direction so one strip draws them all.
struct TGridLines {
    std::vector<double> Vertical, VerticalSub, Horizontal, HorizontalSub;
    bool Empty() const {
        return Vertical.empty() && VerticalSub.empty() && Horizontal.empty() && HorizontalSub.empty();
    }
};

struct TGridSpec {
    TGridArea Area;
    double StepX = 10, StepY = 10;
    int SubX = 0, SubY = 0;  // sub-divisions between lines, 0 = none
};

// The number of lines the grid needs, sub-lines counted: the rebuild asks the
// user first when this is above kGridLineLimit.
double GridLineCount(const TGridSpec& grid);
inline constexpr double kGridLineLimit = 500;

// The first grid coordinate: the multiple of the step nearest to `min`
// towards 0 (min is never positive).
double FirstGridLine(double min, double step);

// The lines of the grid. Steps must be positive (otherwise nothing).
TGridLines BuildGridLines(const TGridSpec& grid);

}  // namespace vornik
