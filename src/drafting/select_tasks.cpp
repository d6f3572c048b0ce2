// The tasks that pick: objects one, two or many at a time, points, a window
// of objects; the view operations zoom window and pan; move node; distance.
#include <algorithm>

#include "drafting/tasks.h"
#include "drafting/view_port.h"
#include "geometry/box.h"
#include "geometry/exceptions.h"
#include "model/drawing.h"
#include "model/undo.h"

namespace vornik {

// Walks the whole selection and compares addresses, not IDs. The walk does not stop at a match.
bool TPZ_50SelectObjectsParam::Contains(const TGraphicObject& o) const {
    bool found = false;
    SelectedObjects.ForEach([&](TGraphicObject& g) { found = found || &g == &o; });
    return found;
}

// The pointers come out in list order, which is selection order.
std::vector<TGraphicObject*> TPZ_50SelectObjectsParam::Selected() const {
    std::vector<TGraphicObject*> out;
    SelectedObjects.ForEach([&](TGraphicObject& g) { out.push_back(&g); });
    return out;
}

// The window frame starts with both corners at the origin until the first press sets them.
TPZ_52WinPrgSelectParam::TPZ_52WinPrgSelectParam() : Frame(std::make_unique<TFrame2D>(-1)) {
    Frame->ControlPoints.SetPoint(0, Point2D(0, 0));
    Frame->ControlPoints.SetPoint(1, Point2D(0, 0));
}

// The caller's parameter is deleted only when OwnsCaller is set. TPZ_51WinSelectObjects clears
// both fields before it deletes a wrapper it got back, so its caller survives.
TPZ_52WinPrgSelectParam::~TPZ_52WinPrgSelectParam() {
    if (OwnsCaller) delete CallerParam;
}

// The rubber line of the distance task starts with both ends at the origin until the first press.
TPZ_70Sel2PuntiParam::TPZ_70Sel2PuntiParam() : Line(std::make_unique<TLine2D>(-1)) {
    Line->ControlPoints.SetPoint(0, Point2D(0, 0));
    Line->ControlPoints.SetPoint(1, Point2D(0, 0));
}

namespace {

// Only a left-button release counts as a pick.
bool IsLeftUp(TCADEventKind event, std::uint8_t button) {
    return event == cevMouseUp && button == kButtonLeft;
}

// The object under the cursor when the pick is accepted: found, a real hit
// (the enlarged box alone is refused) and accepted by the filter.
TObject2D* AcceptedPick(TPZ_00Prog& prog, TPZ_50SelectObjectsParam& p) {
    int code = kPickNoObject;
    TObject2D* o = prog.PickObject(prog.CursorPoint, p.Aperture, code, p.PickFilter);
    // A missing object, or a pick code below -99, is refused. PickCode is stored only for an
    // accepted pick.
    if (!o || code < -99) return nullptr;
    if (p.SelectionFilter && !p.SelectionFilter(*o)) return nullptr;
    p.PickCode = code;
    return o;
}

void NotifySelected(TPZ_00Prog& prog, TPZ_50SelectObjectsParam& p, TGraphicObject* o, bool added, int code) {
    if (!p.OnSelected) return;
    // IgnoreEvents stays true while the callback runs. It is cleared both on return and when the
    // callback throws, and the exception goes on to the caller.
    prog.IgnoreEvents = true;
    try {
        p.OnSelected(p, o, added, code);
    } catch (...) {
        prog.IgnoreEvents = false;
        throw;
    }
    prog.IgnoreEvents = false;
}

// The pick aperture follows the cursor and is drawn again after a repaint.
void FollowAperture(TPZ_00Prog& prog, TPZ_50SelectObjectsParam& p, TCADEventKind event) {
    // Only a move changes AperturePoint. After a repaint the square is drawn again at the stored
    // point, because the repaint erased it.
    if (event == cevMouseMove) p.AperturePoint = prog.CursorPoint;
    prog.ShowAperture(p.AperturePoint, p.Aperture);
}

// Each task constructor calls this first, so a wrong parameter fails with the task's own message
// before anything is drawn.
TPZ_50SelectObjectsParam& CheckSelectParam(TPZ_00CADPrgParam* param, const char* message) {
    auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(param);
    if (!p) throw EKernixException(message);
    return *p;
}

}  // namespace

// ---- the common part of the picking tasks ----

TPZ_50PickTask::TPZ_50PickTask(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next,
                               const char* message, const char* promptKey)
    : TPZ_00Task(owner, param, next) {
    // The parameter is checked before the prompt is set. The aperture is drawn at once at its
    // stored point.
    TPZ_50SelectObjectsParam& p = CheckSelectParam(param, message);
    SetDescriptionKey(promptKey);
    Prog().ShowAperture(p.AperturePoint, p.Aperture);
}

bool TPZ_50PickTask::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                  TShiftState, TCADStateClass& next) {
    TPZ_50SelectObjectsParam& p = P();
    switch (event) {
        case cevMouseMove:
            FollowAperture(Prog(), p, event);
            return false;
        case cevInvalidate:
            FollowAperture(Prog(), p, event);
            Invalidated();
            return false;
        case cevMouseUp: {
            // A right-button release is ignored. When nothing is accepted, the state stays.
            if (!IsLeftUp(event, mouseButton)) return false;
            TObject2D* o = AcceptedPick(Prog(), p);
            return o && Picked(*o, next);
        }
        case cevUser:
            // ucCancel abandons the task. ucDone goes to Done, which each picking task may define
            // its own way.
            if (key == ucCancel) return Abandon(next);
            if (key == ucDone) return Done(next);
            return false;
        default:
            return false;
    }
}

