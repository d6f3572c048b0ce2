// Raster engraving of a 5,000 x 5,000 pixel image (a grey gradient with
// noise), in grey joined mode, in black-and-white joined mode and dithered
// (Floyd-Steinberg, and the same with an overscan: dithering and generating
// together). Reports the vertices made and the heap the calculation takes at
// its peak, per vertex and as a multiple of the vertices' own size.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "toolpath/laser_engrave.h"

namespace {

std::atomic<std::size_t> g_current{0}, g_peak{0};

void Count(void* p) {
    const std::size_t now = g_current += malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (!p) throw std::bad_alloc();
    Count(p);
    return p;
}
void operator delete(void* p) noexcept {
    if (!p) return;
    g_current -= malloc_usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

namespace {

using namespace vornik;

constexpr int kSide = 5000;

const TRaster32& Image() {
    static const TRaster32 image = [] {
        TRaster32 im(kSide, kSide);
        std::mt19937 random(7);
        std::uniform_int_distribution<int> noise(-24, 24);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x) {
                const int g = std::clamp((x + y) * 255 / (2 * kSide - 2) + noise(random), 0, 255);
                const auto c = static_cast<std::uint32_t>(g);
                im.At(x, y) = 0xFF000000u | c << 16 | c << 8 | c;
            }
        return im;
    }();
    return image;
}

void Engrave(benchmark::State& state, bool grey, TDitherMethod dither = TDitherMethod::Threshold,
             float overscan = 0) {
    const TRaster32& image = Image();
    const TRect2D box{{0, 0}, {500, 500}};  // 0.1 mm pixels
    std::size_t vertices = 0, peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto op = std::make_unique<TOpManagerField>(kOpLaserEngrave);
        auto laser = std::make_unique<TDatiLaser>();
        laser->Diameter = 0.1;
        op->Params->ToolData = std::move(laser);
        op->Params->LayerPriority = grey;
        op->Params->Raster.DitherMethod = static_cast<std::uint8_t>(dither);
        op->Params->Raster.Overscan = overscan;
        NullProgress progress;
        const std::size_t before = g_current.load();
        g_peak = before;
        state.ResumeTiming();
        const bool ok = TLaserEng(*op, image, box, progress, 0.0001).Run().Ok;
        state.PauseTiming();
        if (!ok) state.SkipWithError("the engraving failed");
        vertices = TotalNcVertices(op->Toolpath);
        state.counters["curves"] = static_cast<double>(op->Toolpath.size());
        peak = g_peak.load() - before;
        op.reset();
        state.ResumeTiming();
    }
    state.counters["vertices"] = static_cast<double>(vertices);
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["bytes_per_vertex"] =
        vertices ? static_cast<double>(peak) / static_cast<double>(vertices) : 0;
    state.counters["peak_per_vertex_size"] =
        vertices ? static_cast<double>(peak) / static_cast<double>(vertices * sizeof(TAVertice3d)) : 0;
}

void BM_EngraveGreyJoined(benchmark::State& state) {
    Engrave(state, true);
}
void BM_EngraveBlackWhiteJoined(benchmark::State& state) {
    Engrave(state, false);
}

void BM_EngraveFloydSteinberg(benchmark::State& state) {
    Engrave(state, false, TDitherMethod::FloydSteinberg);
}
void BM_EngraveFloydSteinbergOverscan(benchmark::State& state) {
    Engrave(state, false, TDitherMethod::FloydSteinberg, 3);
}

BENCHMARK(BM_EngraveGreyJoined)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngraveFloydSteinberg)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngraveFloydSteinbergOverscan)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EngraveBlackWhiteJoined)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
