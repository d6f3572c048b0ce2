#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QWidget>

#include "model/primitives.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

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
    scene.SetGridStepX(10);
    scene.SetGridStepY(10);
    EXPECT_TRUE(scene.GridContainer.Empty());
    scene.SetGridUpdates(true);
    EXPECT_EQ(scene.GridContainer.SegmentCount(), 22u);
}

TEST_F(SceneFixture, ClearOverlayWhenNothingShownDoesNotRedraw) {
    const int before = scene.OverlayRedraws();
    scene.ClearOverlay();
    EXPECT_EQ(scene.OverlayRedraws(), before);
    scene.ShowSelection(true);
    EXPECT_EQ(scene.OverlayFlags & TPZScene::kOverlaySelection, TPZScene::kOverlaySelection);
    scene.ClearOverlay();
    EXPECT_EQ(scene.OverlayFlags, TPZScene::kOverlayNone);
    EXPECT_EQ(scene.OverlayRedraws(), before + 2);
}

TEST_F(SceneFixture, BandRectangleCorners) {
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
    scene.Navigate(QPoint(120, 100), Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(scene.PixelSize(), ps);
    EXPECT_NEAR(scene.Camera.Target.X, 15 - 20 * ps, 1e-9);
}

TEST_F(SceneFixture, CtrlDragUpZoomsIn) {
    scene.ZoomToBox(TPoint3D(0, 0, 0), TPoint3D(30, 40, 0));
    const double ps = scene.PixelSize();
    scene.PreviousMouse = QPoint(100, 100);
    scene.Navigate(QPoint(100, 90), Qt::ControlModifier);
    EXPECT_NEAR(scene.PixelSize(), ps / std::pow(1.1, 10), 1e-12);
}

TEST_F(SceneFixture, RebuildDrawsEveryObjectInItsLayerColour) {
    TLine2D line(1, TPoint2D(0, 0), TPoint2D(10, 0));
    TPunto2D point(2, TPoint2D(5, 5));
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
    scene.DrawAll = nullptr;
    scene.Rebuild(false);
    EXPECT_TRUE(scene.DrawingContainer.Empty());
}