void TPZ_50PickTask::ShowPicked(TObject2D& o, bool added) {
    TPZ_50SelectObjectsParam& p = P();
    // The view shows the whole current selection, not only o. The caller is then told about this
    // one pick, with its code.
    View().SetSelection(p.Selected(), false);
    NotifySelected(Prog(), p, &o, added, p.PickCode);
}

// ---- one object ----

VORNIK_DEFINE_CAD_STATE(TPZ_50Seleziona1Ogg)

TPZ_50Seleziona1Ogg::TPZ_50Seleziona1Ogg(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_50PickTask(owner, param, next, "TPZ_Select1Object: Invalid param", "477") {}

bool TPZ_50Seleziona1Ogg::Picked(TObject2D& o, TCADStateClass& next) {
    // The first accepted pick ends the task at once, with the object added.
    P().SelectedObjects.Add(&o);
    ShowPicked(o, true);
    View().HideRubberPolyline();
    return EndTask(next);
}

// ---- two objects ----

VORNIK_DEFINE_CAD_STATE(TPZ_50Seleziona2Ogg)

TPZ_50Seleziona2Ogg::TPZ_50Seleziona2Ogg(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_50PickTask(owner, param, next, "TPZ_Select2Object: Invalid param", "477") {}

bool TPZ_50Seleziona2Ogg::Picked(TObject2D& o, TCADStateClass& next) {
    TPZ_50SelectObjectsParam& p = P();
    // The slot index is clamped: with count_ 0 the point goes to slot 0, otherwise to slot 1. The
    // point is written even when the pick deselects. For example: pick A writes slot 0 (count 1);
    // pick A again writes slot 1 and removes A (count 0); pick B then writes slot 0.
    Prog().PickPoints[std::clamp(count_, 0, 1)] = Prog().CursorPoint;
    // Picking a selected object again removes it, so one object can never fill both places.
    const bool added = !p.Contains(o);
    if (added) {
        p.SelectedObjects.Add(&o);
        ++count_;
        SetDescriptionKey("477B");
    } else {
        p.SelectedObjects.Delete(o.ID);
        --count_;
        SetDescriptionKey("477");
    }
    ShowPicked(o, added);
    // The task ends on the second distinct object. Until then the aperture is drawn again at its
    // stored point.
    if (count_ >= 2) {
        View().HideRubberPolyline();
        return EndTask(next);
    }
    Prog().ShowAperture(p.AperturePoint, p.Aperture);
    return false;
}

// ---- many objects ----

VORNIK_DEFINE_CAD_STATE(TPZ_50SelectObjects)

TPZ_50SelectObjects::TPZ_50SelectObjects(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_50PickTask(owner, param, next, "TCAD2DSelectObjects: Invalid param", "477A") {}

// A pick toggles the object in or out and never ends the task. Only ucDone ends it, through Done.
bool TPZ_50SelectObjects::Picked(TObject2D& o, TCADStateClass&) {
    TPZ_50SelectObjectsParam& p = P();
    const bool added = !p.Contains(o);
    if (added)
        p.SelectedObjects.Add(&o);
    else
        p.SelectedObjects.Delete(o.ID);
    ShowPicked(o, added);
    return false;
}

bool TPZ_50SelectObjects::Done(TCADStateClass& next) {
    View().HideRubberPolyline();
    return EndTask(next);
}

// Every selected object is reported again as added, with no pick code.
void TPZ_50SelectObjects::Invalidated() {
    // The caller restores its own marking of every selected object.
    TPZ_50SelectObjectsParam& p = P();
    for (TGraphicObject* o : p.Selected()) NotifySelected(Prog(), p, o, true, kPickNoObject);
}

VORNIK_DEFINE_CAD_STATE(TPZ_50SelectPuntiAndArchi)

TPZ_50SelectPuntiAndArchi::TPZ_50SelectPuntiAndArchi(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                     TCADStateClass& next)
    : TPZ_50SelectObjects(owner, param, next) {
    // Only the default filter is replaced; a filter the caller set stays as it is.
    if (P().PickFilter == TPickFilter::All) P().PickFilter = TPickFilter::Points;
}

// ---- a point ----

VORNIK_DEFINE_CAD_STATE(TPZ_50SelectPoint)

TPZ_50SelectPoint::TPZ_50SelectPoint(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    CheckSelectParam(param, "TCAD2DSelectPoint: Invalid param");
    SetDescriptionKey("483");
    // Snap is turned on, so the chosen point can land on grid or object snaps.
    Owner.UsaSnap = true;
}

bool TPZ_50SelectPoint::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                     TShiftState, TCADStateClass& next) {
    // The constructor's check guarantees the parameter's class here.
    auto& p = static_cast<TPZ_50SelectObjectsParam&>(*Param);
    switch (event) {
        case cevMouseMove:
            p.AperturePoint = Prog().CursorPoint;
            if (p.Preview) {
                // The view lets go of the old preview before it is freed.
                std::unique_ptr<TObject2D> shown = p.Preview(Prog().SnappedCursorPoint());
                View().SetRubberBand(shown.get());
                p.PreviewObject = std::move(shown);
            }
            return false;
        case cevMouseUp:
            if (!IsLeftUp(event, mouseButton)) return false;
            View().SetRubberBand(nullptr);
            p.PreviewObject.reset();
            // The point is the pick's result for whoever asked for it.
            p.AperturePoint = Prog().SnappedCursorPoint();
            if (p.OnSelected) p.OnSelected(p, nullptr, true, kPickNoObject);
            return EndTask(next);
        case cevUser:
            if (key == ucCancel) return Abandon(next);
            return false;
        default:
            return false;
    }
}

// ---- the end of a selection ----

VORNIK_DEFINE_CAD_STATE(TPZ_50SelectionDone)

TPZ_50SelectionDone::TPZ_50SelectionDone(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // OnDone is called only when the selection is not empty. Feedback is cleared and the parameter
    // freed in either case.
    if (auto* p = dynamic_cast<TPZ_50SelectObjectsParam*>(Param); p && p->OnDone && !p->Selected().empty())
        p->OnDone(*p);
    View().ClearFeedback();
    FreeParam();
    next = Owner.DefaultState();
}

// ---- window selection ----

namespace {

// r holds x1, y1, x2, y2: corner 0 is the first pair, corner 1 the second.
TScreenPoint ScreenCorner(const std::array<std::int32_t, 4>& r, int i) {
    return {r[2 * i], r[2 * i + 1]};
}

}  // namespace

VORNIK_DEFINE_CAD_STATE(TPZ_51WinSelectObjects)

TPZ_51WinSelectObjects::TPZ_51WinSelectObjects(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                               TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // The constructor runs twice. First it gets the caller's parameter and sends the user to the
    // window pick. Then it gets back the wrapper, now holding the window, and selects.
    auto* wrapper = dynamic_cast<TPZ_52WinPrgSelectParam*>(param);
    auto* caller = wrapper ? dynamic_cast<TPZ_51WinSelectObjectsParam*>(wrapper->CallerParam)
                           : dynamic_cast<TPZ_51WinSelectObjectsParam*>(param);
    if (!caller) throw EKernixException("TPZ_51WinSelectObjects: Invalid param");
    if (!wrapper) {
        // Ask for the window first, then come back here.
        auto w = std::make_unique<TPZ_52WinPrgSelectParam>();
        w->AfterState = StaticClass();
        w->CallerParam = caller;
        // The wrapper takes ownership of the caller only when the owner did not lend it.
        w->OwnsCaller = !Owner.IsLentParam(caller);
        Param = w.release();
        next = TPZ_52WinPrgSelect::StaticClass();
        return;
    }
    // Back with the window: the caller's parameter again.
    caller->SelectionRect = wrapper->ScreenRect;
    // The wrapper is detached from the caller before deletion, so its destructor does not delete
    // the caller.
    wrapper->CallerParam = nullptr;
    wrapper->OwnsCaller = false;
    delete wrapper;
    Param = caller;
    // Windows dragged in any direction select: the corners are normalised.
    const TScreenPoint a = ScreenCorner(caller->SelectionRect, 0), b = ScreenCorner(caller->SelectionRect, 1);
    const int x1 = std::min(a.X, b.X), x2 = std::max(a.X, b.X), y1 = std::min(a.Y, b.Y),
              y2 = std::max(a.Y, b.Y);
    TPZ_00Prog& prog = Prog();
    if (prog.Drawing) {
        prog.Drawing->Objects.ForEach([&](TGraphicObject& g) {
            auto* o = dynamic_cast<TObject2D*>(&g);
            if (!o || !o->Visible || !o->Enabled || !o->UseLayerAttributes) return;
            const TPZ_21Layer& layer = prog.Drawing->Layers[o->Layer];
            if (!layer.Visible || !layer.Active) return;
            if (caller->SelectionFilter && !caller->SelectionFilter(*o)) return;
            // Both corners of the object's box are converted to screen pixels. An object is added
            // only when its whole box lies inside the window, edges included, and it is not
            // already selected.
            const TScreenPoint p1 = View().WorldToScreen(o->Box.FirstEdge);
            const TScreenPoint p2 = View().WorldToScreen(o->Box.SecondEdge);
            auto inside = [](int v, int lo, int hi) { return v >= lo && v <= hi; };
            if (inside(p1.X, x1, x2) && inside(p2.X, x1, x2) && inside(p1.Y, y1, y2) &&
                inside(p2.Y, y1, y2) && !caller->Contains(*o))
                caller->SelectedObjects.Add(o);
        });
    }
    View().SetSelection(caller->Selected(), false);
    // The caller is told once, with no object. EndTask's result is discarded because a constructor
    // cannot return it.
    NotifySelected(prog, *caller, nullptr, true, kPickNoObject);
    View().SetRubberBand(nullptr);
    EndTask(next);
}

bool TPZ_51WinSelectObjects::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                          TCADStateClass&) {
    return false;
}

VORNIK_DEFINE_CAD_STATE(TPZ_52WinPrgSelect)

TPZ_52WinPrgSelect::TPZ_52WinPrgSelect(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    if (!dynamic_cast<TPZ_52WinPrgSelectParam*>(param))
        throw EKernixException("TPZ_52WinPrgSelect: Invalid param");
    // The parameter must be the wrapper, whether it came from the window selection or from zoom
    // window.
    SetDescriptionKey("470");
}

bool TPZ_52WinPrgSelect::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                      TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TPZ_52WinPrgSelectParam&>(*Param);
    if (event == cevMouseDown && mouseButton == kButtonLeft) {
        const TPoint2D c = Prog().CursorPoint;
        // The press sets both frame corners and both screen corners to the same point, so a
        // release without a move leaves an empty rectangle.
        p.Frame->ControlPoints.SetPoint(0, c);
        p.Frame->ControlPoints.SetPoint(1, c);
        const TScreenPoint s = View().WorldToScreen(c);
        p.ScreenRect = {s.X, s.Y, s.X, s.Y};
        View().SetSelectionRect(s, s);
        next = TPZ_51PrgDragSelectArea::StaticClass();
        return true;
    }
    if (event == cevUser && key == ucCancel) return Abandon(next);
    return false;
}

