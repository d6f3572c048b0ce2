#include "app/machining/cnc_tree.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include "app/apply_language.h"

namespace vornik {

namespace {

// Editing an operation's caption in place edits its comment: the editor
// starts with the comment alone, and the caption is rebuilt from the
// description and the new comment.
class TCommentDelegate final : public QStyledItemDelegate {
public:
    TCommentDelegate(TCncTree& tree, QObject* parent) : QStyledItemDelegate(parent), tree_(tree) {}

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        const TOpManagerField* op = Operation(index);
        if (edit && op)
            edit->setText(QString::fromStdString(op->Comment));
        else
            QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        TOpManagerField* op = Operation(index);
        if (edit && op)
            tree_.SetComment(*op, edit->text());
        else
            QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TOpManagerField* Operation(const QModelIndex& index) const {
        auto* view = qobject_cast<QTreeWidget*>(parent());
        if (!view) return nullptr;
        QTreeWidgetItem* item = view->itemFromIndex(index);
        return TCncTree::NodeKind(item) == TCncTree::TNode::Operation ? tree_.OperationOf(item) : nullptr;
    }
    TCncTree& tree_;
};

QIcon ImageIcon(const QStyle& style, int image) {
    switch (image) {
        case TCncTree::kImageRoot:
            return style.standardIcon(QStyle::SP_ComputerIcon);
        case TCncTree::kImageCollapsed:
            return style.standardIcon(QStyle::SP_DirClosedIcon);
        case TCncTree::kImageExpanded:
            return style.standardIcon(QStyle::SP_DirOpenIcon);
        case TCncTree::kImageParameters:
            return style.standardIcon(QStyle::SP_FileDialogDetailedView);
        case TCncTree::kImageToolpath:
            return style.standardIcon(QStyle::SP_MediaPlay);
        case TCncTree::kImageDisabled:
            return style.standardIcon(QStyle::SP_DialogCancelButton);
        case TCncTree::kImageNeedsRecalc:
            return style.standardIcon(QStyle::SP_MessageBoxWarning);
        default:
            return {};
    }
}

constexpr int kOperationRole = 0x0203;  // the operation's address on its node

}  // namespace

TCncTree::TCncTree(QTreeWidget& tree, TOpManager& operations, const TLanguage& language,
                   const TAppConfig& config)
    : QObject(&tree), tree_(tree), ops_(operations), language_(language), config_(config) {
    tree_.setItemDelegate(new TCommentDelegate(*this, &tree_));
    tree_.setDragDropMode(QAbstractItemView::InternalMove);
    tree_.setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    viewport_ = tree_.viewport();
    viewport_->installEventFilter(this);
    connect(&tree_, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        if (NodeKind(item) != TNode::Operation) return;
        if (const auto* op = OperationOf(item); op && !op->Disabled) SetImage(item, kImageExpanded);
    });
    connect(&tree_, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) {
        if (NodeKind(item) != TNode::Operation) return;
        if (const auto* op = OperationOf(item); op && !op->Disabled) SetImage(item, kImageCollapsed);
    });
    connect(&tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        TOpManagerField* op = OperationOf(item);
        if (!op) return;
        if (NodeKind(item) == TNode::Parameters && OnEditParams) OnEditParams(*op);
        if (NodeKind(item) == TNode::Toolpath && OnSimulate) OnSimulate(*op);
    });
    Rebuild();
}

TCncTree::TNode TCncTree::NodeKind(const QTreeWidgetItem* item) {
    if (!item) return TNode::Root;
    return static_cast<TNode>(item->data(0, kNodeRole).toInt());
}

void TCncTree::SetImage(QTreeWidgetItem* item, int image) {
    item->setData(0, kImageRole, image);
    item->setIcon(0, ImageIcon(*tree_.style(), image));
}

void TCncTree::SetPostName(const QString& postName) {
    postName_ = postName;
    if (root_) root_->setText(0, Q(language_.MainText("twCnc01")) + " " + postName_);
}

