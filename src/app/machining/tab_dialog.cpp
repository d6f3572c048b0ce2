/*
 * Builds the tab dialog, a tool window kept on top, and keeps it in step with the bound tab list.
 * Fill copies the list's kind, thickness, width and tab positions into the controls, ReadSettings
 * writes edits back, and the list's context menu deletes one tab or all of them. Work outside the
 * dialog goes through callbacks: OnPlace when Place is clicked, OnCentre with a clicked row,
 * OnChanged after the width or the tabs change, and OnEndPlacement whenever the window hides. The
 * filling_ flag stops ReadSettings from writing back while Fill sets the controls, since
 * setChecked emits toggled.
 */
#include "app/machining/tab_dialog.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/machining/panel_fields.h"

namespace vornik {

TfrmCncTab::TfrmCncTab(QWidget* parent, const TAppConfig& config, const TLanguage& language)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), config_(config), language_(language) {
    setObjectName("frmCncTab");
    setWindowTitle(Q(language_.ToolWinText("frmCncTab.Caption")));
    auto* layout = new QVBoxLayout(this);

    grpTabSet = NamedWidget<QGroupBox>("grpTabSet");
    grpTabSet->setTitle("Tab");
    auto* set = new QFormLayout(grpTabSet);
    rbtTabFull = NamedWidget<QRadioButton>("rbtTabFull", "Full");
    rbtTabPartial = NamedWidget<QRadioButton>("rbtTabPartial", "Partial");
    rbtTabFull->setChecked(true);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(rbtTabFull);
    kinds->addWidget(rbtTabPartial);
    set->addRow(kinds);
    txtTabThick = AddEditRow(set, "txtTabThick", "Thickness", "1");
    txtTabWidth = AddEditRow(set, "txtTabWidth", "Width", "1");
    // Thickness is editable only for partial tabs; the rbtTabPartial handler and Fill keep this in
    // step with the kind.
    txtTabThick->setEnabled(false);
    layout->addWidget(grpTabSet);

    grpTabPos = NamedWidget<QGroupBox>("grpTabPos");
    grpTabPos->setTitle("Placing");
    auto* pos = new QVBoxLayout(grpTabPos);
    rbtTabManual = NamedWidget<QRadioButton>("rbtTabManual", "By hand");
    rbtTabAuto = NamedWidget<QRadioButton>("rbtTabAuto", "Automatic");
    rbtTabManual->setChecked(true);
    rbtTabAuto->setEnabled(false);  // automatic placement is not available
    auto* modes = new QHBoxLayout;
    modes->addWidget(rbtTabManual);
    modes->addWidget(rbtTabAuto);
    pos->addLayout(modes);
    txtTabNum = NamedWidget<QLineEdit>("txtTabNum", "2");
    txtTabNum->setEnabled(false);
    pos->addWidget(txtTabNum);
    sbtTabPos = NamedWidget<QPushButton>("sbtTabPos", "Place");
    pos->addWidget(sbtTabPos);
    lstTabs = NamedWidget<QListWidget>("lstTabs");
    // The custom policy makes the list emit customContextMenuRequested, answered below with the
    // delete menu.
    lstTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    pos->addWidget(lstTabs);
    layout->addWidget(grpTabPos);

    auto* buttons = new QHBoxLayout;
    sbtTabOk = NamedWidget<QPushButton>("sbtTabOk", "OK");
    sbtTabCancel = NamedWidget<QPushButton>("sbtTabCancel", "Cancel");
    buttons->addWidget(sbtTabOk);
    buttons->addWidget(sbtTabCancel);
    layout->addLayout(buttons);

    // toggled fires on checking and on unchecking, so the thickness field follows the kind either
    // way before ReadSettings stores it.
    connect(rbtTabPartial, &QRadioButton::toggled, this, [this](bool on) {
        txtTabThick->setEnabled(on);
        ReadSettings();
    });
    // textEdited fires only for typing, not for setText in Fill, so filling never writes back
    // through these handlers.
    connect(txtTabThick, &QLineEdit::textEdited, this, [this] { ReadSettings(); });
    // Only a width change calls OnChanged, because the tab markers are circles of the width;
    // thickness does not change them.
    connect(txtTabWidth, &QLineEdit::textEdited, this, [this] {
        ReadSettings();
        if (OnChanged) OnChanged();
    });
    connect(sbtTabPos, &QPushButton::clicked, this, [this] {
        if (OnPlace) OnPlace();
    });
    // OK closes and Cancel hides, and both hide the window, so hideEvent runs for either.
    connect(sbtTabOk, &QPushButton::clicked, this, [this] { close(); });
    connect(sbtTabCancel, &QPushButton::clicked, this, [this] { hide(); });
    connect(lstTabs, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (OnCentre) OnCentre(lstTabs->row(item));
    });
    connect(lstTabs, &QListWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu;
        QAction* del = menu.addAction(Q(language_.ToolWinText("mnuTabDel.Caption")));
        del->setObjectName("mnuTabDel");
        // Delete needs a current row; Delete all is always enabled, even with no tabs.
        del->setEnabled(lstTabs->currentRow() >= 0);
        QAction* all = menu.addAction(Q(language_.ToolWinText("mnuTabDelAll.Caption")));
        all->setObjectName("mnuTabDelAll");
        // exec blocks until the menu closes and returns the chosen action, or null when none was
        // chosen.
        QAction* chosen = menu.exec(lstTabs->viewport()->mapToGlobal(p));
        if (chosen == del) DeleteTab(lstTabs->currentRow());
        if (chosen == all) DeleteAllTabs();
    });
}

