/*
 * Measures how fast the main window draws and prints the results as "name value" lines on stdout,
 * then quits the application. The OpenGL viewer's frameSwapped signal drives every step. The first
 * counted frame prints the start-up time and segment count; then, by mode, it queues a
 * toolpath-then-simulation run, a backplot run or a series of synthetic pans, each timed from its
 * start to the next swapped frame. Steps are queued with zero-delay timers so they run after the
 * current signal returns. Finish prints the frame statistics and exits with 0, while missing input
 * exits with 1.
 */
#include "app/view_bench.h"

#include <QApplication>
#include <QDateTime>
#include <QOpenGLWidget>
#include <QSlider>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/machining/machining_commands.h"
#include "app/main_window.h"
#include "app/gcode_editor/gcode_editor.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/simulation/backplot.h"
#include "app/simulation/simulation_sheet.h"
#include "model/drawing.h"
#include "simulation/simulator.h"
#include "view/pz_scene.h"

namespace vornik {

TViewBench::TViewBench(TfrmMain& window, bool expectDrawing, Mode mode, int panFrames)
    : QObject(&window), mode_(mode), window_(window), expectDrawing_(expectDrawing), panFrames_(panFrames) {
    sinceConstruction_.start();
    // VORNIK_BENCH_T0 holds nanoseconds since the epoch, and the offset is kept in whole
    // milliseconds. For example, a start 3.7 ms before construction gives 3. A start that is zero,
    // unparsable or in the future leaves the offset untouched.
    if (const char* t0 = std::getenv("VORNIK_BENCH_T0")) {
        const qint64 startNs = std::strtoll(t0, nullptr, 10);
        const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
        if (startNs > 0 && nowNs >= startNs) t0Offset_ = (nowNs - startNs) / 1000000;
    }
}

// A negative offset counts as zero; the elapsed time since construction is added in milliseconds.
double TViewBench::MsSinceProcessStart() const {
    return double(std::max<qint64>(t0Offset_, 0)) + double(sinceConstruction_.nsecsElapsed()) / 1e6;
}

// If the viewer is not an OpenGL widget, nothing is connected and the bench cannot run.
bool TViewBench::Start() {
    auto* gl = qobject_cast<QOpenGLWidget*>(window_.Scene().Viewer());
    if (!gl) return false;
    connect(gl, &QOpenGLWidget::frameSwapped, this, &TViewBench::FrameSwapped);
    return true;
}

void TViewBench::FrameSwapped() {
    // The first counted frame alone prints start-up figures and chooses what follows.
    if (!firstDone_) {
        // Frames shown while the file is still loading do not count.
        if (expectDrawing_ && window_.CurrentFileName().isEmpty()) return;
        firstDone_ = true;
        std::printf("first_frame_ms %.1f\n", MsSinceProcessStart());
        std::printf("segments %zu\n", window_.Scene().DrawingContainer.SegmentCount());
        std::fflush(stdout);
        if (mode_ == Mode::Simulate && expectDrawing_) {
            QTimer::singleShot(0, this, &TViewBench::ShowToolpath);
            return;
        }
        if (mode_ == Mode::Backplot) {
            QTimer::singleShot(0, this, &TViewBench::StartBackplot);
            return;
        }
        if (!expectDrawing_ || panFrames_ <= 0) {
            QTimer::singleShot(0, this, &TViewBench::Finish);
            return;
        }
        QTimer::singleShot(0, this, &TViewBench::NextPan);
        return;
    }
    // In non-pan modes, the frame after ShowToolpath times the toolpath, and while simulating each
    // frame records the time since the previous one.
    if (mode_ != Mode::Pan) {
        if (phase_ == Phase::Toolpath) {
            phase_ = Phase::Done;
            std::printf("toolpath_segments %zu\ntoolpath_frame_ms %.1f\n",
                        window_.Scene().ToolpathContainer.SegmentCount(),
                        double(phaseClock_.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            QTimer::singleShot(0, this, &TViewBench::StartSimulation);
        } else if (phase_ == Phase::Simulating) {
            simMs_.push_back(double(frame_.nsecsElapsed()) / 1e6);
            frame_.start();
        }
        return;
    }
    // Only the first frame after a NextPan is counted; invalidating the timer ignores any further
    // frames until the next pan starts.
    if (!frame_.isValid()) return;
    panMs_.push_back(double(frame_.nsecsElapsed()) / 1e6);
    frame_.invalidate();
    if (static_cast<int>(panMs_.size()) >= panFrames_)
        QTimer::singleShot(0, this, &TViewBench::Finish);
    else
        QTimer::singleShot(0, this, &TViewBench::NextPan);
}

void TViewBench::NextPan() {
    // A steady drag to the right and down, as a user panning with the mouse.
    TPZScene& scene = window_.Scene();
    // PreviousMouse is reset for every pan, so each step is the same (7, 4) drag with Shift held.
    const QPoint from(200, 200);
    scene.PreviousMouse = from;
    frame_.start();
    scene.Navigate(from + QPoint(7, 4), Qt::ShiftModifier);
}

void TViewBench::ShowToolpath() {
    auto& ops = window_.Operations().Operations;
    if (ops.empty()) {
        std::fprintf(stderr, "vornik: --bench-sim needs a drawing with an operation\n");
        QApplication::exit(1);
        return;
    }
    phase_ = Phase::Toolpath;
    phaseClock_.start();
    window_.Machining().ShowToolpath(*ops.front());
    window_.Scene().Repaint();
}

// PlayEnded is connected before Simulate and Play, so the end of play is never missed. The speed
// is set to 9 before timing starts.
void TViewBench::StartSimulation() {
    auto& ops = window_.Operations().Operations;
    window_.Machining().ShowToolpath(*ops.front());  // hidden again: the trail alone
    TSimulationSheet& sim = window_.Simulation();
    connect(&sim, &TSimulationSheet::PlayEnded, this, [this] {
        phase_ = Phase::Done;
        std::printf("sim_total_ms %.1f\n", double(phaseClock_.nsecsElapsed()) / 1e6);
        std::printf("sim_points %lld\n", window_.Simulation().Simulator().TotalPoints());
        QTimer::singleShot(0, this, &TViewBench::Finish);
    });
    if (!sim.Simulate(*ops.front())) {
        std::fprintf(stderr, "vornik: the operation cannot be simulated\n");
        QApplication::exit(1);
        return;
    }
    sim.trkSimSpeed->setValue(9);
    phase_ = Phase::Simulating;
    phaseClock_.start();
    frame_.start();
    sim.Play();
}

void TViewBench::StartBackplot() {
    if (Program.isEmpty()) {
        std::fprintf(stderr, "vornik: --bench-backplot needs a program file\n");
        QApplication::exit(1);
        return;
    }
    QElapsedTimer open;
    open.start();
    window_.OpenInGCodeEditor(Program);
    TfrmGCodeEditor& editor = window_.GCodeEditor();
    // A program of fewer than two lines counts as not opened.
    if (!editor.Current() || editor.Current()->Buffer().LineCount() < 2) {
        std::fprintf(stderr, "vornik: the program did not open\n");
        QApplication::exit(1);
        return;
    }
    std::printf("program_lines %zu\nopen_ms %.1f\n", editor.Current()->Buffer().LineCount(),
                double(open.nsecsElapsed()) / 1e6);
    std::fflush(stdout);
    TBackplot* backplot = window_.Backplot();
    backplot->ShowBar(true);
    connect(backplot, &TBackplot::PlayEnded, this, [this, backplot] {
        phase_ = Phase::Done;
        std::printf("backplot_total_ms %.1f\nbackplot_lines %zu\n", double(phaseClock_.nsecsElapsed()) / 1e6,
                    backplot->CurrentLine());
        QTimer::singleShot(0, this, &TViewBench::Finish);
    });
    backplot->SetSpeed(9);
    phase_ = Phase::Simulating;
    phaseClock_.start();
    frame_.start();
    backplot->Play();
}

namespace {

// The count, median, 90th percentile and longest of frame times, as
// "<name>_frames" ... lines.
void PrintFrames(const char* name, std::vector<double> ms) {
    // Sorts its own copy. Index floor(q·n) is clamped to the last entry; for example, 10 frames
    // give the median at index 5 and p90 at index 9, the longest.
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, std::size_t(q * ms.size()))]; };
    std::printf("%s_frames %zu\n%s_median_ms %.1f\n%s_p90_ms %.1f\n%s_max_ms %.1f\n", name, ms.size(), name,
                at(0.5), name, at(0.9), name, ms.back());
}

}  // namespace

void TViewBench::Finish() {
    // simMs_ is printed as "sim" in every mode but Backplot. In Pan mode it stays empty and
    // PrintFrames prints nothing for it.
    PrintFrames(mode_ == Mode::Backplot ? "backplot" : "sim", simMs_);
    PrintFrames("pan", panMs_);
    std::fflush(stdout);
    QApplication::exit(0);
}

}  // namespace vornik
