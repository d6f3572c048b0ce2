// Cut planning of 10,000 contours: 2,500 parts (a rounded outline with three
// holes each) on a grid, listed in random order. The planned travel is
// reported next to the nearest-neighbour tour's and the drawing order's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "toolpath/cut_order.h"

namespace vornik {
namespace {

constexpr int kParts = 2500;

TCutContour Ring(double cx, double cy, double r, int points) {
    TCutContour c;
    for (int i = 0; i < points; ++i) {
        const double a = 2 * std::numbers::pi * i / points;
        c.Points.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return c;
}

const std::vector<TCutContour>& Contours() {
    static const std::vector<TCutContour> all = [] {
        std::vector<TCutContour> list;
        for (int k = 0; k < kParts; ++k) {
            const double x = (k % 50) * 12.0, y = (k / 50) * 12.0;
            list.push_back(Ring(x, y, 5, 24));
            list.push_back(Ring(x - 2, y, 1, 12));
            list.push_back(Ring(x + 2, y, 1, 12));
            list.push_back(Ring(x, y + 2.5, 1, 12));
        }
        std::mt19937 rng(5);
        std::shuffle(list.begin(), list.end(), rng);
        return list;
    }();
    return all;
}

void Plan(benchmark::State& state, ECutOrder order) {
    const auto& contours = Contours();
    for (auto _ : state) {
        const TCutPlan plan = PlanCuts(contours, {0, 0}, order);
        benchmark::DoNotOptimize(plan.Steps.data());
    }
    state.counters["contours"] = static_cast<double>(contours.size());
    state.counters["travel"] = PlanCuts(contours, {0, 0}, order).Travel;
    state.counters["nn_travel"] = PlanNearestNeighbour(contours, {0, 0}).Travel;
    state.counters["drawn_travel"] = PlanCuts(contours, {0, 0}, ECutOrder::AsDrawn).Travel;
}

void NearestNeighbour(benchmark::State& state) {
    const auto& contours = Contours();
    for (auto _ : state) benchmark::DoNotOptimize(PlanNearestNeighbour(contours, {0, 0}).Travel);
}

BENCHMARK_CAPTURE(Plan, shortest, ECutOrder::Shortest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Plan, inner_first, ECutOrder::InnerFirst)->Unit(benchmark::kMillisecond);
BENCHMARK(NearestNeighbour)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vornik

BENCHMARK_MAIN();
