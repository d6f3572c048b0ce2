// Laser cut of a sheet of 2,500 separate parts: star-shaped closed outlines of
// 100 vertices on a grid, cut with outside compensation by the per-chain
// method (0) and the nested method (1), against plain Clipper offsetting of
// the same polygons, one library call per polygon (the floor either method
// can reach).
#include <benchmark/benchmark.h>

#include "config/heap_tuning.h"

#include <cmath>
#include <vector>

#include "machining/clipper_bridge.h"
#include "toolpath/laser_cut.h"

namespace vornik {
namespace {

constexpr int kParts = 2500, kVertices = 100;
constexpr double kKerf = 0.1, kChainTol = 0.0025, kSystemTol = 0.0001;

// A counter-clockwise star of 50 points (radius 4 and 2.5) about (cx, cy).
TCatena Star(double cx, double cy, std::int32_t id) {
    TCatena c;
    c.Id = id;
    c.Closed = true;
    for (int i = 0; i <= kVertices; ++i) {
        const double a = kTwoPi * (i % kVertices) / kVertices, r = i % 2 ? 2.5 : 4;
        c.AddVertex(TAVertice({cx + r * std::cos(a), cy + r * std::sin(a)}, {0, 0}));
    }
    return c;
}

const std::vector<TCatena>& Sheet() {
    static const std::vector<TCatena> sheet = [] {
        std::vector<TCatena> chains;
        for (int k = 0; k < kParts; ++k) chains.push_back(Star((k % 50) * 10.0, (k / 50) * 10.0, k + 1));
        return chains;
    }();
    return sheet;
}

void Cut(benchmark::State& state, int method) {
    std::size_t vertices = 0;
    for (auto _ : state) {
        // Setting the operation up is not part of the cut.
        state.PauseTiming();
        TOpManagerField op(kOpLaserCut);
        op.Chains.Chains = Sheet();
        auto& p = *op.Params;
        p.CompSide = -1;
        p.CompOffset = kKerf;
        p.Method = static_cast<std::uint8_t>(method);
        p.FinishCount = 1;
        NullProgress progress;
        state.ResumeTiming();
        TLaserCut(op, progress, kSystemTol, kChainTol).Run();
        vertices = TotalNcVertices(op.Toolpath);
        benchmark::DoNotOptimize(op.Toolpath.data());
    }
    state.counters["paths_vertices"] = static_cast<double>(vertices);
}

void BM_CutMethod0(benchmark::State& state) {
    Cut(state, 0);
}
void BM_CutMethod1(benchmark::State& state) {
    Cut(state, 1);
}

void BM_ClipperPerPolygon(benchmark::State& state) {
    std::vector<ClipperLib::Path> paths;
    for (const auto& c : Sheet()) paths.push_back(CurveToPath(c, kChainTol));
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (const auto& path : paths) {
            ClipperLib::ClipperOffset offset(2.0, kChainTol * kClipperScale);
            offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
            ClipperLib::Paths result;
            offset.Execute(result, kKerf * kClipperScale);
            for (const auto& r : result) points += r.size();
        }
        benchmark::DoNotOptimize(points);
    }
    state.counters["paths_vertices"] = static_cast<double>(points);
}

BENCHMARK(BM_ClipperPerPolygon)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutMethod0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CutMethod1)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace vornik

// The cut measured as the program runs it: vornik and vornik-cli start with
// the allocator's heap on huge pages, and so does this benchmark (both the
// baseline and the generator run in this one process).
int main(int argc, char** argv) {
    vornik::UseHugePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
