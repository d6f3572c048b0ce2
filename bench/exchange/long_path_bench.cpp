// Import of an outline of a million points from a file, as opening it does:
// one SVG path and one DXF LWPOLYLINE, generated into a private temporary
// folder, each read into a drawing as polylines that join end to end. The
// goal is under 2 s per import in a release build.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/reporting.h"
#include "exchange/drawing_adapters.h"
#include "long_outline.h"
#include "model/drawing.h"

namespace vornik {
namespace {

constexpr int kPoints = 1000000;

// The two files, written once; the folder is removed at exit.
class Files {
public:
    Files() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornik-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        folder_ = pattern;
        Write(Svg(), test::LongOutlineSvg(kPoints));
        Write(Dxf(), test::LongOutlineDxf(kPoints, true));
    }
    ~Files() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    std::filesystem::path Svg() const { return folder_ / "outline.svg"; }
    std::filesystem::path Dxf() const { return folder_ / "outline.dxf"; }

private:
    static void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::filesystem::path folder_;
};

const Files& TheFiles() {
    static const Files files;
    return files;
}

void BM_SvgPathImport(benchmark::State& state) {
    const std::filesystem::path file = TheFiles().Svg();
    for (auto _ : state) {
        TPZ_01Cmp2D drawing;
        TDrawingImport target(drawing);
        NullProgress progress;
        const TSvgImportResult r = ImportSvgFile(file, target, progress);
        if (r.Failed || drawing.ObjectsCount() == 0) state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(drawing.ObjectsCount());
    }
}
BENCHMARK(BM_SvgPathImport)->Unit(benchmark::kMillisecond);

void BM_DxfLwPolylineImport(benchmark::State& state) {
    const std::filesystem::path file = TheFiles().Dxf();
    for (auto _ : state) {
        TPZ_01Cmp2D drawing;
        TDXF2DImport dxf(file);
        TDrawingImport target(drawing);
        dxf.ImportDrawing(target);
        if (dxf.Failed() || dxf.Problems || drawing.ObjectsCount() == 0)
            state.SkipWithError("the import failed");
        benchmark::DoNotOptimize(drawing.ObjectsCount());
    }
}
BENCHMARK(BM_DxfLwPolylineImport)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
