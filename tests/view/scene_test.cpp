/*
 * Checks TPZScene built with OpenGL off, so a placeholder viewer paints the display containers.
 * The scene builds its grid only while grid updates are on, and asks ConfirmManyGridLines before
 * building too many lines. It counts overlay redraws, keeps the rubber-band rectangle and maps
 * mouse drags to pan or zoom. Rebuild clears DrawingContainer and then runs the DrawAll callback,
 * whose DrawObject calls turn objects into batches styled by the Layers callback. The last test
 * covers TDisplayContainer appends, which merge batches of the same style.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <set>

#include "config/paths.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/stl_surface.h"
#include "model/vector_text.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

// The viewer is resized and Resized is called, so the camera works in an 800 x 600 viewport.
struct SceneFixture : ::testing::Test {
    QWidget panel;
    TPZScene scene{&panel, false};
    SceneFixture() {
        scene.Viewer()->resize(800, 600);
        scene.Resized(800, 600);
    }
};

}  // namespace

TEST_F(SceneFixture, UsesThePlaceholderWithoutOpenGL) {
    EXPECT_FALSE(scene.UsesOpenGL());
    EXPECT_EQ(scene.Viewer()->objectName(), "GraphicView");
    EXPECT_EQ(scene.Viewer()->cursor().shape(), Qt::CrossCursor);
}

TEST_F(SceneFixture, ManyGridLinesAskFirstAndNoLeavesNoGrid) {
    int asked = 0;
    // The callback counts each question and always declines, so the tiny steps leave the grid
    // empty. Step 10 is under the limit and builds a grid.
    scene.ConfirmManyGridLines = [&] {
        ++asked;
        return false;
    };
    scene.SetGridUpdates(true);
    scene.SetGridStepX(0.001);
    scene.SetGridStepY(0.001);
    EXPECT_GE(asked, 1);
    EXPECT_TRUE(scene.GridContainer.Empty());
    scene.SetGridStepX(10);
    scene.SetGridStepY(10);
    EXPECT_FALSE(scene.GridContainer.Empty());
}

TEST_F(SceneFixture, GridIsBuiltOnlyOnceUpdatesAreOn) {
    // Steps set while updates are off build nothing, and turning updates on builds 22 segments at
    // once.
    scene.SetGridStepX(10);
    scene.SetGridStepY(10);
    EXPECT_TRUE(scene.GridContainer.Empty());
    scene.SetGridUpdates(true);
    EXPECT_EQ(scene.GridContainer.SegmentCount(), 22u);
}

TEST_F(SceneFixture, ClearOverlayWhenNothingShownDoesNotRedraw) {
    const int before = scene.OverlayRedraws();
    // With nothing shown, clearing does not redraw. ShowSelection and the later clear redraw once
    // each, which gives before + 2.
    scene.ClearOverlay();
    EXPECT_EQ(scene.OverlayRedraws(), before);
    scene.ShowSelection(true);
    EXPECT_EQ(scene.OverlayFlags & TPZScene::kOverlaySelection, TPZScene::kOverlaySelection);
    scene.ClearOverlay();
    EXPECT_EQ(scene.OverlayFlags, TPZScene::kOverlayNone);
    EXPECT_EQ(scene.OverlayRedraws(), before + 2);
}

TEST_F(SceneFixture, BandRectangleCorners) {
    // The corners are opposite ones. The band is stored as five points, a closed loop that starts
    // and ends at corner 1.
    scene.SetBandCorner1(QPoint(10, 20));
    scene.SetBandCorner2(QPoint(50, 60));
    EXPECT_EQ(scene.BandRectangle[0], QPoint(10, 20));
    EXPECT_EQ(scene.BandRectangle[1], QPoint(50, 20));
    EXPECT_EQ(scene.BandRectangle[2], QPoint(50, 60));
    EXPECT_EQ(scene.BandRectangle[3], QPoint(10, 60));
    EXPECT_EQ(scene.BandRectangle[4], QPoint(10, 20));
}

TEST_F(SceneFixture, ShiftWithCtrlPans) {
    scene.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const double ps = scene.PixelSize();
    scene.PreviousMouse = QPoint(100, 100);
    // The mouse moves 20 pixels right. Ctrl with Shift pans, so the target X moves 20 pixels'
    // worth away from 15 and the scale stays the same.
    scene.Navigate(QPoint(120, 100), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(scene.PixelSize(), ps);
    EXPECT_NEAR(scene.Camera.Target.X, 15 - 20 * ps, 1e-9);
}

TEST_F(SceneFixture, CtrlDragUpZoomsIn) {
    scene.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const double ps = scene.PixelSize();
    scene.PreviousMouse = QPoint(100, 100);
    // A 10-pixel drag upward with Ctrl alone divides the pixel size by 1.1 once per pixel.
    scene.Navigate(QPoint(100, 90), Qt::ControlModifier);
    EXPECT_NEAR(scene.PixelSize(), ps / std::pow(1.1, 10), 1e-12);
}

TEST_F(SceneFixture, RebuildDrawsEveryObjectInItsLayerColour) {
    TLine2D line(1, TPoint2D(0, 0), TPoint2D(10, 0));
    TPunto2D point(2, TPoint2D(5, 5));
    // Red is read from the low byte, so 0x0000FF gives TRgba{1, 0, 0, 1}, and width 2 carries over
    // to the batch.
    scene.Layers = [](int) { return TLayerLook{0x0000FF, 2}; };  // red
    scene.DrawAll = [&] {
        scene.DrawObject(line);
        scene.DrawObject(point);
    };
    scene.Rebuild(false);
    ASSERT_EQ(scene.DrawingContainer.Batches().size(), 2u);
    EXPECT_EQ(scene.DrawingContainer.Batches()[0].style.Color, (TRgba{1, 0, 0, 1}));
    EXPECT_EQ(scene.DrawingContainer.Batches()[0].style.Width, 2);
    EXPECT_EQ(scene.DrawingContainer.Batches()[1].kind, TDisplayBatch::Points);
    EXPECT_EQ(scene.DrawingContainer.Batches()[1].pointSize, 5);
    // Without DrawAll, Rebuild leaves the container empty rather than keeping the last drawing.
    scene.DrawAll = nullptr;
    scene.Rebuild(false);
    EXPECT_TRUE(scene.DrawingContainer.Empty());
}

namespace {

// A unit square of two triangles in the XY plane, normals left at zero as
// many STL writers leave them.
std::vector<TStlTriangle> UnitSquareMesh() {
    TStlTriangle a, b;
    a.Vertices = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}};
    b.Vertices = {{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    return {a, b};
}

QImage Grab(QWidget* w) {
    QImage image(w->size(), QImage::Format_ARGB32);
    w->render(&image);
    return image;
}

}  // namespace

TEST_F(SceneFixture, SurfacesAreTransformedWithNormalsFromTheirCorners) {
    TPZ_STLSurf surf(1);
    surf.Mesh = UnitSquareMesh();
    TMatrix4 m;
    // The negative Y scale reverses the winding of each triangle. Normals computed from the
    // corners therefore point to -Z, even though the stored ones are zero.
    m.Scale(10, -10, 1);  // mirrored: the triangles turn over
    m.Translate(5, 0, 0);
    surf.SetModelTransform(m);
    scene.Layers = [](int) { return TLayerLook{0x00FF00, 1}; };
    scene.DrawObject(surf);
    ASSERT_EQ(scene.DrawingContainer.Batches().size(), 1u);
    const TDisplayBatch& b = scene.DrawingContainer.Batches()[0];
    EXPECT_EQ(b.kind, TDisplayBatch::Surface);
    // Two triangles of three vertices at three floats each make 18 values. Scaling comes before
    // translation, so x spans 5..15 and y spans -10..0.
    ASSERT_EQ(b.xyz.size(), 18u);
    ASSERT_EQ(b.normals.size(), 18u);
    float maxX = -1e9f, minY = 1e9f;
    for (std::size_t i = 0; i < 18; i += 3) {
        maxX = std::max(maxX, b.xyz[i]);
        minY = std::min(minY, b.xyz[i + 1]);
        EXPECT_FLOAT_EQ(b.normals[i + 2], -1) << "normal of vertex " << i / 3;
    }
    EXPECT_FLOAT_EQ(maxX, 15);
    EXPECT_FLOAT_EQ(minY, -10);
}

TEST_F(SceneFixture, PlaceholderPaintsSurfacesAndBitmaps) {
    TPZ_STLSurf surf(1);
    surf.Mesh = UnitSquareMesh();
    TMatrix4 m;
    m.Scale(40, 40, 1);
    surf.SetModelTransform(m);
    // A red image to the right of the surface.
    TBitmap2D bmp(2, TRaster32(4, 4, 0xFFFF0000u), TPoint2D(60, 0), TPoint2D(100, 40));
    bmp.Alpha = 1;
    scene.Layers = [](int) { return TLayerLook{0x00FF00, 1}; };  // green
    scene.DrawAll = [&] {
        scene.DrawObject(surf);
        scene.DrawObject(bmp);
    };
    scene.Rebuild(false);
    // After fitting both objects, the widget is rendered into an image and sampled at the surface
    // centre (20, 20) and the image centre (80, 20).
    scene.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(100, 40, 0));
    const QImage image = Grab(scene.Viewer());
    const auto at = [&](double x, double y) {
        const auto p = scene.WorldToScreen(TPoint2D(x, y));
        return QColor(image.pixel(p.X, p.Y));
    };
    const QColor surface = at(20, 20), picture = at(80, 20);
    EXPECT_GT(surface.green(), 200) << surface.name().toStdString();  // faces the screen: full light
    EXPECT_LT(surface.red(), 60);
    EXPECT_GT(picture.red(), 200) << picture.name().toStdString();
    EXPECT_LT(picture.green(), 60);
}

TEST_F(SceneFixture, TheShippedSampleShowsEveryKindOfObject) {
    RegisterStartupFonts(ProgramFolder());
    TPZ_01Cmp2D drawing;
    drawing.LoadFromFile(VORNIK_SOURCE_DIR "/resources/samples/sample_shapes.tvd", false);
    scene.Layers = [&](int layer) {
        const TLayerPen& pen = drawing.Layers[layer].Pen();
        return TLayerLook{pen.Color, pen.Width};
    };
    // Every object in the drawing goes through DrawObject, in its layer's pen.
    scene.DrawAll = [&] { drawing.Objects.ForEach([&](TGraphicObject& o) { scene.DrawObject(o); }); };
    scene.Rebuild(false);
    std::set<TDisplayBatch::Kind> kinds;
    std::size_t lineColours = 0;
    for (const TDisplayBatch& b : scene.DrawingContainer.Batches()) {
        kinds.insert(b.kind);
        if (b.kind == TDisplayBatch::Lines) ++lineColours;
    }
    // Only these three batch kinds may appear. The one picture lands in Images, not in a batch.
    EXPECT_EQ(kinds, (std::set<TDisplayBatch::Kind>{TDisplayBatch::Lines, TDisplayBatch::Points,
                                                     TDisplayBatch::Triangles}));
    EXPECT_GE(lineColours, 4u);  // lines, curves, fill outlines and text each in their layer's pen
    EXPECT_EQ(scene.DrawingContainer.Images().size(), 1u);
}

// Appending joins batches of the same kind and style, keeps the others apart,
// and tells the view to upload again; a moved array is taken over whole.
TEST(DisplayContainer, AppendJoinsBatchesOfTheSameStyle) {
    // `a` holds one red segment. `b` holds two red segments, one blue segment and one red point.
    const TShapeStyle red{TRgba{1, 0, 0, 1}, 1}, blue{TRgba{0, 0, 1, 1}, 2};
    TDisplayContainer a, b;
    a.Segments(std::vector<float>{0, 0, 0, 1, 0, 0}, red);
    b.Segments(std::vector<float>{1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0}, red);
    b.Segments(std::vector<float>{0, 0, 0, 0, 5, 0}, blue);
    b.Point(TPoint3D(3, 3, 0), red, 4);
    const auto before = a.Revision();
    a.Append(b);
    EXPECT_GT(a.Revision(), before);
    EXPECT_EQ(a.SegmentCount(), 4u);
    ASSERT_EQ(a.Batches().size(), 3u);
    // The red segments of `a` and `b` join into 18 floats, and index 6 is the first value from
    // `b`. The blue lines and the point stay apart, three batches in all.
    EXPECT_EQ(a.Batches()[0].xyz.size(), 18u);  // both red line batches, in order
    EXPECT_EQ(a.Batches()[0].xyz[6], 1);
    EXPECT_EQ(b.SegmentCount(), 3u);  // the source keeps its own
    std::vector<float> big(600, 0.5f);
    const float* data = big.data();
    TDisplayContainer c;
    c.Segments(std::move(big), blue);
    // A moved array of 600 floats (100 segments) keeps its buffer. One more segment in the same
    // style joins it, making 101.
    EXPECT_EQ(c.Batches()[0].xyz.data(), data);
    c.Segments(std::vector<float>(6, 1.0f), blue);
    EXPECT_EQ(c.SegmentCount(), 101u);
}
