// The tasks that place objects: primitives by clicks, arcs, three-point arcs
// and circles, positioned objects and containers.
#include <cmath>

#include "drafting/tasks.h"
#include "drafting/view_port.h"
#include "geometry/exceptions.h"
#include "geometry/plane.h"
#include "model/drawing.h"
#include "model/splines.h"
#include "model/undo.h"

namespace vornik {

namespace {

// Each drawing task sets LastPickedPoint to this point when it starts, replacing the pick left by
// an earlier command.
constexpr TPoint2D kFarPoint{1e8, 1e8};

// Only a left press counts as a click; other buttons and releases are ignored by the callers.
bool IsLeftClick(TCADEventKind event, std::uint8_t button) {
    return event == cevMouseDown && button == kButtonLeft;
}

// The world point stored as control point i of the primitive (in its model space).
void PutWorldPoint(TPrimitive2D& prim, int i, const TPoint2D& world) {
    // The control point list holds model-space coordinates, so the world point passes through
    // WorldToObject first.
    prim.ControlPoints.SetPoint(i, prim.WorldToObject(world));
}

// The point kept horizontal or vertical to the last placed one when the
// task allows ortho and it is on.
TPoint2D Constrained(const TPZ_00Prog& prog, const TPZ_40DrawUnSizedPrimitiveParam& p, TPoint2D pt) {
    // Ortho works from the last placed control point (CurrentPoint-1) in world coordinates, so it
    // needs one point already placed. The task's OrtoAllowed and the program's UseOrto must both
    // be set.
    if (p.OrtoAllowed && prog.UseOrto && p.CurrentPoint > 0)
        pt = ConstrainOrtho(p.Primitive->WorldControlPoint(p.CurrentPoint - 1), pt);
    return pt;
}

// The point that follows the mouse, and the rubber band redrawn after a
// repaint, once a first point is placed (or from the start with `always`).
void FollowMouse(TPZ_00Task& task, TPZ_40DrawUnSizedPrimitiveParam& p, TCADEventKind event, bool always) {
    if (p.CurrentPoint == 0 && !always) return;
    // Only a move relocates the tracking point at CurrentPoint; an invalidate only redraws the
    // rubber band with the points as they stand.
    if (event == cevMouseMove)
        PutWorldPoint(*p.Primitive, p.CurrentPoint,
                      Constrained(task.Prog(), p, task.Prog().SnappedCursorPoint()));
    task.View().SetRubberBand(p.Primitive.get());
}

}  // namespace

// PointsCount is the primitive's control point count at construction. Without a primitive it is 0,
// which the state's constructor rejects.
TPZ_40DrawSizedPrimitiveParam::TPZ_40DrawSizedPrimitiveParam(std::unique_ptr<TPrimitive2D> primitive,
                                                             bool ortoAllowed)
    : TPZ_40DrawUnSizedPrimitiveParam(std::move(primitive), ortoAllowed),
      PointsCount(Primitive ? Primitive->ControlPoints.Count() : 0) {}

// Needs a bound view port; the program delivers events only while one is bound, so the event
// handlers can call this.
ICADViewPort& TPZ_00Task::View() const {
    return *Owner.ViewPort();
}

// When this is thrown from a constructor or a handler, the program ends the operation.
void TPZ_00Task::ThrowInvalidParam(const char* message) {
    throw EKernixException(message);
}

// The cancel path of every task here: clears any rubber band, frees the parameter and returns to
// the default state without adding anything. It returns true so that the transition happens.
bool TPZ_00Task::Abandon(TCADStateClass& next) {
    if (Owner.ViewPort()) Owner.ViewPort()->SetRubberBand(nullptr);
    FreeParam();
    next = Owner.DefaultState();
    return true;
}

// ---- primitives with a fixed number of points ----

VORNIK_DEFINE_CAD_STATE(TPZ_40DrawSizedPrimitive)

TPZ_40DrawSizedPrimitive::TPZ_40DrawSizedPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                   TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    constexpr const char* kMessage = "TPZ2D_DrawSizedPrimitiveParam: Invalid param";
    // The control point count taken when the parameter was built decides how many clicks complete
    // the primitive.
    auto& p = ParamAs<TPZ_40DrawSizedPrimitiveParam>(param, kMessage);
    if (!p.Primitive || p.PointsCount == 0) ThrowInvalidParam(kMessage);
    SetDescriptionKey("474");
    Prog().LastPickedPoint = kFarPoint;
}

