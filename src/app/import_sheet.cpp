/*
 * Builds the import sheet's widgets on the command panel and wires them to a TImportPlacer, which
 * Open creates from the import report and Release drops when the panel's OnHiddenOnce callback
 * runs. Edits to the size, rotation and origin write into the placer's Placement and mark a change
 * as pending, which enables Apply and disables Done. Apply asks the placer to place the geometry
 * and calls OnPlaced. Done applies anything pending and hides the panel, and Cancel removes the
 * import and hides it. While the code fills fields or checks buttons itself it raises filling_, so
 * their handlers ignore those changes.
 */
#include "app/import_sheet.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/dialogs.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "drafting/tasks.h"
#include "model/drawing.h"

namespace vornik {

namespace {

// The small drawing of a box with its centre lines that the origin buttons
// sit on, at the corners and in the middle.
class TOriginBox final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Draws a rectangle inset from the widget's edges, with dashed centre lines, in the palette's
    // Mid colour. For the 120×80 box built in the constructor the rectangle runs from (8,8) to
    // (110,70), and the lines cross at (59,39), where the centre button sits.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect().adjusted(8, 8, -9, -9);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r);
        p.setPen(QPen(palette().color(QPalette::Mid), 1, Qt::DashLine));
        p.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
        p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    }
};

// The number of layers whose pen colours LayerColoursToggled saves and restores, indexed 0 to 255
// in the drawing's Layers.
constexpr int kLayers = 256;

}  // namespace

