#include "app/drawing_import.h"

namespace vornik {

void TDrawingImport::BeginUpdate() {
    if (drawing_.TreeGeo) drawing_.TreeGeo->BeginUpdate();
}

void TDrawingImport::EndUpdate() {
    if (drawing_.TreeGeo) drawing_.TreeGeo->EndUpdate();
}

void TDrawingImport::SetDXFLayer(int layer, const std::string& name, std::uint32_t penColor) {
    if (layer < 0 || layer >= TPZ_20Layers::Count()) return;
    TPZ_21Layer& l = drawing_.Layers[layer];
    l.SetName(name);
    l.SetPenColor(penColor);
    l.SetBrush({l.Brush().Color, 1});  // no fill
}

void TDrawingImport::SetLayerPen(int layer, std::uint32_t colour) {
    if (layer < 0 || layer >= TPZ_20Layers::Count()) return;
    drawing_.Layers[layer].SetPenColor(colour);
}

void TDrawingImport::SetCurrentLayer(int layer) {
    if (layer >= 0 && layer < TPZ_20Layers::Count())
        drawing_.CurrentLayer = static_cast<std::uint16_t>(layer);
}

void TDrawingImport::AddObject(std::unique_ptr<TObject2D> object) {
    const std::uint8_t layer = object->Layer;
    drawing_.AddObjectOnLayer(-1, layer, std::move(object));
}

void TDrawingImport::AddSourceBlock(std::unique_ptr<TSourceBlock2D> block) {
    drawing_.AddSourceBlock(-1, std::move(block));
}

}  // namespace vornik
