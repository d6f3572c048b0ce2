/*
 * Runs the offset command's sheet in the tool window. The user picks a source object and sets a
 * distance, a copy count and a side, and sees the parallel drawn as red markers before OK adds it
 * to the drawing. Open shows the sheet and starts a single-object pick. Each pick, distance edit,
 * flip, copy-count change or chain toggle calls Preview, which recomputes through Compute and
 * redraws the marker container. Ok recomputes, adds the objects, records undo and, in move mode,
 * deletes the source. Release clears the state and markers and halts a running pick, so Preview
 * does nothing until the next Open.
 */
#include "app/offset_sheet.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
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
#include "view/display_objects.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {
constexpr std::uint32_t kPreviewRed = 0x000000FF;  // 0x00BBGGRR
}

// Builds the sheet's widgets, registers the sheet with the panel and wires every input so that a
// change redraws the preview.
TOffsetSheet::TOffsetSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog, IDialogs& dialogs)
    : session_(session), panel_(panel), prog_(prog), dialogs_(dialogs) {
    sheet_ = NamedWidget<QWidget>("sheetOffset");
    auto* layout = new QVBoxLayout(sheet_);
    auto* form = new QFormLayout;
    txtOffsetDist = AddEditRow(form, "txtOffsetDist", "Distance", "1");
    sedOffsetCopies = NamedWidget<QSpinBox>("sedOffsetCopies");
    // One to a hundred parallels per command.
    sedOffsetCopies->setRange(1, 100);
    form->addRow(NamedWidget<QLabel>("lblOffsetCopies", "Copies"), sedOffsetCopies);
    layout->addLayout(form);
    sbtOffsetThrough = NamedWidget<QPushButton>("sbtOffsetThrough", "Through a point");
    layout->addWidget(sbtOffsetThrough);
    sbtFlipOffset = NamedWidget<QPushButton>("sbtFlipOffset", "Other side");
    layout->addWidget(sbtFlipOffset);
    chkOffsetChain = NamedWidget<QCheckBox>("chkOffsetChain", "Whole chain");
    layout->addWidget(chkOffsetChain);
    rbtOffsetCopy = NamedWidget<QRadioButton>("rbtOffsetCopy", "Copy");
    rbtOffsetMove = NamedWidget<QRadioButton>("rbtOffsetMove", "Move");
    rbtOffsetCopy->setChecked(true);
    auto* mode = new QHBoxLayout;
    mode->addWidget(rbtOffsetCopy);
    mode->addWidget(rbtOffsetMove);
    layout->addLayout(mode);
    sbtOffsetPick = NamedWidget<QPushButton>("sbtOffsetPick", "Pick the object");
    layout->addWidget(sbtOffsetPick);
    lblOffsetReport = NamedWidget<QLabel>("lblOffsetReport");
    lblOffsetReport->setWordWrap(true);
    layout->addWidget(lblOffsetReport);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtOffsetOk = NamedWidget<QPushButton>("sbtOffsetOk", "OK");
    sbtOffsetCancel = NamedWidget<QPushButton>("sbtOffsetCancel", "Cancel");
    buttons->addWidget(sbtOffsetOk);
    buttons->addWidget(sbtOffsetCancel);
    layout->addLayout(buttons);
    panel_.AddSheet(sheet_, "sheetOffset");

    connect(sbtOffsetPick, &QPushButton::clicked, this, [this] { PickSource(); });
    connect(sbtOffsetThrough, &QPushButton::clicked, this, [this] { PickThrough(); });
    connect(sedOffsetCopies, &QSpinBox::valueChanged, this, [this] { Preview(); });
    connect(sbtFlipOffset, &QPushButton::clicked, this, [this] {
        flip_ = !flip_;
        Preview();
    });
    connect(txtOffsetDist, &QLineEdit::textChanged, this, [this](const QString& t) {
        // A point alone is a number still being typed.
        if (!t.isEmpty() && t != ".") Preview();
    });
    connect(chkOffsetChain, &QCheckBox::toggled, this, [this](bool chain) {
        // A chain's objects stay: its parallel is always a copy.
        rbtOffsetMove->setEnabled(!chain);
        if (chain) rbtOffsetCopy->setChecked(true);
        Preview();
    });
    connect(sbtOffsetOk, &QPushButton::clicked, this, [this] { Ok(); });
    connect(sbtOffsetCancel, &QPushButton::clicked, this, [this] { Cancel(); });
}

