/*
 * Checks TViewCamera and the grid helpers. The camera tests fit a box with ZoomToBox, then convert
 * between world and screen points, pan, zoom by button and wheel, and switch standard views. The
 * grid tests place an area by origin kind and size, move its origin, lay out main lines and
 * sub-lines, and count lines against kGridLineLimit. Each camera gets its viewport before any fit,
 * so pixel sizes follow from the viewport width.
 */
#include "view/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "view/grid.h"

using namespace vornik;

namespace {

TViewCamera Camera(int w = 800, int h = 600) {
    TViewCamera c;
    c.SetViewport(w, h);
    return c;
}

}  // namespace

TEST(ViewCamera, EmptyDrawingFitsTheGridArea) {
    TGridArea area;
    // Origin kind 4 centres the 100 x 100 area, giving -50..50 on both axes.
    SetGridSizeX(area, 4, 100);
    SetGridSizeY(area, 4, 100);
    auto c = Camera();
    c.ZoomToBox(TPoint3D(area.MinX, area.MinY, 0), TPoint3D(area.MaxX, area.MaxY, 0));
    EXPECT_NEAR(c.Target.X, 0, 1e-12);
    EXPECT_NEAR(c.Target.Y, 0, 1e-12);
    // The fit spreads the box diagonal across the viewport width: 100 * sqrt(2) = 141.421356.
    EXPECT_NEAR(c.PixelSize() * c.Width(), 141.421356, 1e-4);
    // The centre pixel is the origin.
    const TPoint3D centre = c.ScreenToWorld(400, 300);
    EXPECT_NEAR(centre.X, 0, 1e-9);
    EXPECT_NEAR(centre.Y, 0, 1e-9);
}

TEST(ViewCamera, OnePointFitsWithoutFailing) {
    auto c = Camera();
    c.ZoomToBox(TPoint3D(5, 7, 0), TPoint3D(5, 7, 0));
    EXPECT_TRUE(std::isfinite(c.SceneScale));
    // A single point has a zero diagonal, yet the scale stays finite, with a pixel size of 2e-9 /
    // 800. The point still maps to the centre pixel.
    EXPECT_NEAR(c.PixelSize(), 2e-9 / 800, 1e-20);
    const auto px = c.WorldToScreen(TPoint2D(5, 7));
    EXPECT_EQ(px.X, 400);
    EXPECT_EQ(px.Y, 300);
}

TEST(ViewCamera, PixelSizeAfterZoomToBox) {
    auto c = Camera(1000, 700);
    c.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    // The diagonal of 30 x 40 is 50, and 50 over 1000 pixels is 0.05. The 700-pixel height plays
    // no part.
    EXPECT_DOUBLE_EQ(c.PixelSize(), 50.0 / 1000);
}

TEST(ViewCamera, WorldAndScreenRoundTrip) {
    auto c = Camera();
    c.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    // Y up in the drawing is up on the screen.
    const auto a = c.WorldToScreen(TPoint2D(15, 20));
    const auto b = c.WorldToScreen(TPoint2D(15, 30));
    // The box centre (15, 20) maps to the centre column, and 10 units higher sits lround(10 /
    // PixelSize()) pixels up.
    EXPECT_EQ(a.X, 400);
    EXPECT_LT(b.Y, a.Y);
    EXPECT_EQ(a.Y - b.Y, static_cast<int>(std::lround(10 / c.PixelSize())));
    const TPoint3D w = c.ScreenToWorld(b.X, b.Y);
    EXPECT_NEAR(w.X, 15, c.PixelSize());
    EXPECT_NEAR(w.Y, 30, c.PixelSize());
    EXPECT_EQ(w.W, 1);
}

TEST(ViewCamera, PanMakesTheDrawingFollowTheMouse) {
    auto c = Camera();
    c.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const TPoint3D under = c.ScreenToWorld(100, 100);
    // Dragging from (100, 100) to (150, 130) moves the target so that the world point first under
    // the mouse is under it again.
    c.Pan(100, 100, 150, 130);
    const TPoint3D now = c.ScreenToWorld(150, 130);
    EXPECT_NEAR(now.X, under.X, 1e-9);
    EXPECT_NEAR(now.Y, under.Y, 1e-9);
}

TEST(ViewCamera, ZoomButtonsAndWheel) {
    auto c = Camera();
    c.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const double ps = c.PixelSize();
    c.ZoomIn();
    // ZoomIn divides the pixel size by 1.25 and ZoomOut divides it by 0.75, so the pair does not
    // cancel out.
    EXPECT_NEAR(c.PixelSize(), ps / 1.25, 1e-12);
    c.ZoomOut();
    EXPECT_NEAR(c.PixelSize(), ps / 1.25 / 0.75, 1e-12);
    // Wheel at the centre keeps the target and scales by 0.9 per notch.
    auto d = Camera();
    d.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    // Delta 120 is one notch. At pixel (400, 300) the target stays at the box centre (15, 20).
    d.WheelZoom(120, 400, 300);
    EXPECT_NEAR(d.Target.X, 15, 1e-9);
    EXPECT_NEAR(d.Target.Y, 20, 1e-9);
    EXPECT_NEAR(d.PixelSize(), ps / 0.9, 1e-12);
}

