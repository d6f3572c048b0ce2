/*
 * Builds new lines and circles from objects already in the drawing: the foot line from a line, arc
 * or circle to a clicked point, the common tangent of two arcs or circles, the tangent from a
 * point or at a typed angle, and the circle about a clicked centre touching an object. Two-click
 * commands run in two states. The first checks the pick, swaps the selection for a point-selection
 * parameter that carries the object and a preview, and names the second state as its AfterState.
 * The second reads the clicked AperturePoint, rechecks the object, adds the result and returns to
 * the default state. Each state frees its parameter and sets its next state in its constructor,
 * and the tangent commands read the program's PickPoints and CursorPoint to choose between
 * possible solutions.
 */
#include "drafting/construct_tasks.h"

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "geometry/plane.h"
#include "geometry/tangents.h"
#include "model/drawing.h"
#include "model/primitives.h"

namespace vornik {

namespace {

// Centre and radius of an arc or circle in drawing coordinates.
struct TRound {
    TPoint2D C;
    double R = 0;
};

// Arcs give their stored geometry. Circles are read from control point 0 as the centre and control
// point 1 on the rim, so centre (0,0) and rim (3,4) give R 5. Either radius passes through float
// before it is stored, and any other object gives none.
std::optional<TRound> RoundOf(const TObject2D& o) {
    if (const auto* a = dynamic_cast<const TArco2D*>(&o)) {
        const TArcGeometry g = a->GetArcGeometry();
        return TRound{g.C, static_cast<float>(g.R)};
    }
    if (const auto* c = dynamic_cast<const TCerchio2D*>(&o)) {
        const TPoint2D centre = c->WorldControlPoint(0), p = c->WorldControlPoint(1);
        return TRound{centre, static_cast<float>(std::hypot(p.X - centre.X, p.Y - centre.Y))};
    }
    return std::nullopt;
}

// The point of a line, arc or circle nearest to P (lines taken infinite).
std::optional<TPoint2D> NearestOf(const TObject2D& o, const TPoint2D& p) {
    // A line yields the foot of the perpendicular, which may fall beyond its end points; an arc is
    // handled as its whole circle here.
    if (const auto* l = dynamic_cast<const TLine2D*>(&o))
        return FootOnLine(l->WorldControlPoint(0), l->WorldControlPoint(1), p);
    if (const auto r = RoundOf(o)) return NearestOnCircle(r->C, r->R, p);
    return std::nullopt;
}

// True for lines, arcs and circles, the objects that NearestOf and the tangent code handle.
bool IsConstructible(const TObject2D& o) {
    return dynamic_cast<const TLine2D*>(&o) || RoundOf(o);
}

// Null when fewer than index+1 objects are selected or when the chosen one is not a 2D object.
TObject2D* FirstSelected(TPZ_50SelectObjectsParam& p, int index = 0) {
    const auto objects = p.Selected();
    if (static_cast<int>(objects.size()) <= index) return nullptr;
    return dynamic_cast<TObject2D*>(objects[static_cast<std::size_t>(index)]);
}

// The object the point selection carries, if it is still in the drawing.
TObject2D* CarriedObject(TPZ_00Prog& prog, const TPZ_00CADPrgParam* param) {
    // The object is looked up by its ID and the pointers are compared. This rejects an object that
    // left the drawing between the pick and the point click, and also one whose ID now names
    // another object.
    auto* o = param ? dynamic_cast<TObject2D*>(param->UserObject) : nullptr;
    return o && prog.Drawing && prog.Drawing->GetObject2D(o->ID) == o ? o : nullptr;
}

// Frees the selection and asks for a point with a parameter carrying `object`.
void AskForPoint(TPZ_00Task& task, TPZ_00CADPrgParam*& param, TObject2D* object, TCADStateClass after,
                 TCADStateClass& next,
                 std::function<std::unique_ptr<TObject2D>(const TObject2D&, const TPoint2D&)> preview) {
    // The new parameter replaces the caller's Param below, and passes on to the point selection
    // with it.
    auto* point = new TPZ_50SelectObjectsParam;
    point->UserObject = object;
    TPZ_00Prog& prog = task.Prog();
    // The preview repeats the drawing check on every call, so once the object leaves the drawing
    // nothing is shown.
    point->Preview = [&prog, object, preview = std::move(preview)](const TPoint2D& p) {
        std::unique_ptr<TObject2D> shown;
        if (prog.Drawing && prog.Drawing->GetObject2D(object->ID) == object) shown = preview(*object, p);
        return shown;
    };
    point->AfterState = after;
    // Owner.FreeParam leaves a parameter lent by a suspended state alone; in either case Param is
    // overwritten next.
    task.Owner.FreeParam(param);
    param = point;
    // The point selection runs next and continues with `after` once the point is given.
    next = TPZ_50SelectPoint::StaticClass();
}

template <typename T, typename... A>
void Add(TPZ_00Prog& prog, A&&... a) {
    // Every added object starts with ID -1. Its layer is the drawing's current one, cast to a
    // byte, and is left as constructed when there is no drawing.
    auto o = std::make_unique<T>(-1, std::forward<A>(a)...);
    if (prog.Drawing) o->Layer = static_cast<std::uint8_t>(prog.Drawing->CurrentLayer);
    prog.AddToDrawing(std::move(o));
}

}  // namespace

VORNIK_DEFINE_CAD_STATE(TLineaPerpend)

TLineaPerpend::TLineaPerpend(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // A first selected object that is missing or not a primitive throws, and the program then ends
    // the operation.
    auto& p = ParamAs<TPZ_50SelectObjectsParam>(param, "TLinePerpend: Invalid param");
    TObject2D* o = FirstSelected(p);
    if (!o || !dynamic_cast<TPrimitive2D*>(o)) ThrowInvalidParam("TLinePerpend: Invalid param");
    // From here on the operation is named after this state, while the point selection it starts is
    // running.
    Owner.CurrentOperation = StaticClass();
    AskForPoint(*this, Param, o, TMyLineaPerPunto::StaticClass(), next,
                [](const TObject2D& object, const TPoint2D& at) -> std::unique_ptr<TObject2D> {
                    // Preview: the line from the object's nearest point to the cursor. Nothing is
                    // shown while the cursor lies on the object or no nearest point exists.
                    const auto f = NearestOf(object, at);
                    if (!f || IsSamePoint2D(*f, at)) return nullptr;
                    return std::make_unique<TLine2D>(-1, *f, at);
                });
}

VORNIK_DEFINE_CAD_STATE(TMyLineaPerPunto)

TMyLineaPerPunto::TMyLineaPerPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    TObject2D* o = CarriedObject(Prog(), Param);
    auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param);
    if (o && p) {
        // For the line (0,0)-(10,0) and a click at (4,3), the foot is (4,0) and the line
        // (4,0)-(4,3) is added; a click on the object itself adds nothing. A primitive that is
        // neither a line, an arc nor a circle only raises the message.
        if (!IsConstructible(*o)) {
            Prog().Warning("450", "431", "432");
        } else if (const auto f = NearestOf(*o, p->AperturePoint);
                   f && !IsSamePoint2D(*f, p->AperturePoint)) {
            Add<TLine2D>(Prog(), *f, p->AperturePoint);
        }
    }
    // Runs on every path, so a missing or stale object just ends the command.
    FreeParam();
    next = Owner.DefaultState();
}

