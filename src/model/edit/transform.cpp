// The transforms of a selection: moved in place, or added as copies.
#include <unordered_map>

#include "model/drawing.h"
#include "model/edit/edit_support.h"
#include "model/undo.h"

namespace vornik {

using namespace edit_detail;

TMatrix4 TranslateMatrix(double dx, double dy) {
    return TMatrix4().Translation(static_cast<float>(dx), static_cast<float>(dy), 0);
}

TMatrix4 RotateMatrix(const TPoint2D& base, double radians) {
    return TMatrix4().Translation(-base.X, -base.Y, 0).Rotate(radians, false).Translate(base.X, base.Y, 0);
}

TMatrix4 ScaleMatrix(const TPoint2D& base, double sx, double sy) {
    return TMatrix4().Translation(-base.X, -base.Y, 0).Scale(sx, sy, 1).Translate(base.X, base.Y, 0);
}

TMatrix4 MirrorMatrix(const TPoint2D& base, const TPoint2D& point) {
    const double a = VectorAngle(base, point);
    return TMatrix4()
        .Translation(-base.X, -base.Y, 0)
        .Rotate(-a, false)
        .MirrorBy(0)
        .Rotate(a, false)
        .Translate(base.X, base.Y, 0);
}

TMatrix4 AxisMirrorMatrix(int axis) {
    return TMatrix4().Mirror(axis);
}

namespace {

// The object transformed by `full` as a new object whose points carry the
// transformation: a non-uniformly scaled circle or arc becomes the polyline
// of its profile, a rotated or mirrored frame the closed polyline of its
// corners. Classes whose points cannot carry it keep it as their model
// transformation.
std::unique_ptr<TGraphicObject> TransformedCopy(const TObject2D& o, const TMatrix4& full,
                                                const TTransformApply& apply) {
    std::unique_ptr<TGraphicObject> clone = o.Clone();
    auto* c = static_cast<TObject2D*>(clone.get());
    c->SetModelTransform(full);
    c->UpdateExtension();
    std::unique_ptr<TGraphicObject> made;
    const bool curved = dynamic_cast<TArco2D*>(c) || dynamic_cast<TCerchio2D*>(c);
    const bool turned = apply.Kind == TTransformKind::Rotate || apply.Kind == TTransformKind::Mirror;
    auto* prim = dynamic_cast<TPrimitive2D*>(c);
    if (prim && ((apply.Kind == TTransformKind::Scale && !apply.UniformScale && curved) ||
                 (turned && dynamic_cast<TFrame2D*>(c)))) {
        made = std::move(ToPolyline(*prim).Made);
    } else if (auto* arc = dynamic_cast<TArco2D*>(c)) {
        const TArcGeometry g = arc->GetArcGeometry();
        made = MakeArc(PlanePoint(g.C), g.R, g.StartAngle, g.EndAngle);
    } else if (prim && !(turned && (dynamic_cast<TEllipse2D*>(c) || dynamic_cast<TEllipseOpen2D*>(c)))) {
        made = prim->MakeTransformAppliedCopy();
    }
    if (!made) made = std::move(clone);
    made->ID = -1;
    return made;
}

}  // namespace

std::vector<std::int32_t> ApplyTransform(TEditTarget t, std::span<const std::int32_t> ids,
                                         const TTransformApply& apply) {
    // One walk of the drawing instead of a search of its list per ID.
    std::unordered_map<std::int32_t, TObject2D*> byId;
    if (ids.size() > 1) byId.reserve(static_cast<std::size_t>(t.Drawing.ObjectsCount()));
    if (ids.size() > 1)
        t.Drawing.Objects.ForEach([&](TGraphicObject& o) {
            if (auto* o2D = dynamic_cast<TObject2D*>(&o)) byId.emplace(o.ID, o2D);
        });
    auto find = [&](std::int32_t id) -> TObject2D* {
        if (ids.size() <= 1) return dynamic_cast<TObject2D*>(t.Drawing.GetObject(id));
        auto it = byId.find(id);
        return it == byId.end() ? nullptr : it->second;
    };
    std::vector<TObject2D*> objects;
    for (std::int32_t id : ids)
        if (TObject2D* o = find(id)) {
            if (o->PendingTransform()) o->SetPendingTransform(TMatrix4());
            objects.push_back(o);
        }
    std::vector<std::int32_t> added;
    if (objects.empty()) return added;
    TUndoSteps steps(t.Undo);
    const TMatrix4& m = apply.Matrix;
    if (apply.Copy) {
        const int n = std::max(1, apply.RepeatCount);
        for (TObject2D* o : objects) {
            const TMatrix4 own = o->GetModelTransform();
            TMatrix4 power;
            for (int j = 1; j <= n; ++j) {
                power = power * m;
                added.push_back(t.Drawing.AddObject(-1, TransformedCopy(*o, own * power, apply))->ID);
            }
        }
        steps.Record(ukDeleteN, added);
        return added;
    }
    if (apply.Kind == TTransformKind::Scale && !apply.UniformScale) {
        std::vector<std::int32_t> pairs;
        for (TObject2D* o : objects) {
            const std::int32_t id =
                t.Drawing
                    .AddObjectOnLayer(-1, o->Layer, TransformedCopy(*o, o->GetModelTransform() * m, apply))
                    ->ID;
            added.push_back(id);
            pairs.push_back(o->ID);
            pairs.push_back(id);
        }
        steps.Record(ukReAddDeletePairs, pairs);
        for (std::size_t i = 0; i < pairs.size(); i += 2) t.Drawing.DeleteObject(pairs[i]);
        return added;
    }
    std::vector<std::int32_t> moved;
    moved.reserve(objects.size());
    for (TObject2D* o : objects) moved.push_back(o->ID);
    steps.Record(ukRestoreN, moved);
    // The transformation folded into the model one (as TransformBy and
    // ApplyTransform would) with a single matrix made per object.
    for (TObject2D* o : objects) {
        o->SetModelTransform(o->GetModelTransform() * m);
        o->UpdateExtension();
    }
    return added;
}

}  // namespace vornik
