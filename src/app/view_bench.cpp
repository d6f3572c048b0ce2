#include "app/view_bench.h"

#include <QApplication>
#include <QDateTime>
#include <QOpenGLWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/main_window.h"
#include "model/drawing.h"
#include "view/pz_scene.h"

namespace vornik {

TViewBench::TViewBench(TfrmMain& window, bool expectDrawing, int panFrames)
    : QObject(&window), window_(window), expectDrawing_(expectDrawing), panFrames_(panFrames) {
    sinceConstruction_.start();
    if (const char* t0 = std::getenv("VORNIK_BENCH_T0")) {
        const qint64 startNs = std::strtoll(t0, nullptr, 10);
        const qint64 nowNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
        if (startNs > 0 && nowNs >= startNs) t0Offset_ = (nowNs - startNs) / 1000000;
    }
}

double TViewBench::MsSinceProcessStart() const {
    return double(std::max<qint64>(t0Offset_, 0)) + double(sinceConstruction_.nsecsElapsed()) / 1e6;
}

bool TViewBench::Start() {
    auto* gl = qobject_cast<QOpenGLWidget*>(window_.Scene().Viewer());
    if (!gl) return false;
    connect(gl, &QOpenGLWidget::frameSwapped, this, &TViewBench::FrameSwapped);
    return true;
}

void TViewBench::FrameSwapped() {
    if (!firstDone_) {
        // Frames shown while the file is still loading do not count.
        if (expectDrawing_ && window_.CurrentFileName().isEmpty()) return;
        firstDone_ = true;
        std::printf("first_frame_ms %.1f\n", MsSinceProcessStart());
        std::printf("segments %zu\n", window_.Scene().DrawingContainer.SegmentCount());
        std::fflush(stdout);
        if (!expectDrawing_ || panFrames_ <= 0) {
            QTimer::singleShot(0, this, &TViewBench::Finish);
            return;
        }
        QTimer::singleShot(0, this, &TViewBench::NextPan);
        return;
    }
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
    const QPoint from(200, 200);
    scene.PreviousMouse = from;
    frame_.start();
    scene.Navigate(from + QPoint(7, 4), Qt::ShiftModifier);
}

void TViewBench::Finish() {
    if (!panMs_.empty()) {
        std::vector<double> sorted = panMs_;
        std::sort(sorted.begin(), sorted.end());
        const auto at = [&](double q) { return sorted[std::min(sorted.size() - 1, std::size_t(q * sorted.size()))]; };
        std::printf("pan_frames %zu\npan_median_ms %.1f\npan_p90_ms %.1f\npan_max_ms %.1f\n", sorted.size(),
                    at(0.5), at(0.9), sorted.back());
    }
    std::fflush(stdout);
    QApplication::exit(0);
}

}  // namespace vornik