// Returns false without touching any state when the panel does not open the sheet. Otherwise it
// resets the source, side and result, and hooks Release to the panel's OnHiddenOnce. open_ is set
// before PickSource so that the first pick's Preview is not skipped.
bool TOffsetSheet::Open() {
    if (!panel_.OpenSheets({sheet_}, 240, 300, "twOffset")) return false;
    panel_.OnHiddenOnce = [this] { Release(); };
    open_ = true;
    sourceId_ = -1;
    flip_ = false;
    result_ = {};
    lblOffsetReport->setText(Q(session_.Language.StringText("strOffsetPick")));
    PickSource();
    return true;
}

// Snap is off so that a click selects an object rather than a point. Only a picked object that is
// a TObject2D and was added reaches SourcePicked; any other pick is ignored.
void TOffsetSheet::PickSource() {
    auto param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
        if (auto* picked = dynamic_cast<TObject2D*>(o); picked && added) SourcePicked(*picked);
    };
    prog_.UsaSnap = false;
    prog_.LaunchOperation(TPZ_50Seleziona1Ogg::StaticClass(), std::move(param));
}

// A through point is meaningless without a source, so it repeats the pick prompt instead. Snap is
// on here so the point can land on snap points.
void TOffsetSheet::PickThrough() {
    if (sourceId_ < 0) {
        lblOffsetReport->setText(Q(session_.Language.StringText("strOffsetPick")));
        return;
    }
    auto param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->OnSelected = [this](TPZ_50SelectObjectsParam& p, TGraphicObject*, bool, int) {
        ThroughPicked(p.AperturePoint);
    };
    prog_.UsaSnap = true;
    prog_.LaunchOperation(TPZ_50SelectPoint::StaticClass(), std::move(param));
}

// The source is looked up again by ID, so an object deleted since the pick ends the call silently.
// In chain mode, a source that forms no chain leaves the side empty and shows the none-found text.
void TOffsetSheet::ThroughPicked(const TPoint2D& p) {
    TObject2D* source = sourceId_ >= 0 ? session_.Drawing->GetObject2D(sourceId_) : nullptr;
    if (!source) return;
    const TAppConfig& c = session_.Config;
    std::optional<TOffsetSide> side;
    if (chkOffsetChain->isChecked()) {
        if (auto chain = SourceChain(*source)) side = OffsetThrough(*chain, p, c.SystemTol, c.ChainTol);
    } else {
        side = OffsetThrough(*source, p, c.SystemTol, c.ChainTol);
    }
    if (!side) {
        lblOffsetReport->setText(Q(session_.Language.StringText("strOffsetThroughNone")));
        return;
    }
    flip_ = side->Flip;
    {
        // One preview, also when only the side changed.
        const QSignalBlocker quiet(txtOffsetDist);
        // Ten significant digits, so a distance of 2.5 is written as "2.5".
        txtOffsetDist->setText(QString::number(side->Distance, 'g', 10));
    }
    Preview();
}

// Builds the chains reachable from the object in the drawing and returns only the first. It
// returns nullopt when chaining fails or yields no chain. The ID manager is local and is
// discarded.
std::optional<TCatena> TOffsetSheet::SourceChain(const TObject2D& source) const {
    TListaCatene chains;
    TGestioneID ids;
    const TDrawingChainSource drawing(*session_.Drawing);
    if (!ChainFromObject(source, drawing.Source(), chains, ids) || chains.Chains.empty()) return std::nullopt;
    return std::move(chains.Chains.front());
}

void TOffsetSheet::SourcePicked(TObject2D& object) {
    sourceId_ = object.ID;
    Preview();
}

