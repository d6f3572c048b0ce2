#include "app/machining/laser_sheets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/apply_language.h"
#include "app/machining/panel_fields.h"

namespace vornik {

namespace {

// cboCCDir items: off, outside, inside.
int CompSideItem(std::int32_t side) {
    return side < 0 ? 1 : side > 0 ? 2 : 0;
}
std::int32_t CompSideOfItem(int item) {
    return item == 1 ? -1 : item == 2 ? 1 : 0;
}

QPushButton* Button(const char* name, const char* text, QLayout* layout) {
    auto* b = NamedWidget<QPushButton>(name, QString::fromLatin1(text));
    layout->addWidget(b);
    return b;
}

// A radio group box whose items the language file may relabel.
QGroupBox* RadioGroup(const char* name, const char* title, std::initializer_list<QRadioButton*> buttons) {
    auto* g = NamedWidget<QGroupBox>(name);
    g->setTitle(QString::fromLatin1(title));
    g->setProperty("radioGroup", true);
    auto* l = new QHBoxLayout(g);
    for (QRadioButton* b : buttons) l->addWidget(b);
    return g;
}

}  // namespace

TLaserSheets::TLaserSheets(TAppConfig& config, const TLanguage& language, IDialogs& dialogs)
    : config_(config),
      language_(language),
      library_(std::make_unique<TLaserLibrarySheet>(config, language, dialogs)) {
    BuildChainSheet();
    BuildCutSheet();
    BuildPocketSheet();
    BuildEngraveSheet();
    // A new spot diameter moves the compensation to half of it.
    library_->DiameterChanged = [this](double d) { txtCCOffset->setText(Shown(d / 2)); };
}

TLaserSheets::~TLaserSheets() = default;

QString TLaserSheets::Shown(double v) const {
    return ShownNumber(config_, v);
}

// ---- building ----

void TLaserSheets::BuildChainSheet() {
    SheetChain = NamedWidget<QWidget>("sheetChain");
    auto* layout = new QVBoxLayout(SheetChain);
    auto* grid = new QGridLayout;
    struct Item {
        QPushButton** field;
        const char* name;
        const char* text;
    };
    const Item items[] = {
        {&sbtChain, "sbtChain", "Chain"},
        {&sbtChainSel, "sbtChainSel", "Select"},
        {&sbtChainWSel, "sbtChainWSel", "Window"},
        {&sbtChainAll, "sbtChainAll", "Chain all"},
        {&sbtDelLastChain, "sbtDelLastChain", "Delete last"},
        {&sbtDelAllChains, "sbtDelAllChains", "Delete all"},
        {&sbtChainRev, "sbtChainRev", "Reverse"},
        {&sbtChainLast, "sbtChainLast", "As previous"},
        {&sbtChainsSet, "sbtChainsSet", "Chains..."},
    };
    int i = 0;
    for (const Item& it : items) {
        *it.field = NamedWidget<QPushButton>(it.name, QString::fromLatin1(it.text));
        grid->addWidget(*it.field, i / 3, i % 3);
        ++i;
    }
    sbtChainRev->setCheckable(true);
    layout->addLayout(grid);
    chkLayerPriority = NamedWidget<QCheckBox>("chkLayerPriority", "Layer priority");
    layout->addWidget(chkLayerPriority);
    lblChainCount = NamedWidget<QLabel>("lblChainCount");
    layout->addWidget(lblChainCount);

    auto* cc = NamedWidget<QGroupBox>("grpCC");
    cc->setTitle("Compensation");
    auto* form = new QFormLayout(cc);
    cboCCDir = NamedWidget<QComboBox>("cboCCDir");
    auto* ccLabel = NamedWidget<QLabel>("lblCCDir", "Side");
    form->addRow(ccLabel, cboCCDir);
    txtCCOffset = AddEditRow(form, "txtCCOffset", "Offset", "2");
    chkInOutMid = NamedWidget<QCheckBox>("chkInOutMid", "Start in the middle");
    chkG41G42 = NamedWidget<QCheckBox>("chkG41G42", "G41/G42");
    form->addRow(chkInOutMid);
    form->addRow(chkG41G42);
    layout->addWidget(cc);
    layout->addStretch();
}

TXformGroup TLaserSheets::BuildXform(QWidget* sheet, const char* buttonName) {
    TXformGroup g;
    g.Button = NamedWidget<QPushButton>(buttonName, "Repeat");
    g.Button->setCheckable(true);
    g.Group = NamedWidget<QGroupBox>("grpCncXform");
    g.Group->setTitle("Step and repeat");
    auto* form = new QFormLayout(g.Group);
    // The names repeat on each sheet: the language file labels both alike.
    g.XStep = AddEditRow(form, "txtCncXformXStep", "X copies", "1");
    g.XDelta = AddEditRow(form, "txtCncXformXDelta", "X distance", "0");
    g.YStep = AddEditRow(form, "txtCncXformYStep", "Y copies", "1");
    g.YDelta = AddEditRow(form, "txtCncXformYDelta", "Y distance", "0");
    g.Group->hide();
    QGroupBox* group = g.Group;
    connect(g.Button, &QPushButton::toggled, this, [sheet, group](bool on) {
        const bool was = !group->isHidden();
        group->setVisible(on);
        // The group stands beside the sheet's fields: the panel showing the
        // sheet widens while it shows and narrows again when it hides. A
        // panel opened later takes the width from ExtraPanelWidth.
        QWidget* panel = sheet->window();
        if (was == on || panel == sheet || !panel->isVisible()) return;
        panel->resize(panel->width() + (on ? kXformWidth : -kXformWidth), panel->height());
    });
    return g;
}

void TLaserSheets::BuildCutSheet() {
    SheetLaserCut = NamedWidget<QWidget>("sheetLaserCut");
    auto* outer = new QHBoxLayout(SheetLaserCut);
    auto* layout = new QVBoxLayout;
    outer->addLayout(layout);
    auto* form = new QFormLayout;
    txtLasCutZSafe = AddEditRow(form, "txtLasCutZSafe", "Safe Z", "2");
    txtLasCutFeedPlane = AddEditRow(form, "txtLasCutFeedPlane", "Feed plane", "0");
    sedLaserCutNPasses = NamedWidget<QSpinBox>("sedLaserCutNPasses");
    sedLaserCutNPasses->setRange(1, 1000);
    auto* passes = NamedWidget<QLabel>("lblLaserCutNPasses", "Passes");
    form->addRow(passes, sedLaserCutNPasses);
    cboLasCutMethod = NamedWidget<QComboBox>("cboLasCutMethod");
    cboLasCutMethod->addItems({"Offset by chain", "Nested", "Segment-wise"});
    form->addRow(NamedWidget<QLabel>("lblLasCutMethod", "Method"), cboLasCutMethod);
    cboLasCutRules = NamedWidget<QComboBox>("cboLasCutRules");
    form->addRow(NamedWidget<QLabel>("lblLasCutRules", "Order"), cboLasCutRules);
    cboLasCutOrder = NamedWidget<QComboBox>("cboLasCutOrder");
    cboLasCutOrder->addItems(
        {"The method's own", "As drawn", "Inner contours first", "Inner first, short travel"});
    form->addRow(NamedWidget<QLabel>("lblLasCutOrder", "Cut order"), cboLasCutOrder);
    layout->addLayout(form);
    auto* tabs = new QHBoxLayout;
    chkLasMakeTab = NamedWidget<QCheckBox>("chkLasMakeTab", "Tabs");
    tabs->addWidget(chkLasMakeTab);
    sbtLasCncTab = Button("sbtLasCncTab", "Tabs...", tabs);
    sbtLasCncTab->setEnabled(false);
    layout->addLayout(tabs);
    auto* leads = new QHBoxLayout;
    sbtCutEntExi = Button("sbtCutEntExi", "Lead in/out", leads);
    sbtCutEntExi->setCheckable(true);
    CutXform = BuildXform(SheetLaserCut, "sbtLasCutXform");
    leads->addWidget(CutXform.Button);
    layout->addLayout(leads);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtlasCutCalculate = Button("sbtlasCutCalculate", "Calculate", buttons);
    sbtLasCutCancel = Button("sbtLasCutCancel", "Cancel", buttons);
    layout->addLayout(buttons);
    outer->addWidget(CutXform.Group);

    connect(cboLasCutMethod, &QComboBox::currentIndexChanged, this, [this](int m) { MethodChanged(m); });
    connect(chkLasMakeTab, &QCheckBox::toggled, this, [this](bool on) { sbtLasCncTab->setEnabled(on); });
    MethodChanged(0);
}

void TLaserSheets::BuildPocketSheet() {
    SheetLaserPocket = NamedWidget<QWidget>("sheetLaserPocket");
    auto* outer = new QHBoxLayout(SheetLaserPocket);
    auto* layout = new QVBoxLayout;
    outer->addLayout(layout);
    auto* form = new QFormLayout;
    txtLasPocZSafe = AddEditRow(form, "txtLasPocZSafe", "Safe Z", "2");
    txtLasPocFeedPlane = AddEditRow(form, "txtLasPocFeedPlane", "Feed plane", "0");
    // The depth increment of the pocket (ZStep), kept with the operation for the post.
    txtPocIncPassZ = AddEditRow(form, "txtPocIncPassZ", "Depth step", "0");
    cboLasPocType = NamedWidget<QComboBox>("cboLasPocType");
    cboLasPocType->addItems({"Zig-zag", "Rings"});
    form->addRow(NamedWidget<QLabel>("lblLasPocType", "Fill"), cboLasPocType);
    cboLasPocOrder = NamedWidget<QComboBox>("cboLasPocOrder");
    cboLasPocOrder->addItems(
        {"The method's own", "As drawn", "Inner contours first", "Inner first, short travel"});
    form->addRow(NamedWidget<QLabel>("lblLasPocOrder", "Order"), cboLasPocOrder);
    txtLasPocStepOverPer = AddEditRow(form, "txtLasPocStepOverPer", "Step-over %", "60");
    txtLasAngZigZag = AddEditRow(form, "txtLasAngZigZag", "Hatch angle", "0");
    txtLasPocStockXY = AddEditRow(form, "txtLasPocStockXY", "Stock", "0");
    speLasPocNFinishCuts = NamedWidget<QSpinBox>("speLasPocNFinishCuts");
    speLasPocNFinishCuts->setRange(0, 1000);
    form->addRow(NamedWidget<QLabel>("lblLasPocNFinishCuts", "Finish passes"), speLasPocNFinishCuts);
    txtLasPocFinishSize = AddEditRow(form, "txtLasPocFinishSize", "Finish step", "0");
    layout->addLayout(form);
    chkLasPocSpiralInOut = NamedWidget<QCheckBox>("chkLasPocSpiralInOut", "Inside out");
    chkLasKeepToolDown = NamedWidget<QCheckBox>("chkLasKeepToolDown", "Keep the laser on");
    layout->addWidget(chkLasPocSpiralInOut);
    layout->addWidget(chkLasKeepToolDown);
    auto* leads = new QHBoxLayout;
    sbtLasPocEntExi = Button("sbtLasPocEntExi", "Lead in/out", leads);
    sbtLasPocEntExi->setCheckable(true);
    PocXform = BuildXform(SheetLaserPocket, "sbtLasPocXform");
    leads->addWidget(PocXform.Button);
    layout->addLayout(leads);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtLasPocCalculate = Button("sbtLasPocCalculate", "Calculate", buttons);
    sbtLasPocCancel = Button("sbtLasPocCancel", "Cancel", buttons);
    layout->addLayout(buttons);
    outer->addWidget(PocXform.Group);
    connect(cboLasPocType, &QComboBox::currentIndexChanged, this, [this](int t) { PocketTypeChanged(t); });
    PocketTypeChanged(0);
}

void TLaserSheets::BuildEngraveSheet() {
    SheetLaserEng = NamedWidget<QWidget>("sheetLaserEng");
    auto* layout = new QVBoxLayout(SheetLaserEng);
    rbtLasRasMet = NamedWidget<QRadioButton>("rbtLasRasMet", "Raster");
    rbtLasVecMet = NamedWidget<QRadioButton>("rbtLasVecMet", "Vector");
    rbtLasRasMet->setChecked(true);
    layout->addWidget(RadioGroup("grpLasMethod", "Method", {rbtLasRasMet, rbtLasVecMet}));
    auto* form = new QFormLayout;
    txtLasStepAl = AddEditRow(form, "txtLasStepAl", "Step along", "0.3");
    txtLasStepOv = AddEditRow(form, "txtLasStepOv", "Line spacing", "0.3");
    cboLaserCM = NamedWidget<QComboBox>("cboLaserCM");
    cboLaserCM->addItems({"Zig-zag", "One way"});
    form->addRow(NamedWidget<QLabel>("lblLaserCM", "Scan"), cboLaserCM);
    layout->addLayout(form);
    rbtLasHor = NamedWidget<QRadioButton>("rbtLasHor", "Horizontal");
    rbtLasVer = NamedWidget<QRadioButton>("rbtLasVer", "Vertical");
    rbtLasHor->setChecked(true);
    layout->addWidget(RadioGroup("grpLasDir", "Direction", {rbtLasHor, rbtLasVer}));
    rbtLaserJoin = NamedWidget<QRadioButton>("rbtLaserJoin", "Lines");
    rbtLaserDot = NamedWidget<QRadioButton>("rbtLaserDot", "Dots");
    rbtLaserJoin->setChecked(true);
    layout->addWidget(RadioGroup("grpLasDots", "Burn", {rbtLaserJoin, rbtLaserDot}));
    chkLasGrey = NamedWidget<QCheckBox>("chkLasGrey", "Grey levels");
    layout->addWidget(chkLasGrey);
    auto* burn = new QFormLayout;
    cboLasDither = NamedWidget<QComboBox>("cboLasDither");
    cboLasDither->addItems({"Threshold", "Floyd-Steinberg", "Atkinson", "Jarvis-Judice-Ninke", "Stucki",
                            "Sierra", "Burkes", "Bayer 4x4", "Bayer 8x8"});
    burn->addRow(NamedWidget<QLabel>("lblLasDither", "Dithering"), cboLasDither);
    txtLasBrightness = AddEditRow(burn, "txtLasBrightness", "Brightness %", "0");
    txtLasContrast = AddEditRow(burn, "txtLasContrast", "Contrast %", "0");
    txtLasGamma = AddEditRow(burn, "txtLasGamma", "Gamma", "1");
    chkLasInvert = NamedWidget<QCheckBox>("chkLasInvert", "Invert");
    burn->addRow(chkLasInvert);
    txtLasMinPower = AddEditRow(burn, "txtLasMinPower", "Min power %", "0");
    txtLasMaxPower = AddEditRow(burn, "txtLasMaxPower", "Max power %", "100");
    txtLasOverscan = AddEditRow(burn, "txtLasOverscan", "Overscan", "0");
    txtLasBlankRapid = AddEditRow(burn, "txtLasBlankRapid", "Rapid over blanks longer than", "0");
    cboLasLaserMode = NamedWidget<QComboBox>("cboLasLaserMode");
    cboLasLaserMode->addItems({"As the post", "Constant (M3)", "Dynamic (M4)"});
    burn->addRow(NamedWidget<QLabel>("lblLasLaserMode", "Laser mode"), cboLasLaserMode);
    layout->addLayout(burn);
    lblPixelDim = NamedWidget<QLabel>("lblPixelDim");
    layout->addWidget(lblPixelDim);
    layout->addStretch();
    auto* buttons = new QHBoxLayout;
    sbtLasEngCal = Button("sbtLasEngCal", "Calculate", buttons);
    sbtLasEngCancel = Button("sbtLasEngCancel", "Cancel", buttons);
    layout->addLayout(buttons);
}

// ---- dependent controls ----

void TLaserSheets::MethodChanged(int method) {
    // The nested method orders its cut by a rule; the others keep the chain order.
    const QSignalBlocker block(cboLasCutRules);
    cboLasCutRules->clear();
    const int count = method == 1 ? 3 : 1;
    for (int i = 0; i < count; ++i)
        cboLasCutRules->addItem(Q(language_.StringText(i == 0   ? "cboCutRules0"
                                                       : i == 1 ? "cboCutRules1"
                                                                : "cboCutRules2")));
    cboLasCutRules->setCurrentIndex(0);
    // Tabs cannot be made on nested regions.
    if (method == 1) chkLasMakeTab->setChecked(false);
    chkLasMakeTab->setEnabled(method != 1);
}

void TLaserSheets::PocketTypeChanged(int type) {
    txtLasAngZigZag->setEnabled(type == 0);
    chkLasPocSpiralInOut->setEnabled(type == 1);
}

void TLaserSheets::SetKind(int kind) {
    kind_ = kind;
    const int current = cboCCDir->currentIndex();
    const QSignalBlocker block(cboCCDir);
    cboCCDir->clear();
    for (const char* key : {"2800", "2801", "2802"}) cboCCDir->addItem(Q(language_.StringText(key)));
    cboCCDir->setCurrentIndex(kind == kOpLaserPocket ? 2 : std::max(current, 0));
}

void TLaserSheets::ShowChainCount(const TListaCatene& chains) {
    QString text = QString::number(chains.ClosedCount()) + " " + Q(language_.StringText("718"));
    if (chains.OpenCount() > 0)
        text += " - " + QString::number(chains.OpenCount()) + " " + Q(language_.StringText("719"));
    lblChainCount->setText(text);
    const QSignalBlocker block(sbtChainRev);
    sbtChainRev->setChecked(chains.ReverseAll);
}

void TLaserSheets::ShowLeadButton(const TParametriOperazione& p) {
    QString text;
    const bool in = p.LeadInType > 0 && p.LeadInLength > 0;
    if (in) {
        text = Q(language_.StringText("2831")) + " " + Shown(p.LeadInLength);
        if (p.LeadOutType > 0 && p.LeadOutLength > 0)
            text += " " + Q(language_.StringText("2832")) + " " + Shown(p.LeadOutLength);
    } else {
        text = Q(language_.StringText("2837")) + " " + Q(language_.StringText("2838"));
    }
    for (QPushButton* b : {sbtCutEntExi, sbtLasPocEntExi}) {
        b->setText(text.trimmed());
        b->setChecked(in);
    }
}

// ---- showing ----

int TLaserSheets::ExtraPanelWidth(int kind) const {
    const TXformGroup* g = kind == kOpLaserPocket                     ? &PocXform
                           : kind == kOpLaserCut || kind == kOpLabels ? &CutXform
                                                                      : nullptr;
    return g && !g->Group->isHidden() ? kXformWidth : 0;
}

void TLaserSheets::ShowXform(const TXformGroup& g, const TParametriOperazione& p) {
    g.XStep->setText(QString::number(p.XStep));
    g.YStep->setText(QString::number(p.YStep));
    g.XDelta->setText(Shown(p.XDelta));
    g.YDelta->setText(Shown(p.YDelta));
    g.Button->setChecked(p.XformOn != 0);
    g.Group->setVisible(p.XformOn != 0);
}

void TLaserSheets::ShowOnPanel(const TOpManagerField& op) {
    const TParametriOperazione& p = *op.Params;
    SetKind(op.Kind);
    if (const TDatiLaser* laser = p.Laser()) library_->ShowSetting(*laser);
    library_->ShowComment(op.Comment);
    cboCCDir->setCurrentIndex(CompSideItem(p.CompSide));
    txtCCOffset->setText(Shown(p.CompOffset));
    chkInOutMid->setChecked(op.Kind != kOpLaserEngrave && p.LeadAtMid);
    chkG41G42->setChecked(p.EmitG41G42 != 0);
    chkLayerPriority->setChecked(op.Kind != kOpLaserEngrave && p.LayerPriority);
    ShowChainCount(op.Chains);
    ShowLeadButton(p);
    switch (op.Kind) {
        case kOpLaserCut:
        case kOpLabels:
            txtLasCutZSafe->setText(Shown(p.ZSafe));
            txtLasCutFeedPlane->setText(Shown(p.ZFeed));
            sedLaserCutNPasses->setValue(p.PassCount);
            cboLasCutMethod->setCurrentIndex(std::clamp<int>(p.Method, 0, 2));
            MethodChanged(cboLasCutMethod->currentIndex());
            cboLasCutRules->setCurrentIndex(std::clamp<int>(p.CutRules, 0, cboLasCutRules->count() - 1));
            cboLasCutOrder->setCurrentIndex(std::clamp<int>(p.CutOrder, 0, 3));
            chkLasMakeTab->setChecked(p.MakeTabs != 0 && p.Method != 1);
            sbtLasCncTab->setEnabled(chkLasMakeTab->isChecked());
            ShowXform(CutXform, p);
            break;
        case kOpLaserPocket:
            txtLasPocZSafe->setText(Shown(p.ZSafe));
            txtLasPocFeedPlane->setText(Shown(p.ZTop));
            txtPocIncPassZ->setText(Shown(p.ZStep));
            txtLasPocStockXY->setText(Shown(p.StockXY));
            speLasPocNFinishCuts->setValue(p.FinishCount);
            txtLasPocFinishSize->setText(Shown(p.FinishStep));
            txtLasPocStepOverPer->setText(Shown(p.StepOver));
            chkLasPocSpiralInOut->setChecked(p.SpiralOrZigZag != 0);
            txtLasAngZigZag->setText(Shown(p.HatchAngle));
            cboLasPocType->setCurrentIndex(std::clamp(p.PocketType, 0, 1));
            PocketTypeChanged(cboLasPocType->currentIndex());
            cboLasPocOrder->setCurrentIndex(std::clamp<int>(p.CutOrder, 0, 3));
            chkLasKeepToolDown->setChecked(p.KeepDown != 0);
            ShowXform(PocXform, p);
            break;
        case kOpLaserEngrave:
            (p.LeadAtMid ? rbtLasVecMet : rbtLasRasMet)->setChecked(true);
            txtLasStepAl->setText(Shown(p.RoughStep));
            txtLasStepOv->setText(Shown(p.StepOver));
            (p.DepthOrder ? rbtLasVer : rbtLasHor)->setChecked(true);
            cboLaserCM->setCurrentIndex(p.SpiralOrZigZag ? 1 : 0);
            chkLasGrey->setChecked(p.LayerPriority != 0);
            (p.KeepDown ? rbtLaserDot : rbtLaserJoin)->setChecked(true);
            cboLasDither->setCurrentIndex(
                p.Raster.DitherMethod < cboLasDither->count() ? p.Raster.DitherMethod : 0);
            txtLasBrightness->setText(Shown(p.Raster.Brightness));
            txtLasContrast->setText(Shown(p.Raster.Contrast));
            txtLasGamma->setText(Shown(p.Raster.Gamma > 0 ? p.Raster.Gamma : 1));
            chkLasInvert->setChecked(p.Raster.Invert != 0);
            txtLasMinPower->setText(Shown(p.Raster.MinPower));
            txtLasMaxPower->setText(Shown(p.Raster.MaxPower == 0 ? 100 : p.Raster.MaxPower));
            txtLasOverscan->setText(Shown(p.Raster.Overscan));
            txtLasBlankRapid->setText(Shown(p.Raster.BlankRapid));
            cboLasLaserMode->setCurrentIndex(p.Raster.LaserMode <= 2 ? p.Raster.LaserMode : 0);
            break;
        default:
            break;
    }
}

// ---- reading ----

namespace {

// Reads a number edit into `field`; false (focus on the edit) when it holds none.
template <typename T>
bool ReadNumber(QLineEdit* edit, T& field) {
    const auto v = EditNumber(edit);
    if (!v) {
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    field = static_cast<T>(*v);
    return true;
}

bool ReadInteger(QLineEdit* edit, std::int32_t& field) {
    const auto v = EditInteger(edit);
    if (!v) {
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    field = *v;
    return true;
}

}  // namespace

bool TLaserSheets::ReadXform(const TXformGroup& g, TParametriOperazione& p) {
    p.XformOn = g.Button->isChecked() ? 1 : 0;
    if (!p.XformOn) return true;
    return ReadInteger(g.XStep, p.XStep) && ReadInteger(g.YStep, p.YStep) && ReadNumber(g.XDelta, p.XDelta) &&
           ReadNumber(g.YDelta, p.YDelta);
}

bool TLaserSheets::ReadCut(TParametriOperazione& p) {
    if (!ReadNumber(txtLasCutZSafe, p.ZSafe) || !ReadNumber(txtLasCutFeedPlane, p.ZFeed)) return false;
    p.PassCount = sedLaserCutNPasses->value();
    p.Method = static_cast<std::uint8_t>(std::max(0, cboLasCutMethod->currentIndex()));
    p.CutRules = static_cast<std::int16_t>(std::max(0, cboLasCutRules->currentIndex()));
    p.CutOrder = static_cast<std::uint8_t>(std::max(0, cboLasCutOrder->currentIndex()));
    p.MakeTabs = chkLasMakeTab->isChecked() && p.Method != 1 ? 1 : 0;
    // A laser cut is one finishing offset pass.
    p.RoughCount = 0;
    p.RoughStep = 0;
    p.FinishCount = 1;
    p.FinishStep = 0;
    return true;
}

bool TLaserSheets::ReadPocket(TParametriOperazione& p) {
    if (!ReadNumber(txtLasPocZSafe, p.ZSafe) || !ReadNumber(txtLasPocFeedPlane, p.ZTop) ||
        !ReadNumber(txtPocIncPassZ, p.ZStep) || !ReadNumber(txtLasPocStockXY, p.StockXY))
        return false;
    p.FinishCount = speLasPocNFinishCuts->value();
    if (!ReadNumber(txtLasPocFinishSize, p.FinishStep) || !ReadNumber(txtLasPocStepOverPer, p.StepOver) ||
        !ReadNumber(txtLasAngZigZag, p.HatchAngle))
        return false;
    p.SpiralOrZigZag = chkLasPocSpiralInOut->isChecked() ? 1 : 0;
    p.PocketType = std::max(0, cboLasPocType->currentIndex());
    p.CutOrder = static_cast<std::uint8_t>(std::max(0, cboLasPocOrder->currentIndex()));
    p.KeepDown = chkLasKeepToolDown->isChecked() ? 1 : 0;
    p.Method = 1;
    p.DepthOrder = 1;
    p.PocketEntry = 0;
    p.RoughCount = 0;
    return true;
}

bool TLaserSheets::ReadEngrave(TParametriOperazione& p) {
    p.LeadAtMid = rbtLasVecMet->isChecked() ? 1 : 0;
    if (!ReadNumber(txtLasStepAl, p.RoughStep) || !ReadNumber(txtLasStepOv, p.StepOver)) return false;
    p.DepthOrder = rbtLasVer->isChecked() ? 1 : 0;
    p.SpiralOrZigZag = cboLaserCM->currentIndex() == 1 ? 1 : 0;
    p.LayerPriority = chkLasGrey->isChecked() ? 1 : 0;
    p.KeepDown = rbtLaserDot->isChecked() ? 1 : 0;
    // Values out of range are brought into it, as the record stores them.
    double brightness = 0, contrast = 0, gamma = 1, minPower = 0, maxPower = 100, overscan = 0, blank = 0;
    if (!ReadNumber(txtLasBrightness, brightness) || !ReadNumber(txtLasContrast, contrast) ||
        !ReadNumber(txtLasGamma, gamma) || !ReadNumber(txtLasMinPower, minPower) ||
        !ReadNumber(txtLasMaxPower, maxPower) || !ReadNumber(txtLasOverscan, overscan) ||
        !ReadNumber(txtLasBlankRapid, blank))
        return false;
    TRasterOptions& o = p.Raster;
    o.DitherMethod = static_cast<std::uint8_t>(std::max(0, cboLasDither->currentIndex()));
    o.LaserMode = static_cast<std::uint8_t>(std::max(0, cboLasLaserMode->currentIndex()));
    o.Brightness = static_cast<float>(std::clamp(brightness, -100.0, 100.0));
    o.Contrast = static_cast<float>(std::clamp(contrast, -100.0, 100.0));
    o.Gamma = gamma > 0 && gamma != 1 ? static_cast<float>(std::min(gamma, 10.0)) : 0.0f;
    o.Invert = chkLasInvert->isChecked() ? 1 : 0;
    maxPower = std::clamp(maxPower, 0.0, 100.0);
    o.MinPower = static_cast<std::uint8_t>(std::lround(std::clamp(minPower, 0.0, maxPower)));
    o.MaxPower = maxPower >= 100 ? 0 : static_cast<std::uint8_t>(std::lround(maxPower));
    o.Overscan = static_cast<float>(std::max(0.0, overscan));
    o.BlankRapid = static_cast<float>(std::max(0.0, blank));
    return true;
}

bool TLaserSheets::ReadFromPanel(TOpManagerField& op) {
    TParametriOperazione& p = *op.Params;
    const TXformGroup* xform = op.Kind == kOpLaserPocket                          ? &PocXform
                               : (op.Kind == kOpLaserCut || op.Kind == kOpLabels) ? &CutXform
                                                                                  : nullptr;
    if (xform && !ReadXform(*xform, p)) return false;
    // A bad laser edit is warned about; the calculation goes on with what was read.
    auto laser = std::make_unique<TDatiLaser>();
    if (const TDatiLaser* held = p.Laser()) *laser = *held;
    library_->ReadSetting(*laser);
    p.ToolData = std::move(laser);
    p.MarkPowerScale();
    op.Comment = library_->Comment();
    if (op.Kind == kOpLaserEngrave) return ReadEngrave(p);
    if (!ReadNumber(txtCCOffset, p.CompOffset)) return false;
    p.CompSide = CompSideOfItem(cboCCDir->currentIndex());
    p.LeadAtMid = chkInOutMid->isChecked() ? 1 : 0;
    p.EmitG41G42 = chkG41G42->isChecked() ? 1 : 0;
    p.LayerPriority = chkLayerPriority->isChecked() ? 1 : 0;
    if (op.Kind == kOpLaserPocket) return ReadPocket(p);
    return ReadCut(p);
}

}  // namespace vornik