VORNIK_DEFINE_CAD_STATE(TPZ_51PrgDragSelectArea)

TPZ_51PrgDragSelectArea::TPZ_51PrgDragSelectArea(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                 TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    if (!dynamic_cast<TPZ_52WinPrgSelectParam*>(param))
        throw EKernixException("TPZ_51PrgDragSelectArea: Invalid param");
    SetDescriptionKey("471");
}

bool TPZ_51PrgDragSelectArea::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                           TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TPZ_52WinPrgSelectParam&>(*Param);
    // Only the second corner follows the cursor; the first stays where the button went down.
    auto track = [&] {
        const TPoint2D c = Prog().CursorPoint;
        p.Frame->ControlPoints.SetPoint(1, c);
        const TScreenPoint s = View().WorldToScreen(c);
        p.ScreenRect[2] = s.X;
        p.ScreenRect[3] = s.Y;
        View().SetSelectionRect(ScreenCorner(p.ScreenRect, 0), s);
    };
    switch (event) {
        case cevMouseMove:
            track();
            return false;
        case cevInvalidate:
            // A repaint redraws the rectangle from the stored corners without reading the cursor.
            View().SetSelectionRect(ScreenCorner(p.ScreenRect, 0), ScreenCorner(p.ScreenRect, 1));
            return false;
        case cevMouseUp:
            if (mouseButton != kButtonLeft) return false;
            track();
            View().StopSelectionRect();
            // The release ends the drag, and EndTask continues with the wrapper's AfterState: the
            // window selection or the end of the zoom.
            return EndTask(next);
        case cevUser:
            if (key == ucCancel) {
                View().StopSelectionRect();
                return Abandon(next);
            }
            return false;
        default:
            return false;
    }
}

