#pragma once
// The drawing view's orthographic camera and its pixel/world conversions,
// free of any GL or Qt type so the maths can be tested on its own.
//
// The camera looks at a target point from an offset (the camera position
// relative to the target) with Z up. The visible width in drawing units is
// 10 / SceneScale, so one pixel covers 10 / (SceneScale x viewer width)
// drawing units. Pixels count from the viewer's top-left corner, X right,
// Y down; drawing coordinates have Y up.
#include <array>

#include "geometry/point.h"

namespace vornik {

// A 4x4 matrix for row vectors (p' = p x M), as the drawing model uses.
using TViewMatrix = std::array<double, 16>;

class TViewCamera {
public:
    // Camera defaults of the drawing view: looking down on the XY plane
    // from 100 units above, a hair towards -Y so that "up" (Z) is defined.
    TViewCamera();

    // The viewer's client size in pixels (at least 1 x 1).
    void SetViewport(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    TPoint3D Target;                   // the point looked at
    TPoint3D Offset{0, -0.0001, 100};  // camera position - target
    double SceneScale = 0.3;
    double DepthOfView = 300;

    // Modelview and projection for row vectors; a point goes p x MV x P.
    TViewMatrix ModelView() const;
    TViewMatrix Projection() const;
    // The modelview without its translation (the camera's rotation).
    TViewMatrix Rotation() const;

    // Drawing point to pixel: nearest integers of W (v.X / 2 + 0.5) across and
    // H - H (v.Y / 2 + 0.5) down, v = (X, Y, Z, 1) x MV x P (no division by w).
    struct Pixel {
        int X = 0, Y = 0;
    };
    Pixel WorldToScreen(const TPoint3D& p) const;
    Pixel WorldToScreen(const TPoint2D& p) const { return WorldToScreen(TPoint3D(p.X, p.Y, 0)); }
    // The same without rounding, for drawing.
    void WorldToScreenF(const TPoint3D& p, double& x, double& y) const;
    // The ray through pixel (x, H - y) from depth 0 to depth 1 cut with the
    // plane Z = 0; W = 1. A ray parallel to the plane gives its near point.
    TPoint3D ScreenToWorld(double x, double y) const;
    // Drawing units covered by one pixel.
    double PixelSize() const { return 10.0 / (SceneScale * width_); }

    // Centres on the box and scales it so that the viewer's width spans the
    // box's diagonal; a box of zero size counts as half-diagonal 1e-9.
    void ZoomToBox(const TPoint3D& p1, const TPoint3D& p2);
    // The rectangle of pixels (any corner order) through ZoomToBox.
    void ZoomToScreenRect(int x1, int y1, int x2, int y2);
    // Scene scale x f, camera distance and depth x 1/f (f > 1 zooms in).
    void ZoomBy(double f);
    // The tool-bar zoom steps: in x1.25, out x0.75 (position and depth by 0.8
    // and 1.3333334 as the buttons always did).
    void ZoomIn();
    void ZoomOut();
    // Mouse wheel at pixel (mx, my): f = 0.9^(delta / 120); the point under
    // the cursor moves towards the centre by the factor, then ZoomBy(f).
    void WheelZoom(int delta, int mx, int my);
    // The target moves so that the drawing follows the mouse from the
    // previous pixel to the current one.
    void Pan(int prevX, int prevY, int curX, int curY);
    // The camera turns around the target: pitch and turn in degrees.
    void Orbit(double pitchDegrees, double turnDegrees);

    enum class StandardView { Top, Front, Side, Iso };
    void SetStandardView(StandardView v);
    double Distance() const;

private:
    int width_ = 1, height_ = 1;
};

// Row-vector matrix helpers shared by the view.
TViewMatrix MultiplyViewMatrix(const TViewMatrix& a, const TViewMatrix& b);
std::array<double, 4> TransformRow(const std::array<double, 4>& v, const TViewMatrix& m);

}  // namespace vornik
