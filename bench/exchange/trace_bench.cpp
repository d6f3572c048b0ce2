// Tracing a 2,829 x 4,000 pixel page of black shapes (discs, rings, bars and
// slanted strokes scattered over it): potrace's library alone on the bitmap,
// next to the whole vectorization (the image written for pztr, pztr started
// and traced, its DXF read back, placed and turned into polylines). The goal
// is the whole run within 1.5 times the library's time.
#include <benchmark/benchmark.h>
#include <potracelib.h>
#include <sys/resource.h>

#include <cmath>
#include <random>

#include "exchange/vectorize.h"

namespace {

using namespace vornik;

constexpr int kWidth = 2829, kHeight = 4000;

const TRaster32& Page() {
    static const TRaster32 page = [] {
        TRaster32 image(kWidth, kHeight, kTraceLight);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> x(0, kWidth), y(0, kHeight), size(4, 60), unit(0, 1);
        const auto paint = [&image](int x0, int y0, int x1, int y1, auto inside) {
            for (int py = std::max(0, y0); py < std::min(kHeight, y1); ++py)
                for (int px = std::max(0, x0); px < std::min(kWidth, x1); ++px)
                    if (inside(px + 0.5, py + 0.5)) image.At(px, py) = kTraceDark;
        };
        for (int i = 0; i < 3000; ++i) {
            const double cx = x(random), cy = y(random), r = size(random);
            const int kind = static_cast<int>(unit(random) * 4);
            const int x0 = static_cast<int>(cx - r - 2), y0 = static_cast<int>(cy - r - 2);
            const int x1 = static_cast<int>(cx + r + 2), y1 = static_cast<int>(cy + r + 2);
            if (kind == 0)
                paint(x0, y0, x1, y1,
                      [&](double px, double py) { return std::hypot(px - cx, py - cy) <= r; });
            else if (kind == 1)
                paint(x0, y0, x1, y1, [&](double px, double py) {
                    const double d = std::hypot(px - cx, py - cy);
                    return d <= r && d >= r * 0.6;
                });
            else if (kind == 2)
                paint(x0, y0, x1, y1, [&](double px, double py) {
                    return std::abs(px - cx) <= r && std::abs(py - cy) <= r / 4;
                });
            else
                paint(x0, y0, x1, y1, [&](double px, double py) {
                    return std::abs((px - cx) - (py - cy)) <= 3 && std::abs(px - cx) <= r;
                });
        }
        return image;
    }();
    return page;
}

// The library alone, on the bitmap it takes, with the options pztr gives it.
void BM_PotraceLibrary(benchmark::State& state) {
    const TRaster32& page = Page();
    constexpr int kBits = 8 * static_cast<int>(sizeof(potrace_word));
    const int dy = (kWidth + kBits - 1) / kBits;
    std::vector<potrace_word> words(static_cast<std::size_t>(dy) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (page.At(x, y) == kTraceDark)
                words[static_cast<std::size_t>(kHeight - 1 - y) * dy + x / kBits] |=
                    potrace_word{1} << (kBits - 1 - x % kBits);
    potrace_bitmap_t bitmap{kWidth, kHeight, dy, words.data()};
    potrace_param_t* param = potrace_param_default();
    param->alphamax = 1.0;
    param->opttolerance = 0.1;
    std::size_t paths = 0;
    for (auto _ : state) {
        potrace_state_t* traced = potrace_trace(param, &bitmap);
        paths = 0;
        for (potrace_path_t* p = traced->plist; p; p = p->next) ++paths;
        potrace_state_free(traced);
    }
    potrace_param_free(param);
    state.counters["paths"] = static_cast<double>(paths);
}
BENCHMARK(BM_PotraceLibrary)->Unit(benchmark::kMillisecond);

// Processor seconds of the tracer processes that have ended.
double ChildSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The whole vectorization through pztr (beside this program). The CPU column
// is this process alone; "tracer_cpu_ms" adds what pztr used, for a machine
// too busy for the wall time to tell.
void BM_Vectorize(benchmark::State& state) {
    const TRaster32& page = Page();
    TVectorizeRequest request;
    request.Tracer.FilterIterations = 0;
    std::size_t paths = 0, points = 0;
    const double childStart = ChildSeconds();
    for (auto _ : state) {
        const TVectorizeResult r = Vectorize(page, request);
        if (!r.Ok()) {
            state.SkipWithError(r.Message.c_str());
            return;
        }
        paths = r.Paths.size();
        points = static_cast<std::size_t>(r.Points);
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.counters["points"] = static_cast<double>(points);
    state.counters["tracer_cpu_ms"] =
        1000 * (ChildSeconds() - childStart) /
        static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}
BENCHMARK(BM_Vectorize)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
