#include "machining/chain_drawing.h"

#include <algorithm>

namespace vornik {

TDrawingChainSource::TDrawingChainSource(const TPZ_01Cmp2D& drawing) {
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        if (auto* o2 = dynamic_cast<const TObject2D*>(&o)) objects_.push_back(o2);
    });
    source_.Objects = objects_;
    for (int l = 0; l < kLayerCount; ++l)
        source_.VisibleLayers[static_cast<std::size_t>(l)] = drawing.Layers[l].Visible;
}

void ChainDrawing(const TPZ_01Cmp2D& drawing, bool layerPriority, TListaCatene& list, TGestioneID& ids) {
    const TDrawingChainSource source(drawing);
    ChainAll(source.Source(), layerPriority, list, ids);
}

TGestioneID ChainIdsAfter(const TListaCatene& list) {
    TGestioneID ids;
    for (const auto& chain : list.Chains) ids.Count = std::max(ids.Count, chain.Id);
    return ids;
}

}  // namespace vornik
