#pragma once
// Exporting the toolpath of one machining operation to a DXF file of version
// 12: a header, the layer table and the path as LINE and ARC entities with Z.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/dxf_write.h"
#include "geometry/vertex.h"

namespace vornik {

// What the exporter needs of a drawing layer.
struct TDXFExportLayer {
    std::string Name;         // UTF-8
    std::uint32_t Color = 0;  // pen colour, 0x00BBGGRR
    bool Active = true;       // written with a negative colour number when off
    bool Streamable = false;  // written to the layer table
};

// What the exporter needs of the drawing; the drawing component implements it.
class IDXFExportDrawing {
public:
    virtual ~IDXFExportDrawing() = default;
    // The box of everything drawn, drawing units.
    virtual TRect2D DrawingExtents() const = 0;
    virtual int CurrentLayer() const = 0;
    // Layer 0..255.
    virtual TDXFExportLayer ExportLayer(int layer) const = 0;
    virtual void SetLayerStreamable(int layer, bool streamable) = 0;
};

// One path of a toolpath: the first vertex is the start point, each later
// one ends a straight move (kStraight) or an arc around its Center (kArcCCW,
// kArcCW; any other kind is taken as clockwise).
using TDXFToolpathPath = std::vector<TAVertice3d>;

class TDXF2DExport {
public:
    TDXF2DExport(std::filesystem::path fileName, IDXFExportDrawing& drawing);
    // An exporter that only collects the text (see Text); for tests.
    explicit TDXF2DExport(IDXFExportDrawing& drawing);
    // Closes when Close was not called, ignoring a failure to write.
    ~TDXF2DExport();
    TDXF2DExport(const TDXF2DExport&) = delete;
    TDXF2DExport& operator=(const TDXF2DExport&) = delete;

    // Marks the drawing's current layer streamable, then writes the header,
    // the layer table of every streamable layer and, in order, the paths up
    // to the first one without points, every entity on `layerName`. Arcs are
    // written counter-clockwise from group 50 to group 51; 51 may exceed 360.
    void ExportToolpath(const std::vector<TDXFToolpathPath>& toolpath, std::string_view layerName);

    // Writes 0 "EOF" and the file. Throws std::runtime_error naming the file.
    void Close();
    const std::string& Text() const { return writer_.Text(); }

private:
    void WriteHeader();
    void WriteTables();
    void WritePath(const TDXFToolpathPath& path, std::string_view layer);

    TDXFWrite writer_;
    IDXFExportDrawing& drawing_;
    bool closed_ = false;
};

}  // namespace vornik