// Builds the sheet from top to bottom: the info tree, rotation, size, origin, the two options and
// the buttons. It hands the sheet to the panel under "sheetOpenGeo" and then connects the
// handlers.
TImportSheet::TImportSheet(TSession& session, TfrmToolWin& panel, TPZ_00Prog& prog, IDialogs& dialogs)
    : session_(session), panel_(panel), prog_(prog), dialogs_(dialogs) {
    sheet_ = NamedWidget<QWidget>("sheetOpenGeo");
    auto* layout = new QVBoxLayout(sheet_);

    grpInfo = NamedWidget<QGroupBox>("grpOpenInfo");
    auto* infoLayout = new QVBoxLayout(grpInfo);
    tvwInfo = NamedWidget<QTreeWidget>("tvwOpenInfo");
    tvwInfo->setHeaderHidden(true);
    tvwInfo->setMinimumHeight(120);
    infoLayout->addWidget(tvwInfo);
    layout->addWidget(grpInfo);

    grpDxfRotate = NamedWidget<QGroupBox>("grpDxfRotate", "Rotation");
    auto* rotate = new QFormLayout(grpDxfRotate);
    txtDxfRotate = AddEditRow(rotate, "txtDxfRotate", "Angle", "0");
    layout->addWidget(grpDxfRotate);

    auto* size = NamedWidget<QGroupBox>("grpAttribb", "Size");
    auto* sizeForm = new QFormLayout(size);
    txtAttriba = AddEditRow(sizeForm, "txtAttriba", "X", "");
    txtAttribb = AddEditRow(sizeForm, "txtAttribb", "Y", "");
    txtAttribc = AddEditRow(sizeForm, "txtAttribc", "Z", "0.0");
    txtAttribc->setEnabled(false);
    chkRatio = NamedWidget<QCheckBox>("chkRatio", "Keep proportions");
    chkRatio->setChecked(true);
    sizeForm->addRow(chkRatio);
    layout->addWidget(size);

    auto* origin = NamedWidget<QGroupBox>("grpOrigin", "Origin");
    auto* originLayout = new QVBoxLayout(origin);
    auto* box = new TOriginBox;
    box->setFixedSize(120, 80);
    // A 3×3 grid with no margins. The alignments pin each corner button to its cell's corner and
    // the centre button to the middle, so they sit on the lines TOriginBox draws.
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    rbtOriginUL = NamedWidget<QRadioButton>("rbtOriginUL");
    rbtOriginUR = NamedWidget<QRadioButton>("rbtOriginUR");
    rbtOriginLL = NamedWidget<QRadioButton>("rbtOriginLL");
    rbtOriginLR = NamedWidget<QRadioButton>("rbtOriginLR");
    rbtOriginCenter = NamedWidget<QRadioButton>("rbtOriginCenter");
    grid->addWidget(rbtOriginUL, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(rbtOriginUR, 0, 2, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(rbtOriginCenter, 1, 1, Qt::AlignCenter);
    grid->addWidget(rbtOriginLL, 2, 0, Qt::AlignLeft | Qt::AlignBottom);
    grid->addWidget(rbtOriginLR, 2, 2, Qt::AlignRight | Qt::AlignBottom);
    auto* boxRow = new QHBoxLayout;
    boxRow->addWidget(box);
    auto* side = new QVBoxLayout;
    rbtOriginDxf = NamedWidget<QRadioButton>("rbtOriginDxf", "File origin");
    sbtSetOrigin = NamedWidget<QPushButton>("sbtSetOrigin", "Pick");
    side->addWidget(rbtOriginDxf);
    side->addWidget(sbtSetOrigin);
    side->addStretch();
    boxRow->addLayout(side);
    originLayout->addLayout(boxRow);
    auto* originForm = new QFormLayout;
    txtOriginX = AddEditRow(originForm, "txtOriginX", "X", "0");
    txtOriginY = AddEditRow(originForm, "txtOriginY", "Y", "0");
    originLayout->addLayout(originForm);
    layout->addWidget(origin);

    chkDxfAci = NamedWidget<QCheckBox>("chkDxfAci", "Layer colours of the file");
    chkDxfAci->setChecked(true);
    mnuAutozoom = NamedWidget<QCheckBox>("mnuAutozoom", "Zoom to the drawing");
    mnuAutozoom->setChecked(true);
    layout->addWidget(chkDxfAci);
    layout->addWidget(mnuAutozoom);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtOpenApply = NamedWidget<QPushButton>("sbtOpenApply", "Apply");
    sbtOpenDone = NamedWidget<QPushButton>("sbtOpenDone", "Done");
    sbtOpenCancel = NamedWidget<QPushButton>("sbtOpenCancel", "Cancel");
    buttons->addWidget(sbtOpenApply);
    buttons->addWidget(sbtOpenDone);
    buttons->addWidget(sbtOpenCancel);
    layout->addLayout(buttons);
    panel_.AddSheet(sheet_, "sheetOpenGeo");

    connect(sbtOpenApply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(sbtOpenDone, &QPushButton::clicked, this, [this] { Done(); });
    connect(sbtOpenCancel, &QPushButton::clicked, this, [this] { Cancel(); });
    connect(sbtSetOrigin, &QPushButton::clicked, this, [this] { PickOrigin(); });
    connect(txtAttriba, &QLineEdit::textEdited, this, [this] { SizeEdited(0); });
    connect(txtAttribb, &QLineEdit::textEdited, this, [this] { SizeEdited(1); });
    connect(txtOriginX, &QLineEdit::textEdited, this, [this] { OriginEdited(); });
    connect(txtOriginY, &QLineEdit::textEdited, this, [this] { OriginEdited(); });
    // Rotation goes straight into Placement; text that does not parse as a number changes nothing.
    connect(txtDxfRotate, &QLineEdit::textEdited, this, [this](const QString& t) {
        // A sign or a point alone is a number still being typed.
        if (t.isEmpty() || t == "." || t == "-") return;
        if (const auto v = EditNumber(txtDxfRotate)) {
            placer_->Placement.Rotation = *v;
            Changed();
        }
    });
    // Re-reads both size fields as though X had been typed last, so switching proportions on makes
    // the X size the one kept.
    connect(chkRatio, &QCheckBox::toggled, this, [this] {
        if (!filling_ && placer_) SizeEdited(0);
    });
    const std::array<std::pair<QRadioButton*, TImportOrigin>, 6> origins{{
        {rbtOriginDxf, TImportOrigin::File},
        {rbtOriginLL, TImportOrigin::LowerLeft},
        {rbtOriginUL, TImportOrigin::UpperLeft},
        {rbtOriginUR, TImportOrigin::UpperRight},
        {rbtOriginLR, TImportOrigin::LowerRight},
        {rbtOriginCenter, TImportOrigin::Centre},
    }};
    // Each toggle fires for the button turning on and for the one turning off; only the one
    // turning on sets the origin mode.
    for (const auto& [button, o] : origins)
        connect(button, &QRadioButton::toggled, this, [this, o](bool on) {
            if (on) OriginChosen(o);
        });
    // Guarded by filling_ so that Open's setChecked(true) does not restore colours for a file that
    // was just read.
    connect(chkDxfAci, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_) LayerColoursToggled(on);
    });
    // Return in any number field applies the placement at once.
    connect(txtAttriba, &QLineEdit::returnPressed, this, [this] { Apply(); });
    connect(txtAttribb, &QLineEdit::returnPressed, this, [this] { Apply(); });
    connect(txtDxfRotate, &QLineEdit::returnPressed, this, [this] { Apply(); });
    connect(txtOriginX, &QLineEdit::returnPressed, this, [this] { Apply(); });
    connect(txtOriginY, &QLineEdit::returnPressed, this, [this] { Apply(); });
}

TImportSheet::~TImportSheet() = default;

QString TImportSheet::Number(double v) const {
    return ShownNumber(session_.Config, v);
}

// Returns false for an import that added nothing, or when the panel refuses to open the sheet. In
// both cases the sheet keeps its previous state, because the placer is created only after the
// panel has accepted.
bool TImportSheet::Open(const TImportReport& report, const QString& fileName) {
    if (report.AddedIDs.empty()) return false;
    if (!panel_.OpenSheets({sheet_}, 300, 700, "twOpenGeo")) return false;
    placer_ = std::make_unique<TImportPlacer>(*session_.Drawing, report);
    panel_.OnHiddenOnce = [this] { Release(); };
    // The placement shown stays when the user goes on with another command.
    panel_.YieldingSheet = sheet_;
    // Saved layer colours belong to an earlier import and must not be restored over this one's.
    savedColours_.clear();
    const bool vector = report.Kind != TImportKind::Image;
    // Raised while the defaults are set, so the radio-button and check-box handlers do not react.
    // The origin mode is written into Placement directly instead.
    filling_ = true;
    // Drawings keep their own origin, pictures sit on the origin by a corner.
    placer_->Placement.Origin = vector ? TImportOrigin::File : TImportOrigin::LowerLeft;
    rbtOriginDxf->setEnabled(vector);
    (vector ? rbtOriginDxf : rbtOriginLL)->setChecked(true);
    grpDxfRotate->setEnabled(vector);
    txtDxfRotate->setText("0");
    chkRatio->setChecked(true);
    chkDxfAci->setChecked(true);
    // The layer-colour option is offered only for DXF imports.
    chkDxfAci->setVisible(report.Kind == TImportKind::Dxf);
    filling_ = false;
    FillInfo(fileName);
    ShowPlacement();
    // The defaults count as already applied: Apply starts disabled and Done enabled.
    pending_ = false;
    sbtOpenApply->setEnabled(false);
    sbtOpenDone->setEnabled(true);
    return true;
}

// Fills the info tree with language texts. Images show their name, pixel size, bit depth and
// resolution. Drawings show their box corners and extents, and then either DXF entity counts
// (blocks only when there are any) or the SVG object count.
void TImportSheet::FillInfo(const QString& fileName) {
    const TLanguage& l = session_.Language;
    const TAppConfig& c = session_.Config;
    const TImportReport& r = placer_->Report();
    const auto text = [&](const char* key) { return Q(l.StringText(key)); };
    tvwInfo->clear();
    QString root;
    switch (r.Kind) {
        case TImportKind::Dxf:
            grpInfo->setTitle(text("180"));
            root = text("180") + " - Version: " + QString::number(r.DxfVersion);
            break;
        case TImportKind::Svg:
            grpInfo->setTitle(text("181"));
            root = text("181");
            break;
        default: {
            const QString ext = QFileInfo(fileName).suffix().toUpper();
            // The extension is compared in upper case, so "photo.jpeg" and "PHOTO.JPG" get the
            // same title.
            grpInfo->setTitle(text(ext == "JPG" || ext == "JPEG" ? "117" : "116"));
            root = text("118");
            break;
        }
    }
    auto* top = new QTreeWidgetItem(tvwInfo, {root});
    // The language file's texts lose their trailing blanks: the blank goes here.
    const auto add = [&](const QString& label, const QString& value) {
        new QTreeWidgetItem(top, {label + " " + value});
    };
    const QString name = QFileInfo(fileName).fileName();
    if (r.Kind == TImportKind::Image) {
        add(text("110"), name);
        add(text("111"), Q(c.FormatNumber(r.PixelWidth)));
        add(text("112"), Q(c.FormatNumber(r.PixelHeight)));
        add(text("113"), QString::number(r.BitsPerPixel) + " bit");
        add(text("114"), Q(c.FormatNumber(r.DpiX)));
        add(text("115"), "0");
    } else {
        const TRect2D& b = placer_->Box();
        add(text("182"), name);
        add(text("183"), Q(c.FormatX(b.FirstEdge.X)) + ", " + Q(c.FormatY(b.FirstEdge.Y)));
        add(text("184"), Q(c.FormatX(b.SecondEdge.X)) + ", " + Q(c.FormatY(b.SecondEdge.Y)));
        // The extents are the second box corner minus the first, shown with the configuration's
        // fine number format.
        add(text("185"), Q(c.FormatFine(b.SecondEdge.X - b.FirstEdge.X)));
        add(text("186"), Q(c.FormatFine(b.SecondEdge.Y - b.FirstEdge.Y)));
        if (r.Kind == TImportKind::Dxf) {
            const TDXFCounters& n = r.Counters;
            add(text("187"), QString::number(n.Points));
            add(text("188"), QString::number(n.Lines));
            add(text("189"), QString::number(n.Arcs));
            add(text("190"), QString::number(n.Circles));
            add(text("191"), QString::number(n.Polylines));
            add("Spline:", QString::number(n.Splines));
            add(text("192"), QString::number(n.Ellipses));
            add(text("196"), QString::number(n.Texts));
            if (n.Blocks != 0) add(text("193"), QString::number(n.Blocks));
        } else {
            add(text("171"), QString::number(r.Objects));
        }
    }
    tvwInfo->expandAll();
}

// Shows each size as the box extent times its scale factor, and the origin as the unplaced origin
// point times the scale. For example, a box 200 wide at scale 0.5 shows 100, and an origin of
// (10,20) at scale 2 shows (20,40).
void TImportSheet::ShowPlacement() {
    if (!placer_) return;
    TPoint2D s(1, 1);
    try {
        s = placer_->ScaleFactors();
    } catch (const EImportError&) {
        // Keeps the fields unchanged when no scale can be found.
        return;  // the fields keep what the user typed until Apply says why
    }
    const TRect2D& b = placer_->Box();
    const TPoint2D o = placer_->OriginPoint();
    filling_ = true;
    // The field being typed in is not overwritten while its size is set in Placement, so the
    // user's text stays under the cursor. A focused field whose size is unset still gets the
    // computed value.
    if (!txtAttriba->hasFocus() || !placer_->Placement.Width)
        txtAttriba->setText(Number((b.SecondEdge.X - b.FirstEdge.X) * s.X));
    if (!txtAttribb->hasFocus() || !placer_->Placement.Height)
        txtAttribb->setText(Number((b.SecondEdge.Y - b.FirstEdge.Y) * s.Y));
    // A typed or picked origin is already in the fields in placed units, so it is not rewritten.
    if (placer_->Placement.Origin != TImportOrigin::Point) {
        txtOriginX->setText(Number(o.X * s.X));
        txtOriginY->setText(Number(o.Y * s.Y));
    }
    filling_ = false;
}

// Apply is enabled and Done disabled until Apply or a picked origin clears the pending state.
void TImportSheet::Changed() {
    pending_ = true;
    sbtOpenApply->setEnabled(true);
    sbtOpenDone->setEnabled(false);
}

// With proportions kept, only the axis just typed gets a size and the other is left empty for the
// placer to work out. Without them, both fields are taken as typed. A field that does not parse
// leaves its size empty.
void TImportSheet::SizeEdited(int axis) {
    if (filling_ || !placer_) return;
    TImportPlacement& p = placer_->Placement;
    const auto x = EditNumber(txtAttriba), y = EditNumber(txtAttribb);
    if (chkRatio->isChecked()) {
        // One size keeps the proportions: the one typed last.
        p.Width = axis == 0 ? x : std::nullopt;
        p.Height = axis == 1 ? y : std::nullopt;
    } else {
        p.Width = x;
        p.Height = y;
    }
    // The other field follows while a valid size is typed.
    if (x && y) {
        filling_ = true;
        try {
            const TPoint2D s = placer_->ScaleFactors();
            const TRect2D& b = placer_->Box();
            if (axis == 0)
                txtAttribb->setText(Number((b.SecondEdge.Y - b.FirstEdge.Y) * s.Y));
            else
                txtAttriba->setText(Number((b.SecondEdge.X - b.FirstEdge.X) * s.X));
        } catch (const EImportError&) {
        }
        filling_ = false;
    }
    Changed();
}

// Needs both origin fields to parse. The typed values are in placed units and are divided by the
// scale to give the unplaced point, so typing 40 at scale 2 stores 20. If ScaleFactors fails, a
// scale of 1 is used.
void TImportSheet::OriginEdited() {
    if (filling_ || !placer_) return;
    const auto x = EditNumber(txtOriginX), y = EditNumber(txtOriginY);
    if (!x || !y) return;
    TPoint2D s(1, 1);
    try {
        s = placer_->ScaleFactors();
    } catch (const EImportError&) {
    }
    // Typed in placed units: the origin point of the unplaced geometry.
    placer_->Placement.Origin = TImportOrigin::Point;
    placer_->Placement.OriginPoint = {*x / s.X, *y / s.Y};
    filling_ = true;
    ClearOriginButtons();
    filling_ = false;
    Changed();
}

// A checked auto-exclusive button ignores setChecked(false), so exclusivity is switched off around
// each uncheck and then restored.
void TImportSheet::ClearOriginButtons() {
    // A typed or picked origin is none of the buttons' points.
    for (QRadioButton* b :
         {rbtOriginDxf, rbtOriginLL, rbtOriginUL, rbtOriginUR, rbtOriginLR, rbtOriginCenter}) {
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
}

// Switches to a button's origin and refreshes the fields to show where it lands.
void TImportSheet::OriginChosen(TImportOrigin origin) {
    if (filling_ || !placer_) return;
    placer_->Placement.Origin = origin;
    ShowPlacement();
    Changed();
}

// On an EImportError it shows a warning with the error's text and returns false, so the change
// stays pending. On success it clears pending, shows the result and calls OnPlaced, zooming only
// when the zoom option is ticked.
bool TImportSheet::Apply() {
    if (!placer_) return false;
    try {
        placer_->Apply();
    } catch (const EImportError& e) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                         QString::fromUtf8(e.what()));
        return false;
    }
    pending_ = false;
    ShowPlacement();
    sbtOpenApply->setEnabled(false);
    sbtOpenDone->setEnabled(true);
    if (OnPlaced) OnPlaced(mnuAutozoom->isChecked());
    return true;
}

