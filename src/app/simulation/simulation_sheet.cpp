#include "app/simulation/simulation_sheet.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "app/simulation/play_pace.h"
#include "app/simulation/view_sim_display.h"
#include "machining/op_params.h"
#include "machining/tool_library.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "nc/operation_view.h"
#include "simulation/material.h"
#include "simulation/simulator.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

// The solid view is drawn again at most this often while playing.
constexpr int kMaterialRefreshMs = 150;
// A laser's cut shows when the grid is finer than its kerf; the grid stays
// within this many cells along the longer side (about 23 MB of cells).
constexpr int kLaserMaxCells = 1200;

}  // namespace

// The Z gauge: a vertical ruler with the current depth as a bar, and marks
// at the lowest rapid and the lowest feed depth.
class TZGauge final : public QWidget {
public:
    TZGauge() {
        setObjectName("pbZGauge");
        setMinimumSize(40, 120);
    }
    void Set(double z, bool rapid, double lowestRapid, double lowestFeed, std::uint32_t rapidColour,
             std::uint32_t feedColour) {
        z_ = z, rapid_ = rapid, lowRapid_ = lowestRapid, lowFeed_ = lowestFeed;
        rapidColour_ = rapidColour, feedColour_ = feedColour;
        update();
    }
    void SetScale(int scale) {
        scale_ = std::clamp(scale, 1, 5);
        update();
    }
    void Reset() {
        z_ = 0, lowRapid_ = lowFeed_ = 1e300;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height(), top = 6, zeroY = top + (h - 2 * top) / 3;
        p.fillRect(rect(), palette().base());
        // Pixels per drawing unit: the scale track bar widens the ruler's range.
        const double unit = 4.0 * scale_;
        auto yOf = [&](double z) { return std::clamp(zeroY - z * unit, double(top), double(h - top)); };
        p.setPen(palette().text().color());
        p.drawLine(w / 2, top, w / 2, h - top);
        for (int k = -20; k <= 20; ++k) {
            const double y = zeroY - k * unit * (scale_ >= 3 ? 1 : 5);
            if (y < top || y > h - top) continue;
            p.drawLine(w / 2 - (k % 5 == 0 ? 8 : 4), int(y), w / 2, int(y));
        }
        const TRgba c = ColorFromWin(rapid_ ? rapidColour_ : feedColour_);
        const QColor bar = QColor::fromRgbF(c.R, c.G, c.B);
        const double y = yOf(z_);
        p.fillRect(QRectF(w / 2 + 2, std::min<double>(zeroY, y), 10, std::abs(y - zeroY) + 1), bar);
        auto mark = [&](double z, std::uint32_t colour) {
            if (!(z < 1e299)) return;
            const TRgba m = ColorFromWin(colour);
            p.setPen(QPen(QColor::fromRgbF(m.R, m.G, m.B), 2));
            p.drawLine(w / 2 + 14, int(yOf(z)), w - 2, int(yOf(z)));
        };
        mark(lowRapid_, rapidColour_);
        mark(lowFeed_, feedColour_);
    }

private:
    double z_ = 0, lowRapid_ = 1e300, lowFeed_ = 1e300;
    bool rapid_ = true;
    int scale_ = 1;
    std::uint32_t rapidColour_ = 0xFF, feedColour_ = 0xFF00;
};

TSimulationSheet::TSimulationSheet(TSession& session, TfrmToolWin& panel,
                                   std::function<void(const QString&)> status)
    : session_(session), panel_(panel), status_(std::move(status)), engine_(session) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
    sheet_ = BuildSheet();
    panel_.TabClick[sheet_] = [this] {
        const QSignalBlocker block(trkSimSpeed);
        trkSimSpeed->setValue(engine_.Sim->Speed());
    };
    // Hiding the panel ends the simulation, however it hides.
    panel_.installEventFilter(this);
    session_.Scene->PaintExtra = [this](QPainter& p) {
        const TPZScene& scene = *session_.Scene;
        if (marker_.Shown) {
            const auto at = scene.WorldToScreen(TPoint3D(marker_.X, marker_.Y, marker_.Z));
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(255, 64, 64), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(at.X, at.Y), 8, 8);
            p.drawLine(QPointF(at.X - 14, at.Y), QPointF(at.X + 14, at.Y));
            p.drawLine(QPointF(at.X, at.Y - 14), QPointF(at.X, at.Y + 14));
        }
        if (!Active() || !engine_.Display.ToolShown || !chkShowTool->isChecked()) return;
        const auto at = scene.WorldToScreen(TPoint3D(engine_.Display.Tool.X, engine_.Display.Tool.Y, engine_.Display.Tool.Z));
        const double radius = program_.CompOffset > 0 ? program_.CompOffset : program_.Job.Diameter / 2;
        const double px = std::max(5.0, radius / std::max(1e-12, scene.PixelSize()));
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::yellow, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(at.X, at.Y), px, px);
        p.drawLine(QPointF(at.X - px - 4, at.Y), QPointF(at.X + px + 4, at.Y));
        p.drawLine(QPointF(at.X, at.Y - px - 4), QPointF(at.X, at.Y + px + 4));
    };
}