bool TPZ_40DrawSizedPrimitive::Complete(TCADStateClass& next) {
    return Finish(P().Primitive, next);
}

bool TPZ_40DrawSizedPrimitive::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                            TShiftState, TCADStateClass& next) {
    TPZ_40DrawSizedPrimitiveParam& p = P();
    TPrimitive2D& prim = *p.Primitive;
    switch (event) {
        case cevMouseMove:
            // A point shows where it goes before the click.
            FollowMouse(*this, p, event, dynamic_cast<TPunto2D*>(&prim) != nullptr);
            return false;
        case cevInvalidate:
            FollowMouse(*this, p, event, false);
            return false;
        case cevMouseDown: {
            if (!IsLeftClick(event, mouseButton)) return false;
            TPoint2D pt = Prog().SnappedCursorPoint();
            Prog().LastPickedPoint = pt;
            // The first click puts every control point on the clicked spot, so a line starts with
            // zero length. Later clicks store the ortho-constrained point at CurrentPoint.
            if (p.CurrentPoint == 0) {
                const TPoint2D local = prim.WorldToObject(pt);
                for (int i = 0; i < p.PointsCount; ++i) prim.ControlPoints.Put(i, local);
                prim.ControlPoints.Notify();
            } else {
                pt = Constrained(Prog(), p, pt);
                PutWorldPoint(prim, p.CurrentPoint, pt);
            }
            // For a line (count 2), the first click sets CurrentPoint to 1 and point 1 starts
            // following the mouse. The second click stores point 1, CurrentPoint becomes 2 and the
            // object is completed. A point (count 1) completes on its first click.
            ++p.CurrentPoint;
            if (p.CurrentPoint >= p.PointsCount) return Complete(next);
            // The next control point sits on the clicked spot until the mouse moves it.
            PutWorldPoint(prim, p.CurrentPoint, pt);
            View().SetRubberBand(&prim);
            return false;
        }
        case cevUser:
            if (key == ucCancel) return Abandon(next);
            // Done after at least one click completes the object, with any points not yet placed
            // left where they stand.
            if (key == ucDone) {
                // Nothing placed yet: there is no object to add.
                if (p.CurrentPoint == 0) return Abandon(next);
                return Complete(next);
            }
            return false;
        default:
            return false;
    }
}

// ---- primitives with any number of points ----

VORNIK_DEFINE_CAD_STATE(TPZ_40DrawUnSizedPrimitive)

TPZ_40DrawUnSizedPrimitive::TPZ_40DrawUnSizedPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                       TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // The sized parameter derives from this one, so it is tested for and rejected explicitly; a
    // primitive is also required.
    auto* p = dynamic_cast<TPZ_40DrawUnSizedPrimitiveParam*>(param);
    if (!p || !p->Primitive || dynamic_cast<TPZ_40DrawSizedPrimitiveParam*>(param))
        throw EKernixException("TPZ2D_DrawUnSizedPrimitive: Invalid param");
    SetDescriptionKey("474");
    // Any control points the primitive came with are dropped. With growth enabled, the clicks
    // below store at CurrentPoint, one past the placed points.
    p->Primitive->ControlPoints.Clear();
    p->Primitive->ControlPoints.GrowingEnabled = true;
    p->CurrentPoint = 0;
    Prog().LastPickedPoint = kFarPoint;
}

