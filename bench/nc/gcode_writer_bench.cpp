// Writing a large grey-level engraving through the GRBL laser post, next to
// a plain snprintf loop that formats the same points into about as many bytes.
#include "nc/program.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace vornik;

namespace {

// A width x height grey engraving: one scan line per row, a point per pixel
// with its grey value in the tag, at a 0.1 mm pitch.
struct Engraving {
    std::vector<std::vector<TAVertice3d>> rows;
    TProgramOperation op;
    explicit Engraving(int width, int height) {
        rows.resize(static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y) {
            auto& row = rows[static_cast<std::size_t>(y)];
            row.reserve(static_cast<std::size_t>(width));
            for (int x = 0; x < width; ++x) {
                const int xx = y % 2 ? width - 1 - x : x;
                TAVertice3d v(TSpacePoint{xx * 0.1, y * 0.1, 0});
                v.Tag = (x * 7 + y * 13) % 256;
                row.push_back(v);
            }
        }
        op.Kind = 8;
        op.Job.Feedrate = 3000;
        op.Job.SpindleSpeed = 1000;
        for (const auto& r : rows) op.Paths.push_back({0, kPathGreyLine, r});
    }
};

const std::filesystem::path kPosts = std::filesystem::path(VORNIK_SOURCE_DIR) / "resources";

void WriterGreyEngraving(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Engraving e(side, side);
    TScriveGCode writer;
    writer.Load(kPosts, "GRBL_Laser_mm", true, 0.0001);
    NullProgress progress;
    std::size_t bytes = 0;
    for (auto _ : state) {
        writer.ClearOutput();
        writer.SetJob(e.op.Job);
        writer.BeginProgram(&e.rows.front().front());
        WriteOperation(writer, e.op, 0, progress);
        bytes = writer.OutputText().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

void PlainSnprintf(benchmark::State& state) {
    const int side = static_cast<int>(state.range(0));
    Engraving e(side, side);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        char buf[96];
        for (const auto& row : e.rows)
            for (const auto& p : row) {
                int n = std::snprintf(buf, sizeof buf, "G1 X%.3f Y%.3f S%d\n", p.Point.X, p.Point.Y, p.Tag);
                out.append(buf, static_cast<std::size_t>(n));
            }
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}

}  // namespace

BENCHMARK(WriterGreyEngraving)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PlainSnprintf)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
