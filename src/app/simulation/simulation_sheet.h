#pragma once
// TSimulationSheet: the simulate sheet of the command panel and the
// simulation it drives in the drawing view. Playing is driven by a timer:
// each tick plays one point at the slower speeds, or as many points as fit
// in a few milliseconds at the fastest, then the window paints and answers
// (the speed bar, Stop, Escape, zoom and pan act at once). The moves go to
// the view's simulation container, the tool is painted over the view, and
// with the solid box on the stock being cut is shown as a lit surface.
//
// It is handed the session (operations, scene, configuration, language,
// writer and reader), the command panel and a status sink.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/grbl_panel/machine_marker.h"
#include "app/simulation/view_sim_display.h"
#include "nc/program.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSlider;
class QTimer;
class QToolButton;
class QWidget;

namespace vornik {

struct TSession;
class TfrmToolWin;
class TSimulatore2D;
class TScriveGCode;
class TLeggeGCode;
class TNcVisu;
class TOpManagerField;
class TZGauge;
class TViewSimDisplay;

class TSimulationSheet final : public QObject {
    Q_OBJECT
public:
    TSimulationSheet(TSession& session, TfrmToolWin& panel, std::function<void(const QString&)> status);
    ~TSimulationSheet() override;

    // The machining tree's simulate command: prepares the operation and opens
    // the sheet. False (nothing done) while a simulation is active, while the
    // panel shows another command, or when the operation has no toolpath.
    bool Simulate(const TOpManagerField& op);
    void Play();
    void Stop();
    void Step();
    void ToStart();
    void PreviousOperation();
    void NextOperation();
    void SetSpeed(int speed);
    // Ends the simulation (the panel hid): the trail, the tool and the solid
    // view go.
    void End();

    bool Active() const;
    bool Playing() const;
    const TSimulatore2D& Simulator() const { return *engine_.Sim; }
    const TOpManagerField* Operation() const { return op_; }
    // The solid view while its box is on.
    const TNcVisu* Material() const { return material_.get(); }

    // The machine position the GRBL panel reports, drawn in the view as a
    // cross in a circle (over the simulation's tool when both show).
    IMachineMarker& MachineMarker() { return marker_; }

    // Controls, for tests and the language file.
    QWidget* Sheet() const { return sheet_; }
    QToolButton *sbtSimPlay = nullptr, *sbtSimStep = nullptr, *sbtSimStart = nullptr, *sbtSimPrev = nullptr,
                *sbtSimNext = nullptr;
    QSlider* trkSimSpeed = nullptr;
    QCheckBox *chkGCodeSim = nullptr, *chkTrueWidth = nullptr, *chkShowTool = nullptr, *chkSolidSim = nullptr;
    QLabel* lblSimStatus = nullptr;
    QPlainTextEdit* MemoNc = nullptr;
    QLabel *lblXMinV = nullptr, *lblXMaxV = nullptr, *lblYMinV = nullptr, *lblYMaxV = nullptr,
           *lblZMinRapidV = nullptr, *lblZMinFeedV = nullptr;
    QLineEdit* txtZCurrent = nullptr;
    QSlider *trkZScale = nullptr, *trkSolidRes = nullptr;
    QLabel* lblSolidGrid = nullptr;
    std::vector<QLineEdit*> txtSolSim;  // the six stock fields

signals:
    // A play reached the end of the operation, or was stopped.
    void PlayEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* BuildSheet();
    void Prepare(const TOpManagerField& op);
    void Tick();
    void SetPlaying(bool on);
    void Refresh();
    void MoveToOperation(int direction);
    void SolidToggled(bool on);
    void CreateMaterial();
    void ApplyStockFields();
    void FillStockFields();
    void RebuildMaterialMesh();
    bool IsLaser() const;

    class TViewMarker final : public IMachineMarker {
    public:
        explicit TViewMarker(TSession& session) : session_(session) {}
        void Start() override;
        void Move(double x, double y, double z) override;
        void Stop() override;
        bool Shown = false;
        double X = 0, Y = 0, Z = 0;

    private:
        TSession& session_;
    };

    TSession& session_;
    TfrmToolWin& panel_;
    TViewMarker marker_{session_};
    std::function<void(const QString&)> status_;
    QWidget* sheet_ = nullptr;
    TZGauge* gauge_ = nullptr;
    QTimer* timer_ = nullptr;
    // The simulation works on its own writer and reader: showing G-code
    // changes a writer's modal state, and the output command must not see it.
    TViewSimEngine engine_;
    std::unique_ptr<TNcVisu> material_;
    const TOpManagerField* op_ = nullptr;
    TProgramOperation program_;
    bool playing_ = false;
    bool materialChanged_ = false;
};

}  // namespace vornik
