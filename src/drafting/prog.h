#pragma once
// TPZ_00Prog: the CAD program bound to the drawing view. It turns the view's
// mouse and key messages into CAD events, keeps the drawing point under the
// cursor, applies grid and object snap, picks objects near a point and adds
// the objects the tasks make to the drawing with their undo step.
#include <functional>
#include <memory>
#include <string>

#include "drafting/cad_prog.h"
#include "drafting/modify_settings.h"
#include "drafting/snap.h"

namespace vornik {

class TPZ_01Cmp2D;
class TUndoRedo;
class TObject2D;
class IMessageSink;

// Which objects a pick considers.
enum class TPickFilter { All, Points, ArcsAndCircles };

class TPZ_00Prog : public TPZ_00CADProg {
public:
    TPZ_00Prog();

    // The drawing the tasks add to and pick from, and its undo recorder.
    TPZ_01Cmp2D* Drawing = nullptr;
    TUndoRedo* UndoRedo = nullptr;
    // Warning boxes of the tasks; none drops them.
    IMessageSink* Messages = nullptr;
    // Segments per span given to new splines.
    std::uint16_t CurvePrecision = 50;

    TPoint2D CursorPoint;
    TPoint2D LastPickedPoint{1e8, 1e8};
    int SnapMode = kSnapNone;
    // The cursor points of the first and second pick of the two-object selection.
    TPoint2D PickPoints[2];
    // The values and reports of the modify and transform commands.
    TModifySettings Modify;

    // The object snap; the constructor installs the program's own routine.
    std::function<void(TPZ_00Prog&, TPZ_00State*, const TPoint2D& lastPt, TPoint2D& snapped)> SnapFilter;
    // Called after every mouse move with the snapped cursor point (the main
    // window's coordinate display).
    std::function<void(const TPoint2D& snapped)> OnCursorMoved;

    TPoint2D GetCursorPoint() const { return CursorPoint; }
    // Normalises a homogeneous point to W = 1 first.
    void SetCursorPoint(const TPoint2D& p) { CursorPoint = CartesianPoint2D(p); }
    // CursorPoint after grid snap and object snap.
    TPoint2D SnappedCursorPoint();
    // The program's own object snap (the default SnapFilter).
    void ObjectSnap(TPoint2D& p);

    // The object hit best at `p` within `aperturePixels`, on a visible and
    // active layer, visible, enabled and drawn with its layer's attributes;
    // its pick code in `pickCode` (kPickNoObject and none when nothing, and
    // nothing while an iterator is open on the drawing's lists).
    // Hits rank by code first: a control point, then the outline, then the
    // inside, then the enlarged box alone; then by distance; among equally
    // good hits the later object in the drawing wins. With `stopAtFirstHit`
    // the first real hit (outline, inside or control point) ends the search.
    TObject2D* PickObject(const TPoint2D& p, int aperturePixels, int& pickCode,
                          TPickFilter filter = TPickFilter::All, bool stopAtFirstHit = false);
    // The aperture square of half-side `aperturePixels` around `p`.
    void ShowAperture(const TPoint2D& p, int aperturePixels);

    // Adds the object to the drawing under its own ID (a negative ID takes
    // the next free one) and records one objects-added undo step, with
    // IgnoreEvents set meanwhile; the rubber band is cleared. Throws what the
    // drawing throws (IgnoreEvents is cleared again).
    TGraphicObject* AddToDrawing(std::unique_ptr<TGraphicObject> object);
    // A warning box with the language texts of a caption key and one or two
    // text keys (the second on a line of its own).
    void Warning(std::string_view captionKey, std::string_view textKey, std::string_view secondKey = {});

    // ---- the view's messages (pixels from the view's top-left corner) ----
    void ViewKeyDown(std::uint16_t key, TShiftState shift);
    void ViewKeyUp(std::uint16_t key, TShiftState shift);
    void ViewMouseMove(int x, int y, TShiftState shift);
    // button: kButtonLeft or kButtonRight (others are ignored).
    void ViewMouseDown(std::uint8_t button, int x, int y, TShiftState shift);
    void ViewMouseUp(std::uint8_t button, int x, int y, TShiftState shift);
    // cevDoubleClick, then cevMouseDown for the same button.
    void ViewDoubleClick(std::uint8_t button, int x, int y, TShiftState shift);
    // The view was redrawn: the tasks redraw their feedback.
    void ViewInvalidated();

private:
    void TrackCursor(int x, int y);
};

}  // namespace vornik