bool TPZ_40DrawUnSizedPrimitive::Complete(TCADStateClass& next) {
    TPZ_40DrawUnSizedPrimitiveParam& p = P();
    // Only a curve that is not a polyline and has no AfterState gets the program's curve precision
    // and a rebuilt extension before Finish.
    if (auto* curve = dynamic_cast<TCurve2D*>(p.Primitive.get());
        !Param->AfterState && curve && !dynamic_cast<TPolyline2D*>(curve)) {
        curve->SetCurvePrecision(Prog().CurvePrecision);
        curve->UpdateExtension();
    }
    return Finish(p.Primitive, next);
}

bool TPZ_40DrawUnSizedPrimitive::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton,
                                              std::uint16_t key, TShiftState, TCADStateClass& next) {
    TPZ_40DrawUnSizedPrimitiveParam& p = P();
    TPrimitive2D& prim = *p.Primitive;
    switch (event) {
        case cevMouseMove:
        case cevInvalidate:
            FollowMouse(*this, p, event, false);
            return false;
        case cevMouseDown: {
            if (!IsLeftClick(event, mouseButton)) return false;
            const TPoint2D pt = Constrained(Prog(), p, Prog().SnappedCursorPoint());
            Prog().LastPickedPoint = pt;
            // The click first fixes the tracking point at CurrentPoint. Then, unless it repeats
            // the previous vertex, CurrentPoint moves on and a new tracking point is stored at the
            // same spot. After clicks at A and B the list is A, B and the tracking point, with
            // CurrentPoint 2.
            PutWorldPoint(prim, p.CurrentPoint, pt);
            // A second click on the last vertex (a double click) adds nothing.
            const bool repeated =
                p.CurrentPoint > 0 && IsSamePoint2D(prim.WorldControlPoint(p.CurrentPoint - 1), pt);
            if (!repeated) ++p.CurrentPoint;
            PutWorldPoint(prim, p.CurrentPoint, pt);
            View().SetRubberBand(&prim);
            return false;
        }
        case cevUser:
            switch (key) {
                case ucCancel:
                    return Abandon(next);
                case ucDone:
                    // Done with nothing placed ends the command, unless an AfterState waits for
                    // the primitive; in that case it completes even when empty.
                    if (p.CurrentPoint == 0 && !Param->AfterState) return Abandon(next);
                    return Complete(next);
                case ucUndoPoint:
                    // Undo deletes the tracking point and makes the last placed vertex the one
                    // that follows the mouse. With A and B placed (CurrentPoint 2), it leaves A
                    // and a moving B with CurrentPoint 1. The first vertex always stays.
                    if (p.CurrentPoint >= 2) {
                        prim.ControlPoints.Delete(p.CurrentPoint);
                        --p.CurrentPoint;
                        View().SetRubberBand(&prim);
                    }
                    return false;
                case ucClosePath:
                    // With an AfterState the path completes without closing. Otherwise it needs at
                    // least three placed vertices, and the tracking point is set to control point
                    // 0 to close it; both are in model space.
                    if (Param->AfterState) return Complete(next);
                    if (p.CurrentPoint >= 3) {
                        prim.ControlPoints.SetPoint(p.CurrentPoint, prim.ControlPoints.Get(0));
                        return Complete(next);
                    }
                    return false;
                default:
                    return false;
            }
        default:
            return false;
    }
}

// ---- arcs and elliptic arcs by four points ----

