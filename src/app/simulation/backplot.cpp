#include "app/simulation/backplot.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "app/apply_language.h"
#include "app/dialogs.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/machining/panel_fields.h"
#include "app/session.h"
#include "app/simulation/play_pace.h"
#include "app/simulation/view_sim_display.h"
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"
#include "simulation/simulator.h"
#include "view/pz_scene.h"

namespace vornik {

namespace {

QString ToolWinOr(const TLanguage& language, const std::string& key, const char* fallback) {
    const std::string text = language.ToolWinText(key);
    return text.empty() || text == key ? QString(fallback) : Q(text);
}

}  // namespace

TBackplot::TBackplot(TSession& session, IDialogs& dialogs, TfrmGCodeEditor& editor)
    : QObject(&editor), session_(session), dialogs_(dialogs), editor_(editor), engine_(session) {
    timer_ = new QTimer(this);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });

    tbrSimulation = new QToolBar("Simulation", &editor_);
    tbrSimulation->setObjectName("tbrSimulation");
    auto button = [&](const char* name, const QString& text, const QString& hint) {
        auto* b = NamedWidget<QToolButton>(name, text);
        b->setToolTip(hint);
        tbrSimulation->addWidget(b);
        return b;
    };
    sbtBpStart = button("sbtBpStart", "|<", "To start");
    sbtBpStep = button("sbtBpStep", ">|", "Step: the line at the caret");
    sbtBpPlay = button("sbtBpPlay", "Play", "Play / Stop");
    tbrSimulation->addWidget(NamedWidget<QLabel>("lblBpSpeed", " Speed "));
    trkBpSpeed = NamedWidget<QSlider>("trkBpSpeed");
    trkBpSpeed->setOrientation(Qt::Horizontal);
    trkBpSpeed->setRange(1, 9);
    trkBpSpeed->setValue(9);
    trkBpSpeed->setMaximumWidth(140);
    tbrSimulation->addWidget(trkBpSpeed);
    chkBpLimits = NamedWidget<QCheckBox>("chkBpLimits", "Limits");
    chkBpLimits->setEnabled(false);
    tbrSimulation->addWidget(chkBpLimits);
    editor_.addToolBar(Qt::TopToolBarArea, tbrSimulation);
    tbrSimulation->hide();

    grdIsoLimits = new QTableWidget(6, 1, &editor_);
    grdIsoLimits->setObjectName("grdIsoLimits");
    grdIsoLimits->setWindowFlags(Qt::Tool);
    grdIsoLimits->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdIsoLimits->setHorizontalHeaderLabels({ToolWinOr(session_.Language, "grpIsoLimits.Caption", "Limits")});
    const char* rows[6] = {"X min", "X max", "Y min", "Y max", "Z max", "Z min"};
    QStringList names;
    for (int i = 0; i < 6; ++i)
        names << ToolWinOr(session_.Language, std::string("lblIso") + char('a' + i) + ".Caption", rows[i]);
    grdIsoLimits->setVerticalHeaderLabels(names);
    grdIsoLimits->horizontalHeader()->setStretchLastSection(true);
    grdIsoLimits->resize(200, 230);
    grdIsoLimits->hide();

    mnuSimulateGCode = editor_.ToolsMenu()->addAction("Simulate GCode");
    mnuSimulateGCode->setObjectName("mnuSimulateGCode");
    mnuSimulateGCode->setCheckable(true);
    connect(mnuSimulateGCode, &QAction::toggled, this, [this](bool on) { ShowBar(on); });
    connect(sbtBpPlay, &QToolButton::clicked, this, [this] { playing_ ? Stop() : Play(); });
    connect(sbtBpStep, &QToolButton::clicked, this, [this] { Step(); });
    connect(sbtBpStart, &QToolButton::clicked, this, [this] { ToStart(); });
    connect(trkBpSpeed, &QSlider::valueChanged, this, [this](int v) { SetSpeed(v); });
    connect(chkBpLimits, &QCheckBox::toggled, this, [this](bool on) { ShowLimits(on); });
    // Closing the editor ends a run and the backplot.
    editor_.installEventFilter(this);
}

TBackplot::~TBackplot() {
    timer_->stop();
    qApp->removeEventFilter(this);
    End();
}

bool TBackplot::Active() const {
    return engine_.Sim->Active();
}

void TBackplot::ShowBar(bool on) {
    tbrSimulation->setVisible(on);
    if (mnuSimulateGCode->isChecked() != on) mnuSimulateGCode->setChecked(on);
    if (on)
        Start();
    else
        End();
}

void TBackplot::Start() {
    // The post may have changed since the editor opened.
    const std::string machineError = engine_.TakePost(session_);
    engine_.Sim->SetSpeed(trkBpSpeed->value());
    engine_.Sim->BackplotStart();
    line_ = 0;
    session_.Scene->ShowStatusText(QString());
    if (!machineError.empty())
        dialogs_.Message(IDialogs::Icon::Warning, QString(), QString::fromStdString(machineError));
    chkBpLimits->setEnabled(false);
    session_.Scene->Repaint();
}

void TBackplot::End() {
    SetPlaying(false);
    if (!engine_.Sim->Active()) return;
    engine_.Sim->BackplotEnd();
    ShowLimits(false);
    session_.Scene->SimulationContainer.Clear();
    session_.Scene->Repaint();
}

