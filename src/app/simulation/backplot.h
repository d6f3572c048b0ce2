#pragma once
// TBackplot: the G-code editor's simulation bar. It plays the text of the
// editor's current tab through the G-code reader and draws the moves in the
// drawing view with the simulation engine, line by line, driven by a timer
// (each tick one line at the slower speeds, as many lines as fit in a few
// milliseconds at the fastest), so a program of millions of lines plays
// while the editor and the view keep answering. The current line follows
// the run in the editor; Step runs the line at the caret. The limits toggle
// shows the extent of what was played in a small grid and as a box in the
// view.
//
// It lives as long as the editor window (a child of it) and takes the
// session (configuration, language, reader, writer, scene) and the dialogs.
#include <QObject>
#include <cstddef>
#include <memory>

#include "app/simulation/view_sim_display.h"

class QAction;
class QCheckBox;
class QSlider;
class QTableWidget;
class QTimer;
class QToolBar;
class QToolButton;

namespace vornik {

struct TSession;
class IDialogs;
class TfrmGCodeEditor;
class TSimulatore2D;
class TScriveGCode;
class TLeggeGCode;
class TViewSimDisplay;

class TBackplot final : public QObject {
    Q_OBJECT
public:
    TBackplot(TSession& session, IDialogs& dialogs, TfrmGCodeEditor& editor);
    ~TBackplot() override;

    // The simulation bar shown (the backplot starts) or hidden (it ends).
    void ShowBar(bool on);
    void Play();
    void Stop();
    void Step();
    void ToStart();
    void SetSpeed(int speed);
    void ShowLimits(bool on);

    bool Playing() const { return playing_; }
    bool Active() const;
    // The next line a run or a step reads (0-based).
    std::size_t CurrentLine() const { return line_; }
    const TSimulatore2D& Simulator() const { return *engine_.Sim; }

    // Controls, for tests and the language file.
    QAction* mnuSimulateGCode = nullptr;
    QToolBar* tbrSimulation = nullptr;
    QToolButton *sbtBpPlay = nullptr, *sbtBpStep = nullptr, *sbtBpStart = nullptr;
    QSlider* trkBpSpeed = nullptr;
    QCheckBox* chkBpLimits = nullptr;
    QTableWidget* grdIsoLimits = nullptr;

signals:
    // A run reached the end of the text or was stopped.
    void PlayEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Start();
    void End();
    void Tick();
    void SetPlaying(bool on);
    // Runs line `line_` of the current tab and moves on; false at the end.
    bool RunLine();
    void ShowCurrentLine();
    void FillLimits();
    bool DialectWarned();

    TSession& session_;
    IDialogs& dialogs_;
    TfrmGCodeEditor& editor_;
    QTimer* timer_ = nullptr;
    TViewSimEngine engine_;
    std::size_t line_ = 0;
    bool playing_ = false;
    bool warned_ = false;
    bool stoppedByUser_ = false;
};

}  // namespace vornik
