#include "app/geo_tree.h"

#include <QTreeWidget>

#include "app/apply_language.h"

namespace vornik {

TGeoTree::TGeoTree(QTreeWidget& tree, const TLanguage& language) : tree_(tree), language_(language) {
    Reset(nullptr);
}

void TGeoTree::Reset(TPZ_01Cmp2D* drawing) {
    tree_.clear();
    root_ = new QTreeWidgetItem(&tree_, {QStringLiteral("Drawing")});
    if (drawing)
        for (int i = 0; i < TPZ_20Layers::Count(); ++i) drawing->Layers[i].TreeNode = nullptr;
}

void TGeoTree::SetLayerImage(QTreeWidgetItem* node, bool visible) {
    node->setData(0, kImageRole, visible ? 1 : 11);
    node->setForeground(0, visible ? QBrush() : QBrush(Qt::gray));
}

QTreeWidgetItem* TGeoTree::LayerNode(TPZ_21Layer& layer) {
    if (!layer.TreeNode) {
        auto* node = new QTreeWidgetItem(root_, {QString::fromStdString(layer.Name())});
        node->setData(0, kLayerRole, layer.Index() + 1);
        SetLayerImage(node, layer.Visible);
        layer.TreeNode = node;
        root_->setExpanded(true);
    }
    return static_cast<QTreeWidgetItem*>(layer.TreeNode);
}

void TGeoTree::NodeAdded(TGraphicObject& object, TPZ_21Layer& layer) {
    const auto item = GeoTreeItemFor(object);
    if (!item) return;
    QString text = Q(language_.ToolWinText(item->TextKey));
    if (text.isEmpty()) text = QString::fromLatin1(object.ClassName().data(), int(object.ClassName().size()));
    text += Q(item->Suffix);
    auto* node = new QTreeWidgetItem(LayerNode(layer), {text + QStringLiteral(" [%1]").arg(object.ID)});
    node->setData(0, kObjectRole, object.ID);
    node->setData(0, kImageRole, item->Image);
    object.TreeNode = node;
}

void TGeoTree::NodeMoved(TGraphicObject& object, TPZ_21Layer&, TPZ_21Layer& to) {
    auto* node = static_cast<QTreeWidgetItem*>(object.TreeNode);
    if (!node) return;
    if (QTreeWidgetItem* parent = node->parent()) parent->removeChild(node);
    LayerNode(to)->addChild(node);
}

void TGeoTree::NodeRemoved(TGraphicObject& object) {
    delete static_cast<QTreeWidgetItem*>(object.TreeNode);
    object.TreeNode = nullptr;
}

void TGeoTree::BeginUpdate() {
    tree_.setUpdatesEnabled(false);
}

void TGeoTree::EndUpdate() {
    tree_.setUpdatesEnabled(true);
}

}  // namespace vornik