TSimulationSheet::~TSimulationSheet() {
    timer_->stop();
    if (session_.Scene) {
        session_.Scene->PaintExtra = nullptr;
        session_.Scene->SimulationContainer.Clear();
        session_.Scene->MaterialContainer.Clear();
    }
    qApp->removeEventFilter(this);
}

QWidget* TSimulationSheet::BuildSheet() {
    QWidget* sheet = panel_.SheetSim();
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(4, 4, 4, 4);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = NamedWidget<QToolButton>(name, text);
        b->setToolTip(hint);
        buttons->addWidget(b);
        return b;
    };
    sbtSimStart = button("sbtSimStart", "|<", "To start");
    sbtSimPrev = button("sbtSimPrev", "<<", "Previous operation");
    sbtSimStep = button("sbtSimStep", ">|", "Step");
    sbtSimPlay = button("sbtSimPlay", "Play", "Play / Stop");
    sbtSimNext = button("sbtSimNext", ">>", "Next operation");
    buttons->addStretch();
    layout->addLayout(buttons);

    auto* speedRow = new QHBoxLayout;
    speedRow->addWidget(NamedWidget<QLabel>("lblSimSpeed", "Speed"));
    trkSimSpeed = NamedWidget<QSlider>("trkSimSpeed");
    trkSimSpeed->setOrientation(Qt::Horizontal);
    trkSimSpeed->setRange(1, 9);
    trkSimSpeed->setPageStep(1);
    trkSimSpeed->setTickPosition(QSlider::TicksBelow);
    trkSimSpeed->setValue(9);
    speedRow->addWidget(trkSimSpeed);
    layout->addLayout(speedRow);

    auto* boxes = new QGridLayout;
    chkGCodeSim = NamedWidget<QCheckBox>("chkGCodeSim", "G-code");
    chkTrueWidth = NamedWidget<QCheckBox>("chkTrueWidth", "True width");
    chkShowTool = NamedWidget<QCheckBox>("chkShowTool", "Show tool");
    chkShowTool->setChecked(true);
    chkSolidSim = NamedWidget<QCheckBox>("chkSolidSim", "Solid");
    boxes->addWidget(chkGCodeSim, 0, 0);
    boxes->addWidget(chkTrueWidth, 0, 1);
    boxes->addWidget(chkShowTool, 1, 0);
    boxes->addWidget(chkSolidSim, 1, 1);
    layout->addLayout(boxes);

    lblSimStatus = NamedWidget<QLabel>("lblSimStatus");
    layout->addWidget(lblSimStatus);
    MemoNc = NamedWidget<QPlainTextEdit>("MemoNc");
    MemoNc->setReadOnly(true);
    MemoNc->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoNc->setFixedHeight(MemoNc->fontMetrics().lineSpacing() * 6 + 12);
    layout->addWidget(MemoNc);

    auto* middle = new QHBoxLayout;
    auto* limits = NamedWidget<QGroupBox>("grpNcLimits");
    limits->setTitle("Nc Limits");
    auto* lf = new QFormLayout(limits);
    auto value = [&](const char* label, const char* labelName, const char* name) {
        auto* v = NamedWidget<QLabel>(name);
        v->setMinimumWidth(70);
        lf->addRow(NamedWidget<QLabel>(labelName, label), v);
        return v;
    };
    lblXMinV = value("X min:", "lblXMin", "lblXMinV");
    lblXMaxV = value("X max:", "lblXMax", "lblXMaxV");
    lblYMinV = value("Y min:", "lblYMin", "lblYMinV");
    lblYMaxV = value("Y max:", "lblYMax", "lblYMaxV");
    lblZMinRapidV = value("Z min rapid:", "lblZMinRapid", "lblZMinRapidV");
    lblZMinFeedV = value("Z min feed:", "lblZMinFeed", "lblZMinFeedV");
    middle->addWidget(limits, 1);
    auto* depth = NamedWidget<QGroupBox>("grpZDepth");
    depth->setTitle("Z Depth:");
    auto* dl = new QVBoxLayout(depth);
    txtZCurrent = NamedWidget<QLineEdit>("txtZCurrent");
    txtZCurrent->setReadOnly(true);
    txtZCurrent->setMaximumWidth(80);
    dl->addWidget(txtZCurrent);
    auto* gaugeRow = new QHBoxLayout;
    gauge_ = new TZGauge;
    gaugeRow->addWidget(gauge_, 1);
    trkZScale = NamedWidget<QSlider>("trkZScale");
    trkZScale->setOrientation(Qt::Vertical);
    trkZScale->setRange(1, 5);
    gaugeRow->addWidget(trkZScale);
    dl->addLayout(gaugeRow);
    middle->addWidget(depth);
    layout->addLayout(middle);

    // The solid view: resolution, the grid it made, and the stock fields.
    auto* solid = NamedWidget<QGroupBox>("grpSolidSim");
    solid->setTitle("Solid");
    auto* sl = new QVBoxLayout(solid);
    auto* resRow = new QHBoxLayout;
    resRow->addWidget(NamedWidget<QLabel>("lblSolidRes", "Resolution"));
    trkSolidRes = NamedWidget<QSlider>("trkSolidRes");
    trkSolidRes->setOrientation(Qt::Horizontal);
    trkSolidRes->setRange(1, 9);
    trkSolidRes->setValue(4);
    resRow->addWidget(trkSolidRes);
    sl->addLayout(resRow);
    lblSolidGrid = NamedWidget<QLabel>("lblSolidGrid");
    sl->addWidget(lblSolidGrid);
    auto* stock = new QHBoxLayout;
    const char* fieldNames[6] = {"txtSolSim0", "txtSolSim1", "txtSolSim2",
                                 "txtSolSim3", "txtSolSim4", "txtSolSim5"};
    const char* fieldLabels[6] = {"X", "Y", "Top Z", "Length X", "Width Y", "Height"};
    for (int g = 0; g < 2; ++g) {
        auto* group = NamedWidget<QGroupBox>(g == 0 ? "grpSolSim0" : "grpSolSim1");
        const std::string key = "SolSim10" + std::to_string(g);
        const std::string caption = session_.Language.ToolWinText(key);
        group->setTitle(caption.empty() || caption == key ? (g == 0 ? "Stock origin" : "Stock size")
                                                          : Q(caption));
        auto* form = new QFormLayout(group);
        for (int f = g * 3; f < g * 3 + 3; ++f) {
            auto* edit = NamedWidget<QLineEdit>(fieldNames[f]);
            const std::string labelKey = "SolSim11" + std::to_string(f);
            const std::string label = session_.Language.ToolWinText(labelKey);
            form->addRow(label.empty() || label == labelKey ? QString(fieldLabels[f]) : Q(label), edit);
            connect(edit, &QLineEdit::returnPressed, this, [this] { ApplyStockFields(); });
            txtSolSim.push_back(edit);
        }
        stock->addWidget(group);
    }
    sl->addLayout(stock);
    solid->setEnabled(false);
    layout->addWidget(solid);
    layout->addStretch();

    connect(sbtSimPlay, &QToolButton::clicked, this, [this] { playing_ ? Stop() : Play(); });
    connect(sbtSimStep, &QToolButton::clicked, this, [this] { Step(); });
    connect(sbtSimStart, &QToolButton::clicked, this, [this] { ToStart(); });
    connect(sbtSimPrev, &QToolButton::clicked, this, [this] { PreviousOperation(); });
    connect(sbtSimNext, &QToolButton::clicked, this, [this] { NextOperation(); });
    connect(trkSimSpeed, &QSlider::valueChanged, this, [this](int v) { SetSpeed(v); });
    connect(trkZScale, &QSlider::valueChanged, this, [this](int v) { gauge_->SetScale(v); });
    connect(chkShowTool, &QCheckBox::toggled, this, [this] { session_.Scene->Repaint(); });
    connect(chkGCodeSim, &QCheckBox::toggled, this, [this](bool on) { engine_.Sim->SetGCodeDisplay(on); });
    connect(chkSolidSim, &QCheckBox::toggled, this, [this, solid](bool on) {
        solid->setEnabled(on);
        SolidToggled(on);
    });
    connect(trkSolidRes, &QSlider::valueChanged, this, [this] {
        if (material_) CreateMaterial();
    });
    return sheet;
}