namespace {

// The shared flow of the four-point arcs: the first click fills every
// control point, each further click stores the next one, the following
// point tracks the mouse; points 2 and 3 are the start and the end.
template <typename Param>
bool FourPointEvent(TPZ_00Task& task, Param& p, TCADEventKind event, std::uint8_t mouseButton,
                    std::uint16_t key, TCADStateClass& next) {
    using Prim = typename decltype(Param::Primitive)::element_type;
    Prim& prim = *p.Primitive;
    std::uint16_t& current = p.CurrentPoint;
    TPZ_00Prog& prog = task.Prog();
    ICADViewPort& view = task.View();
    // place stores points 0 and 1 directly and turns points 2 and 3 into the start and end angles.
    // For an arc the angle is taken counter-clockwise about control point 0. For an elliptic arc
    // it is the parametric angle: centre (0,0), RX 2, RY 1 and the point (2,1) give atan2(1, 1),
    // which is 45°.
    auto place = [&](int i, const TPoint2D& world) {
        const TPoint2D local = prim.WorldToObject(world);
        if (i < 2) {
            prim.ControlPoints.SetPoint(i, local);
            return;
        }
        double a = 0;
        if constexpr (std::is_same_v<Prim, TArco2D>) {
            a = ArcPointAngle(prim.ControlPoints.Get(0), local, kArcCounterClockwise);
        } else {
            const TEllipseParams e = prim.GetEllipseParams();
            // With a zero radius the angles are left unchanged, avoiding a division by zero.
            if (e.RX == 0 || e.RY == 0) return;
            a = std::atan2((local.Y - e.C.Y) / e.RY, (local.X - e.C.X) / e.RX);
        }
        if (i == 2)
            prim.SetStartAngle(a);
        else
            prim.SetEndAngle(a);
    };
    switch (event) {
        case cevMouseMove:
            // Only points 1 to 3 follow the mouse: point 0 is fixed by the first click, and after
            // the fourth click nothing moves.
            if (current > 0 && current < 4) {
                place(current, prog.SnappedCursorPoint());
                view.SetRubberBand(&prim);
            }
            return false;
        case cevInvalidate:
            if (current > 0) view.SetRubberBand(&prim);
            return false;
        case cevMouseDown: {
            if (mouseButton != kButtonLeft) return false;
            const TPoint2D pt = prog.SnappedCursorPoint();
            prog.LastPickedPoint = pt;
            // The first click fills all four control points; the later ones go through place.
            if (current == 0) {
                const TPoint2D local = prim.WorldToObject(pt);
                for (int i = 0; i < 4; ++i) prim.ControlPoints.Put(i, local);
                prim.ControlPoints.Notify();
            } else {
                place(current, pt);
            }
            ++current;
            // After the second click both angles are brought back to 0 and the prompt switches to
            // key 476.
            if (current == 2) {
                // Start and end from angle 0 until they are given.
                prim.SetStartAngle(1);
                prim.SetStartAngle(0);
                prim.SetEndAngle(1);
                prim.SetEndAngle(0);
                task.SetDescriptionKey("476");
            }
            // The fourth click finishes the arc. Done after any click finishes it as it stands,
            // and with nothing placed it abandons.
            if (current >= 4) return task.Finish(p.Primitive, next);
            view.SetRubberBand(&prim);
            return false;
        }
        case cevUser:
            if (key == ucCancel) return task.Abandon(next);
            if (key == ucDone) return current == 0 ? task.Abandon(next) : task.Finish(p.Primitive, next);
            return false;
        default:
            return false;
    }
}

// The constructor's part of the four-point arcs.
template <typename Param>
void StartFourPoint(TPZ_00Task& task, TPZ_00CADPrgParam* param, const char* message, const char* promptKey) {
    // A wrong parameter type or a missing primitive throws the given message. Unlike the other
    // tasks, the control points are not reset here, because FourPointEvent's first click fills
    // them.
    auto* p = dynamic_cast<Param*>(param);
    if (!p || !p->Primitive) throw EKernixException(message);
    task.SetDescriptionKey(promptKey);
    p->CurrentPoint = 0;
    task.Prog().LastPickedPoint = kFarPoint;
}

}  // namespace

VORNIK_DEFINE_CAD_STATE(TPZ_40DrawArcoPrimitive)

TPZ_40DrawArcoPrimitive::TPZ_40DrawArcoPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                 TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    StartFourPoint<TPZ_40DrawArcoPrimitiveParam>(*this, param, "TPZ2D_DrawArcoPrimitive: Invalid param",
                                                 "475");
}

