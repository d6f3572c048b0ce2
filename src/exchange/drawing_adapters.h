#pragma once
// The drawing component seen through the interfaces of the importers and the
// exporter, so DXF and SVG files import into a real drawing.
#include "exchange/dxf_export.h"
#include "exchange/dxf_import.h"
#include "exchange/svg_import.h"
#include "model/drawing.h"

namespace vornik {

// The drawing as both importers see it. Layer numbers outside the drawing's
// layers are ignored; a source block keeps the layer of its BLOCK entry; the
// IDs of the objects added are kept for their placement.
class TDrawingImport final : public IDXFImportDrawing, public ISvgImportDrawing {
public:
    explicit TDrawingImport(TPZ_01Cmp2D& drawing) : drawing_(drawing) {}
    void BeginUpdate() override;
    void EndUpdate() override;
    // Name and pen colour; the brush becomes clear (no fill).
    void SetDXFLayer(int layer, const std::string& name, std::uint32_t penColor) override;
    void SetLayerPen(int layer, std::uint32_t colour) override;
    void SetCurrentLayer(int layer) override;
    // On the object's own layer, with a new ID.
    void AddObject(std::unique_ptr<TObject2D> object) override;
    int SourceBlockCount() const override { return drawing_.SourceBlocks.Count(); }
    void AddSourceBlock(std::unique_ptr<TSourceBlock2D> block) override;
    const std::vector<std::int32_t>& AddedIDs() const { return added_; }

private:
    TPZ_01Cmp2D& drawing_;
    std::vector<std::int32_t> added_;
};

class TDrawingDXFExport final : public IDXFExportDrawing {
public:
    explicit TDrawingDXFExport(TPZ_01Cmp2D& drawing) : drawing_(drawing) {}
    // The drawing's extents; the empty box for an empty drawing.
    TRect2D DrawingExtents() const override;
    int CurrentLayer() const override { return drawing_.CurrentLayer; }
    TDXFExportLayer ExportLayer(int layer) const override;
    void SetLayerStreamable(int layer, bool streamable) override {
        drawing_.Layers[layer].Streamable = streamable;
    }

private:
    TPZ_01Cmp2D& drawing_;
};

// Writes a toolpath to `file` as a DXF drawing whose entities lie on a layer
// named after the drawing's current layer. The whole text is made first and
// then written beside the file and renamed over it, so a failure leaves no
// file behind. Throws std::runtime_error naming the file and the reason.
void WriteToolpathDxf(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                      const std::vector<TDXFToolpathPath>& toolpath);

}  // namespace vornik
