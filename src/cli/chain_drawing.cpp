#include "cli/chain_drawing.h"

#include <vector>

namespace vornik::cli {

void ChainDrawing(const TPZ_01Cmp2D& drawing, bool layerPriority, TListaCatene& list) {
    std::vector<const TObject2D*> objects;
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        if (auto* o2 = dynamic_cast<const TObject2D*>(&o)) objects.push_back(o2);
    });
    TChainSource source;
    source.Objects = objects;
    for (int l = 0; l < kLayerCount; ++l)
        source.VisibleLayers[static_cast<std::size_t>(l)] = drawing.Layers[l].Visible;
    TGestioneID ids;
    ChainAll(source, layerPriority, list, ids);
}

}  // namespace vornik::cli
