// Explode, delete, delete small entities, simplify polylines and the layer moves.
#include <algorithm>

#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/edit/edit_support.h"
#include "model/undo.h"

namespace vornik {

using namespace edit_detail;

namespace {

using TObjects = std::vector<std::unique_ptr<TGraphicObject>>;

// Each made object is counted once, under the first of these class tests it passes; circles count
// with arcs.
void Count(const TGraphicObject& o, TExplodeReport& r) {
    if (dynamic_cast<const TLine2D*>(&o))
        ++r.Lines;
    else if (dynamic_cast<const TArco2D*>(&o) || dynamic_cast<const TCerchio2D*>(&o))
        ++r.Arcs;
    else if (dynamic_cast<const TPolyline2D*>(&o))
        ++r.Polylines;
    else
        ++r.Others;
}

// The object of a block as a drawing object of its own: its points carry
// the block's transformation `m` where the class allows, otherwise the
// object keeps it as its model transformation. Nested block references give
// their contents.
void Bake(const TGraphicObject& child, const TMatrix4& m, TObjects& out, int depth) {
    const auto* child2D = dynamic_cast<const TObject2D*>(&child);
    // Nesting below kMaxContainerDepth is dropped, which also ends the recursion of a block that
    // contains itself.
    if (!child2D || depth > kMaxContainerDepth) return;
    // The child's own model transformation is combined with the outer matrix, and nested
    // references pass the combined matrix down, so every level adds its own.
    const TMatrix4 full = child2D->GetModelTransform() * m;
    if (const auto* block = dynamic_cast<const TBlock2D*>(&child)) {
        if (const TSourceBlock2D* source = block->SourceBlock())
            source->Objects.ForEach([&](const TGraphicObject& o) { Bake(o, full, out, depth + 1); });
        return;
    }
    std::unique_ptr<TGraphicObject> clone = child.Clone();
    auto* c2D = static_cast<TObject2D*>(clone.get());
    c2D->SetModelTransform(full);
    c2D->UpdateExtension();
    std::unique_ptr<TGraphicObject> made;
    if (auto* arc = dynamic_cast<TArco2D*>(c2D)) {
        // An arc is remade as a plain counter-clockwise arc from the centre, radius and angles its
        // geometry reports after the full matrix is set.
        const TArcGeometry g = arc->GetArcGeometry();
        made = MakeArc(PlanePoint(g.C), g.R, g.StartAngle, g.EndAngle);
    } else if (auto* prim = dynamic_cast<TPrimitive2D*>(c2D)) {
        made = prim->MakeTransformAppliedCopy();
    }
    // Classes that give no baked copy keep the clone, whose model transformation carries the full
    // matrix.
    if (!made) made = std::move(clone);
    made->ID = -1;
    out.push_back(std::move(made));
}

// The lines of a polyline or a frame in drawing coordinates; false for other objects.
bool OutlineLines(TGraphicObject& o, TObjects& out) {
    std::vector<TPoint2D> pts;
    auto* o2D = dynamic_cast<TObject2D*>(&o);
    // The two control points are opposite corners; the five points close the frame, giving four
    // lines.
    if (auto* frame = dynamic_cast<TFrame2D*>(&o); frame && frame->ControlPoints.Count() >= 2) {
        const TPoint2D p0 = frame->ControlPoints.Get(0), p1 = frame->ControlPoints.Get(1);
        pts = {p0, Point2D(p0.X, p1.Y), p1, Point2D(p1.X, p0.Y), p0};
    } else if (auto* poly = dynamic_cast<TPolyline2D*>(&o)) {
        for (const TPoint2D& p : poly->ControlPoints.Points()) pts.push_back(p);
        // A polygon is closed by repeating its first point unless it already is, so n corners give
        // n lines; an open polyline gives one line fewer than its points.
        if (dynamic_cast<TPolygon2D*>(&o) && pts.size() > 2 && !IsSamePoint2D(pts.front(), pts.back()))
            pts.push_back(pts.front());
    } else {
        return false;
    }
    const TMatrix4 m = o2D->GetModelTransform();
    // The lines get points with the model transformation applied and carry no transformation of
    // their own.
    for (TPoint2D& p : pts) p = CartesianPoint2D(m.TransformPoint2D(p));
    for (std::size_t i = 0; i + 1 < pts.size(); ++i)
        out.push_back(std::make_unique<TLine2D>(-1, pts[i], pts[i + 1]));
    return true;
}

// Brackets a batch of deletions or moves with BeginUpdate and EndUpdate on the drawing's TreeGeo
// when there is one; the destructor runs on every return path.
struct TTreeUpdate {
    TPZ_01Cmp2D& d;
    explicit TTreeUpdate(TPZ_01Cmp2D& drawing) : d(drawing) {
        if (d.TreeGeo) d.TreeGeo->BeginUpdate();
    }
    ~TTreeUpdate() {
        if (d.TreeGeo) d.TreeGeo->EndUpdate();
    }
};

}  // namespace

TExplodeReport ExplodeObjects(TEditTarget t, std::span<const std::int32_t> ids) {
    TExplodeReport report;
    TUndoSteps steps(t.Undo);
    for (std::int32_t id : ids) {
        TGraphicObject* o = t.Drawing.GetObject(id);
        // Missing IDs and raster images are skipped and not counted.
        if (!o || dynamic_cast<TBitmap2D*>(o)) continue;
        TObjects made;
        std::optional<std::uint8_t> layer;
        if (auto* block = dynamic_cast<TBlock2D*>(o)) {
            // Block contents are baked with the identity as outer matrix and added with AddObject,
            // without a layer of their own choosing.
            Bake(*block, TMatrix4(), made, 0);
        } else if (OutlineLines(*o, made)) {
            // Outline lines stay on the exploded object's layer.
            layer = o->Layer;
        } else {
            continue;
        }
        // The step lists the exploded object first, then every piece added for it.
        std::vector<std::int32_t> undoIds{id};
        for (auto& m : made) {
            Count(*m, report);
            TGraphicObject* added = layer ? t.Drawing.AddObjectOnLayer(-1, *layer, std::move(m))
                                          : t.Drawing.AddObject(-1, std::move(m));
            undoIds.push_back(added->ID);
        }
        // A block reference is recorded too, and its source block kept for
        // the undo that brings the reference back.
        steps.Record(ukReAddThenDelete, undoIds);
        // Deletion follows the recording so the recorder still finds the object.
        t.Drawing.DeleteObject(id);
        ++report.Objects;
    }
    return report;
}

int DeleteObjects(TEditTarget t, std::span<const std::int32_t> ids) {
    std::vector<std::int32_t> doomed;
    for (std::int32_t id : ids) {
        TGraphicObject* o = t.Drawing.GetObject(id);
        // A repeated ID is listed once, so each object is recorded and deleted once.
        if (o && !dynamic_cast<TBitmap2D*>(o) && std::find(doomed.begin(), doomed.end(), id) == doomed.end())
            doomed.push_back(id);
    }
    // With nothing to delete no undo step is recorded.
    if (doomed.empty()) return 0;
    TUndoSteps(t.Undo).Record(ukDelete, doomed);
    TTreeUpdate update(t.Drawing);
    for (std::int32_t id : doomed) t.Drawing.DeleteObject(id);
    return static_cast<int>(doomed.size());
}

std::vector<TSmallObject> FindSmallObjects(const TPZ_01Cmp2D& drawing, double threshold) {
    std::vector<TSmallObject> found;
    drawing.Objects.ForEach([&](const TGraphicObject& o) {
        const auto* o2D = dynamic_cast<const TObject2D*>(&o);
        if (!o2D || dynamic_cast<const TPunto2D*>(&o)) return;
        const TRect2D& b = o2D->Box;
        // Both extents must be strictly below the threshold: with threshold 1 a 0.9 x 0.9 box is
        // found, a 1 x 0.5 box is not.
        if (b.SecondEdge.X - b.FirstEdge.X < threshold && b.SecondEdge.Y - b.FirstEdge.Y < threshold)
            found.push_back(
                {o.ID, Point2D((b.FirstEdge.X + b.SecondEdge.X) / 2, (b.FirstEdge.Y + b.SecondEdge.Y) / 2)});
    });
    return found;
}

int DeleteSmallObjects(TEditTarget t, double threshold) {
    std::vector<std::int32_t> ids;
    for (const TSmallObject& s : FindSmallObjects(t.Drawing, threshold)) ids.push_back(s.ID);
    // Going through DeleteObjects means any raster image found stays and all the others go in one
    // undo step.
    return DeleteObjects(t, ids);
}

// Douglas-Peucker run with an explicit stack of index spans instead of recursion.
std::vector<TPoint2D> SimplifyPoints(std::span<const TPoint2D> points, double tol) {
    const std::size_t n = points.size();
    if (n < 3) return {points.begin(), points.end()};
    std::vector<char> keep(n, 0);
    keep[0] = keep[n - 1] = 1;
    const double tol2 = tol * tol;
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [ia, ib] = spans.back();
        spans.pop_back();
        const TPlanePoint a = PlanePoint(points[ia]), b = PlanePoint(points[ib]);
        const TVector2D ab = b - a;
        const double len2 = DotProduct2D(ab, ab);
        double best = -1;
        std::size_t at = ia;
        for (std::size_t i = ia + 1; i < ib; ++i) {
            const TPlanePoint p = PlanePoint(points[i]);
            const double dot = DotProduct2D(p - a, ab);
            double d2;
            // Points are measured to the segment, not the infinite line; when the chord has zero
            // length, dot is 0 and every point is measured to a.
            if (dot <= 0)
                d2 = PlaneDistanceSqr(p, a);
            else if (dot > len2)
                d2 = PlaneDistanceSqr(p, b);
            else
                d2 = PlaneDistanceSqr(p, a + ab * (dot / len2));
            if (d2 > best) {
                best = d2;
                at = i;
            }
        }
        // at stays ia only when the span has no interior point; example: (0,0), (5,1), (10,0) with
        // tol 0.5: (5,1) lies 1 from the chord, its square 1 exceeds 0.25, so it is kept and both
        // halves end.
        if (at != ia && best > tol2) {
            keep[at] = 1;
            spans.push_back({ia, at});
            spans.push_back({at, ib});
        }
    }
    std::vector<TPoint2D> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

TSimplifyReport SimplifyPolylines(TEditTarget t, std::span<const std::int32_t> ids, double tol) {
    TSimplifyReport report;
    std::vector<std::int32_t> pairs;
    for (std::int32_t id : ids) {
        auto* poly = dynamic_cast<TPolyline2D*>(t.Drawing.GetObject(id));
        // Polygons are left as they are.
        if (!poly || dynamic_cast<TPolygon2D*>(poly)) continue;
        std::vector<TPoint2D> pts;
        for (int i = 0; i < poly->ControlPoints.Count(); ++i) pts.push_back(poly->WorldControlPoint(i));
        const std::vector<TPoint2D> kept = SimplifyPoints(pts, tol);
        report.PointsBefore += static_cast<int>(pts.size());
        report.PointsAfter += static_cast<int>(kept.size());
        // A polyline that keeps all its points is not replaced and adds no pair.
        if (kept.size() == pts.size()) continue;
        auto simpler = std::make_unique<TPolyline2D>(-1, kept);
        // Assign takes the old polyline's attributes; the transformation is then cleared and the
        // points set again, because the kept points are already in drawing coordinates.
        simpler->Assign(*poly);
        simpler->ClearTransform();
        simpler->ControlPoints.Clear();
        simpler->ControlPoints.AddPoints(kept);
        TGraphicObject* added = t.Drawing.AddObjectOnLayer(-1, poly->Layer, std::move(simpler));
        pairs.push_back(id);
        pairs.push_back(added->ID);
        ++report.Polylines;
    }
    if (pairs.empty()) return report;
    // The (former, new) pairs are recorded after the new polylines exist and before the former
    // ones are deleted.
    TUndoSteps(t.Undo).Record(ukSimplify, pairs);
    TTreeUpdate update(t.Drawing);
    for (std::size_t i = 0; i < pairs.size(); i += 2) t.Drawing.DeleteObject(pairs[i]);
    return report;
}

int MoveObjectsToLayer(TEditTarget t, std::span<const std::int32_t> ids, std::uint8_t layer) {
    std::vector<std::int32_t> pairs;
    std::vector<TGraphicObject*> moved;
    for (std::int32_t id : ids)
        if (TGraphicObject* o = t.Drawing.GetObject(id)) {
            pairs.push_back(id);
            // Each pair is the ID and the layer it had, for the undo that restores it.
            pairs.push_back(o->Layer);
            moved.push_back(o);
        }
    if (moved.empty()) return 0;
    TUndoSteps(t.Undo).Record(ukMoveToLayer, pairs);
    TTreeUpdate update(t.Drawing);
    for (TGraphicObject* o : moved) t.Drawing.MoveObjectToLayer(*o, layer);
    return static_cast<int>(moved.size());
}

int CopyObjectsToLayer(TEditTarget t, std::span<const std::int32_t> ids, std::uint8_t layer) {
    std::vector<std::int32_t> copies;
    for (std::int32_t id : ids)
        if (TGraphicObject* o = t.Drawing.GetObject(id)) {
            std::unique_ptr<TGraphicObject> copy = o->Clone();
            copy->ID = -1;
            copies.push_back(t.Drawing.AddObjectOnLayer(-1, layer, std::move(copy))->ID);
        }
    if (copies.empty()) return 0;
    // The step lists only the copies, recorded after they were added.
    TUndoSteps(t.Undo).Record(ukCopyToLayer, copies);
    return static_cast<int>(copies.size());
}

}  // namespace vornik