bool TBackplot::DialectWarned() {
    // Other dialects write words the reader may misread: the first Play
    // says so and does nothing; the user's next Play runs.
    const TPostDialect d = engine_.Reader->Post().Dialect;
    if (d == TPostDialect::ISO || d == TPostDialect::LASER || d == TPostDialect::Lathe || warned_)
        return false;
    warned_ = true;
    dialogs_.Message(IDialogs::Icon::Warning, Q(session_.Language.StringText("450")),
                     Q(session_.Language.StringText("782")));
    return true;
}

void TBackplot::Play() {
    if (playing_ || !editor_.Current()) return;
    if (!Active()) Start();
    if (DialectWarned()) return;
    // A run that reached the end starts again from the top.
    if (line_ >= editor_.Current()->Buffer().LineCount()) ToStart();
    SetPlaying(true);
    Tick();
}

void TBackplot::Stop() {
    if (!playing_) return;
    stoppedByUser_ = true;
    SetPlaying(false);
    ShowCurrentLine();
    FillLimits();
    emit PlayEnded();
}

void TBackplot::SetPlaying(bool on) {
    playing_ = on;
    sbtBpPlay->setText(on ? "Stop" : "Play");
    sbtBpStep->setEnabled(!on);
    sbtBpStart->setEnabled(!on);
    if (on) {
        stoppedByUser_ = false;
        qApp->installEventFilter(this);
    } else {
        timer_->stop();
        qApp->removeEventFilter(this);
    }
}

bool TBackplot::RunLine() {
    TGCodeView* view = editor_.Current();
    if (!view || line_ >= view->Buffer().LineCount()) return false;
    const std::string_view text = view->Buffer().Line(line_);
    const double z = engine_.Sim->LastPosition().Point.Z;
    engine_.Sim->BackplotLine(std::string(text));
    if (engine_.Sim->LastPosition().Point.Z != z) engine_.Display.ZChanged = true;
    ++line_;
    return line_ < view->Buffer().LineCount();
}

void TBackplot::Tick() {
    if (!playing_) return;
    const bool more = RunTick(engine_.Sim->Speed(), [this](int lines) {
        bool left = true;
        for (int i = 0; i < lines && left; ++i) left = RunLine();
        return left;
    });
    ShowCurrentLine();
    session_.Scene->Repaint();
    if (!more) {
        SetPlaying(false);
        // The end of the text: the time, the limits, and the next run from the top.
        session_.Scene->ShowStatusText(Q(engine_.Sim->TimeText()));
        FillLimits();
        emit PlayEnded();
        return;
    }
    timer_->start(TickInterval(engine_.Sim->Speed()));
}

void TBackplot::Step() {
    TGCodeView* view = editor_.Current();
    if (playing_ || !view) return;
    if (!Active()) Start();
    // The line at the caret, then the next line becomes current.
    line_ = view->Caret().Line;
    RunLine();
    ShowCurrentLine();
    FillLimits();
    session_.Scene->Repaint();
}

void TBackplot::ToStart() {
    if (playing_) Stop();
    Start();
    ShowCurrentLine();
}

void TBackplot::SetSpeed(int speed) {
    engine_.Sim->SetSpeed(speed);
    if (playing_) timer_->start(TickInterval(speed));
}

void TBackplot::ShowCurrentLine() {
    TGCodeView* view = editor_.Current();
    if (!view) return;
    const std::size_t count = view->Buffer().LineCount();
    if (count == 0) return;
    const std::size_t at = std::min(line_, count - 1);
    view->Select({at, 0}, {at, view->Buffer().Line(at).size()});
    view->EnsureCaretVisible();
}

void TBackplot::FillLimits() {
    const TSimLimits& l = engine_.Sim->Limits();
    if (l.Empty()) return;
    chkBpLimits->setEnabled(true);
    const double values[6] = {l.XMin, l.XMax, l.YMin, l.YMax, l.ZMax, l.ZMin};
    for (int i = 0; i < 6; ++i)
        grdIsoLimits->setItem(i, 0, new QTableWidgetItem(Q(session_.Config.FormatNumber(values[i]))));
    if (chkBpLimits->isChecked()) ShowLimits(true);
}

void TBackplot::ShowLimits(bool on) {
    TPZScene& scene = *session_.Scene;
    scene.StockContainer.Clear();
    const TSimLimits& l = engine_.Sim->Limits();
    if (on && !l.Empty()) {
        // The box of the limits, at the lowest Z, in the rapid colour.
        const std::vector<TPoint3D> box = {{l.XMin, l.YMin, l.ZMin},
                                           {l.XMax, l.YMin, l.ZMin},
                                           {l.XMax, l.YMax, l.ZMin},
                                           {l.XMin, l.YMax, l.ZMin},
                                           {l.XMin, l.YMin, l.ZMin}};
        scene.StockContainer.Polyline(
            box, {ColorFromWin(static_cast<std::uint32_t>(session_.Config.ToolPathG0)), 1});
        grdIsoLimits->show();
    } else {
        grdIsoLimits->hide();
        if (chkBpLimits->isChecked() && !on) chkBpLimits->setChecked(false);
    }
    scene.Repaint();
}

bool TBackplot::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &editor_ && event->type() == QEvent::Close) End();
    if (playing_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        Stop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vornik
