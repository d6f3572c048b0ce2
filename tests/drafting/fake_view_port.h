/*
 * Stands in for the program's view port in tests. ScreenToWorld and WorldToScreen are inverse
 * linear maps through Scale and Centre. Every feedback call only stores its arguments in the
 * public fields below, which the tests read after driving the program. ZoomToScreenRect and
 * SetViewCentre change the mapping itself.
 */
#pragma once
// A view port without a window: a plain linear mapping of 0.1 drawing units
// per pixel around a centre at pixel (500, 400), recording the feedback the
// tasks ask for.
#include <cmath>

#include "drafting/view_port.h"

namespace vornik::test {

class FakeViewPort : public ICADViewPort {
public:
    double Scale = 0.1;  // drawing units per pixel
    TPoint2D Centre{0, 0};

    TPoint2D ScreenToWorld(int x, int y) const override {
        // Pixel y grows downward, so it is subtracted: pixel (600, 300) with Centre (0, 0) becomes
        // drawing point (10, 10).
        return Point2D(Centre.X + (x - 500) * Scale, Centre.Y - (y - 400) * Scale);
    }
    TScreenPoint WorldToScreen(const TPoint2D& p) const override {
        // lround takes the nearest pixel, so a point made from a pixel maps back to that same
        // pixel even though 0.1 is not exact in binary.
        return {static_cast<int>(std::lround((p.X - Centre.X) / Scale + 500)),
                static_cast<int>(std::lround(400 - (p.Y - Centre.Y) / Scale))};
    }
    // The pixel of a drawing point, for driving the program.
    TScreenPoint Px(double x, double y) const { return WorldToScreen(Point2D(x, y)); }
    double PixelSize() const override { return Scale; }

    void SetRubberBand(TGraphicObject* object) override { RubberBand = object; }
    void SetRubberPolyline(const std::array<TScreenPoint, 5>& points) override {
        Aperture = points;
        ApertureShown = true;
    }
    void HideRubberPolyline() override { ApertureShown = false; }
    void SetSelectionRect(TScreenPoint a, TScreenPoint b) override {
        BandShown = true;
        Band = {a, b};
    }
    void StopSelectionRect() override { BandShown = false; }
    void SetSelection(const std::vector<TGraphicObject*>& objects, bool) override { Selection = objects; }
    // The repaint and zoom counters and the cursor survive, so a test can count across several
    // tasks.
    void ClearFeedback() override {
        RubberBand = nullptr;
        ApertureShown = false;
        BandShown = false;
        Selection.clear();
    }
    void Repaint() override { ++Repaints; }
    void ZoomToScreenRect(int x1, int y1, int x2, int y2) override {
        ++Zooms;
        // Both corners are turned into drawing points with the old Centre and Scale, before either
        // one is changed.
        const TPoint2D a = ScreenToWorld(x1, y1), b = ScreenToWorld(x2, y2);
        Centre = Point2D((a.X + b.X) / 2, (a.Y + b.Y) / 2);
        // The dragged width is made to span 1000 pixels: 100 pixels at 0.1 gives a Scale of 0.01.
        // The max with 1 stops a zero-width drag from making Scale zero.
        Scale = std::max(std::abs(x2 - x1), 1) * Scale / 1000;
    }
    TPoint2D ViewCentre() const override { return Centre; }
    void SetViewCentre(const TPoint2D& p) override { Centre = p; }
    void SetCursor(int cursor) override { Cursor = cursor; }

    TGraphicObject* RubberBand = nullptr;
    std::array<TScreenPoint, 5> Aperture{};
    bool ApertureShown = false;
    bool BandShown = false;
    std::array<TScreenPoint, 2> Band{};
    std::vector<TGraphicObject*> Selection;
    int Repaints = 0;
    int Zooms = 0;
    int Cursor = 0;
};

}  // namespace vornik::test