VORNIK_DEFINE_CAD_STATE(TMyLineaTan2A)

TMyLineaTan2A::TMyLineaTan2A(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    if (auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param)) {
        // Both picks must be arcs or circles; otherwise the command ends without a message.
        TObject2D *a = FirstSelected(*p, 0), *b = FirstSelected(*p, 1);
        const auto ra = a ? RoundOf(*a) : std::nullopt, rb = b ? RoundOf(*b) : std::nullopt;
        if (ra && rb) {
            // The pick points on the two objects are passed along with both circles. An empty
            // result shows the no-common-tangent message instead.
            if (const auto t = TangentOfTwoCircles(ra->C, ra->R, rb->C, rb->R, Prog().PickPoints[0],
                                                   Prog().PickPoints[1]))
                Add<TLine2D>(Prog(), t->first, t->second);
            else
                Prog().Warning("450", "strNoCommonTangent");
        }
    }
    FreeParam();
    next = Owner.DefaultState();
}

namespace {

// The touching point of the tangent from P nearer to K; none inside or on the circle.
std::optional<TPoint2D> TangentFrom(const TObject2D& o, const TPoint2D& p, const TPoint2D& k) {
    const auto r = RoundOf(o);
    if (!r) return std::nullopt;
    const auto points = TangentPointsFromPoint(r->C, r->R, p, SystemTol());
    if (points.size() < 2) return std::nullopt;
    const auto gap = [&](const TPoint2D& t) { return std::hypot(t.X - k.X, t.Y - k.Y); };
    // Ties go to the first touching point. Example: for a circle with centre (0,0) and R 5 and for
    // P at (10,0), the touching points are (2.5, ±4.33); with K at (0,5) the upper one is used.
    return gap(points[0]) <= gap(points[1]) ? points[0] : points[1];
}

}  // namespace