bool TSimulationSheet::Active() const {
    return engine_.Sim->Active();
}
bool TSimulationSheet::Playing() const {
    return playing_;
}
bool TSimulationSheet::IsLaser() const {
    return IsLaserKind(program_.Kind);
}

bool TSimulationSheet::Simulate(const TOpManagerField& op) {
    if (Active() || op.Toolpath.empty()) return false;
    if (!panel_.OpenSheets({sheet_}, 300, 640, "twSim")) return false;
    Prepare(op);
    return true;
}

void TSimulationSheet::Prepare(const TOpManagerField& op) {
    // The post (and its machine) may have changed since the last simulation.
    const std::string machineError = engine_.TakePost(session_);
    op_ = &op;
    program_ = ProgramView(op);
    // Only milling kinds have a swept width to show; lasers and mills both
    // get the solid view (a laser's kerf cuts through the sheet).
    const bool milling = op.Kind >= 1 && op.Kind <= 3;
    chkTrueWidth->setEnabled(milling);
    chkSolidSim->setEnabled(milling || IsLaser());
    engine_.Sim->SetSpeed(trkSimSpeed->value());
    engine_.Sim->Prepare(program_, chkGCodeSim->isChecked(), chkTrueWidth->isChecked());
    session_.Scene->ShowStatusText(QString());
    if (!machineError.empty() && status_) status_(QString::fromStdString(machineError));
    gauge_->Reset();
    if (chkSolidSim->isChecked() && chkSolidSim->isEnabled())
        CreateMaterial();
    else
        material_.reset(), engine_.Display.Material = nullptr, session_.Scene->MaterialContainer.Clear();
    ToStart();
}