// ---- zoom window ----

VORNIK_DEFINE_CAD_STATE(TPZ_20PrgZoomArea)

TPZ_20PrgZoomArea::TPZ_20PrgZoomArea(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    // The wrapper's caller may be null here, and a null caller is never owned.
    Suspendable = false;
    auto w = std::make_unique<TPZ_52WinPrgSelectParam>();
    w->AfterState = TPZ_20PrgEndZoomArea::StaticClass();
    w->CallerParam = param;
    w->OwnsCaller = param && !Owner.IsLentParam(param);
    Param = w.release();
    next = TPZ_52WinPrgSelect::StaticClass();
}

bool TPZ_20PrgZoomArea::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                     TCADStateClass&) {
    return false;
}

VORNIK_DEFINE_CAD_STATE(TPZ_20PrgEndZoomArea)

TPZ_20PrgEndZoomArea::TPZ_20PrgEndZoomArea(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                           TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    View().StopSelectionRect();
    if (auto* w = dynamic_cast<TPZ_52WinPrgSelectParam*>(param)) {
        const auto& r = w->ScreenRect;
        // The zoom happens only when the two corners differ in some coordinate. For example, a
        // click without a drag stores equal corners and leaves the view as it was.
        if (r[0] != r[2] || r[1] != r[3]) View().ZoomToScreenRect(r[0], r[1], r[2], r[3]);
        delete w;
        // The wrapper is deleted here, along with its caller when it owns it. Param is cleared so
        // the parameter is not freed again.
        Param = nullptr;
    }
    next = Owner.DefaultState();
}