// If applying a pending change fails, the sheet stays open so the user can correct the fields.
// Clearing the saved colours keeps the default layer colour if it is showing.
void TImportSheet::Done() {
    if (pending_ && !Apply()) return;
    savedColours_.clear();
    panel_.HidePanel();
}

// Takes the geometry out, then puts the file's layer colours back before hiding (this does nothing
// when none were saved), and finally calls OnCancelled.
void TImportSheet::Cancel() {
    if (!placer_) return;
    placer_->Remove();
    LayerColoursToggled(true);
    panel_.HidePanel();
    if (OnCancelled) OnCancelled();
}

// Starts the point-selection operation. The callback uses only the selection's aperture point; the
// object and the other arguments are ignored.
void TImportSheet::PickOrigin() {
    if (!placer_) return;
    auto param = std::make_unique<TPZ_50SelectObjectsParam>();
    param->OnSelected = [this](TPZ_50SelectObjectsParam& p, TGraphicObject*, bool, int) {
        SetOriginAt(p.AperturePoint);
    };
    prog_.LaunchOperation(TPZ_50SelectPoint::StaticClass(), std::move(param));
}

// The placer sets the origin itself. The change therefore counts as applied: pending is cleared,
// Done is enabled, and the view is repainted without zooming.
void TImportSheet::SetOriginAt(const TPoint2D& p) {
    if (!placer_) return;
    try {
        placer_->SetOriginAt(p);
    } catch (const EImportError& e) {
        dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                         QString::fromUtf8(e.what()));
        return;
    }
    filling_ = true;
    ClearOriginButtons();
    const TPoint2D s = placer_->ScaleFactors();
    txtOriginX->setText(Number(placer_->Placement.OriginPoint.X * s.X));
    txtOriginY->setText(Number(placer_->Placement.OriginPoint.Y * s.Y));
    filling_ = false;
    pending_ = false;
    sbtOpenApply->setEnabled(false);
    sbtOpenDone->setEnabled(true);
    if (OnPlaced) OnPlaced(false);
}