void TSimulationSheet::Play() {
    if (!Active() || playing_) return;
    if (engine_.Sim->Ended()) ToStart();
    SetPlaying(true);
    Tick();
}

void TSimulationSheet::Stop() {
    if (!playing_) return;
    SetPlaying(false);
    Refresh();
    emit PlayEnded();
}

void TSimulationSheet::SetPlaying(bool on) {
    playing_ = on;
    sbtSimPlay->setText(on ? "Stop" : "Play");
    sbtSimStep->setEnabled(!on);
    sbtSimStart->setEnabled(!on);
    sbtSimPrev->setEnabled(!on);
    sbtSimNext->setEnabled(!on);
    if (on) {
        // Escape stops a run wherever the keyboard focus is.
        qApp->installEventFilter(this);
    } else {
        timer_->stop();
        qApp->removeEventFilter(this);
    }
}

void TSimulationSheet::Tick() {
    if (!playing_) return;
    const bool more = RunTick(engine_.Sim->Speed(), [this](int points) { return engine_.Sim->PlaySome(points); });
    Refresh();
    if (!more) {
        SetPlaying(false);
        emit PlayEnded();
        return;
    }
    timer_->start(TickInterval(engine_.Sim->Speed()));
}

void TSimulationSheet::Step() {
    if (!Active() || playing_) return;
    if (engine_.Sim->Ended()) ToStart();
    engine_.Sim->Step();
    Refresh();
}

void TSimulationSheet::ToStart() {
    if (!Active()) return;
    Stop();
    engine_.Sim->ToStart();
    session_.Scene->ShowStatusText(QString());
    if (material_) CreateMaterial();
    Refresh();
}

void TSimulationSheet::SetSpeed(int speed) {
    engine_.Sim->SetSpeed(speed);
    // A run in progress takes the new pace at its next tick.
    if (playing_) timer_->start(TickInterval(speed));
}

void TSimulationSheet::PreviousOperation() {
    MoveToOperation(-1);
}
void TSimulationSheet::NextOperation() {
    MoveToOperation(1);
}

void TSimulationSheet::MoveToOperation(int direction) {
    if (!Active() || playing_) return;
    const auto& ops = session_.Operations->Operations;
    std::ptrdiff_t at = -1;
    for (std::size_t i = 0; i < ops.size(); ++i)
        if (ops[i].get() == op_) at = static_cast<std::ptrdiff_t>(i);
    for (std::ptrdiff_t i = at + direction; i >= 0 && i < static_cast<std::ptrdiff_t>(ops.size());
         i += direction) {
        const TOpManagerField& next = *ops[static_cast<std::size_t>(i)];
        if (next.Toolpath.empty()) continue;
        Prepare(next);
        // The operation's description in the third line of the G-code window.
        std::vector<std::string> lines(5, ".....");
        lines[2] = next.Comment.empty() ? std::string(".....") : next.Comment;
        engine_.Display.GCodeWindow(lines);
        Refresh();
        return;
    }
}

