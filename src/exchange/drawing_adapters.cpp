#include "exchange/drawing_adapters.h"

#include "config/file_util.h"

namespace vornik {

namespace {
constexpr std::uint8_t kBrushClear = 1;
}

namespace {
bool IsLayer(int layer) {
    return layer >= 0 && layer < TPZ_20Layers::Count();
}
}  // namespace

void TDrawingImport::BeginUpdate() {
    if (drawing_.TreeGeo) drawing_.TreeGeo->BeginUpdate();
}

void TDrawingImport::EndUpdate() {
    if (drawing_.TreeGeo) drawing_.TreeGeo->EndUpdate();
}

void TDrawingImport::SetDXFLayer(int layer, const std::string& name, std::uint32_t penColor) {
    if (!IsLayer(layer)) return;
    TPZ_21Layer& l = drawing_.Layers[layer];
    l.SetName(name);
    l.SetPenColor(penColor);
    l.SetBrush({l.Brush().Color, kBrushClear});
}

void TDrawingImport::SetLayerPen(int layer, std::uint32_t colour) {
    if (IsLayer(layer)) drawing_.Layers[layer].SetPenColor(colour);
}

void TDrawingImport::SetCurrentLayer(int layer) {
    if (IsLayer(layer)) drawing_.CurrentLayer = static_cast<std::uint16_t>(layer);
}

void TDrawingImport::AddObject(std::unique_ptr<TObject2D> object) {
    const std::uint8_t layer = object->Layer;
    TGraphicObject* added = drawing_.AddObjectOnLayer(-1, layer, std::move(object));
    if (added) added_.push_back(added->ID);
}

void TDrawingImport::AddSourceBlock(std::unique_ptr<TSourceBlock2D> block) {
    // The drawing puts a block on its current layer: for the call, that is
    // the layer the importer gave the block (its BLOCK entry's).
    const std::uint16_t saved = drawing_.CurrentLayer;
    drawing_.CurrentLayer = block->Layer;
    drawing_.AddSourceBlock(-1, std::move(block));
    drawing_.CurrentLayer = saved;
}

TRect2D TDrawingDXFExport::DrawingExtents() const {
    TRect2D box = kEmptyRect2D;
    drawing_.GetExtension(box);
    return box;
}

TDXFExportLayer TDrawingDXFExport::ExportLayer(int layer) const {
    const TPZ_21Layer& l = drawing_.Layers[layer];
    return {l.Name(), l.Pen().Color, l.Active, l.Streamable};
}

void WriteToolpathDxf(const std::filesystem::path& file, TPZ_01Cmp2D& drawing,
                      const std::vector<TDXFToolpathPath>& toolpath) {
    TDrawingDXFExport target(drawing);
    // The exporter without a file name only collects the text: nothing is
    // written until the text is whole.
    TDXF2DExport exporter(target);
    exporter.ExportToolpath(toolpath, drawing.Layers[drawing.CurrentLayer].Name());
    exporter.Close();
    WriteFileAtomic(file, exporter.Text());
}

}  // namespace vornik
