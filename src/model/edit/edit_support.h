#pragma once
// What the edit functions share: the objects in drawing coordinates as lines
// and counter-clockwise arcs, writing them back as plain control points, the
// replacement of circles by full-circle arcs and the undo bookkeeping.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "geometry/plane.h"
#include "model/edit/edit.h"
#include "model/primitives.h"

namespace vornik::edit_detail {

// A line, arc or circle of the drawing as the edits see it. A circle is the
// full-circle arc from angle 0 to 0 (sweep 2 pi) that replaces it when it is changed.
struct TShape {
    enum Kind { None, Line, Arc } Kind = None;
    TPrimitive2D* Object = nullptr;
    bool IsCircle = false;
    TPlanePoint P0, P1;  // lines
    TArcDesc A;          // arcs and circles
};
TShape ShapeOf(TGraphicObject* object);

// The counter-clockwise arc about c from `start` to `end`; equal angles (or
// a sweep of 2 pi) make a full circle.
TArcDesc ArcDesc(const TPlanePoint& c, double r, double start, double end);
// The angle swept counter-clockwise from the arc's start to the direction of p, in [0, 2 pi).
double SweptTo(const TArcDesc& a, const TPlanePoint& p);
// p (on the circle) lies within the arc's sweep.
bool WithinSweep(const TArcDesc& a, const TPlanePoint& p);
// An angle moved into [0, 2 pi).
double Angle0To2Pi(double a);

// Writes plain points (the model transformation is cleared).
void SetLine(TPrimitive2D& line, const TPlanePoint& p0, const TPlanePoint& p1);
void SetArc(TArco2D& arc, const TPlanePoint& c, double r, double start, double end);
std::unique_ptr<TArco2D> MakeArc(const TPlanePoint& c, double r, double start, double end);

// Records an undo step when there is a recorder. The first step of a
// command starts a new user step; the later ones join it.
class TUndoSteps {
public:
    explicit TUndoSteps(TUndoRedo* undo) : undo_(undo) {}
    void Record(std::uint8_t kind, std::span<const std::int32_t> ids);

private:
    TUndoRedo* undo_;
    bool first_ = true;
};

// When the shape is a circle: a full-circle arc with its centre and radius is
// added on `layer` (or the current layer when none), the circle is deleted
// (one undo step that brings it back), and the shape now names the arc.
void ReplaceCircle(TEditTarget t, TUndoSteps& steps, TShape& shape, std::optional<std::uint8_t> layer);

// The foot of p on the infinite line a-b.
TPlanePoint Foot(const TPlanePoint& a, const TPlanePoint& b, const TPlanePoint& p);
// The end rule of trim and fillet: which end of p0-p1 moves to `target`
// given the pick point k; true for p0. An end that equals the foot F of k
// (trim) or the target itself (fillet) is the one that moves; otherwise p0
// moves when F lies beyond the target in the direction p0 -> p1, so that the
// picked side stays.
enum class TEndRule { Trim, Fillet };
bool MovesFirstEnd(const TPlanePoint& p0, const TPlanePoint& p1, const TPlanePoint& target,
                   const TPlanePoint& k, TEndRule rule);

TEditResult Unsupported();

}  // namespace vornik::edit_detail
