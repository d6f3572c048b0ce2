/*
 * Builds and drives the points-along sheet. The constructor lays out the fields and wires every
 * change of count, diameter or checkbox to Preview. PickChain launches a single-object selection
 * whose callback chains from the picked object; MakeObjects turns each held chain into points
 * and/or circles and refreshes the read-only length and spacing fields. Preview draws those
 * objects in red into the scene's marker container, and Ok adds them to the drawing as one undo
 * record. Preview does nothing until Open sets open_, and Release clears it together with the
 * chain and the markers.
 */
#include "app/machining/points_along.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "drafting/tasks.h"
#include "machining/chain_drawing.h"
#include "model/drawing.h"
#include "model/undo.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {
constexpr std::uint32_t kPreviewRed = 0x000000FF;  // 0x00BBGGRR
}

TPointsAlongSheet::TPointsAlongSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog,
                                     IDialogs& dialogs)
    : session_(session), panel_(panel), prog_(prog), dialogs_(dialogs) {
    sheet_ = NamedWidget<QWidget>("sheetPtAlong");
    auto* layout = new QVBoxLayout(sheet_);
    auto* form = new QFormLayout;
    txtNumPtAlong = AddEditRow(form, "txtNumPtAlong", "Points", "3");
    txtLength = AddEditRow(form, "txtLength", "Length", "");
    txtBtPoints = AddEditRow(form, "txtBtPoints", "Spacing", "");
    // Length and spacing are outputs that MakeObjects writes, so they are not editable.
    txtLength->setReadOnly(true);
    txtBtPoints->setReadOnly(true);
    chkAlPoints = NamedWidget<QCheckBox>("chkAlPoints", "Points");
    chkAlHoles = NamedWidget<QCheckBox>("chkAlHoles", "Circles");
    // Circles start checked with the diameter field enabled; the toggled handler keeps the field
    // and its label enabled only while circles are checked.
    chkAlHoles->setChecked(true);
    form->addRow(chkAlPoints);
    form->addRow(chkAlHoles);
    txtHoleDia = AddEditRow(form, "txtHoleDia", "Size", "1");
    // The label is fetched from the form because AddEditRow returns only the edit.
    lblHoleDia = qobject_cast<QLabel*>(form->labelForField(txtHoleDia));
    layout->addLayout(form);
    sbtPtAlongChain = NamedWidget<QPushButton>("sbtPtAlongChain", "Chain");
    layout->addWidget(sbtPtAlongChain);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtPtAlongOk = NamedWidget<QPushButton>("sbtPtAlongOk", "OK");
    sbtPtAlongCan = NamedWidget<QPushButton>("sbtPtAlongCan", "Cancel");
    buttons->addWidget(sbtPtAlongOk);
    buttons->addWidget(sbtPtAlongCan);
    layout->addLayout(buttons);
    panel_.AddSheet(sheet_, "sheetPtAlong");

    connect(sbtPtAlongChain, &QPushButton::clicked, this, [this] { PickChain(); });
    connect(sbtPtAlongOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(sbtPtAlongCan, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(chkAlHoles, &QCheckBox::toggled, this, [this](bool on) {
        txtHoleDia->setEnabled(on);
        lblHoleDia->setEnabled(on);
        Preview();
    });
    connect(chkAlPoints, &QCheckBox::toggled, this, [this] { Preview(); });
    connect(txtNumPtAlong, &QLineEdit::textChanged, this, [this] { Preview(); });
    connect(txtHoleDia, &QLineEdit::textChanged, this, [this] { Preview(); });
}

bool TPointsAlongSheet::Open() {
    // The chain list is emptied before the panel check, so even a refused Open drops the chain
    // held.
    chains_.DeleteAll();
    if (!panel_.OpenSheets({sheet_}, 233, 264, "twPtAlong")) return false;
    // open_ becomes true only once the panel has taken the sheet, and it gates every Preview.
    open_ = true;
    return true;
}

void TPointsAlongSheet::PickChain() {
    auto param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        // Only an object that is a TObject2D and was added to the selection, not removed, starts a
        // chain; other picks are ignored.
        if (auto* picked = dynamic_cast<TObject2D*>(o); picked && added) ChainFrom(*picked);
    };
    prog_.LaunchOperation(TPZ_50Seleziona1Ogg::StaticClass(), std::move(param));
}

void TPointsAlongSheet::ChainFrom(const TObject2D& picked) {
    // The replace mode: the new chain takes the place of the one held.
    chains_.DeleteAll();
    const TDrawingChainSource source(*session_.Drawing);
    // When no chain can be built the user gets a warning; Preview still runs and draws whatever
    // chains_ holds.
    if (!ChainFromObject(picked, source.Source(), chains_, ids_))
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                         Q(session_.Language.StringText("463")));
    Preview();
}