void TCncTree::Rebuild() {
    tree_.clear();
    root_ = new QTreeWidgetItem(&tree_);
    root_->setData(0, kNodeRole, static_cast<int>(TNode::Root));
    root_->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetImage(root_, kImageRoot);
    SetPostName(postName_);
    for (const auto& op : ops_.Operations) {
        auto* node = new QTreeWidgetItem(root_);
        node->setData(0, kNodeRole, static_cast<int>(TNode::Operation));
        node->setData(0, kOperationRole, QVariant::fromValue(static_cast<void*>(op.get())));
        node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled |
                       Qt::ItemIsDropEnabled);
        for (TNode kind : {TNode::Parameters, TNode::Toolpath}) {
            auto* child = new QTreeWidgetItem(node);
            child->setData(0, kNodeRole, static_cast<int>(kind));
            child->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        }
        FillOperationNode(node, *op);
    }
    root_->setExpanded(true);
    for (int i = 0; i < root_->childCount(); ++i) {
        QTreeWidgetItem* node = root_->child(i);
        const auto* op = OperationOf(node);
        node->setExpanded(op && !op->Disabled);
        SetImage(node, op && op->Disabled   ? kImageDisabled
                       : node->isExpanded() ? kImageExpanded
                                            : kImageCollapsed);
    }
}

void TCncTree::FillOperationNode(QTreeWidgetItem* node, const TOpManagerField& op) {
    node->setText(0, Q(OperationDescription(op, language_, config_)));
    QTreeWidgetItem* params = node->child(0);
    params->setText(0, Q(language_.MainText("twCnc03")));
    SetImage(params, op.NeedsRecalc ? kImageNeedsRecalc : kImageParameters);
    QTreeWidgetItem* path = node->child(1);
    path->setText(
        0, Q(language_.MainText("twCnc04")) + " (" + QString::number(ToolpathVertexCount(op.Toolpath)) + ")");
    SetImage(path, kImageToolpath);
}

void TCncTree::Refresh(const TOpManagerField& op) {
    QTreeWidgetItem* node = NodeOf(op);
    if (!node) {
        Rebuild();
        return;
    }
    FillOperationNode(node, op);
}

QTreeWidgetItem* TCncTree::NodeOf(const TOpManagerField& op) const {
    if (!root_) return nullptr;
    for (int i = 0; i < root_->childCount(); ++i)
        if (OperationOf(root_->child(i)) == &op) return root_->child(i);
    return nullptr;
}

TOpManagerField* TCncTree::OperationOf(const QTreeWidgetItem* item) const {
    if (!item) return nullptr;
    if (NodeKind(item) == TNode::Parameters || NodeKind(item) == TNode::Toolpath) item = item->parent();
    if (!item || NodeKind(item) != TNode::Operation) return nullptr;
    auto* op = static_cast<TOpManagerField*>(item->data(0, kOperationRole).value<void*>());
    // The node may outlive its operation only between a change of the manager
    // and the next rebuild: answer only for operations the manager holds.
    for (const auto& held : ops_.Operations)
        if (held.get() == op) return op;
    return nullptr;
}

std::size_t TCncTree::IndexOf(const TOpManagerField& op) const {
    for (std::size_t i = 0; i < ops_.Operations.size(); ++i)
        if (ops_.Operations[i].get() == &op) return i;
    return ops_.Operations.size();
}

void TCncTree::NotifyChanged() {
    if (Changed) Changed();
}

void TCncTree::DeleteOperation(const TOpManagerField& op) {
    const std::size_t index = IndexOf(op);
    if (index >= ops_.Operations.size()) return;
    ops_.Remove(index);
    Rebuild();
    NotifyChanged();
}

void TCncTree::DeleteAll() {
    if (ops_.Operations.empty()) return;
    ops_.Clear();
    Rebuild();
    NotifyChanged();
}

void TCncTree::ToggleEnabled(TOpManagerField& op) {
    QTreeWidgetItem* node = NodeOf(op);
    op.Disabled = op.Disabled ? 0 : 1;
    if (node) {
        // The expand/collapse handlers see the new state; the image is set after them.
        node->setExpanded(!op.Disabled);
        SetImage(node, op.Disabled ? kImageDisabled : kImageExpanded);
    }
    NotifyChanged();
}

