#pragma once
// The drawing component as the DXF and SVG importers see it.
#include "exchange/dxf_import.h"
#include "exchange/svg_import.h"
#include "model/drawing.h"

namespace vornik {

class TDrawingImport final : public IDXFImportDrawing, public ISvgImportDrawing {
public:
    explicit TDrawingImport(TPZ_01Cmp2D& drawing) : drawing_(drawing) {}
    void BeginUpdate() override;
    void EndUpdate() override;
    void SetDXFLayer(int layer, const std::string& name, std::uint32_t penColor) override;
    void SetLayerPen(int layer, std::uint32_t colour) override;
    void SetCurrentLayer(int layer) override;
    void AddObject(std::unique_ptr<TObject2D> object) override;
    int SourceBlockCount() const override { return drawing_.SourceBlocks.Count(); }
    void AddSourceBlock(std::unique_ptr<TSourceBlock2D> block) override;

private:
    TPZ_01Cmp2D& drawing_;
};

}  // namespace vornik
