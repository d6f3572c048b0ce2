#include "app/layer_to_sheet.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "drafting/cad_prog.h"
#include "model/drawing.h"

namespace vornik {

namespace {

// The copy report of the language files counts with "%d", ours with "%1".
QString WithCounts(QString text, int count, int layer) {
    if (!text.contains(QLatin1String("%d"))) return text.arg(count).arg(layer);
    for (const int n : {count, layer})
        if (const qsizetype at = text.indexOf(QLatin1String("%d")); at >= 0)
            text.replace(at, 2, QString::number(n));
    return text;
}

}  // namespace

TLayerToSheet::TLayerToSheet(TSession& session, TfrmToolWin& panel, TCadCommands& cad)
    : QObject(&panel), session_(session), panel_(panel), cad_(cad) {
    sheetCaLayer = NamedWidget<QWidget>("sheetCaLayer");
    auto* layout = new QVBoxLayout(sheetCaLayer);
    auto* form = new QFormLayout;
    cboLayerTo = NamedWidget<QComboBox>("cboLayerTo");
    form->addRow(NamedWidget<QLabel>("lblLayerTo", "Layer"), cboLayerTo);
    layout->addLayout(form);
    rbtCLMove = NamedWidget<QRadioButton>("rbtCLMove", "Move");
    rbtCLCopy = NamedWidget<QRadioButton>("rbtCLCopy", "Copy");
    rbtCLMove->setChecked(true);
    auto* mode = new QHBoxLayout;
    mode->addWidget(rbtCLMove);
    mode->addWidget(rbtCLCopy);
    layout->addLayout(mode);
    auto* select = new QHBoxLayout;
    sbtCLSel = NamedWidget<QPushButton>("sbtCLSel", "Pick objects");
    sbtCLWSel = NamedWidget<QPushButton>("sbtCLWSel", "Window");
    select->addWidget(sbtCLSel);
    select->addWidget(sbtCLWSel);
    layout->addLayout(select);
    lblCLReport = NamedWidget<QLabel>("lblCLReport");
    lblCLReport->setWordWrap(true);
    layout->addWidget(lblCLReport);
    layout->addStretch();
    sbtCLOK = NamedWidget<QPushButton>("sbtCLOK", "OK");
    layout->addWidget(sbtCLOK);
    panel_.AddSheet(sheetCaLayer, "sheetCaLayer");

    connect(sbtCLSel, &QPushButton::clicked, this, [this] { Select(false); });
    connect(sbtCLWSel, &QPushButton::clicked, this, [this] { Select(true); });
    connect(sbtCLOK, &QPushButton::clicked, this, [this] { Ok(); });
    cad_.Prog().Modify.OnLayerReport = [this](bool copied, int count, int layer) {
        Report(copied, count, layer);
    };
}

bool TLayerToSheet::Open() {
    if (!session_.Drawing) return false;
    if (!panel_.OpenSheets({sheetCaLayer}, 260, 240, "twCaLayer")) return false;
    const TPZ_01Cmp2D& drawing = *session_.Drawing;
    cboLayerTo->clear();
    for (int i = 0; i < kLayerCount; ++i)
        cboLayerTo->addItem(QString::number(i) + " - " + QString::fromStdString(drawing.Layers[i].Name()));
    cboLayerTo->setCurrentIndex(drawing.CurrentLayer);
    lblCLReport->clear();
    return true;
}

void TLayerToSheet::Select(bool window) {
    if (cboLayerTo->currentIndex() < 0) return;
    cad_.Prog().Modify.TargetLayer = static_cast<std::uint8_t>(cboLayerTo->currentIndex());
    cad_.SetWinSelect(window);
    if (rbtCLCopy->isChecked())
        cad_.CmdCopyToLayer();
    else
        cad_.CmdMoveToLayer();
}

void TLayerToSheet::Ok() {
    // Done ends a pick selection: its objects go before the sheet closes.
    if (cad_.Prog().Busy()) cad_.Prog().PostUserEvent(ucDone);
    panel_.HidePanel();
}

void TLayerToSheet::Report(bool copied, int count, int layer) {
    const std::string key = copied ? "488" : "strMovedToLayer";
    lblCLReport->setText(WithCounts(Q(session_.Language.StringText(key)), count, layer));
}

}  // namespace vornik
