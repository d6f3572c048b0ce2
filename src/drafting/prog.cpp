/*
 * The program turns the view's messages into CAD events. Each mouse message first converts its
 * pixel position into the drawing point kept in CursorPoint, then dispatches the event to the
 * current state. SnappedCursorPoint derives the point the tasks use from CursorPoint: grid snap
 * first, then the SnapFilter. The default SnapFilter is ObjectSnap, which is built on PickObject's
 * ranked walk of the drawing's object list. AddToDrawing inserts the tasks' objects with one undo
 * step while IgnoreEvents is set, and Warning turns language keys into a message box.
 */
#include "drafting/prog.h"

#include <vector>

#include "config/reporting.h"
#include "drafting/view_port.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"

namespace vornik {

// The grid spacing defaults to 10 drawing units in X and Y. The default filter ignores the state
// and the last point and only moves p onto whatever object is picked near it.
TPZ_00Prog::TPZ_00Prog() {
    XSnap = 10.0;
    YSnap = 10.0;
    SnapFilter = [](TPZ_00Prog& prog, TPZ_00State*, const TPoint2D&, TPoint2D& p) { prog.ObjectSnap(p); };
}

TPoint2D TPZ_00Prog::SnappedCursorPoint() {
    TPoint2D p = CartesianPoint2D(CursorPoint);
    // Grid snap runs before object snap, so object snap starts from the grid point. W is forced
    // back to 1 afterwards.
    if (Snap2Grid) p = GridSnap(p, XSnap, YSnap);
    p.W = 1;
    // Object snap runs only when three things hold: a snap mode is chosen, the current task
    // allowed snapping through UsaSnap, and a filter is installed.
    if (SnapMode != kSnapNone && UsaSnap && SnapFilter) SnapFilter(*this, CurrentState(), LastPickedPoint, p);
    return p;
}

void TPZ_00Prog::ObjectSnap(TPoint2D& p) {
    ICADViewPort* view = ViewPort();
    int code = kPickNoObject;
    // The aperture is 10 pixels. When no object is near, the cursor becomes a cross and p keeps
    // its grid-snapped value.
    TObject2D* object = PickObject(p, 10, code);
    if (!object) {
        if (view) view->SetCursor(crCross);
        return;
    }
    TSnapResult r = SnapOnObject(*object, code, SnapMode, p);
    if (r.Point) p = *r.Point;
    if (r.Cursor > 0 && view) view->SetCursor(r.Cursor);
    // Only a snap that Reached its target updates LastPickedPoint. That point is what the next
    // SnapFilter call receives as its last point.
    if (r.Reached) LastPickedPoint = p;
}

namespace {

// Filters by class. A value outside the three enumerators falls through the switch and is refused.
bool PassesFilter(const TObject2D& o, TPickFilter filter) {
    switch (filter) {
        case TPickFilter::All:
            return true;
        case TPickFilter::Points:
            return dynamic_cast<const TPunto2D*>(&o) != nullptr;
        case TPickFilter::ArcsAndCircles:
            return dynamic_cast<const TArco2D*>(&o) != nullptr ||
                   dynamic_cast<const TCerchio2D*>(&o) != nullptr;
    }
    return false;
}

// How good a pick code is: any control point, then the outline, then the
// inside of a closed outline, then the enlarged box alone. Control point
// indices are ranked alike: a larger index is not a better hit, the distance
// decides between them.
int PickRank(int code) {
    if (IsControlPointPick(code)) return 3;
    if (code == kPickOnObject) return 2;
    if (code == kPickInObject) return 1;
    if (code == kPickInBBox) return 0;
    return -1;
}

}  // namespace

TObject2D* TPZ_00Prog::PickObject(const TPoint2D& p, int aperturePixels, int& pickCode, TPickFilter filter,
                                  bool stopAtFirstHit) {
    pickCode = kPickNoObject;
    ICADViewPort* view = ViewPort();
    // A walk of the drawing is under way: picking now could see a list that is
    // being rebuilt.
    if (!Drawing || !view || Drawing->HasIterators()) return nullptr;
    // The aperture is converted from pixels to drawing units through the view's pixel size. For
    // example, 10 pixels at 0.5 units per pixel gives 5 units.
    const double aperture = aperturePixels * view->PixelSize();
    TObject2D* best = nullptr;
    double bestDistance = kPickFarAway;
    int bestRank = -1;
    for (const TGraphicObjList::Node* n = Drawing->Objects.Head(); n; n = n->Next) {
        auto* o = dynamic_cast<TObject2D*>(n->Object);
        // Objects hidden, disabled or not drawn with their layer's attributes are skipped. So are
        // objects on a hidden or inactive layer, and objects the filter refuses.
        if (!o || !o->Visible || !o->Enabled || !o->UseLayerAttributes) continue;
        const TPZ_21Layer& layer = Drawing->Layers[o->Layer];
        if (!layer.Visible || !layer.Active || !PassesFilter(*o, filter)) continue;
        double d = kPickFarAway;
        const int code = o->OnMe(p, aperture, d);
        const int rank = PickRank(code);
        // A higher rank wins whatever the distance. For example, a control point hit 4 units away
        // beats an outline hit 1 unit away. A lower rank, or no hit at all (rank -1), is skipped.
        if (rank < 0 || rank < bestRank) continue;
        // Equal rank and distance: the later object, drawn on top, wins.
        if (rank == bestRank && d > bestDistance) continue;
        best = o;
        bestDistance = d;
        bestRank = rank;
        pickCode = code;
        // The early stop happens after the hit has been recorded, and only for a real hit. A
        // box-only hit never stops the walk.
        if (stopAtFirstHit && IsPickHit(code)) break;
    }
    return best;
}

// Draws a closed five-point polyline in screen pixels, with the first corner repeated to close it,
// so its size does not change with zoom. For example, a = 10 gives a square 20 pixels a side
// centred on p.
void TPZ_00Prog::ShowAperture(const TPoint2D& p, int aperturePixels) {
    ICADViewPort* view = ViewPort();
    if (!view) return;
    const TScreenPoint c = view->WorldToScreen(p);
    const int a = aperturePixels;
    view->SetRubberPolyline({TScreenPoint{c.X - a, c.Y - a}, TScreenPoint{c.X + a, c.Y - a},
                             TScreenPoint{c.X + a, c.Y + a}, TScreenPoint{c.X - a, c.Y + a},
                             TScreenPoint{c.X - a, c.Y - a}});
}

TGraphicObject* TPZ_00Prog::AddToDrawing(std::unique_ptr<TGraphicObject> object) {
    // The guard clears the rubber band and IgnoreEvents on every exit, including when AddObject or
    // Record throws.
    struct Guard {
        TPZ_00Prog& prog;
        ~Guard() {
            if (prog.ViewPort()) prog.ViewPort()->SetRubberBand(nullptr);
            prog.IgnoreEvents = false;
        }
    } guard{*this};
    IgnoreEvents = true;
    if (ViewPort()) ViewPort()->SetRubberBand(nullptr);
    const std::int32_t ownId = object->ID;
    // The drawing may store the object under an ID other than the one it carried. The undo step
    // therefore uses the ID of the returned object.
    TGraphicObject* added = Drawing->AddObject(ownId, std::move(object));
    const std::int32_t id = added->ID;
    // Without an undo recorder the object is still added, just with no undo step.
    if (UndoRedo) UndoRedo->Record(ukCreate, std::span<const std::int32_t>(&id, 1));
    return added;
}

void TPZ_00Prog::Warning(std::string_view captionKey, std::string_view textKey, std::string_view secondKey) {
    if (!Messages) return;
    std::string text = StringText(textKey);
    // The second text is appended on a line of its own, and only when its key is not empty.
    if (!secondKey.empty()) text += "\n" + StringText(secondKey);
    Messages->Message(MessageKind::Warning, StringText(captionKey), text);
}

// ---- view messages ----

void TPZ_00Prog::TrackCursor(int x, int y) {
    // Without a view the message is dropped and CursorPoint keeps its old value.
    if (ViewPort()) SetCursorPoint(ViewPort()->ScreenToWorld(x, y));
}

void TPZ_00Prog::ViewKeyDown(std::uint16_t key, TShiftState shift) {
    // The key is remembered so that mouse events dispatched while it is held carry it. Key up is
    // dispatched before the key is cleared, so the state still sees it.
    HeldKey = key;
    DispatchEvent(cevKeyDown, ButtonFromShift(shift), key, shift);
}

void TPZ_00Prog::ViewKeyUp(std::uint16_t key, TShiftState shift) {
    DispatchEvent(cevKeyUp, ButtonFromShift(shift), key, shift);
    HeldKey = 0;
}

void TPZ_00Prog::ViewMouseMove(int x, int y, TShiftState shift) {
    if (!ViewPort()) return;
    TrackCursor(x, y);
    // OnCursorMoved gets the snapped point before the state sees the move. This call may also
    // change the view's cursor through object snap.
    if (OnCursorMoved) OnCursorMoved(SnappedCursorPoint());
    DispatchEvent(cevMouseMove, ButtonFromShift(shift), HeldKey, shift);
}

void TPZ_00Prog::ViewMouseDown(std::uint8_t button, int x, int y, TShiftState shift) {
    // Only the left and right buttons reach the states; other buttons are dropped.
    if (!ViewPort() || (button != kButtonLeft && button != kButtonRight)) return;
    // A press without a move before it (synthetic events) still happens where it is.
    TrackCursor(x, y);
    DispatchEvent(cevMouseDown, button, HeldKey, shift);
}

void TPZ_00Prog::ViewMouseUp(std::uint8_t button, int x, int y, TShiftState shift) {
    if (!ViewPort() || (button != kButtonLeft && button != kButtonRight)) return;
    TrackCursor(x, y);
    DispatchEvent(cevMouseUp, button, HeldKey, shift);
}

void TPZ_00Prog::ViewDoubleClick(std::uint8_t button, int x, int y, TShiftState shift) {
    if (!ViewPort() || (button != kButtonLeft && button != kButtonRight)) return;
    TrackCursor(x, y);
    // The double-click event carries neither a button nor a key. The mouse-down that follows
    // carries both, so a state sees a normal press after it.
    DispatchEvent(cevDoubleClick, 0, 0, shift);
    DispatchEvent(cevMouseDown, button, HeldKey, shift);
}

void TPZ_00Prog::ViewInvalidated() {
    // The states redraw their feedback first, then OnInvalidated is told.
    DispatchEvent(cevInvalidate, 0, 0, 0);
    if (OnInvalidated) OnInvalidated(*this);
}

}  // namespace vornik