bool TPZ_40DrawArcoPrimitive::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                           TShiftState, TCADStateClass& next) {
    // The static_cast depends on the constructor having checked the parameter type.
    return FourPointEvent(*this, static_cast<TPZ_40DrawArcoPrimitiveParam&>(*Param), event, mouseButton, key,
                          next);
}

VORNIK_DEFINE_CAD_STATE(TPZ_40DrawEOPrimitive)

TPZ_40DrawEOPrimitive::TPZ_40DrawEOPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                             TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    StartFourPoint<TPZ_40DrawEOPrimitiveParam>(*this, param, "TPZ_40DEOPP: Invalid param", "482");
}

bool TPZ_40DrawEOPrimitive::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                         TShiftState, TCADStateClass& next) {
    // Same flow as the circular arc, with place using the elliptic angle rule.
    return FourPointEvent(*this, static_cast<TPZ_40DrawEOPrimitiveParam&>(*Param), event, mouseButton, key,
                          next);
}

// ---- arc or circle through three points ----

namespace {

// The arc (or full circle) through three points; none when they are collinear.
std::unique_ptr<TArco2D> ArcThrough(const TPoint2D& a, const TPoint2D& b, const TPoint2D& c, bool arcMode) {
    // Collinear points have no circle; an empty centre result is handled the same way.
    const TPlanePoint p1 = PlanePoint(a), p2 = PlanePoint(b), p3 = PlanePoint(c);
    if (IsCollinear(p1, p2, p3)) return nullptr;
    const std::optional<TPoint2D> centre = CircleCentre3P(p1, p2, p3);
    if (!centre) return nullptr;
    // The radius is measured to the first point, and control point 1 is put on the circle at angle
    // 0. Without arcMode both angles stay 0, which gives the full circle.
    const double r = PointDistance2D(*centre, a);
    double start = 0, end = 0;
    if (arcMode) std::tie(start, end) = ArcAngles3P(p1, p2, p3, PlanePoint(*centre));
    return std::make_unique<TArco2D>(-1, *centre, PolarPoint(*centre, r, 0), start, end);
}

}  // namespace

VORNIK_DEFINE_CAD_STATE(TPZ_40DrawArco3Pt)

TPZ_40DrawArco3Pt::TPZ_40DrawArco3Pt(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // The call only checks the parameter type; the primitive may be missing and is replaced on the
    // third click.
    ParamAs<TPZ_40DrawArcoPrimitiveParam>(param, "TPZ_40DrawArco3Pt: Invalid param");
    SetDescriptionKey("474");
    Prog().LastPickedPoint = kFarPoint;
}

bool TPZ_40DrawArco3Pt::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                     TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TPZ_40DrawArcoPrimitiveParam&>(*Param);
    switch (event) {
        case cevMouseMove: {
            // No preview before the first click. With one point placed at (0,0) and the cursor at
            // (10,0), the preview has centre (5,0) and radius 5.
            if (points_.empty()) return false;
            const TPoint2D cur = Prog().SnappedCursorPoint();
            std::unique_ptr<TArco2D> shown;
            if (points_.size() == 1) {
                // One point: the circle whose diameter ends at the cursor.
                const TPoint2D c = Point2D((points_[0].X + cur.X) / 2, (points_[0].Y + cur.Y) / 2);
                shown = std::make_unique<TArco2D>(-1, c, points_[0], 0, 0);
            } else {
                shown = ArcThrough(points_[0], points_[1], cur, p.ArcMode);
            }
            if (!shown) return false;  // collinear with the placed points: keep what is shown
            View().SetRubberBand(shown.get());
            preview_ = std::move(shown);
            return false;
        }
        case cevInvalidate:
            if (preview_) View().SetRubberBand(preview_.get());
            return false;
        case cevMouseDown: {
            if (mouseButton != kButtonLeft) return false;
            const TPoint2D pt = Prog().SnappedCursorPoint();
            Prog().LastPickedPoint = pt;
            points_.push_back(pt);
            // The first two clicks only collect points; the third one builds the arc.
            if (points_.size() < 3) return false;
            View().SetRubberBand(nullptr);
            std::unique_ptr<TArco2D> made = ArcThrough(points_[0], points_[1], points_[2], p.ArcMode);
            // Three collinear points show a message and end the command.
            if (!made) {
                Prog().Warning("450", "469");
                return Abandon(next);
            }
            if (p.Primitive) {
                // Keep the command's primitive (its layer and look) with the new geometry.
                made->Layer = p.Primitive->Layer;
            }
            // The new arc replaces the command's primitive in the parameter and is handed to
            // Finish.
            p.Primitive = std::move(made);
            return Finish(p.Primitive, next);
        }
        case cevUser:
            // Done also abandons, because the arc needs all three points.
            if (key == ucCancel || key == ucDone) return Abandon(next);
            return false;
        default:
            return false;
    }
}