bool TPZ_20PrgEndZoomArea::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                        TCADStateClass&) {
    return false;
}

// ---- real-time pan ----

VORNIK_DEFINE_CAD_STATE(TPZ_21RealTimePan)

TPZ_21RealTimePan::TPZ_21RealTimePan(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    Suspendable = false;
    Owner.UsaSnap = true;
    // The starting centre is kept so that cancelling can restore it.
    startCentre_ = View().ViewCentre();
    SetDescriptionKey("472");
}

bool TPZ_21RealTimePan::End(TCADStateClass& next) {
    // A pan never continues with the AfterState of a parameter it was lent.
    FreeParam();
    next = Owner.DefaultState();
    return true;
}

bool TPZ_21RealTimePan::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                     TShiftState, TCADStateClass& next) {
    switch (event) {
        case cevMouseMove:
            // The pan cursor is set on the first move only.
            if (!moved_) {
                View().SetCursor(crPan);
                moved_ = true;
            }
            if (dragging_) {
                const TPoint2D c = View().ViewCentre();
                const TPoint2D cur = Prog().CursorPoint;
                // The centre moves by the anchor minus the cursor point. For example, centre (0,
                // 0), anchor (10, 10) and cursor (12, 10) give a new centre of (-2, 0).
                View().SetViewCentre(Point2D(c.X + anchor_.X - cur.X, c.Y + anchor_.Y - cur.Y));
            }
            return false;
        case cevMouseDown:
            if (mouseButton != kButtonLeft) return false;
            dragging_ = true;
            anchor_ = Prog().CursorPoint;
            return false;
        case cevMouseUp:
            if (mouseButton != kButtonLeft) return false;
            View().SetCursor(crCross);
            return End(next);
        case cevUser:
            if (key == ucCancel) {
                // Cancel puts the view back where the pan began. Done keeps the new centre.
                View().SetViewCentre(startCentre_);
                View().SetCursor(crCross);
                return End(next);
            }
            if (key == ucDone) {
                View().SetCursor(crCross);
                return End(next);
            }
            return false;
        default:
            return false;
    }
}

