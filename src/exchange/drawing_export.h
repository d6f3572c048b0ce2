#pragma once
// Saving a drawing for other programs: DXF (version 12) and SVG, each layer
// kept apart with its name and colour, lines, arcs and circles as such and
// every other outline as a polyline through its drawn points.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geometry/point.h"
#include "model/drawing.h"

namespace vornik {

// One piece of the drawing as it is exported, in drawing coordinates.
struct TExportShape {
    enum class TKind : std::uint8_t { Point, Line, Arc, Circle, Polyline };
    TKind Kind = TKind::Polyline;
    int Layer = 0;
    std::vector<TPoint2D> Points;  // point; line ends; polyline vertices
    bool Closed = false;           // polyline: back to its first point
    TPoint2D Centre;               // arc, circle
    double Radius = 0;
    double StartDegrees = 0, EndDegrees = 0;  // arc, counter-clockwise from start to end
};

struct TExportResult {
    int Shapes = 0;
    int LeftOut = 0;  // objects with no outline to export (images, surfaces)
};

// The drawing's objects (those of block references too, under the
// references' transformations) as shapes. A circle or an arc whose
// transformation stretches it unevenly becomes a polyline. Objects whose
// layer is hidden are left out, as they are from the drawing's extents.
// With `only`, just the objects of those IDs.
std::vector<TExportShape> ExportShapes(TPZ_01Cmp2D& drawing, int* leftOut = nullptr,
                                       const std::vector<std::int32_t>* only = nullptr);

// The text of a DXF file of version 12: the layer table (every layer up to
// the highest one used, in order, so a reader that numbers layers by their
// entries finds each shape on its own number) and the shapes as POINT,
// LINE, ARC, CIRCLE and POLYLINE entities.
std::string DrawingToDxf(TPZ_01Cmp2D& drawing, TExportResult* result = nullptr,
                         const std::vector<std::int32_t>* only = nullptr);
// The text of an SVG file in millimetres (one user unit a millimetre, y up
// as in the drawing by a flip of the whole), one group per layer named after
// it, stroked in the layer's colour; arcs as elliptical-arc path commands.
// The page fits what is exported.
std::string DrawingToSvg(TPZ_01Cmp2D& drawing, TExportResult* result = nullptr,
                         const std::vector<std::int32_t>* only = nullptr);

// Writes the drawing to `file` by its extension (.dxf or .svg) whole or not
// at all. Throws std::runtime_error naming the file.
// With `only`, just the objects of those IDs (a selection).
TExportResult ExportDrawingFile(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                                const std::vector<std::int32_t>* only = nullptr);

}  // namespace vornik