// ---- positioning ----

VORNIK_DEFINE_CAD_STATE(TPZ_40PositionObject)

TPZ_40PositionObject::TPZ_40PositionObject(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                           TCADStateClass& next)
    : TPZ_40PositionObject(owner, param, next, "TPZ_40PositionObject: Invalid param") {}

// The reference point is the spot that lands on the cursor. It is control point 0 for lines,
// circles and arcs, and the box's FirstEdge less ReferencePoint for a container. For any other
// object it is the FirstEdge corner of its normalized box.
TPZ_40PositionObject::TPZ_40PositionObject(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                           TCADStateClass& next, const char* message)
    : TPZ_00Task(owner, param, next) {
    auto& p = ParamAs<TPZ_40PositionObjectParam>(param, message);
    if (!p.PositionedObject) ThrowInvalidParam(message);
    SetDescriptionKey("473");
    TObject2D& o = *p.PositionedObject;
    // The extension is refreshed first so that the box read below is current. The starting model
    // transform is kept so that every move is computed from it.
    o.UpdateExtension();
    original_ = o.GetModelTransform();
    auto* prim = dynamic_cast<TPrimitive2D*>(&o);
    if (prim && prim->ControlPoints.Count() > 0 &&
        (dynamic_cast<TLine2D*>(prim) || dynamic_cast<TCerchio2D*>(prim) || dynamic_cast<TArco2D*>(prim))) {
        reference_ = CartesianPoint2D(prim->WorldControlPoint(0));
    } else if (auto* c = dynamic_cast<TContainer2D*>(&o)) {
        const TRect2D box = RectNormalize(c->Box);
        reference_ = Point2D(box.FirstEdge.X - c->ReferencePoint.X, box.FirstEdge.Y - c->ReferencePoint.Y);
    } else {
        const TRect2D box = RectNormalize(o.Box);
        reference_ = CartesianPoint2D(box.FirstEdge);
    }
}

// Each move combines the original transform with a translation from the reference to the cursor,
// so moves do not add up. Reference (10,5) and cursor (30,20) give a shift of (20,15), whatever
// moves came before.
void TPZ_40PositionObject::MoveTo(const TPoint2D& p) {
    auto& o = *static_cast<TPZ_40PositionObjectParam&>(*Param).PositionedObject;
    TMatrix4 t;
    t.Translation(p.X - reference_.X, p.Y - reference_.Y, 0);
    TMatrix4 m;
    m.Multiply(original_, t);
    o.SetModelTransform(m);
    o.UpdateExtension();
}

bool TPZ_40PositionObject::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                        TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TPZ_40PositionObjectParam&>(*Param);
    TObject2D& o = *p.PositionedObject;
    switch (event) {
        case cevMouseMove:
            MoveTo(Prog().SnappedCursorPoint());
            View().SetRubberBand(&o);
            return false;
        case cevInvalidate:
            // On repaint the object is redrawn only while its model transform differs from
            // identity.
            if (!o.GetModelTransform().IsIdentity()) View().SetRubberBand(&o);
            return false;
        case cevMouseDown:
            if (mouseButton != kButtonLeft) return false;
            // With an AfterState, the object stays unplaced in the parameter for that state.
            // Otherwise it is moved to the click, passed to the drawing, and the task ends.
            if (Param->AfterState) {
                View().SetRubberBand(nullptr);
                next = Param->AfterState;
                return true;
            }
            MoveTo(Prog().SnappedCursorPoint());
            Prog().AddToDrawing(std::move(p.PositionedObject));
            return EndTask(next);
        case cevUser:
            if (key == ucCancel) return Abandon(next);
            return false;
        default:
            return false;
    }
}