VORNIK_DEFINE_CAD_STATE(TLineaTanPunto)

TLineaTanPunto::TLineaTanPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    auto& p = ParamAs<TPZ_50SelectObjectsParam>(param, "TLineTanPoint: Invalid param");
    TObject2D* o = FirstSelected(p);
    // A pick that is not round shows the message, and no pick at all ends silently. In both cases
    // no point selection is started.
    if (!o || !RoundOf(*o)) {
        if (o) Prog().Warning("450", "431", "432");
        FreeParam();
        next = Owner.DefaultState();
        return;
    }
    Owner.CurrentOperation = StaticClass();
    // A one-object pick keeps no pick point: the click is where the cursor is.
    const TPoint2D pick = Prog().PickPoints[0] = Prog().CursorPoint;
    // The pick is copied into the preview, and the second state reads the same value back from
    // PickPoints[0], so both use the side chosen at the pick.
    AskForPoint(*this, Param, o, TMyLineaTanPunto::StaticClass(), next,
                [pick](const TObject2D& object, const TPoint2D& at) -> std::unique_ptr<TObject2D> {
                    const auto t = TangentFrom(object, at, pick);
                    if (!t) return nullptr;
                    return std::make_unique<TLine2D>(-1, at, *t);
                });
}

VORNIK_DEFINE_CAD_STATE(TMyLineaTanPunto)

TMyLineaTanPunto::TMyLineaTanPunto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    TObject2D* o = CarriedObject(Prog(), Param);
    auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param);
    if (o && p) {
        // The touching point nearer the stored pick point is used, so the tangent runs on the side
        // of the circle where it was picked.
        if (const auto t = TangentFrom(*o, p->AperturePoint, Prog().PickPoints[0]))
            Add<TLine2D>(Prog(), p->AperturePoint, *t);
        else
            Prog().Warning("450", "strTangentFromInside");
    }
    FreeParam();
    next = Owner.DefaultState();
}

VORNIK_DEFINE_CAD_STATE(TMyLineaTanAngle)

TMyLineaTanAngle::TMyLineaTanAngle(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // A parameter of another type, a missing pick or a pick that is not round ends the command
    // without a message.
    if (auto* p = dynamic_cast<TPZ_50TangentAngleParam*>(Param))
        if (TObject2D* o = FirstSelected(*p))
            if (const auto r = RoundOf(*o)) {
                // Typed values count as single precision, as the grid holds them.
                const double length = static_cast<float>(p->Length), angle = static_cast<float>(p->Angle);
                // The typed angle in degrees becomes radians; the cursor point is passed along
                // with the circle, the length and the angle.
                const auto [t, e] =
                    TangentAtAngle(r->C, r->R, angle * M_PI / 180, length, Prog().CursorPoint);
                Add<TLine2D>(Prog(), t, e);
            }
    FreeParam();
    next = Owner.DefaultState();
}

VORNIK_DEFINE_CAD_STATE(TMyArcoTan1)

TMyArcoTan1::TMyArcoTan1(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    auto& p = ParamAs<TPZ_50SelectObjectsParam>(param, "TArcTan1: Invalid param");
    TObject2D* o = FirstSelected(p);
    if (!o || !dynamic_cast<TPrimitive2D*>(o)) ThrowInvalidParam("TArcTan1: Invalid param");
    Owner.CurrentOperation = StaticClass();
    // Preview: the circle about the cursor through the object's nearest point. Unlike the
    // perpendicular line, it is built even while the cursor lies on the object.
    AskForPoint(*this, Param, o, TMyArcoTan1Punto::StaticClass(), next,
                [](const TObject2D& object, const TPoint2D& at) -> std::unique_ptr<TObject2D> {
                    const auto f = NearestOf(object, at);
                    if (!f) return nullptr;
                    return std::make_unique<TArco2D>(-1, at, *f, 0.0, 0.0);
                });
}

VORNIK_DEFINE_CAD_STATE(TMyArcoTan1Punto)

TMyArcoTan1Punto::TMyArcoTan1Punto(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    TObject2D* o = CarriedObject(Prog(), Param);
    auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param);
    // For a line the nearest point is the foot of the perpendicular, so the circle touches the
    // line. For a circle with centre (0,0) and R 5 and a click at (8,0), it runs through (5,0)
    // with radius 3.
    if (o && p)
        if (const auto f = NearestOf(*o, p->AperturePoint)) {
            // A full circle about the clicked centre through the touching point.
            Add<TArco2D>(Prog(), p->AperturePoint, *f, 0.0, 0.0);
            Owner.RequestRepaint();
        }
    FreeParam();
    next = Owner.DefaultState();
}

}  // namespace vornik