// ---- move node ----

VORNIK_DEFINE_CAD_STATE(TPZ_60EditSelectedPrimitive)

TPZ_60EditSelectedPrimitive::TPZ_60EditSelectedPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param,
                                                         TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    auto* sel = dynamic_cast<TPZ_50SelectObjectsParam*>(param);
    TPrimitive2D* prim = nullptr;
    // The first selected object is taken, and it must be a primitive; an empty selection or
    // another class throws.
    if (sel && sel->SelectedObjects.Head())
        prim = dynamic_cast<TPrimitive2D*>(sel->SelectedObjects.Head()->Object);
    if (!prim) throw EKernixException("TPZ_51EditSelectedPrimitive: Invalid param");
    // The primitive is handed on in a plain parameter's UserObject. The selection parameter is
    // freed, and this state becomes the current operation before the edit state starts.
    auto plain = std::make_unique<TPZ_00CADPrgParam>();
    plain->UserObject = prim;
    FreeParam();
    Param = plain.release();
    Owner.CurrentOperation = StaticClass();
    next = TPZ_60EditPrimitive::StaticClass();
}

bool TPZ_60EditSelectedPrimitive::ProcessEvent(TCADEventKind, std::uint8_t, std::uint16_t, TShiftState,
                                               TCADStateClass&) {
    return false;
}

VORNIK_DEFINE_CAD_STATE(TPZ_60EditPrimitive)

TPZ_60EditPrimitive::TPZ_60EditPrimitive(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    auto* target = param ? dynamic_cast<TPrimitive2D*>(param->UserObject) : nullptr;
    if (!target) throw EKernixException("TPZ2D_EditPrimitive: Invalid param");
    auto p = std::make_unique<TPZ_60EditPrimitiveParam>();
    p->Target = target;
    // The edit works on a clone. The target stays untouched until ucDone, and cancelling simply
    // drops the clone.
    std::unique_ptr<TGraphicObject> copy = target->Clone();
    p->Copy.reset(static_cast<TPrimitive2D*>(copy.release()));
    FreeParam();
    Param = p.release();
    View().SetSelection({P().Copy.get()}, true);
    Prog().ShowAperture(Prog().CursorPoint, P().Aperture);
    // LastPickedPoint is moved far away so object snap does not start from a point of an earlier
    // task.
    Prog().LastPickedPoint = Point2D(1e8, 1e8);
    SetDescriptionKey("480");
}