VORNIK_DEFINE_CAD_STATE(TPZ_40PosizionaContainer)

TPZ_40PosizionaContainer::TPZ_40PosizionaContainer(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                   TCADStateClass& next)
    : TPZ_40PositionObject(owner, param, next, "TPZ_40PosizionaContainer: Invalid param") {}

bool TPZ_40PosizionaContainer::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                            TShiftState shift, TCADStateClass& next) {
    // sheet is null for a plain positioning parameter, and the edit callbacks are then skipped.
    // After the base handling of a mouse move, the cursor position is reported to the sheet's X
    // and Y fields.
    auto* sheet = dynamic_cast<TPZ_40PositionContainerParam*>(Param);
    // The reference point lands on the snapped cursor: that is the position shown.
    auto show = [&](const TPoint2D& at) {
        if (!sheet) return;
        if (sheet->EditX) sheet->EditX(at.X);
        if (sheet->EditY) sheet->EditY(at.Y);
    };
    // Only a left press without AfterState is handled here. Every other event, including a press
    // that hands over to an AfterState, goes to the base positioning.
    const bool place = event == cevMouseDown && mouseButton == kButtonLeft && !Param->AfterState;
    if (!place) {
        const bool result = TPZ_40PositionObject::ProcessEvent(event, mouseButton, key, shift, next);
        if (event == cevMouseMove) show(Prog().SnappedCursorPoint());
        return result;
    }
    // The sheet builds the real objects: the container was only their picture.
    const TPoint2D at = Prog().SnappedCursorPoint();
    View().SetRubberBand(nullptr);
    std::function<void()> confirm;
    if (sheet) {
        // The picture container is freed and the confirm callback is copied out before the final
        // position is shown.
        sheet->PositionedObject.reset();
        confirm = sheet->ConfirmButton;
    }
    show(at);
    // Events raised while the sheet builds the objects are dropped. The flag is cleared on both
    // the normal and the exception path, and the exception is passed on.
    Prog().IgnoreEvents = true;
    try {
        if (confirm) confirm();
    } catch (...) {
        Prog().IgnoreEvents = false;
        throw;
    }
    Prog().IgnoreEvents = false;
    // This path has no AfterState, so EndTask frees the parameter and goes idle.
    return EndTask(next);
}

VORNIK_DEFINE_CAD_STATE(TPZ_40ExplodeContainer)

TPZ_40ExplodeContainer::TPZ_40ExplodeContainer(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                               TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    TContainer2D* container = nullptr;
    if (param) {
        // The container comes from UserObject, or else from a positioning parameter's object.
        // Without one, the state only frees the parameter and returns to the default state.
        container = dynamic_cast<TContainer2D*>(param->UserObject);
        if (!container)
            if (auto* pos = dynamic_cast<TPZ_40PositionObjectParam*>(param))
                container = dynamic_cast<TContainer2D*>(pos->PositionedObject.get());
    }
    if (container) {
        TPZ_00Prog& prog = Prog();
        const TMatrix4 m = container->GetModelTransform();
        std::vector<std::unique_ptr<TGraphicObject>> children;
        {
            // First is called again after each removal, so the loop runs until the container is
            // empty, and every child ends up owned by the vector.
            auto it = container->Objects.GetExclusiveIterator();
            while (it->First()) children.emplace_back(it->RemoveCurrent());
        }
        std::vector<std::int32_t> ids;
        // Events raised while the drawing changes are dropped, and the flag is reset before an
        // exception is rethrown.
        prog.IgnoreEvents = true;
        try {
            for (auto& child : children) {
                if (auto* o2 = dynamic_cast<TObject2D*>(child.get())) {
                    // The container's transform is applied to each 2D child and baked into it, so
                    // the child keeps its place without the container.
                    o2->TransformBy(m);
                    o2->ApplyTransform();
                }
                // Children get ID -1 before they are added. The IDs the drawing gives back are
                // collected for one creation undo record that covers all of them.
                child->ID = -1;
                ids.push_back(prog.Drawing->AddObject(-1, std::move(child))->ID);
            }
            if (prog.UndoRedo && !ids.empty()) prog.UndoRedo->Record(ukCreate, ids);
        } catch (...) {
            prog.IgnoreEvents = false;
            throw;
        }
        prog.IgnoreEvents = false;
        if (Owner.ViewPort()) Owner.ViewPort()->SetRubberBand(nullptr);
    }
    FreeParam();
    next = Owner.DefaultState();
}

