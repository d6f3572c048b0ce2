// The drawn offset of one outline of 100,000 segments (a star-shaped closed
// polygon, outward by 0.5) against the plain polygon-library offset of the
// same outline (integer coordinates, round joins as the kerf has them).
// Goal: the drawn offset takes at most 1.5x the library's time.
#include <benchmark/benchmark.h>
#include <clipper.hpp>

#include <cmath>
#include <numbers>

#include "machining/draw_offset.h"

namespace vornik {
namespace {

constexpr int kSegments = 100000;
constexpr double kDistance = 0.5;

TCatena Star() {
    TCatena c;
    c.Closed = true;
    for (int i = 0; i <= kSegments; ++i) {
        const double a = 2 * std::numbers::pi * (i % kSegments) / kSegments;
        const double r = 100 + 3 * std::sin(a * 500);  // 500 gentle waves
        c.AddVertex(TAVertice({r * std::cos(a), r * std::sin(a)}, {0, 0}));
    }
    return c;
}

void BM_DrawnOffset(benchmark::State& state) {
    const TCatena star = Star();
    std::size_t objects = 0;
    for (auto _ : state) {
        TDrawOffset r = OffsetChain(star, kDistance, false, 0.0001, 0.0025, 0);
        objects = r.Objects.size();
        benchmark::DoNotOptimize(r.Objects.data());
    }
    state.counters["objects"] = static_cast<double>(objects);
}

void BM_LibraryOffset(benchmark::State& state) {
    const TCatena star = Star();
    ClipperLib::Path path;
    for (std::size_t i = 0; i + 1 < star.Vertices.size(); ++i)
        path.emplace_back(std::llround(star.Vertices[i].Point.X * 10000), std::llround(star.Vertices[i].Point.Y * 10000));
    std::size_t points = 0;
    for (auto _ : state) {
        ClipperLib::ClipperOffset offset(2, 0.25 * 10000 * 0.0001);
        offset.AddPath(path, ClipperLib::jtRound, ClipperLib::etClosedPolygon);
        ClipperLib::Paths out;
        offset.Execute(out, kDistance * 10000);
        points = out.empty() ? 0 : out.front().size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["points"] = static_cast<double>(points);
}

// Interleaved, so both see the same load of the machine.
BENCHMARK(BM_LibraryOffset)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DrawnOffset)->Unit(benchmark::kMillisecond)->Repetitions(3);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