void TSimulationSheet::End() {
    if (!Active()) return;
    SetPlaying(false);
    engine_.Sim->End();
    material_.reset();
    engine_.Display.Material = nullptr;
    op_ = nullptr;
    session_.Scene->SimulationContainer.Clear();
    session_.Scene->MaterialContainer.Clear();
    session_.Scene->DepthTest = false;
    session_.Scene->Repaint();
}

bool TSimulationSheet::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &panel_ && event->type() == QEvent::Hide) End();
    if (playing_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Stop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TSimulationSheet::Refresh() {
    const TAppConfig& c = session_.Config;
    lblSimStatus->setText(Q(engine_.Display.StatusText));
    if (engine_.Display.GCodeChanged) {
        engine_.Display.GCodeChanged = false;
        QStringList lines;
        for (const auto& l : engine_.Display.GCodeLines) lines << Q(l);
        MemoNc->setPlainText(lines.join('\n'));
        // The newest line is selected.
        QTextCursor cursor(MemoNc->document()->lastBlock());
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        MemoNc->setTextCursor(cursor);
    }
    const TSimLimits& l = engine_.Sim->Limits();
    auto shown = [&](QLabel* label, double v, bool known) {
        label->setText(known ? Q(c.FormatNumber(v)) : QString());
    };
    const bool known = !l.Empty();
    shown(lblXMinV, l.XMin, known);
    shown(lblXMaxV, l.XMax, known);
    shown(lblYMinV, l.YMin, known);
    shown(lblYMaxV, l.YMax, known);
    shown(lblZMinRapidV, engine_.Sim->LowestRapidZ(), engine_.Sim->LowestRapidZ() < 1e299);
    shown(lblZMinFeedV, engine_.Sim->LowestFeedZ(), engine_.Sim->LowestFeedZ() < 1e299);
    if (engine_.Display.ZChanged) {
        engine_.Display.ZChanged = false;
        txtZCurrent->setText(Q(c.FormatNumber(engine_.Display.Z)));
        gauge_->Set(engine_.Display.Z, engine_.Display.ZRapid, engine_.Display.LowestRapid, engine_.Display.LowestFeed,
                    static_cast<std::uint32_t>(c.ToolPathG0), static_cast<std::uint32_t>(c.ToolPathG1));
    }
    if (material_ && engine_.Display.MaterialChanged) {
        static QElapsedTimer sinceMesh;
        if (!playing_ || !sinceMesh.isValid() || sinceMesh.elapsed() >= kMaterialRefreshMs) {
            RebuildMaterialMesh();
            sinceMesh.start();
        }
    }
    session_.Scene->Repaint();
}

// ---- the machine marker ----

void TSimulationSheet::TViewMarker::Start() {
    Shown = true;
    session_.Scene->Repaint();
}

void TSimulationSheet::TViewMarker::Move(double x, double y, double z) {
    X = x, Y = y, Z = z;
    if (Shown) session_.Scene->Repaint();
}

void TSimulationSheet::TViewMarker::Stop() {
    Shown = false;
    session_.Scene->Repaint();
}

// ---- the solid view ----

void TSimulationSheet::SolidToggled(bool on) {
    if (!Active()) return;
    if (on) {
        CreateMaterial();
    } else {
        material_.reset();
        engine_.Display.Material = nullptr;
        session_.Scene->MaterialContainer.Clear();
        session_.Scene->DepthTest = false;
        session_.Scene->Repaint();
    }
}

void TSimulationSheet::CreateMaterial() {
    const TAppConfig& c = session_.Config;
    // The stock is what the operation's moves reach: the limits of a whole
    // replay, the top raised to the operation's top.
    struct TNoDisplay final : ISimDisplay {
        void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint>) override {}
    } none;
    TScriveGCode writer = engine_.Writer->NewRun();
    TLeggeGCode reader(*engine_.Reader);
    TSimulatore2D probe(c, nullptr, writer, reader, none);
    probe.DrawToolpath(program_);
    TSimLimits l = probe.Limits();
    if (l.Empty()) l = {0, 0, 0, 0, 0, 0};
    double zMin = l.ZMin, zMax = std::max<double>(l.ZMax, program_.Job.ZTop);
    const bool laser = IsLaser();
    const double kerf = std::max({program_.CompOffset * 2, program_.Job.Diameter, c.Unit ? 0.05 : 0.002});
    if (laser) {
        // A laser cuts a sheet at the height of its paths; the sheet is shown
        // one millimetre (or 1/25 inch) thick and every burn goes through it.
        zMax = std::max<double>(l.ZMin, program_.Job.ZTop);
        zMin = zMax - (c.Unit ? 1.0 : 0.04);
    }
    const TSpacePoint origin{l.XMin, l.YMin, zMin};
    const TSpacePoint size{l.XMax - l.XMin, l.YMax - l.YMin, zMax - zMin};
    material_ = std::make_unique<TNcVisu>(origin, size, trkSolidRes->value(),
                                          static_cast<std::uint32_t>(c.ToolPathG1),
                                          static_cast<std::uint32_t>(c.ToolPathG0), c.SystemTol, c.SimulTol);
    TNcVisuTool tool;
    if (laser) {
        tool.Kind = 0;
        tool.Diameter = kerf;
        const double side = std::max(size.X, size.Y);
        const int cells = static_cast<int>(std::ceil(side / (kerf / 1.5)));
        material_->SetCells(
            std::clamp(cells, TNcVisu::ResolutionForPosition(trkSolidRes->value()), kLaserMaxCells));
        engine_.Display.ThroughZ = zMin - 1;
    } else {
        tool.Kind = 0;
        tool.Diameter = program_.Job.Diameter > 0 ? program_.Job.Diameter : program_.CompOffset * 2;
        if (op_ && op_->Params) {
            if (const auto* mill = dynamic_cast<const TDatiUtFresa*>(op_->Params->ToolData.get())) {
                tool.Kind = mill->ToolType;
                tool.CornerRadius = mill->CornerRadius;
                tool.FlatDiameter = mill->FlatDiameter;
                tool.Angle = mill->Angle;
            }
        }
        engine_.Display.ThroughZ = std::nan("");
    }
    material_->Prepare(tool);
    engine_.Display.Material = material_.get();
    session_.Scene->DepthTest = true;
    FillStockFields();
    RebuildMaterialMesh();
}