std::vector<std::unique_ptr<TPrimitive2D>> TPointsAlongSheet::MakeObjects() {
    std::vector<std::unique_ptr<TPrimitive2D>> objects;
    // A count or diameter that does not parse is passed on as 0.
    const auto n = EditInteger(txtNumPtAlong);
    const auto h = EditNumber(txtHoleDia);
    const auto layer = static_cast<std::uint8_t>(session_.Drawing->CurrentLayer);
    for (const TCatena& chain : chains_.Chains) {
        const TPtAlongResult r = ComputePointsAlong(chain, n.value_or(0));
        // These fields are overwritten for each chain, so with several chains they show the last
        // chain's length and spacing.
        txtLength->setText(Q(session_.Config.FormatNumber(chain.Length())));
        txtBtPoints->setText(Q(session_.Config.FormatNumber(r.Spacing)));
        for (auto& o : MakePointsAlongObjects(r.Points, chkAlHoles->isChecked(), h.value_or(0),
                                              chkAlPoints->isChecked(), layer))
            objects.push_back(std::move(o));
    }
    return objects;
}

void TPointsAlongSheet::Preview() {
    if (!open_) return;
    TPZScene& scene = *session_.Scene;
    // The old preview is cleared and the count reset before the empty-field check, so emptying the
    // count or the diameter leaves the view without a preview.
    scene.MarkerContainer.Clear();
    previewObjects_ = 0;
    if (txtNumPtAlong->text().isEmpty() || txtHoleDia->text().isEmpty()) {
        scene.Repaint();
        return;
    }
    // Every layer maps to the same red look, so preview shapes ignore their own layer's look.
    const TLayerLookup red = [](int) { return TLayerLook{kPreviewRed, 1}; };
    for (auto& o : MakeObjects()) {
        EmitObjectShapes(*o, TMatrix4(), red, scene.MarkerContainer);
        ++previewObjects_;
    }
    scene.Repaint();
}

void TPointsAlongSheet::Ok() {
    std::vector<std::int32_t> ids;
    // Each object's returned ID is kept so that the whole batch becomes a single undo record;
    // nothing is recorded when no object was made or there is no undo manager.
    for (auto& o : MakeObjects()) ids.push_back(session_.Drawing->AddObject(-1, std::move(o))->ID);
    if (!ids.empty() && session_.Undo) session_.Undo->Record(ukCreate, ids);
    panel_.HidePanel();
}

void TPointsAlongSheet::Cancel() {
    // Unlike Ok, Cancel adds nothing and drops the chain before hiding.
    chains_.DeleteAll();
    panel_.HidePanel();
}

void TPointsAlongSheet::Release() {
    // The open_ guard makes a second Release, or one without Open, do nothing.
    if (!open_) return;
    open_ = false;
    chains_.DeleteAll();
    previewObjects_ = 0;
    session_.Scene->ClearContainer(session_.Scene->MarkerContainer);
}

}  // namespace vornik
