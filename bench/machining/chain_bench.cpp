// Chaining and nesting on generated drawings: closed outlines of ten line
// segments listed in shuffled order (as a nested sheet arrives from a DXF
// file), unconnected segments, and separate outlines for the nesting
// analysis.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "config/heap_tuning.h"
#include "machining/chains.h"
#include "machining/nesting.h"

namespace vornik {
namespace {

// Owned keeps the objects alive; Objects holds the same pointers in the same order, as the
// chainer's source takes them.
struct Drawing {
    std::vector<std::unique_ptr<TObject2D>> Owned;
    std::vector<const TObject2D*> Objects;
};

// n segments forming n / 10 closed decagons on a grid, every other one drawn
// backwards, all listed in random order.
Drawing Outlines(std::size_t n) {
    // For example, n = 10000 gives 1000 decagons on a 32-wide grid, centres 10 apart with radius
    // 4. Neighbours stay at least 2 apart and never touch. Ids are 1-based in creation order, so
    // after the shuffle they no longer follow the listing.
    Drawing d;
    std::mt19937 rng(1);
    const std::size_t outlines = n / 10;
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(outlines))));
    for (std::size_t k = 0; k < outlines; ++k) {
        const double cx = static_cast<double>(k % side) * 10, cy = static_cast<double>(k / side) * 10;
        for (int i = 0; i < 10; ++i) {
            const double a = kTwoPi * i / 10, b = kTwoPi * (i + 1) / 10;
            TPoint2D p(cx + 4 * std::cos(a), cy + 4 * std::sin(a)),
                q(cx + 4 * std::cos(b), cy + 4 * std::sin(b));
            if (k % 2) std::swap(p, q);
            d.Owned.push_back(std::make_unique<TLine2D>(static_cast<std::int32_t>(d.Owned.size() + 1), p, q));
        }
    }
    // The fixed seed gives the same shuffled order on every run.
    std::shuffle(d.Owned.begin(), d.Owned.end(), rng);
    // Objects is filled after the shuffle, so the chainer sees the shuffled order.
    for (const auto& o : d.Owned) d.Objects.push_back(o.get());
    return d;
}

// n short segments, none touching another.
Drawing Unconnected(std::size_t n) {
    // Each segment is 1 long and starts on a grid point 3 from the next, so any two segments stay
    // at least 1 apart.
    Drawing d;
    std::mt19937 rng(2);
    std::uniform_real_distribution<double> angle(0, kTwoPi);
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    for (std::size_t k = 0; k < n; ++k) {
        const double cx = static_cast<double>(k % side) * 3, cy = static_cast<double>(k / side) * 3;
        const double a = angle(rng);
        d.Owned.push_back(std::make_unique<TLine2D>(static_cast<std::int32_t>(k + 1), TPoint2D(cx, cy),
                                                    TPoint2D(cx + std::cos(a), cy + std::sin(a))));
    }
    std::shuffle(d.Owned.begin(), d.Owned.end(), rng);
    for (const auto& o : d.Owned) d.Objects.push_back(o.get());
    return d;
}

// A fresh list and id set each iteration keeps chains from piling up across iterations. Items
// processed counts segments, so the rate reads as segments per second.
void RunChainAll(benchmark::State& state, const Drawing& d, std::size_t expectedChains) {
    for (auto _ : state) {
        TListaCatene list;
        TGestioneID ids;
        ChainAll(TChainSource{d.Objects}, false, list, ids);
        if (list.Chains.size() != expectedChains) state.SkipWithError("wrong chain count");
        benchmark::DoNotOptimize(list.Chains.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(d.Objects.size()));
}

void BM_ChainAllOutlines(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Drawing d = Outlines(n);
    // One chain is expected per decagon, whichever direction its segments were drawn in.
    RunChainAll(state, d, n / 10);
}
BENCHMARK(BM_ChainAllOutlines)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

void BM_ChainAllUnconnected(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    const Drawing d = Unconnected(n);
    // None of the segments connect, so each must become a chain of its own.
    RunChainAll(state, d, n);
}
BENCHMARK(BM_ChainAllUnconnected)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// n separate squares; the analysis must find n groups of one.
void BM_NestingSeparateOutlines(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // The squares are 8 wide on a 10 grid, leaving gaps of 2, far above the 0.0025 tolerance.
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
    TListaDiCurve curves;
    for (std::size_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(k % side) * 10, y = static_cast<double>(k / side) * 10;
        TACurva c;
        // Five vertices, the last repeating the first, close each square.
        for (auto [dx, dy] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {8.0, 8.0}, {0.0, 8.0}, {0.0, 0.0}})
            c.AddVertex(TAVertice({x + dx, y + dy}, 0));
        c.Closed = true;
        curves.push_back(std::move(c));
    }
    for (auto _ : state) {
        const std::vector<TNidoGroup> groups = AnalyseNesting(curves, 0.0025);
        if (groups.size() != n) state.SkipWithError("wrong group count");
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_NestingSeparateOutlines)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

// Outlines with holes: n / 2 squares each holding a smaller square.
void BM_NestingWithHoles(benchmark::State& state) {
    const std::size_t n = static_cast<std::size_t>(state.range(0));
    // The grid is sized for n / 2 cells, one per outer square.
    const std::size_t side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n / 2))));
    TListaDiCurve curves;
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double x = static_cast<double>(k % side) * 10, y = static_cast<double>(k / side) * 10;
        // Inset 0 gives an 8 by 8 square and inset 2 a 4 by 4 square from 2 to 6 inside it. Each
        // cell must come back as one group, so the count expected is n / 2.
        for (double inset : {0.0, 2.0}) {
            TACurva c;
            const double s = 8 - 2 * inset;
            for (auto [dx, dy] : {std::pair{0.0, 0.0}, {s, 0.0}, {s, s}, {0.0, s}, {0.0, 0.0}})
                c.AddVertex(TAVertice({x + inset + dx, y + inset + dy}, 0));
            c.Closed = true;
            curves.push_back(std::move(c));
        }
    }
    for (auto _ : state) {
        const std::vector<TNidoGroup> groups = AnalyseNesting(curves, 0.0025);
        if (groups.size() != n / 2) state.SkipWithError("wrong group count");
        benchmark::DoNotOptimize(groups.data());
    }
}
BENCHMARK(BM_NestingWithHoles)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

// Chaining measured as the program runs it: vornik and vornik-cli start with
// the allocator's heap on huge pages, and so does this benchmark.
int main(int argc, char** argv) {
    // Called before the benchmark library starts, so every allocation the benchmarks make comes
    // after it.
    vornik::UseHugePageHeap(argv);
    benchmark::Initialize(&argc, argv);
    // Exits with 1 if any argument is not the benchmark library's own.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
