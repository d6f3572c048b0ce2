#pragma once
// The machining tree TreeCnc kept in step with the operation manager: a root
// node naming the post-processor, one node per operation in job order with
// its parameters and toolpath nodes, and the tree's own commands (delete,
// enable/disable, reorder by drag and drop, the comment edited in place, the
// context menus). Commands that belong to other windows (editing the
// parameters, simulating, writing G-code) are hooks the owner fills; a menu
// item whose hook is empty is disabled.
#include <QObject>
#include <QString>
#include <functional>

#include "config/app_config.h"
#include "config/language.h"
#include "toolpath/operations.h"

class QTreeWidget;
class QTreeWidgetItem;
class QMenu;

namespace vornik {

class TCncTree final : public QObject {
public:
    // Item data roles.
    static constexpr int kNodeRole = 0x0201;   // TNode of the item
    static constexpr int kImageRole = 0x0202;  // the node's image index

    enum class TNode { Root = 0, Operation = 1, Parameters = 2, Toolpath = 3 };

    // Image indexes of the nodes.
    static constexpr int kImageRoot = 0;
    static constexpr int kImageCollapsed = 1;
    static constexpr int kImageExpanded = 2;
    static constexpr int kImageParameters = 3;
    static constexpr int kImageToolpath = 4;
    static constexpr int kImageDisabled = 5;
    static constexpr int kImageNeedsRecalc = 7;

    TCncTree(QTreeWidget& tree, TOpManager& operations, const TLanguage& language, const TAppConfig& config);

    // Rebuilds every node from the manager (after opening a file, a reorder,
    // a delete); the root node carries `postName`.
    void Rebuild();
    void SetPostName(const QString& postName);
    // Refreshes an operation's captions and images (after a calculation).
    void Refresh(const TOpManagerField& op);

    QTreeWidgetItem* Root() const { return root_; }
    QTreeWidgetItem* NodeOf(const TOpManagerField& op) const;
    // The operation of an operation node or of one of its children; null for the root.
    TOpManagerField* OperationOf(const QTreeWidgetItem* item) const;
    static TNode NodeKind(const QTreeWidgetItem* item);

    // ---- commands ----
    void DeleteOperation(const TOpManagerField& op);
    void DeleteAll();
    void ToggleEnabled(TOpManagerField& op);
    // The drop of operation `from` onto operation `to` (job indexes).
    void MoveOperation(std::size_t from, std::size_t to);
    // The comment edited in place on the operation's node.
    void SetComment(TOpManagerField& op, const QString& comment);

    // The menu of a right click at `item` (null: empty space), with the
    // items the node kind offers; the caller shows it.
    QMenu* BuildContextMenu(QTreeWidgetItem* item, QWidget* parent);

    // Hooks of the commands other windows carry out.
    std::function<void(TOpManagerField&)> OnEditParams, OnShowToolpath, OnSimulate, OnPostThis, OnTp2Geo;
    std::function<void()> OnSelectPost, OnDeleteAll, OnEditNc, OnNewLaserCut, OnNewLaserPocket,
        OnNewLaserEngrave, OnNewLabels;
    // Called after the tree changed the operations (the drawing is modified).
    std::function<void()> Changed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillOperationNode(QTreeWidgetItem* node, const TOpManagerField& op);
    void SetImage(QTreeWidgetItem* item, int image);
    std::size_t IndexOf(const TOpManagerField& op) const;
    void NotifyChanged();

    QTreeWidget& tree_;
    TOpManager& ops_;
    const TLanguage& language_;
    const TAppConfig& config_;
    QObject* viewport_ = nullptr;
    QTreeWidgetItem* root_ = nullptr;
    QString postName_;
};

}  // namespace vornik