void TCncTree::MoveOperation(std::size_t from, std::size_t to) {
    if (from == to || from >= ops_.Operations.size() || to >= ops_.Operations.size()) return;
    ops_.Move(from, to);
    Rebuild();
    NotifyChanged();
}

void TCncTree::SetComment(TOpManagerField& op, const QString& comment) {
    op.Comment = comment.toStdString();
    if (QTreeWidgetItem* node = NodeOf(op)) FillOperationNode(node, op);
    NotifyChanged();
}

bool TCncTree::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the viewport sends events while the tree is being destroyed.
    if (event->type() != QEvent::Drop || watched != viewport_) return QObject::eventFilter(watched, event);
    // Only operation nodes move, and only onto operation nodes; the tree's
    // own move is never used, so the manager's order is the one truth.
    auto* drop = static_cast<QDropEvent*>(event);
    QTreeWidgetItem* dragged = tree_.currentItem();
    QTreeWidgetItem* target = tree_.itemAt(drop->position().toPoint());
    drop->setDropAction(Qt::IgnoreAction);
    drop->accept();
    if (NodeKind(dragged) != TNode::Operation || NodeKind(target) != TNode::Operation) return true;
    const TOpManagerField* from = OperationOf(dragged);
    const TOpManagerField* to = OperationOf(target);
    if (from && to) MoveOperation(IndexOf(*from), IndexOf(*to));
    return true;
}

QMenu* TCncTree::BuildContextMenu(QTreeWidgetItem* item, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setObjectName("PopupTreeCnc");
    auto add = [&](const char* name, std::function<void()> run) {
        QAction* a = menu->addAction(Q(language_.MainCaptionText(name)));
        a->setObjectName(QString::fromLatin1(name));
        a->setEnabled(static_cast<bool>(run));
        if (run) connect(a, &QAction::triggered, menu, [run] { run(); });
        return a;
    };
    auto bind = [](const std::function<void()>& hook) { return hook; };
    auto bindOp = [](const std::function<void(TOpManagerField&)>& hook, TOpManagerField* op) {
        return hook && op ? std::function<void()>([hook, op] { hook(*op); }) : std::function<void()>();
    };
    TOpManagerField* op = OperationOf(item);
    if (!item) {
        add("mnuSelPost", bind(OnSelectPost));
        add("mnuCncNew", bind(OnDeleteAll));
        add("mnuEditNc", bind(OnEditNc));
        add("mnuCncLaserCut", bind(OnNewLaserCut));
        add("mnuCncLaserPocket", bind(OnNewLaserPocket));
        add("mnuCncLaserEng", bind(OnNewLaserEngrave));
        add("mnuCncWrite", bind(OnNewLabels));
    } else if (NodeKind(item) == TNode::Root) {
        add("mnuSelPost", bind(OnSelectPost));
    } else if (NodeKind(item) == TNode::Operation && op) {
        add("mnuDelete", [this, op] { DeleteOperation(*op); });
        add("mnuEditParam", bindOp(OnEditParams, op));
        QAction* show = add("mnuShowNci", bindOp(OnShowToolpath, op));
        show->setCheckable(true);
        show->setChecked(op->PathShown != 0);
        add("mnuSimulate", bindOp(OnSimulate, op));
        add("mnuOpOnOff", [this, op] { ToggleEnabled(*op); });
        add("mnuPostThis", op->Disabled ? std::function<void()>() : bindOp(OnPostThis, op));
        add("mnuTp2Geo", op->Kind == kOpLaserEngrave ? std::function<void()>() : bindOp(OnTp2Geo, op));
    } else if (op) {
        add("mnuEditParam", bindOp(OnEditParams, op));
        QAction* show = add("mnuShowNci", bindOp(OnShowToolpath, op));
        show->setCheckable(true);
        show->setChecked(op->PathShown != 0);
        add("mnuSimulate", bindOp(OnSimulate, op));
    }
    return menu;
}

}  // namespace vornik
