#include "exchange/dxf_export.h"

#include "config/text_encoding.h"
#include "exchange/dxf_colors.h"

namespace vornik {

TDXF2DExport::TDXF2DExport(std::filesystem::path fileName, IDXFExportDrawing& drawing)
    : writer_(std::move(fileName)), drawing_(drawing) {}

TDXF2DExport::TDXF2DExport(IDXFExportDrawing& drawing) : drawing_(drawing) {}

TDXF2DExport::~TDXF2DExport() {
    try {
        Close();
    } catch (const std::exception&) {
        // A destructor cannot report; callers who care call Close themselves.
    }
}

void TDXF2DExport::Close() {
    if (closed_) return;
    closed_ = true;
    writer_.WriteGroup(0, "EOF");
    writer_.Close();
}

void TDXF2DExport::ExportToolpath(const std::vector<TDXFToolpathPath>& toolpath, std::string_view layerName) {
    drawing_.SetLayerStreamable(drawing_.CurrentLayer(), true);
    WriteHeader();
    WriteTables();
    writer_.BeginSection(kDXFEntities);
    std::string layer = Utf8ToCp1252(layerName);
    for (const TDXFToolpathPath& path : toolpath) {
        if (path.empty()) break;
        WritePath(path, layer);
    }
    writer_.EndSection();
}

void TDXF2DExport::WriteHeader() {
    TRect2D ext = drawing_.DrawingExtents();
    TDXFWrite& w = writer_;
    w.BeginSection(kDXFHeader);
    w.WriteGroup(9, "$ACADVER");
    w.WriteGroup(1, "AC1009");
    w.WriteGroup(9, "$ANGDIR");
    w.WriteGroup(70, 0);
    w.WriteGroup(9, "$EXTMAX");
    w.WriteGroup(10, ext.SecondEdge.X);
    w.WriteGroup(20, ext.SecondEdge.Y);
    w.WriteGroup(30, 0.0);
    w.WriteGroup(9, "$EXTMIN");
    w.WriteGroup(10, ext.FirstEdge.X);
    w.WriteGroup(20, ext.FirstEdge.Y);
    w.WriteGroup(30, 0.0);
    w.WriteGroup(9, "$CECOLOR");
    w.WriteGroup(62, 256);
    w.WriteGroup(9, "$CELTYPE");
    w.WriteGroup(6, "BYLAYER");
    w.EndSection();
}

void TDXF2DExport::WriteTables() {
    TDXFWrite& w = writer_;
    w.BeginSection(kDXFTables);
    w.WriteGroup(0, "TABLE");
    w.WriteGroup(2, "LTYPE");
    w.WriteGroup(70, 1);
    w.WriteGroup(0, "LTYPE");
    w.WriteGroup(2, "CONTINUOUS");
    w.WriteGroup(70, 64);
    w.WriteGroup(3, "Solid line");
    w.WriteGroup(72, 65);
    w.WriteGroup(73, 0);
    w.WriteGroup(40, 0.0);
    w.WriteGroup(0, "ENDTAB");
    w.WriteGroup(0, "TABLE");
    w.WriteGroup(2, "LAYER");
    w.WriteGroup(70, 256);
    for (int i = 0; i < 256; ++i) {
        TDXFExportLayer layer = drawing_.ExportLayer(i);
        if (!layer.Streamable) continue;
        int color = RGBToDXFColor(layer.Color);
        w.WriteGroup(0, "LAYER");
        w.WriteGroup(2, std::string_view(Utf8ToCp1252(layer.Name)));
        w.WriteGroup(70, 64);
        w.WriteGroup(62, layer.Active ? color : -color);
        w.WriteGroup(6, "CONTINUOUS");
    }
    w.WriteGroup(0, "ENDTAB");
    w.EndSection();
}

void TDXF2DExport::WritePath(const TDXFToolpathPath& path, std::string_view layer) {
    TDXFWrite& w = writer_;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const TAVertice3d& from = path[i - 1];
        const TAVertice3d& to = path[i];
        if (to.Kind == kStraight) {
            w.WriteGroup(0, "LINE");
            w.WriteGroup(8, layer);
            w.WriteGroup(10, from.Point.X);
            w.WriteGroup(20, from.Point.Y);
            w.WriteGroup(30, from.Point.Z);
            w.WriteGroup(11, to.Point.X);
            w.WriteGroup(21, to.Point.Y);
            w.WriteGroup(31, to.Point.Z);
            continue;
        }
        TPlanePoint c{to.Center.X, to.Center.Y};
        TPlanePoint p0{from.Point.X, from.Point.Y}, p1{to.Point.X, to.Point.Y};
        double radius = VectorLength2D(p1 - c);
        double a0 = RadToDeg(VectorAngle2Pi(c, p0)), a1 = RadToDeg(VectorAngle2Pi(c, p1));
        // DXF arcs run counter-clockwise from 50 to 51: a clockwise move is
        // written from its end back to its start.
        double start = to.Kind == kArcCCW ? a0 : a1;
        double end = to.Kind == kArcCCW ? a1 : a0;
        // An end short of the start, or a move back to its own start (a full
        // circle), goes once more around.
        if (end < start || IsSamePoint2D(ToPoint2D(p0), ToPoint2D(p1), SystemTol())) end += 360;
        w.WriteGroup(0, "ARC");
        w.WriteGroup(8, layer);
        w.WriteGroup(10, c.X);
        w.WriteGroup(20, c.Y);
        w.WriteGroup(30, to.Point.Z);
        w.WriteGroup(40, radius);
        w.WriteGroup(50, start);
        w.WriteGroup(51, end);
    }
}

}  // namespace vornik
