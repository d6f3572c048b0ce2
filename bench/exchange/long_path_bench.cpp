// Import of an outline of a million points: one SVG path and one DXF
// LWPOLYLINE, generated in memory, each read into a drawing as the
// polylines that join end to end. The goal is under 2 s per import in a
// release build.
#include <benchmark/benchmark.h>

#include <string>

#include "config/reporting.h"
#include "exchange/drawing_adapters.h"
#include "long_outline.h"
#include "model/drawing.h"

namespace vornik {
namespace {

constexpr int kPoints = 1000000;

void BM_SvgPathImport(benchmark::State& state) {
    const std::string text = test::LongOutlineSvg(kPoints);
    for (auto _ : state) {
        TPZ_01Cmp2D drawing;
        TDrawingSvgImport target(drawing);
        NullProgress progress;
        const TSvgImportResult r = ImportSvgText(text, target, progress);
        if (r.Failed || drawing.ObjectsCount() == 0) state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(drawing.ObjectsCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_SvgPathImport)->Unit(benchmark::kMillisecond);

void BM_DxfLwPolylineImport(benchmark::State& state) {
    const std::string text = test::LongOutlineDxf(kPoints, true);
    for (auto _ : state) {
        TPZ_01Cmp2D drawing;
        TDXF2DImport dxf(text, "long.dxf");
        TDrawingDXFImport target(drawing);
        dxf.ImportDrawing(target);
        if (dxf.Failed() || dxf.Problems || drawing.ObjectsCount() == 0)
            state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(drawing.ObjectsCount());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DxfLwPolylineImport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