QString TfrmCncTab::Line(const TDatiTab& tab) const {
    // A tab is listed as its chain point's X and Y in the configured number format, separated by a
    // space.
    return Q(config_.FormatNumber(tab.ChainPoint.X)) + " " + Q(config_.FormatNumber(tab.ChainPoint.Y));
}

void TfrmCncTab::Bind(TListaTab* tabs) {
    tabs_ = tabs;
    // Binding refills the controls at once; a null list leaves the list empty and the settings
    // unchanged.
    Fill();
}

void TfrmCncTab::Fill() {
    filling_ = true;
    lstTabs->clear();
    if (tabs_) {
        (tabs_->Full ? rbtTabFull : rbtTabPartial)->setChecked(true);
        txtTabThick->setEnabled(!tabs_->Full);
        // ShownNumber keeps the text exact, so ReadSettings reading it back never changes the
        // stored value.
        txtTabThick->setText(ShownNumber(config_, tabs_->Thickness));
        txtTabWidth->setText(ShownNumber(config_, tabs_->Width));
        for (const TDatiTab& t : tabs_->Tabs) lstTabs->addItem(Line(t));
    }
    filling_ = false;
}

void TfrmCncTab::ReadSettings() {
    if (filling_ || !tabs_) return;
    // Full is stored as 1 or 0.
    tabs_->Full = rbtTabFull->isChecked() ? 1 : 0;
    // A value being typed that is not a number yet keeps the last one.
    if (auto v = EditNumber(txtTabThick)) tabs_->Thickness = *v;
    // The width must also be positive: typing 0 or a negative value keeps the last width.
    if (auto v = EditNumber(txtTabWidth); v && *v > 0) tabs_->Width = *v;
}

void TfrmCncTab::AddTabLine(const TDatiTab& tab) {
    // Rows mirror the bound list's tabs by index, since DeleteTab erases both at the same index,
    // so a line added here should match a tab appended to the list.
    lstTabs->addItem(Line(tab));
}

void TfrmCncTab::DeleteTab(int index) {
    // Out-of-range indices, including -1 when no row is current, do nothing.
    if (!tabs_ || index < 0 || index >= static_cast<int>(tabs_->Tabs.size())) return;
    tabs_->Tabs.erase(tabs_->Tabs.begin() + index);
    // takeItem removes the row without freeing it, hence the delete.
    delete lstTabs->takeItem(index);
    if (OnChanged) OnChanged();
}

void TfrmCncTab::DeleteAllTabs() {
    if (!tabs_) return;
    tabs_->Tabs.clear();
    lstTabs->clear();
    // OnChanged is called even when the list was already empty.
    if (OnChanged) OnChanged();
}

void TfrmCncTab::hideEvent(QHideEvent* event) {
    // OK and Cancel both end a placement in progress.
    if (OnEndPlacement) OnEndPlacement();
    QWidget::hideEvent(event);
}

}  // namespace vornik