// Never asks for a transition, because the constructor has already set next to the default state.
bool TPZ_40ExplodeContainer::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                          TCADStateClass&) {
    return false;
}

// ---- point grid and bolt circle ----

std::unique_ptr<TContainer2D> MakePointGrid(double s0, double s1, double n0, double n1, double angleDeg) {
    // Adding 360 to a negative angle keeps the same direction. The counts are rounded, so 2.6
    // becomes 3, and a count of zero or less gives an empty grid.
    if (angleDeg < 0) angleDeg += 360;
    const double a = DegToRad(angleDeg);
    const long c0 = std::lround(n0), c1 = std::lround(n1);
    auto grid = std::make_unique<TContainer2D>(-1);
    std::int32_t id = 0;
    for (long i = 0; i < c1; ++i)
        for (long t = 0; t < c0; ++t) {
            // Columns step s0 along the angle, and rows step s1 at the angle plus 90°. s0 10, s1
            // 5, n0 3, n1 2 and angle 0 give (0,0), (10,0), (20,0), (0,5), (10,5), (20,5),
            // numbered 0 to 5 in that order.
            const double x = t * s0 * std::cos(a) + i * s1 * std::cos(a + kPi / 2);
            const double y = t * s0 * std::sin(a) + i * s1 * std::sin(a + kPi / 2);
            grid->Objects.Add(std::make_unique<TPunto2D>(id++, Point2D(x, y)));
        }
    grid->UpdateExtension();
    // The lower-left corner of the grid's box follows the cursor.
    grid->ReferencePoint = Point2D(0, 0);
    return grid;
}

std::unique_ptr<TContainer2D> MakeBoltCircle(double radius, double startDeg, double stepDeg, double count,
                                             double holeDiameter) {
    // A negative step plus 360 gives the same angles, and the count is rounded as in the grid.
    // Point k lies at startDeg + k·stepDeg on the radius about the origin: radius 50, start 0,
    // step 90 and count 4 give (50,0), (0,50), (-50,0), (0,-50).
    if (stepDeg < 0) stepDeg += 360;
    const long n = std::lround(count);
    auto bolt = std::make_unique<TContainer2D>(-1);
    std::int32_t id = 0;
    for (long k = 0; k < n; ++k) {
        const TPoint2D p = PolarPoint(Point2D(0, 0), radius, DegToRad(startDeg + k * stepDeg));
        bolt->Objects.Add(std::make_unique<TPunto2D>(id++, p));
        // A positive hole diameter adds a circle about each point, given by its centre and a rim
        // point half the diameter to the right. The point and its hole then take consecutive IDs.
        if (holeDiameter > 0)
            bolt->Objects.Add(std::make_unique<TCerchio2D>(id++, p, Point2D(p.X + holeDiameter / 2, p.Y)));
    }
    bolt->UpdateExtension();
    // Reference = box corner: the reference of the positioning is then the
    // container's origin, the centre of the bolt circle.
    bolt->ReferencePoint = RectNormalize(bolt->Box).FirstEdge;
    return bolt;
}

}  // namespace vornik