void TSimulationSheet::FillStockFields() {
    if (!material_) return;
    const TAppConfig& c = session_.Config;
    const TSpacePoint& o = material_->Origin();
    const TSpacePoint& s = material_->Size();
    const double values[6] = {o.X, o.Y, o.Z + s.Z, s.X, s.Y, s.Z};
    for (int i = 0; i < 6; ++i) txtSolSim[static_cast<std::size_t>(i)]->setText(Q(c.FormatNumber(values[i])));
}

void TSimulationSheet::ApplyStockFields() {
    if (!material_) return;
    std::array<std::string, 6> fields;
    for (std::size_t i = 0; i < 6; ++i) fields[i] = txtSolSim[i]->text().trimmed().toStdString();
    if (!material_->ApplyStockFields(fields)) {
        // Nothing changes on a field that is not a number; show what holds.
        FillStockFields();
        if (status_) status_(QStringLiteral("The stock fields must be numbers"));
        return;
    }
    // New stock: what was cut and drawn so far belongs to the old one.
    session_.Scene->SimulationContainer.Clear();
    RebuildMaterialMesh();
}

void TSimulationSheet::RebuildMaterialMesh() {
    engine_.Display.MaterialChanged = false;
    TPZScene& scene = *session_.Scene;
    scene.MaterialContainer.Clear();
    if (!material_) return;
    TNcVisu::Mesh mesh = material_->BuildCompactMesh();
    const double gridMb = static_cast<double>(material_->Bytes()) / (1 << 20);
    const double meshMb =
        static_cast<double>((mesh.Positions.size() + mesh.Normals.size() + mesh.Colours.size()) *
                            sizeof(float)) /
        (1 << 20);
    lblSolidGrid->setText(QStringLiteral("%1 x %2 cells, %3 MB + %4 MB")
                              .arg(material_->CellsX())
                              .arg(material_->CellsY())
                              .arg(gridMb, 0, 'f', 1)
                              .arg(meshMb, 0, 'f', 1));
    scene.MaterialContainer.ColouredSurface(std::move(mesh.Positions), std::move(mesh.Normals),
                                            std::move(mesh.Colours));
    scene.Repaint();
}

}  // namespace vornik
