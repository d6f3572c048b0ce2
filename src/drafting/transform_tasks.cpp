// Translate, rotate, scale and mirror: the selection-end states and the
// two-click transform with its live preview.
#include "drafting/transform_tasks.h"

#include <cmath>

#include "drafting/snap.h"
#include "drafting/view_port.h"
#include "geometry/box.h"
#include "geometry/exceptions.h"
#include "model/drawing.h"

namespace vornik {

// ---- the parameter ----

TPZ_80TransformObjectsParam::TPZ_80TransformObjectsParam(TTransformKind kind,
                                                         const std::vector<TGraphicObject*>& objects)
    : Kind(kind), RubberLine(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(0, 0))) {
    if (objects.empty()) throw EKernixException("TPZ_80TOP: Invalid list");
    // Every object goes into Objects. Only TObject2D ones refresh their extension and widen
    // SelectionBox, and the first such box seeds the union so the default box never enters it.
    bool first = true;
    for (TGraphicObject* o : objects) {
        Objects.Add(o);
        auto* o2D = dynamic_cast<TObject2D*>(o);
        if (!o2D) continue;
        o2D->UpdateExtension();
        SelectionBox = first ? o2D->Box : RectUnion(SelectionBox, o2D->Box);
        first = false;
    }
}

TMatrix4 TPZ_81TraslaObjectsParam::ComputeTransform(const TPoint2D& base, const TPoint2D& point, double,
                                                    const TModifySettings&) {
    // The move is the vector from base to point: base (1,2) and point (4,6) move the selection by
    // (3,4).
    return TranslateMatrix(point.X - base.X, point.Y - base.Y);
}

TMatrix4 TPZ_82RuotaObjectsParam::ComputeTransform(const TPoint2D& base, const TPoint2D& point, double,
                                                   const TModifySettings&) {
    // The angle of the base-to-point direction from +X; a point straight above the base gives
    // pi/2, shown on the sheet as 90.
    const double a = std::atan2(point.Y - base.Y, point.X - base.X);
    ShownFirst = RadToDeg(a);
    return RotateMatrix(base, a);
}

TMatrix4 TPZ_84ScalaObjectsParam::ComputeTransform(const TPoint2D& base, const TPoint2D& point,
                                                   double pixelSize, const TModifySettings& settings) {
    // A drag of this many pixels along an axis gives the factor 1.
    constexpr double kUnitPixels = 35.355339059327376;
    // Uniform scale measures drawing units, so a 20-unit drag gives factor 2. Otherwise each axis
    // counts view pixels: with pixelSize 0.5, dx 35.355 units is 70.71 pixels, which gives sx 2.
    // With no pixel size both factors stay 1.
    double sx = 1, sy = 1;
    if (settings.UniformScale) {
        sx = sy = PointDistance2D(base, point) / 10;
    } else if (pixelSize > 0) {
        sx = std::abs(point.X - base.X) / pixelSize / kUnitPixels;
        sy = std::abs(point.Y - base.Y) / pixelSize / kUnitPixels;
    }
    ShownFirst = sx;
    ShownSecond = sy;
    return ScaleMatrix(base, sx, sy);
}

TMatrix4 TPZ_83SpecchiaObjectsParam::ComputeTransform(const TPoint2D& base, const TPoint2D& point, double,
                                                      const TModifySettings& settings) {
    // A positive MirrorAxisItem picks a fixed axis by item minus one and ignores both points; 0 or
    // less mirrors about the base-to-point line.
    if (settings.MirrorAxisItem > 0) return AxisMirrorMatrix(settings.MirrorAxisItem - 1);
    return MirrorMatrix(base, point);
}

// ---- the selection-end states ----

namespace {

// Builds the kind's parameter from the finished selection. An empty selection frees the selection
// param and falls back to the default state without a transform.
template <typename TParam>
void StartTransform(TPZ_00Task& state, TCADStateClass stateClass, const char* message, TCADStateClass& next) {
    auto* sel = dynamic_cast<TPZ_50SelectObjectsParam*>(state.Param);
    if (!sel) throw EKernixException(message);
    TPZ_00Prog& prog = state.Prog();
    // The selection is copied out here, so it stays usable after the selection param is freed
    // below.
    const std::vector<TGraphicObject*> objects = sel->Selected();
    if (objects.empty()) {
        prog.FreeParam(state.Param);
        state.Param = nullptr;
        next = prog.DefaultState();
        return;
    }
    auto param = std::make_unique<TParam>(objects);
    prog.UsaSnap = true;
    prog.FreeParam(state.Param);
    // State.Param now owns the new parameter; the old one was freed just before.
    state.Param = param.release();
    prog.CurrentOperation = stateClass;
    auto& p = static_cast<TPZ_80TransformObjectsParam&>(*state.Param);
    if (prog.Modify.OnShowTransformSheet) prog.Modify.OnShowTransformSheet(p.Kind);
    // Mirror's override pins the count to 1.
    p.ReadRepeatCount(prog.Modify);
    next = TPZ_80TrasformaOggetti::StaticClass();
}

}  // namespace

