#pragma once
// What the CAD program needs of the drawing view: pixel conversions, the
// rubber band (one temporary object drawn over the drawing), the rubber
// polyline of the aperture square, the selection rectangle, the selection
// highlight, repaint, zoom and pan, and the cursor. The main window's view
// implements it; tests use a fake.
#include <array>
#include <vector>

#include "geometry/point.h"

namespace vornik {

class TGraphicObject;

// A pixel of the view: X right, Y down from the top-left corner.
struct TScreenPoint {
    int X = 0, Y = 0;
    friend constexpr bool operator==(const TScreenPoint&, const TScreenPoint&) = default;
};

// The named cursors of the view, by number.
enum TViewCursor : int {
    crPan = 1,    // PAN
    crCross = 2,  // CROCE: nothing to snap
    crEndPoint = 3,
    crMidPoint = 4,
    crCentre = 5,
    crPointObj = 6,
};

class ICADViewPort {
public:
    virtual ~ICADViewPort() = default;

    // Pixel to drawing point (W = 1) and back.
    virtual TPoint2D ScreenToWorld(int x, int y) const = 0;
    virtual TScreenPoint WorldToScreen(const TPoint2D& p) const = 0;
    // Drawing units covered by one pixel.
    virtual double PixelSize() const = 0;

    // The temporary object drawn over the drawing (not owned); none clears it.
    virtual void SetRubberBand(TGraphicObject* object) = 0;
    // A closed five-point polyline in pixels (the aperture square).
    virtual void SetRubberPolyline(const std::array<TScreenPoint, 5>& points) = 0;
    virtual void HideRubberPolyline() = 0;
    // The selection rectangle between two pixel corners; Stop hides it.
    virtual void SetSelectionRect(TScreenPoint corner1, TScreenPoint corner2) = 0;
    virtual void StopSelectionRect() = 0;
    // The highlighted objects (not owned); an empty list clears the highlight.
    virtual void SetSelection(const std::vector<TGraphicObject*>& objects, bool withControlPoints) = 0;
    // Rubber band, rubber polyline, selection rectangle and highlight cleared.
    virtual void ClearFeedback() = 0;

    virtual void Repaint() = 0;
    // Zoom to the rectangle between two pixel corners (any order).
    virtual void ZoomToScreenRect(int x1, int y1, int x2, int y2) = 0;
    // The point the view looks at, in drawing coordinates; setting it pans.
    virtual TPoint2D ViewCentre() const = 0;
    virtual void SetViewCentre(const TPoint2D& p) = 0;

    virtual void SetCursor(int cursor) = 0;
};

}  // namespace vornik
