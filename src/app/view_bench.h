#pragma once
// Timing of the drawing view for the view benchmark (bench/view): started
// by the command-line option --bench-view, it writes to standard output the
// time from the process start to the first frame (of the opened drawing, or
// of the empty window when no file is given) and the frame times of a run
// of pan steps, then closes the program. The process start is taken from
// VORNIK_BENCH_T0 (nanoseconds since the epoch, set by the script just
// before it starts the program) so the time counts loading the program too.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <vector>

namespace vornik {

class TfrmMain;

// With --bench-sim, once the drawing shows, the first operation's toolpath
// is shown (the time to the frame showing it) and then simulated at the
// fastest speed (the frame times until the run ends) instead of panning.
// With --bench-backplot the file is a program: it opens in the G-code
// editor (the time to that) and the editor's backplot plays it at the
// fastest speed (the total time and the frame times until the run ends).
class TViewBench : public QObject {
public:
    enum class Mode { Pan, Simulate, Backplot };
    TViewBench(TfrmMain& window, bool expectDrawing, Mode mode = Mode::Pan, int panFrames = 60);
    // Whether the view can be timed (it needs the OpenGL viewer's frames).
    bool Start();
    // The program the backplot mode plays.
    QString Program;

private:
    void FrameSwapped();
    void NextPan();
    void Finish();
    void ShowToolpath();
    void StartSimulation();
    void StartBackplot();
    enum class Phase { Loading, Toolpath, Simulating, Done } phase_ = Phase::Loading;
    QElapsedTimer phaseClock_;
    std::vector<double> simMs_;
    double MsSinceProcessStart() const;

    Mode mode_;
    TfrmMain& window_;
    bool expectDrawing_;
    int panFrames_;
    bool firstDone_ = false;
    QElapsedTimer sinceConstruction_;
    qint64 t0Offset_ = -1;  // ms from the process start to this object's construction
    QElapsedTimer frame_;
    std::vector<double> panMs_;
};

}  // namespace vornik
