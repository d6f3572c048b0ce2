#include "app/machining/chain_dialog.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/machining/panel_fields.h"

namespace vornik {

namespace {
constexpr int kChainRole = Qt::UserRole + 1;  // the chain's index when the list was filled
}

TfrmChainSet::TfrmChainSet(QWidget* parent, const TLanguage& language)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), language_(language) {
    setObjectName("frmChainSet");
    setWindowTitle(Q(language_.ToolWinText("frmChainSet.Caption")));
    auto* layout = new QVBoxLayout(this);
    lstChains = NamedWidget<QListWidget>("lstChains");
    lstChains->setDragDropMode(QAbstractItemView::InternalMove);
    lstChains->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(lstChains);
    scbChainStart = new QScrollBar(Qt::Horizontal);
    scbChainStart->setObjectName("scbChainStart");
    scbChainStart->setEnabled(false);
    layout->addWidget(scbChainStart);
    chkChainsReverse = NamedWidget<QCheckBox>("chkChainsReverse", "Reverse all");
    layout->addWidget(chkChainsReverse);
    auto* buttons = new QHBoxLayout;
    sbtDelSelChain = NamedWidget<QPushButton>("sbtDelSelChain", "Delete");
    sbtChainSetOk = NamedWidget<QPushButton>("sbtChainSetOk", "OK");
    buttons->addWidget(sbtDelSelChain);
    buttons->addWidget(sbtChainSetOk);
    layout->addLayout(buttons);
    resize(240, 320);

    connect(lstChains, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { Select(item->data(kChainRole).toInt()); });
    connect(lstChains->model(), &QAbstractItemModel::rowsMoved, this, [this] {
        if (!filling_) moved_ = true;
    });
    connect(scbChainStart, &QScrollBar::valueChanged, this, [this](int value) {
        if (filling_) return;
        MoveStart(value - position_);
    });
    connect(chkChainsReverse, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_ || !chains_) return;
        chains_->ReverseAll = on;
        Changed();
    });
    connect(sbtDelSelChain, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    connect(sbtChainSetOk, &QPushButton::clicked, this, [this] { close(); });
    connect(lstChains, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        QAction* del = menu.addAction(Q(language_.ToolWinText("sbtDelSelChain.Caption")));
        del->setEnabled(selected_ >= 0);
        if (menu.exec(lstChains->viewport()->mapToGlobal(p)) == del) DeleteSelected();
    });
}

void TfrmChainSet::Edit(TListaCatene& chains) {
    chains_ = &chains;
    selected_ = -1;
    moved_ = false;
    Fill();
    show();
    raise();
}

void TfrmChainSet::Fill() {
    filling_ = true;
    lstChains->clear();
    if (chains_)
        for (int i = 0; i < chains_->Count(); ++i) {
            const TCatena& c = chains_->Chains[static_cast<std::size_t>(i)];
            auto* item = new QListWidgetItem(QString::number(i + 1) + " " +
                                             Q(language_.StringText(c.Closed ? "718" : "719")));
            item->setData(kChainRole, i);
            lstChains->addItem(item);
        }
    chkChainsReverse->setChecked(chains_ && chains_->ReverseAll);
    scbChainStart->setEnabled(false);
    filling_ = false;
}

void TfrmChainSet::Select(int index) {
    if (!chains_ || index < 0 || index >= chains_->Count()) return;
    // The order shown may differ from the list's after a drag: keep it.
    TakeListOrder();
    for (int row = 0; row < lstChains->count(); ++row)
        if (lstChains->item(row)->data(kChainRole).toInt() == index) lstChains->setCurrentRow(row);
    selected_ = index;
    const TCatena& c = chains_->Chains[static_cast<std::size_t>(index)];
    filling_ = true;
    position_ = 0;
    scbChainStart->setRange(0, std::max(0, c.Count() - 1));
    scbChainStart->setValue(0);
    scbChainStart->setEnabled(c.Closed);
    filling_ = false;
    Changed();
}

void TfrmChainSet::MoveStart(int by) {
    if (!chains_ || selected_ < 0 || selected_ >= chains_->Count()) return;
    TCatena& c = chains_->Chains[static_cast<std::size_t>(selected_)];
    position_ += by;
    if (!c.Closed || c.Count() < 3 || by == 0) return;
    // A closed chain of n vertices has n - 1 distinct starts.
    const int starts = c.Count() - 1;
    const int n = ((by % starts) + starts) % starts;
    if (n > 0) {
        c.RotateStart(n);
        c.StartFixed = true;  // planning the cut order keeps it
    }
    Changed();
}

void TfrmChainSet::DeleteSelected() {
    if (!chains_ || selected_ < 0 || selected_ >= chains_->Count()) return;
    TakeListOrder();
    const std::int32_t id = chains_->Chains[static_cast<std::size_t>(selected_)].Id;
    chains_->Chains.erase(chains_->Chains.begin() + selected_);
    selected_ = -1;
    Fill();
    if (OnDeleted) OnDeleted(id);
    Changed();
}

void TfrmChainSet::TakeListOrder() {
    if (!chains_ || !moved_) return;
    std::vector<TCatena> ordered;
    for (int row = 0; row < lstChains->count(); ++row) {
        const int index = lstChains->item(row)->data(kChainRole).toInt();
        if (index >= 0 && index < chains_->Count())
            ordered.push_back(chains_->Chains[static_cast<std::size_t>(index)]);
    }
    if (ordered.size() != chains_->Chains.size()) return;
    const std::int32_t selectedId =
        selected_ >= 0 ? chains_->Chains[static_cast<std::size_t>(selected_)].Id : 0;
    chains_->Chains = std::move(ordered);
    moved_ = false;
    selected_ = -1;
    for (int i = 0; i < chains_->Count(); ++i)
        if (selectedId != 0 && chains_->Chains[static_cast<std::size_t>(i)].Id == selectedId) selected_ = i;
    // The items now name the new positions.
    filling_ = true;
    for (int row = 0; row < lstChains->count(); ++row) {
        lstChains->item(row)->setData(kChainRole, row);
        const bool closed = chains_->Chains[static_cast<std::size_t>(row)].Closed;
        lstChains->item(row)->setText(QString::number(row + 1) + " " +
                                      Q(language_.StringText(closed ? "718" : "719")));
    }
    filling_ = false;
    Changed();
}

void TfrmChainSet::Changed() {
    if (OnChanged) OnChanged(selected_);
}

void TfrmChainSet::hideEvent(QHideEvent* event) {
    TakeListOrder();
    selected_ = -1;
    Changed();
    QWidget::hideEvent(event);
}

}  // namespace vornik
