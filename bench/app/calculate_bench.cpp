// Calculate of a laser cut of 2,500 separate parts (star-shaped closed
// polylines of 100 vertices on a grid, outside compensation by 0.1, the
// per-chain method) from the window against the same cut through the core.
// The window's path is everything from the click on Calculate to the result
// applied: reading the sheets, copying the operation for the worker thread,
// the generator on that thread, the hand-back through the event loop, the
// operation added to the manager and the tree, the toolpath drawn in the
// view and its time estimated. Goal: the window adds at most 5 %.
// Runs on the offscreen platform (no OpenGL view: the painter placeholder).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/dialogs.h"
#include "app/machining/cnc_tree.h"
#include "app/machining/laser_sheets.h"
#include "app/machining/machining_commands.h"
#include "app/machining/machining_display.h"
#include "app/main_window.h"
#include "config/heap_tuning.h"
#include "machining/chain_drawing.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "toolpath/laser_cut.h"

namespace vornik {
namespace {

constexpr int kParts = 2500, kVertices = 100;
constexpr double kKerf = 0.1;

// Answers nothing: the benchmark shows no dialog.
class TSilentDialogs final : public IDialogs {
public:
    void Message(Icon, const QString&, const QString&) override {}
    bool Question(const QString&, const QString&) override { return true; }
    bool QuestionWithCheck(const QString&, const QString&, const QString&, bool&) override { return true; }
    QString OpenFileName(const QString&, const QString&) override { return {}; }
    QString SaveFileName(const QString&, const QString&, const QString&) override { return {}; }
    bool ChooseColor(std::uint32_t&) override { return false; }
    Answer QuestionYesNoCancel(const QString&, const QString&) override { return Answer::No; }
    bool InputText(const QString&, const QString&, QString&, bool) override { return false; }
    bool ChooseFont(QFont&) override { return false; }
};

// The window with the sheet of parts, made once.
struct TWindow {
    std::filesystem::path data = std::filesystem::temp_directory_path() / "vornik-calculate-bench";
    TAppConfig config{data};
    TLanguage language;
    TSilentDialogs dialogs;
    std::unique_ptr<TfrmMain> main;

    TWindow() {
        std::filesystem::create_directories(data);
        config.PublishTolerances();
        language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
        main = std::make_unique<TfrmMain>(config, language, nullptr, &dialogs, false);
        TPZ_01Cmp2D& d = main->Drawing();
        for (int k = 0; k < kParts; ++k) {
            const double cx = (k % 50) * 10.0, cy = (k / 50) * 10.0;
            std::vector<TPoint2D> pts;
            for (int i = 0; i <= kVertices; ++i) {
                const double a = 2 * 3.14159265358979323846 * (i % kVertices) / kVertices,
                             r = i % 2 ? 2.5 : 4;
                pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
            }
            d.AddObject(-1, std::make_unique<TPolyline2D>(-1, pts));
        }
    }
};

TWindow& Window() {
    static TWindow w;
    return w;
}

void BM_CalculateInTheWindow(benchmark::State& state) {
    TWindow& w = Window();
    TMachiningCommands& m = w.main->Machining();
    std::size_t vertices = 0;
    // How long the window's event loop went without serving a 5 ms timer
    // while the cut was calculated: the window keeps answering when small.
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&] { longestGap = std::max(longestGap, sinceTick.restart()); });
    for (auto _ : state) {
        state.PauseTiming();
        w.main->Operations().Clear();
        w.main->CncTree().Rebuild();
        m.NewOperation(kOpLaserCut);
        m.Sheets().sbtChainAll->click();
        m.Sheets().txtCCOffset->setText(QString::number(kKerf));
        QEventLoop loop;
        QObject::connect(&m, &TMachiningCommands::CalculationFinished, &loop, &QEventLoop::quit);
        state.ResumeTiming();
        m.Sheets().sbtlasCutCalculate->click();
        sinceTick.start();
        ticker.start();
        loop.exec();
        ticker.stop();
        state.PauseTiming();
        vertices = ToolpathVertexCount(w.main->Operations().Operations.front()->Toolpath);
        state.ResumeTiming();
    }
    state.counters["paths_vertices"] = static_cast<double>(vertices);
    state.counters["longest_event_gap_ms"] = static_cast<double>(longestGap);
}

void BM_CalculateInTheCore(benchmark::State& state) {
    TWindow& w = Window();
    TListaCatene chains;
    TGestioneID ids;
    ChainDrawing(w.main->Drawing(), false, chains, ids);
    std::size_t vertices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TOpManagerField op(kOpLaserCut);
        op.Chains = chains;
        auto& p = *op.Params;
        p.CompSide = -1;
        p.CompOffset = kKerf;
        p.FinishCount = 1;
        NullProgress progress;
        state.ResumeTiming();
        TLaserCut(op, progress, w.config.SystemTol, w.config.ChainTol).Run();
        vertices = ToolpathVertexCount(op.Toolpath);
        benchmark::DoNotOptimize(op.Toolpath.data());
    }
    state.counters["paths_vertices"] = static_cast<double>(vertices);
}

// Drawing the cut's toolpath for the view (the worker does it after the cut).
void BM_DrawToolpath(benchmark::State& state) {
    TWindow& w = Window();
    TOpManagerField op(kOpLaserCut);
    TGestioneID ids;
    ChainDrawing(w.main->Drawing(), false, op.Chains, ids);
    op.Params->CompSide = -1;
    op.Params->CompOffset = kKerf;
    op.Params->FinishCount = 1;
    NullProgress progress;
    TLaserCut(op, progress, w.config.SystemTol, w.config.ChainTol).Run();
    const TToolpathLook look = TToolpathLook::From(w.config);
    std::size_t segments = 0;
    const bool thread = state.range(0) != 0;
    for (auto _ : state) {
        TDisplayContainer display;
        auto draw = [&] { EmitToolpath(op.Toolpath, look, display); };
        if (thread)
            std::thread(draw).join();
        else
            draw();
        segments = display.SegmentCount();
    }
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_DrawToolpath)->Unit(benchmark::kMillisecond)->Arg(0)->Arg(1);

// Interleaved, so both see the same load of the machine.
BENCHMARK(BM_CalculateInTheCore)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);
BENCHMARK(BM_CalculateInTheWindow)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

}  // namespace
}  // namespace vornik

// Measured as the program runs: with the allocator's heap on huge pages.
int main(int argc, char** argv) {
    vornik::UseHugePageHeap(argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
