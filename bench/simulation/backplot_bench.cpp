// Backplot of large programs: read line by line from a file, simulate without
// delays, the display only counting what it is given; next to each, a bare
// line splitter reading the same file the same way.
#include "simulation/simulator.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vornik;

namespace {

struct CountingDisplay final : ISimDisplay {
    long long segments = 0;
    void Polyline(TSimLineKind, const TSimStyle&, std::span<const TSpacePoint> points) override {
        segments += static_cast<long long>(points.size());
    }
};

const std::filesystem::path kPosts = std::filesystem::path(VORNIK_SOURCE_DIR) / "resources";

// A raster engraving: rows of short G1 moves with power, a G0 between rows.
std::filesystem::path EngravingProgram(long long lines) {
    auto path = std::filesystem::temp_directory_path() / ("vornik-bench-engrave-" + std::to_string(lines) + ".nc");
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    out << "(TLDIA=0.1)\nG90 G94\nG21\nM4 S0\nF3000\n";
    const int perRow = 1000;
    char buf[64];
    for (long long i = 0; i < lines; ++i) {
        const long long row = i / perRow, col = i % perRow;
        if (col == 0) std::snprintf(buf, sizeof buf, "G0 X0 Y%.1f S0\n", row * 0.1);
        else std::snprintf(buf, sizeof buf, "G1 X%.1f S%lld\n", col * 0.1, (i * 7) % 256);
        out << buf;
    }
    return path;
}

// A cutting program: line segments and arcs around many small parts.
std::filesystem::path CuttingProgram(long long moves) {
    auto path = std::filesystem::temp_directory_path() / ("vornik-bench-cut-" + std::to_string(moves) + ".nc");
    if (std::filesystem::exists(path)) return path;
    std::ofstream out(path);
    out << "(TLDIA=0.2)\nG90 G21\nF1200\n";
    char buf[96];
    for (long long i = 0; i < moves; i += 4) {
        const double x = static_cast<double>(i % 2000) * 0.5, y = static_cast<double>(i / 2000) * 12;
        std::snprintf(buf, sizeof buf, "G0 X%.3f Y%.3f\nM4 S800\nG1 X%.3f\nG2 X%.3f Y%.3f I0 J5\n", x, y, x + 10,
                      x + 10, y + 10);
        out << buf;
        std::snprintf(buf, sizeof buf, "G1 X%.3f\nM5\n", x);
        out << buf;
    }
    return path;
}

void Backplot(benchmark::State& state, const std::filesystem::path& file) {
    TAppConfig config;
    TScriveGCode writer;
    writer.Load(kPosts, "GRBL_Laser_mm", true, 0.0001);
    TLeggeGCode reader;
    reader.Load(kPosts, "GRBL_Laser_mm", true, 0.0001);
    CountingDisplay display;
    TSimulatore2D sim(config, nullptr, writer, reader, display);
    long long lines = 0;
    for (auto _ : state) {
        std::ifstream in(file);
        std::string line;
        lines = 0;
        sim.BackplotStart();
        while (std::getline(in, line)) {
            sim.BackplotLine(line);
            ++lines;
        }
        benchmark::DoNotOptimize(sim.TotalSeconds());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// The floor: the same file split into the same lines the same way, and
// nothing done with them.
void Split(benchmark::State& state, const std::filesystem::path& file) {
    long long lines = 0, bytes = 0;
    for (auto _ : state) {
        std::ifstream in(file);
        std::string line;
        lines = bytes = 0;
        while (std::getline(in, line)) {
            bytes += static_cast<long long>(line.size());
            ++lines;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

void EngravingBackplot(benchmark::State& state) { Backplot(state, EngravingProgram(state.range(0))); }
void EngravingLineSplitter(benchmark::State& state) { Split(state, EngravingProgram(state.range(0))); }
void CuttingBackplot(benchmark::State& state) { Backplot(state, CuttingProgram(state.range(0))); }
void CuttingLineSplitter(benchmark::State& state) { Split(state, CuttingProgram(state.range(0))); }

}  // namespace

BENCHMARK(EngravingLineSplitter)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(EngravingBackplot)->Arg(5'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CuttingLineSplitter)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(CuttingBackplot)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