// Each selection-end state does all its work in the constructor and hands over through next; its
// ProcessEvent ignores every event.
#define VORNIK_TRANSFORM_START(Cls, ParamCls, message)                                                 \
    VORNIK_DEFINE_CAD_STATE(Cls)                                                                       \
    Cls::Cls(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)                     \
        : TPZ_00Task(owner, param, next) {                                                             \
        StartTransform<ParamCls>(*this, StaticClass(), message, next);                                 \
    }                                                                                                  \
    bool Cls::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState, TCADStateClass&) { \
        return false;                                                                                  \
    }

VORNIK_TRANSFORM_START(TPZ_81TraslaSelectedObjects, TPZ_81TraslaObjectsParam, "TPZ_81TSO: Invalid param")
VORNIK_TRANSFORM_START(TPZ_82RuotaSelectedObjects, TPZ_82RuotaObjectsParam, "TPZ_82: Invalid param")
VORNIK_TRANSFORM_START(TPZ_84ScalaSelectedObjects, TPZ_84ScalaObjectsParam,
                       "TCAD2DRotateSelectedObjects: Invalid param")
VORNIK_TRANSFORM_START(TPZ_83SpecchiaSelectedObjects, TPZ_83SpecchiaObjectsParam,
                       "TCAD2DMirrorSelectedObjects: Invalid param")

// ---- the transform ----

VORNIK_DEFINE_CAD_STATE(TPZ_80TrasformaOggetti)

TPZ_80TrasformaOggetti::TPZ_80TrasformaOggetti(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                               TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // P() later static-casts Param, so its type is checked once here with this message.
    ParamAs<TPZ_80TransformObjectsParam>(param, "TPZ_80: Invalid param");
    SetDescriptionKey("478");
    // The selection's frame as orientation until the first click.
    const TRect2D& box = P().SelectionBox;
    // The task owns the frame while the view only points at it, so StopState must clear the rubber
    // band before the frame is destroyed.
    frame_ = std::make_unique<TFrame2D>(-1, box.FirstEdge, box.SecondEdge);
    // The view port may be absent, so every view call is guarded.
    if (Owner.ViewPort()) View().SetRubberBand(frame_.get());
}

TPZ_80TrasformaOggetti::~TPZ_80TrasformaOggetti() = default;

void TPZ_80TrasformaOggetti::StopState() {
    if (Owner.ViewPort()) View().SetRubberBand(nullptr);
    // The preview is dropped only while a parameter still holds the objects.
    if (Param) DropPreview();
    TPZ_00Task::StopState();
}

// Selected objects that are not TObject2D are never previewed or transformed.
std::vector<TObject2D*> TPZ_80TrasformaOggetti::Objects() const {
    std::vector<TObject2D*> out;
    P().Objects.ForEach([&](TGraphicObject& o) {
        if (auto* o2D = dynamic_cast<TObject2D*>(&o)) out.push_back(o2D);
    });
    return out;
}

void TPZ_80TrasformaOggetti::ShowPreview() {
    const std::vector<TObject2D*> objects = Objects();
    // The preview leaves geometry unchanged and sets a pending transform on each object. An
    // OnPreview handler takes precedence over a plain repaint.
    for (TObject2D* o : objects) o->SetPendingTransform(P().Transform);
    if (Prog().Modify.OnPreview)
        Prog().Modify.OnPreview(objects);
    else if (Owner.ViewPort())
        View().Repaint();
}

void TPZ_80TrasformaOggetti::DropPreview() {
    for (TObject2D* o : Objects())
        if (o->PendingTransform()) o->SetPendingTransform(TMatrix4());
}

// Ortho is applied against BasePoint before CurrentPoint and Transform are set, so the rubber line
// and the preview agree. Without a view one pixel counts as one unit.
void TPZ_80TrasformaOggetti::Update(TPoint2D p) {
    TPZ_80TransformObjectsParam& param = P();
    if (Owner.UseOrto) p = ConstrainOrtho(param.BasePoint, p);
    param.CurrentPoint = p;
    const double pixel = Owner.ViewPort() ? View().PixelSize() : 1;
    param.Transform = param.ComputeTransform(param.BasePoint, p, pixel, Prog().Modify);
    param.RubberLine->ControlPoints.Put(0, param.BasePoint);
    param.RubberLine->ControlPoints.SetPoint(1, p);
    ShowPreview();
}

