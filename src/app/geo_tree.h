#pragma once
// The geometry tree TreeGeo kept in step with the drawing: the drawing
// component reports added, moved and removed objects; layer nodes carry the
// layer number + 1, object nodes the object's ID.
#include "config/language.h"
#include "model/drawing.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vornik {

class TGeoTree final : public IGeometryTree {
public:
    static constexpr int kLayerRole = 0x0101;   // layer number + 1 on layer nodes
    static constexpr int kObjectRole = 0x0102;  // object ID on object nodes
    static constexpr int kImageRole = 0x0103;   // the node's image index (1 visible layer, 11 hidden)

    TGeoTree(QTreeWidget& tree, const TLanguage& language);
    // Empties the tree, makes a new root node and forgets the layers' nodes.
    void Reset(TPZ_01Cmp2D* drawing);
    QTreeWidgetItem* Root() const { return root_; }

    void NodeAdded(TGraphicObject& object, TPZ_21Layer& layer) override;
    void NodeMoved(TGraphicObject& object, TPZ_21Layer& from, TPZ_21Layer& to) override;
    void NodeRemoved(TGraphicObject& object) override;
    void BeginUpdate() override;
    void EndUpdate() override;

    // Layer node image by visibility.
    static void SetLayerImage(QTreeWidgetItem* node, bool visible);

private:
    QTreeWidgetItem* LayerNode(TPZ_21Layer& layer);
    QTreeWidget& tree_;
    const TLanguage& language_;
    QTreeWidgetItem* root_ = nullptr;
};

}  // namespace vornik
