#pragma once
// The modify commands as plain drawing changes: trim, break, divide, join,
// extend, fillet, explode, delete, delete small entities, simplify, move and
// copy to a layer, and the transforms. Each function looks the objects up by
// ID, works in drawing coordinates (model transformations applied) and writes
// plain control points back. It records its undo step before it changes
// anything, and on a bad pick changes nothing and records nothing; the result
// says what happened or which language texts the caller shows.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "geometry/matrix.h"
#include "geometry/point.h"

namespace vornik {

class TPZ_01Cmp2D;
class TUndoRedo;

// Where an edit works: the drawing and its undo recorder (none records nothing).
struct TEditTarget {
    TPZ_01Cmp2D& Drawing;
    TUndoRedo* Undo = nullptr;
};

struct TEditResult {
    bool Changed = false;
    // The message to show when nothing changed for a reason the user should
    // hear: language keys of the caption ("" for none) and of the texts,
    // joined by line breaks.
    std::string CaptionKey;
    std::vector<std::string> TextKeys;
    // IDs of the objects the edit added.
    std::vector<std::int32_t> NewIds;
    // The intersections a break cut at, for the view's marks.
    std::vector<TPoint2D> Marks;
};

// ---- trim, break, divide, join, extend ----

// Cuts back or lengthens both objects (lines, arcs, circles) to their
// intersection; each keeps the part on its pick point's side. A circle
// becomes a full-circle arc on the current layer first.
TEditResult TrimObjects(TEditTarget t, std::int32_t first, std::int32_t second, const TPoint2D& pick1,
                        const TPoint2D& pick2);
// Cuts each object at every intersection with the other; the pieces replace them.
TEditResult BreakObjects(TEditTarget t, std::int32_t first, std::int32_t second);
// Cuts a line, arc or circle in two halves.
TEditResult DivideObject(TEditTarget t, std::int32_t id);
// Two collinear lines or two arcs of one circle become the first; the second goes.
TEditResult JoinObjects(TEditTarget t, std::int32_t first, std::int32_t second);
// Lengthens (negative: shortens) a line, arc or open polyline by `length` at
// the end nearer to `pick`.
TEditResult ExtendObject(TEditTarget t, std::int32_t id, const TPoint2D& pick, double length);

// ---- fillet ----

// Blends the corner of two lines, arcs or circles with an arc of `radius`
// on the current layer; both objects end at its tangent points.
TEditResult FilletObjects(TEditTarget t, std::int32_t first, std::int32_t second, const TPoint2D& pick1,
                          const TPoint2D& pick2, double radius);
// The circle of `radius` touching two lines, arcs or circles where the
// fillet of that radius would lie (the picks choose the sides), on the
// current layer as one creation step; the objects stay as they are.
TEditResult CircleTouchingObjects(TEditTarget t, std::int32_t first, std::int32_t second,
                                  const TPoint2D& pick1, const TPoint2D& pick2, double radius);

// ---- explode and clean-up ----

struct TExplodeReport {
    int Objects = 0;    // objects exploded
    int Lines = 0;      // lines made
    int Arcs = 0;       // arcs and circles made
    int Polylines = 0;  // polylines made
    int Others = 0;     // other objects taken out of block references
};
// Polylines and rectangle frames become lines, block references their
// (transformed) contents. Each exploded object is one undo step of kind 11,
// all of them one user step.
TExplodeReport ExplodeObjects(TEditTarget t, std::span<const std::int32_t> ids);
// Deletes the objects (raster images stay) as one undo step; the number deleted.
int DeleteObjects(TEditTarget t, std::span<const std::int32_t> ids);

// Objects other than points whose box is narrower and lower than `threshold`.
struct TSmallObject {
    std::int32_t ID = -1;
    TPoint2D Centre;  // of its box
};
std::vector<TSmallObject> FindSmallObjects(const TPZ_01Cmp2D& drawing, double threshold);
// Deletes them as one undo step (so undo brings them back); the number deleted.
int DeleteSmallObjects(TEditTarget t, double threshold);

struct TSimplifyReport {
    int Polylines = 0;
    int PointsBefore = 0;
    int PointsAfter = 0;
};
// The kept points of `points` for tolerance `tol`: the first and the last,
// and recursively the interior point farthest from the chord when it lies
// more than `tol` from it.
std::vector<TPoint2D> SimplifyPoints(std::span<const TPoint2D> points, double tol);
// Replaces every TPolyline2D among `ids` by its simplified polyline on the
// same layer; one undo step of (former, new) pairs.
TSimplifyReport SimplifyPolylines(TEditTarget t, std::span<const std::int32_t> ids, double tol);

// The objects go to `layer` (undo restores each one's old layer); the number moved.
int MoveObjectsToLayer(TEditTarget t, std::span<const std::int32_t> ids, std::uint8_t layer);
// Copies of the objects are added on `layer`; the number copied.
int CopyObjectsToLayer(TEditTarget t, std::span<const std::int32_t> ids, std::uint8_t layer);

// ---- transforms ----

enum class TTransformKind : std::uint8_t { Translate = 0, Rotate = 1, Scale = 2, Mirror = 3 };

// Translation by (dx, dy), each rounded to single precision as the typed
// fields give it.
TMatrix4 TranslateMatrix(double dx, double dy);
// Rotation by `radians` about `base`.
TMatrix4 RotateMatrix(const TPoint2D& base, double radians);
// Scaling by (sx, sy) about `base`.
TMatrix4 ScaleMatrix(const TPoint2D& base, double sx, double sy);
// Mirror about the line through `base` and `point`.
TMatrix4 MirrorMatrix(const TPoint2D& base, const TPoint2D& point);
// Mirror about the X axis (0), the Y axis (1) or through the origin (2).
TMatrix4 AxisMirrorMatrix(int axis);

struct TTransformApply {
    TMatrix4 Matrix;
    TTransformKind Kind = TTransformKind::Translate;
    bool Copy = false;         // add copies instead of moving the objects
    int RepeatCount = 1;       // copies: matrix^1 .. matrix^n; 0 counts as 1
    bool UniformScale = true;  // off: circles and arcs become polylines
};
// Applies the transform to the objects as one undo step and returns the IDs
// it added. Every object's temporary (preview) transformation is dropped first.
std::vector<std::int32_t> ApplyTransform(TEditTarget t, std::span<const std::int32_t> ids,
                                         const TTransformApply& apply);

}  // namespace vornik