// The source is checked before the distance, so an empty distance with no source reports
// NotAnOutline. In chain mode the layer is passed to OffsetChain. For a single object it is set on
// each result object afterwards.
TDrawOffset TOffsetSheet::Compute() const {
    TDrawOffset r;
    TObject2D* source = sourceId_ >= 0 ? session_.Drawing->GetObject2D(sourceId_) : nullptr;
    const auto d = EditNumber(txtOffsetDist);
    if (!source) {
        r.Outcome = TOffsetOutcome::NotAnOutline;
        return r;
    }
    if (!d) {
        r.Outcome = TOffsetOutcome::BadDistance;
        return r;
    }
    const TAppConfig& c = session_.Config;
    const auto layer = static_cast<std::uint8_t>(session_.Drawing->CurrentLayer);
    const int copies = sedOffsetCopies->value();
    if (chkOffsetChain->isChecked()) {
        if (auto chain = SourceChain(*source))
            return OffsetChain(*chain, *d, flip_, c.SystemTol, c.ChainTol, layer, copies);
        r.Outcome = TOffsetOutcome::NotAnOutline;
        return r;
    }
    r = OffsetObject(*source, *d, flip_, c.SystemTol, c.ChainTol, copies);
    for (auto& o : r.Objects) o->Layer = layer;
    return r;
}

// Made maps to empty text, so the report label clears when the offset succeeds.
QString TOffsetSheet::OutcomeText(TOffsetOutcome outcome) const {
    const TLanguage& l = session_.Language;
    switch (outcome) {
        case TOffsetOutcome::Made:
            return {};
        case TOffsetOutcome::NotAnOutline:
            return Q(l.StringText("strOffsetNotOutline"));
        case TOffsetOutcome::NoRadiusLeft:
            return Q(l.StringText("strOffsetNoRadius"));
        case TOffsetOutcome::Vanished:
            return Q(l.StringText("strOffsetVanished"));
        case TOffsetOutcome::BadDistance:
            return Q(l.StringText("strOffsetBadDistance"));
    }
    return {};
}

// The report label changes only once a source exists, so the pick prompt stays until then. The
// lookup ignores its layer argument, so every result object is drawn red with width 2.
void TOffsetSheet::Preview() {
    if (!open_) return;
    TPZScene& scene = *session_.Scene;
    scene.MarkerContainer.Clear();
    result_ = Compute();
    if (sourceId_ >= 0) lblOffsetReport->setText(OutcomeText(result_.Outcome));
    const TLayerLookup red = [](int) { return TLayerLook{kPreviewRed, 2}; };
    for (auto& o : result_.Objects) EmitObjectShapes(*o, TMatrix4(), red, scene.MarkerContainer);
    scene.Repaint();
}

// Recomputes from the current fields, so OK does not rely on the last preview. For example, a
// distance of "." skipped Preview.
void TOffsetSheet::Ok() {
    result_ = Compute();
    if (result_.Objects.empty()) {
        // Nothing to add: the sheet stays for another distance or object.
        if (sourceId_ >= 0)
            dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                             OutcomeText(result_.Outcome));
        return;
    }
    std::vector<std::int32_t> ids;
    // The drawing takes ownership of each object and returns it, and its ID is kept for undo. The
    // emptied pointers are then cleared.
    for (auto& o : result_.Objects) ids.push_back(session_.Drawing->AddObject(-1, std::move(o))->ID);
    result_.Objects.clear();
    // Move happens only when the Move button is both checked and enabled. Chain mode disables it,
    // so a chain offset always copies. The source ID joins the new IDs in the undo record before
    // the source is deleted. Without an undo recorder nothing is recorded.
    if (rbtOffsetMove->isChecked() && rbtOffsetMove->isEnabled()) {
        ids.push_back(sourceId_);
        if (session_.Undo) session_.Undo->Record(ukDeleteThenReAdd, ids);
        session_.Drawing->DeleteObject(sourceId_);
    } else if (session_.Undo) {
        session_.Undo->Record(ukDeleteN17, ids);
    }
    // Hiding the panel ends the command. Release is tied to the panel's OnHiddenOnce hook by Open.
    panel_.HidePanel();
}

void TOffsetSheet::Cancel() {
    panel_.HidePanel();
}

// A pick operation left running is halted so that its callbacks do not reach the sheet after it
// closes.
void TOffsetSheet::Release() {
    open_ = false;
    sourceId_ = -1;
    result_ = {};
    session_.Scene->MarkerContainer.Clear();
    session_.Scene->Repaint();
    if (prog_.Busy()) prog_.HaltOperation();
}

}  // namespace vornik