TEST(ViewCamera, StandardViewsKeepTheDistance) {
    auto c = Camera();
    c.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const double d = c.Distance();
    for (auto v : {TViewCamera::StandardView::Front, TViewCamera::StandardView::Side,
                   TViewCamera::StandardView::Iso, TViewCamera::StandardView::Top}) {
        c.SetStandardView(v);
        EXPECT_NEAR(c.Distance(), d, 1e-7 * d);  // the iso constant is 1/sqrt(3) to 9 digits
    }
    c.SetStandardView(TViewCamera::StandardView::Front);
    // Front leaves the camera at that same distance along negative Y.
    EXPECT_NEAR(c.Offset.Y, -d, 1e-7 * d);
}

// Each case pairs an origin kind with the area expected for a 200 x 100 grid. `name` becomes the
// test name.
struct GridOriginCase {
    const char* name;
    int origin;
    TGridArea expected;
};

class GridOrigin : public ::testing::TestWithParam<GridOriginCase> {};

TEST_P(GridOrigin, AreaBySizes) {
    TGridArea a;
    SetGridSizeX(a, GetParam().origin, 200);
    SetGridSizeY(a, GetParam().origin, 100);
    EXPECT_EQ(a.MinX, GetParam().expected.MinX);
    EXPECT_EQ(a.MinY, GetParam().expected.MinY);
    EXPECT_EQ(a.MaxX, GetParam().expected.MaxX);
    EXPECT_EQ(a.MaxY, GetParam().expected.MaxY);
}

INSTANTIATE_TEST_SUITE_P(Kinds, GridOrigin,
                         ::testing::Values(GridOriginCase{"LowerLeft", 0, {0, 0, 200, 100}},
                                           GridOriginCase{"UpperLeft", 1, {0, -100, 200, 0}},
                                           GridOriginCase{"UpperRight", 2, {-200, -100, 0, 0}},
                                           GridOriginCase{"LowerRight", 3, {-200, 0, 0, 100}},
                                           GridOriginCase{"Centre", 4, {-100, -50, 100, 50}}),
                         [](const ::testing::TestParamInfo<GridOriginCase>& c) {
                             return std::string(c.param.name);
                         });

TEST(Grid, OriginChangeKeepsTheWidths) {
    TGridArea a;
    SetGridSizeX(a, 4, 200);
    SetGridSizeY(a, 4, 100);
    // Kind 2 moves the centred area so that its upper-right corner sits at the origin, and both
    // widths are kept.
    SetGridOrigin(a, 2);
    EXPECT_EQ(a.MinX, -200);
    EXPECT_EQ(a.MinY, -100);
    EXPECT_EQ(a.MaxX, 0);
    EXPECT_EQ(a.MaxY, 0);
}

TEST(Grid, FirstAndLastLinesOfAStepThatDoesNotDivideTheArea) {
    TGridSpec grid;
    SetGridSizeX(grid.Area, 4, 100);
    SetGridSizeY(grid.Area, 4, 100);
    grid.StepX = 3;
    grid.StepY = 10;
    // The area is -50..50 with step 3. The first line is at -48, the first multiple of 3 inside,
    // and the last is at 48. The assertions read Vertical as x, y pairs, so entries 1, 3 and 5 are
    // end Y values. With no sub-divisions set, VerticalSub stays empty.
    const TGridLines g = BuildGridLines(grid);
    ASSERT_GE(g.Vertical.size(), 4u);
    EXPECT_DOUBLE_EQ(g.Vertical.front(), -48);
    EXPECT_DOUBLE_EQ(g.Vertical[g.Vertical.size() - 2], 48);
    // Lines alternate direction so one strip draws them all.
    EXPECT_EQ(g.Vertical[1], -50);
    EXPECT_EQ(g.Vertical[3], 50);
    EXPECT_EQ(g.Vertical[5], 50);
    EXPECT_TRUE(g.VerticalSub.empty());
}

TEST(Grid, SubLinesStopBeforeTheEdge) {
    TGridSpec grid;
    SetGridSizeX(grid.Area, 0, 20);
    SetGridSizeY(grid.Area, 0, 20);
    grid.StepX = grid.StepY = 10;
    grid.SubX = grid.SubY = 2;
    // The area is 0..20 with step 10 halved, so the sub-lines are at 5 and 15. The 8 values are
    // two lines of two x, y points, and index 4 starts the second line.
    const TGridLines g = BuildGridLines(grid);
    // Sub-lines at 5 and 15, none at 25.
    ASSERT_EQ(g.VerticalSub.size(), 8u);
    EXPECT_DOUBLE_EQ(g.VerticalSub[0], 5);
    EXPECT_DOUBLE_EQ(g.VerticalSub[4], 15);
}

TEST(Grid, TinyStepNeedsTheQuestion) {
    TGridSpec grid;
    SetGridSizeX(grid.Area, 4, 100);
    SetGridSizeY(grid.Area, 4, 100);
    grid.StepX = grid.StepY = 0.001;
    // Step 0.001 over 100 units gives about 100000 lines per axis, which is past kGridLineLimit.
    EXPECT_GT(GridLineCount(grid), kGridLineLimit);
    grid.StepX = grid.StepY = 10;
    EXPECT_LE(GridLineCount(grid), kGridLineLimit);
}