// Switching the file colours off saves each layer's colour, makes every layer visible and active,
// and paints it in the configured default colour. Switching them on restores the saved colours
// only if any were saved, then empties the list, so a second switch-on does nothing.
void TImportSheet::LayerColoursToggled(bool fileColours) {
    TPZ_01Cmp2D& d = *session_.Drawing;
    if (fileColours) {
        if (savedColours_.empty()) return;
        for (int i = 0; i < kLayers; ++i) d.Layers[i].SetPenColor(savedColours_[static_cast<std::size_t>(i)]);
        savedColours_.clear();
    } else {
        // One colour for every layer, all of them shown and pickable.
        savedColours_.resize(kLayers);
        for (int i = 0; i < kLayers; ++i) {
            savedColours_[static_cast<std::size_t>(i)] = d.Layers[i].Pen().Color;
            d.Layers[i].Visible = true;
            d.Layers[i].Active = true;
            d.Layers[i].SetPenColor(static_cast<std::uint32_t>(session_.Config.DefLayers));
        }
    }
    if (OnPlaced) OnPlaced(false);
}

// Drops the placer, so IsOpen turns false and every handler guarded by placer_ returns at once.
void TImportSheet::Release() {
    panel_.YieldingSheet = nullptr;
    placer_.reset();
    savedColours_.clear();
    pending_ = false;
}

}  // namespace vornik
