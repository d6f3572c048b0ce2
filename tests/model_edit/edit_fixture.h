#pragma once
// A drawing with its undo recorder, builders of its objects and the bytes
// by which a drawing is compared before and after a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "model/class_registry.h"
#include "model/drawing.h"
#include "model/edit/edit.h"
#include "model/primitives.h"
#include "model/undo.h"

namespace vornik::test {

// Every object record as the drawing file stores it (class index and
// record), in ID order, then the whole saved file when the objects are in
// ID order too: undo re-adds objects at the end of the list, and the file
// keeps that order, so records are compared by ID.
inline std::vector<std::uint8_t> SavedRecords(const TPZ_01Cmp2D& d) {
    std::vector<const TGraphicObject*> objects;
    d.Objects.ForEach([&](const TGraphicObject& o) { objects.push_back(&o); });
    std::sort(objects.begin(), objects.end(), [](auto* a, auto* b) { return a->ID < b->ID; });
    TStreamWriter w;
    for (const TGraphicObject* o : objects) SaveObjectWithClass(w, *o);
    return w.Bytes();
}

inline std::vector<std::uint8_t> SavedFile(const TPZ_01Cmp2D& d) {
    TStreamWriter w;
    d.SaveToStream(w);
    return w.Bytes();
}

class EditTest : public ::testing::Test {
protected:
    EditTest() : undo(d) {}

    TEditTarget Target() { return TEditTarget{d, &undo}; }
    std::int32_t Line(double x0, double y0, double x1, double y1) {
        return d.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(x0, y0), Point2D(x1, y1)))->ID;
    }
    // Counter-clockwise, angles in degrees.
    std::int32_t Arc(double cx, double cy, double r, double startDeg, double endDeg) {
        return d
            .AddObject(-1, std::make_unique<TArco2D>(-1, Point2D(cx, cy), Point2D(cx + r, cy),
                                                     DegToRad(startDeg), DegToRad(endDeg)))
            ->ID;
    }
    std::int32_t Circle(double cx, double cy, double r) {
        return d.AddObject(-1, std::make_unique<TCerchio2D>(-1, Point2D(cx, cy), Point2D(cx + r, cy)))->ID;
    }
    std::int32_t Polyline(std::vector<TPoint2D> pts) {
        return d.AddObject(-1, std::make_unique<TPolyline2D>(-1, pts))->ID;
    }
    TPrimitive2D& Prim(std::int32_t id) { return *dynamic_cast<TPrimitive2D*>(d.GetObject(id)); }
    TArcGeometry ArcOf(std::int32_t id) { return dynamic_cast<TArco2D&>(*d.GetObject(id)).GetArcGeometry(); }
    std::vector<TGraphicObject*> Objects() const {
        std::vector<TGraphicObject*> out;
        d.Objects.ForEach([&](TGraphicObject& o) { out.push_back(&o); });
        return out;
    }

    TPZ_01Cmp2D d;
    TUndoRedo undo;
};

inline void ExpectPoint(const TPoint2D& p, double x, double y, double tol = 1e-9) {
    EXPECT_NEAR(p.X, x, tol);
    EXPECT_NEAR(p.Y, y, tol);
}

}  // namespace vornik::test