// IDs are collected and pending transforms dropped before ApplyTransform, so the edit starts from
// the plain geometry. Without a drawing nothing changes but the task still ends.
bool TPZ_80TrasformaOggetti::Apply(TCADStateClass& next) {
    TPZ_80TransformObjectsParam& param = P();
    std::vector<std::int32_t> ids;
    for (TObject2D* o : Objects()) ids.push_back(o->ID);
    const TModifySettings& s = Prog().Modify;
    // The sheet's count may change while the command waits for its points.
    param.ReadRepeatCount(s);
    TTransformApply apply{param.Transform, param.Kind, s.CopySwitch, param.RepeatCount, s.UniformScale};
    if (Owner.ViewPort()) View().SetRubberBand(nullptr);
    Owner.RequestRepaint();
    DropPreview();
    if (Prog().Drawing) ApplyTransform(TEditTarget{*Prog().Drawing, Prog().UndoRedo}, ids, apply);
    return EndTask(next);
}

bool TPZ_80TrasformaOggetti::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                          TShiftState, TCADStateClass& next) {
    TPZ_80TransformObjectsParam& param = P();
    TModifySettings& s = Prog().Modify;
    switch (event) {
        case cevMouseDown: {
            // Only the left button counts.
            if (mouseButton != kButtonLeft) return false;
            const TPoint2D p = Prog().SnappedCursorPoint();
            // The first click fixes the base point, changes the prompt and swaps the selection
            // frame for the rubber line. The second click recomputes at its own snapped point and
            // applies.
            if (param.Clicks == 0) {
                param.BasePoint = param.CurrentPoint = p;
                SetDescriptionKey("479");
                // A new base resets the mirror axis choice so the two points define the mirror.
                if (param.Kind == TTransformKind::Mirror) s.MirrorAxisItem = 0;
                param.Clicks = 1;
                param.RubberLine->ControlPoints.Put(0, p);
                param.RubberLine->ControlPoints.SetPoint(1, p);
                if (Owner.ViewPort()) View().SetRubberBand(param.RubberLine.get());
                return false;
            }
            Update(p);
            return Apply(next);
        }
        case cevMouseMove:
            // Moves before the first click do nothing.
            if (param.Clicks > 0) {
                Update(Prog().SnappedCursorPoint());
                // Only rotate and scale report live values to the sheet.
                if (s.OnTransformFields &&
                    (param.Kind == TTransformKind::Rotate || param.Kind == TTransformKind::Scale))
                    s.OnTransformFields(param.Kind, param.ShownFirst, param.ShownSecond);
            }
            return false;
        case cevUser:
            switch (key) {
                case ucDone:
                    return Apply(next);
                case ucCancel:
                    DropPreview();
                    if (Owner.ViewPort()) View().Repaint();
                    return Abandon(next);
                case ucTranslateEdited:
                    // Typed values apply only when the view lacks focus and the kind matches. Base
                    // (2,3) with dx 5 and dy -1 gives the point (7,2).
                    if (s.ViewHasFocus || param.Kind != TTransformKind::Translate) return false;
                    Update(Point2D(param.BasePoint.X + s.TypedDx, param.BasePoint.Y + s.TypedDy));
                    return false;
                case ucRotateEdited: {
                    if (s.ViewHasFocus || param.Kind != TTransformKind::Rotate) return false;
                    // The typed angle becomes a point 10 units from the base, since rotation uses
                    // only the direction; 90 degrees gives (bx, by+10).
                    const double a = DegToRad(s.TypedAngleDeg);
                    Update(
                        Point2D(param.BasePoint.X + 10 * std::cos(a), param.BasePoint.Y + 10 * std::sin(a)));
                    return false;
                }
                case ucScaleEdited: {
                    if (s.ViewHasFocus || param.Kind != TTransformKind::Scale) return false;
                    // Uniform scale uses X for both axes. This bypasses Update, so CurrentPoint
                    // and the rubber line keep their last values.
                    const double sy = s.UniformScale ? s.TypedScaleX : s.TypedScaleY;
                    param.Transform = ScaleMatrix(param.BasePoint, s.TypedScaleX, sy);
                    ShowPreview();
                    return false;
                }
                case ucMirrorAxisChanged:
                    // Without a chosen axis the two-point mirror stays.
                    if (param.Kind != TTransformKind::Mirror || s.MirrorAxisItem <= 0) return false;
                    param.Transform = AxisMirrorMatrix(s.MirrorAxisItem - 1);
                    ShowPreview();
                    return false;
                default:
                    return false;
            }
        default:
            return false;
    }
}

}  // namespace vornik
