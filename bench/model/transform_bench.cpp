// Translate and rotate of a selection of 1,000,000 segments, as one apply
// step with its undo record (goal: under 1 s), and one preview frame, which
// gives every selected object the transformation as its pending one. The
// segments come as a million lines and as a thousand polylines of a
// thousand segments each.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "model/drawing.h"
#include "model/edit/edit.h"
#include "model/primitives.h"
#include "model/undo.h"

using namespace vornik;

namespace {

constexpr int kSegments = 1'000'000;

struct TSelection {
    TPZ_01Cmp2D drawing;
    std::unique_ptr<TUndoRedo> undo = std::make_unique<TUndoRedo>(drawing);
    std::vector<std::int32_t> ids;
};

std::unique_ptr<TSelection> MakeLines() {
    auto s = std::make_unique<TSelection>();
    s->ids.reserve(kSegments);
    for (int i = 0; i < kSegments; ++i) {
        const double x = i % 1000, y = i / 1000;
        s->ids.push_back(
            s->drawing.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(x, y), Point2D(x + 0.8, y + 0.3)))
                ->ID);
    }
    return s;
}

std::unique_ptr<TSelection> MakePolylines() {
    auto s = std::make_unique<TSelection>();
    for (int p = 0; p < kSegments / 1000; ++p) {
        std::vector<TPoint2D> pts;
        pts.reserve(1001);
        for (int i = 0; i <= 1000; ++i) pts.push_back(Point2D(i, p + (i % 2) * 0.5));
        s->ids.push_back(s->drawing.AddObject(-1, std::make_unique<TPolyline2D>(-1, pts))->ID);
    }
    return s;
}

TTransformApply Step(bool rotate) {
    if (rotate) return {RotateMatrix(Point2D(500, 500), 0.3), TTransformKind::Rotate};
    return {TranslateMatrix(10, 5), TTransformKind::Translate};
}

void ApplyStep(benchmark::State& state, TSelection& s, bool rotate) {
    for (auto _ : state) {
        ApplyTransform(TEditTarget{s.drawing, s.undo.get()}, s.ids, Step(rotate));
        // Each step as the first of a session: a recorder that still held
        // the steps before would move them when its data grow.
        state.PauseTiming();
        s.undo = std::make_unique<TUndoRedo>(s.drawing);
        state.ResumeTiming();
    }
}

void PreviewFrame(benchmark::State& state, TSelection& s) {
    std::vector<TObject2D*> objects;
    s.drawing.Objects.ForEach([&](TGraphicObject& o) { objects.push_back(static_cast<TObject2D*>(&o)); });
    double a = 0;
    for (auto _ : state) {
        a += 0.01;
        const TMatrix4 m = RotateMatrix(Point2D(500, 500), a);
        for (TObject2D* o : objects) o->SetPendingTransform(m);
    }
    for (TObject2D* o : objects) o->SetPendingTransform(TMatrix4());
}

TSelection& Lines() {
    static std::unique_ptr<TSelection> s = MakeLines();
    return *s;
}
TSelection& Polylines() {
    static std::unique_ptr<TSelection> s = MakePolylines();
    return *s;
}

void BM_TranslateMillionLines(benchmark::State& state) {
    ApplyStep(state, Lines(), false);
}
void BM_RotateMillionLines(benchmark::State& state) {
    ApplyStep(state, Lines(), true);
}
void BM_PreviewMillionLines(benchmark::State& state) {
    PreviewFrame(state, Lines());
}
void BM_TranslateThousandPolylines(benchmark::State& state) {
    ApplyStep(state, Polylines(), false);
}
void BM_RotateThousandPolylines(benchmark::State& state) {
    ApplyStep(state, Polylines(), true);
}
void BM_PreviewThousandPolylines(benchmark::State& state) {
    PreviewFrame(state, Polylines());
}

}  // namespace

BENCHMARK(BM_TranslateMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RotateMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewMillionLines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TranslateThousandPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RotateThousandPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PreviewThousandPolylines)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