bool TPZ_60EditPrimitive::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                       TShiftState, TCADStateClass& next) {
    TPZ_60EditPrimitiveParam& p = P();
    TPrimitive2D& copy = *p.Copy;
    auto pickNode = [&] {
        double d = kPickFarAway;
        // OnMe's code is taken as a node index only when it is between 0 and Count-1; any other
        // code gives -1.
        const int code = copy.OnMe(Prog().CursorPoint, p.Aperture * View().PixelSize(), d);
        return code >= 0 && code < copy.ControlPoints.Count() ? code : -1;
    };
    switch (event) {
        case cevMouseMove:
            if (p.GrabbedPoint >= 0) {
                // The snapped cursor point is converted to the copy's object coordinates before it
                // replaces the grabbed node.
                copy.ControlPoints.SetPoint(p.GrabbedPoint, copy.WorldToObject(Prog().SnappedCursorPoint()));
                View().SetSelection({&copy}, true);
            }
            Prog().ShowAperture(Prog().CursorPoint, p.Aperture);
            return false;
        case cevInvalidate:
            View().SetSelection({&copy}, true);
            return false;
        case cevDoubleClick: {
            // A new node where the point count may change (polylines and splines).
            if (!copy.ControlPoints.GrowingEnabled) return false;
            const int i = pickNode();
            if (i < 0) return false;
            copy.ControlPoints.Insert(i, copy.WorldToObject(Prog().SnappedCursorPoint()));
            View().SetSelection({&copy}, true);
            return false;
        }
        case cevMouseDown:
            if (mouseButton != kButtonLeft) return false;
            p.GrabbedPoint = pickNode();
            if (p.GrabbedPoint >= 0) SetDescriptionKey("481");
            return false;
        case cevMouseUp:
            if (mouseButton != kButtonLeft) return false;
            p.GrabbedPoint = -1;
            SetDescriptionKey("480");
            return false;
        case cevUser:
            if (key == ucDone) {
                TPZ_00Prog& prog = Prog();
                const std::int32_t id = p.Target->ID;
                prog.IgnoreEvents = true;
                try {
                    // The undo step is recorded before the target changes. The target's layer is
                    // saved and restored around Assign, so the edit never moves it to another
                    // layer. The extents are recomputed afterwards.
                    if (prog.UndoRedo)
                        prog.UndoRedo->Record(ukEditPrimitive, std::span<const std::int32_t>(&id, 1));
                    const std::uint8_t layer = p.Target->Layer;
                    p.Target->Assign(copy);
                    p.Target->Layer = layer;
                    p.Target->UpdateExtension();
                } catch (...) {
                    // IgnoreEvents is cleared on a throw as well, before the exception goes on.
                    prog.IgnoreEvents = false;
                    throw;
                }
                prog.IgnoreEvents = false;
                Owner.RequestRepaint();
                // Both done and cancel end through Abandon after a repaint.
                return Abandon(next);
            }
            if (key == ucCancel) {
                Owner.RequestRepaint();
                return Abandon(next);
            }
            return false;
        default:
            return false;
    }
}

// ---- distance ----

VORNIK_DEFINE_CAD_STATE(TPZ_70Sel2Punti)

TPZ_70Sel2Punti::TPZ_70Sel2Punti(TPZ_00CADProg& owner, TPZ_00CADPrgParam* param, TCADStateClass& next)
    : TPZ_00Task(owner, param, next) {
    if (!dynamic_cast<TPZ_70Sel2PuntiParam*>(param)) throw EKernixException("TPZ_70Sel2Punti: Invalid param");
    Owner.UsaSnap = true;
    SetDescriptionKey("484");
}

bool TPZ_70Sel2Punti::ProcessEvent(TCADEventKind event, std::uint8_t mouseButton, std::uint16_t key,
                                   TShiftState, TCADStateClass& next) {
    auto& p = static_cast<TPZ_70Sel2PuntiParam&>(*Param);
    switch (event) {
        case cevMouseMove:
            // The line and the measure follow the cursor only between the first and the second
            // press.
            if (secondPhase_) {
                p.SecondPoint = Prog().SnappedCursorPoint();
                p.Line->ControlPoints.SetPoint(1, p.SecondPoint);
                View().SetRubberBand(p.Line.get());
                if (p.OnMeasure) p.OnMeasure(p.FirstPoint, p.SecondPoint);
            }
            return false;
        case cevMouseDown:
            if (mouseButton != kButtonLeft) return false;
            if (!secondPhase_) {
                // The first press sets both points to the same snapped point, so the rubber line
                // starts with zero length.
                p.FirstPoint = p.SecondPoint = Prog().SnappedCursorPoint();
                p.Line->ControlPoints.SetPoint(0, p.FirstPoint);
                p.Line->ControlPoints.SetPoint(1, p.SecondPoint);
                View().SetRubberBand(p.Line.get());
                SetDescriptionKey("485");
            } else {
                // The second press removes the line and sets the first prompt again. The next
                // press starts a new measure, and the task goes on until ucDone or ucCancel.
                View().SetRubberBand(nullptr);
                SetDescriptionKey("484");
            }
            secondPhase_ = !secondPhase_;
            return false;
        case cevUser:
            if (key == ucDone) {
                // Done repaints the view before ending; cancel ends without a repaint.
                Owner.RequestRepaint();
                return Abandon(next);
            }
            if (key == ucCancel) return Abandon(next);
            return false;
        default:
            return false;
    }
}

}  // namespace vornik
