// Drawing with the mouse in the real main window: the view's messages reach
// the CAD program, the commands of the create tool bar start their tasks.
#include "app/cad_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <filesystem>

#include "app/apply_language.h"
#include "app/command_panel/command_panel.h"
#include "app/coord_dialog.h"
#include "app/grid_dialog.h"
#include "app/layer_to_sheet.h"
#include "app/main_window.h"
#include "app/offset_sheet.h"
#include "app/transform_sheet.h"
#include "drafting/tasks.h"
#include "exchange/drawing_import.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "test_support.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

class CadWindowTest : public ::testing::Test {
protected:
    CadWindowTest() : w(config, language, nullptr, &dialogs, false) {
        language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
        w.resize(1000, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Cad().SetGrid().Apply(true);  // steps of 10
    }
    QPoint Px(double x, double y) {
        const auto p = w.Scene().WorldToScreen(Point2D(x, y));
        return {p.X, p.Y};
    }
    QWidget* View() { return w.Scene().Viewer(); }
    // A click near (x, y): a few units off, so grid snap has something to do.
    void Click(double x, double y) {
        const QPoint p = Px(x + 1.5, y - 1.5);
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    void Trigger(const char* action) { w.findChild<QAction*>(action)->trigger(); }
    std::vector<TGraphicObject*> Objects() {
        std::vector<TGraphicObject*> out;
        w.Drawing().Objects.ForEach([&](TGraphicObject& o) { out.push_back(&o); });
        return out;
    }
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w;
};

TEST_F(CadWindowTest, DrawsALineACircleAndAPolylineThatUndoRemovesOneByOne) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    Trigger("sbtLine");
    EXPECT_EQ(w.StatusMessage(), QString::fromStdString(language.StringText("474")));
    Click(0, 0);
    Click(30, 20);
    Trigger("sbtCircle");
    Click(-20, -20);
    Click(-10, -20);
    Trigger("sbtPolyline");
    Click(0, 50);
    Click(40, 50);
    Click(40, 80);
    Trigger("sbtDone");
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    auto* line = dynamic_cast<TLine2D*>(objects[0]);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->ControlPoints.Get(0), Point2D(0, 0));
    EXPECT_EQ(line->ControlPoints.Get(1), Point2D(30, 20));
    auto* circle = dynamic_cast<TCerchio2D*>(objects[1]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->ControlPoints.Get(0), Point2D(-20, -20));
    EXPECT_EQ(circle->ControlPoints.Get(1), Point2D(-10, -20));
    auto* poly = dynamic_cast<TPolyline2D*>(objects[2]);
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->ControlPoints.Get(2), Point2D(40, 80));
    EXPECT_FALSE(w.Cad().Prog().Busy());
    EXPECT_TRUE(w.findChild<QLabel*>("lblCoordinate")->text().startsWith("X: "));
    for (std::size_t left = 2; left + 1 > 0; --left) {
        Trigger("sbtUndo");
        EXPECT_EQ(Objects().size(), left);
    }
}

TEST_F(CadWindowTest, RecentCommandsNewestFirstAndEnterRepeatsTheNewest) {
    w.Cad().EnterPressed();  // empty bar: nothing happens
    EXPECT_FALSE(w.Cad().Prog().Busy());
    Trigger("sbtLine");
    Trigger("sbtCircle");
    Trigger("sbtLine");
    EXPECT_EQ(w.Cad().RecentTags(), (std::vector<int>{201, 401}));
    w.Cad().EscapePressed();
    EXPECT_FALSE(w.Cad().Prog().Busy());
    for (int i = 0; i < 11; ++i) w.Cad().RecentCommandAdd(1000 + i, "", "x", [] {});
    const auto tags = w.Cad().RecentTags();
    ASSERT_EQ(tags.size(), 10u);
    EXPECT_EQ(tags.front(), 1010);
    EXPECT_EQ(tags.back(), 1001);
    w.Cad().RecentCommandAdd(201, "line", "line", [this] { Trigger("sbtLine"); });
    w.Cad().EnterPressed();
    EXPECT_TRUE(w.Cad().Prog().Busy());
    w.Cad().EscapePressed();
}

TEST_F(CadWindowTest, ChosenSubCommandBecomesTheSplitButtonsDefault) {
    auto* button = w.findChild<QAction*>("sbtLine");
    Trigger("mnuLinePolar");
    EXPECT_EQ(w.Cad().Prog().CurrentOperation, TPZ_40PositionObject::StaticClass());
    EXPECT_EQ(w.Cad().Page(), TCadCommands::TValuePageId::PolarLine);
    w.Cad().EscapePressed();
    EXPECT_EQ(button->data().toString(), "mnuLinePolar");
    EXPECT_EQ(button->text(), w.findChild<QAction*>("mnuLinePolar")->text());
    button->trigger();  // the polar line again
    EXPECT_EQ(w.Cad().Prog().CurrentOperation, TPZ_40PositionObject::StaticClass());
    EXPECT_EQ(w.Cad().RecentTags().front(), 202);
    Trigger("mnuSubLine");
    EXPECT_EQ(w.Cad().Prog().CurrentOperation, TPZ_40DrawSizedPrimitive::StaticClass());
    EXPECT_EQ(button->data().toString(), "mnuSubLine");
    w.Cad().EscapePressed();
}

TEST_F(CadWindowTest, PointGridIsPlacedByOneClickAndEditingItsPageRestartsIt) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    Trigger("mnuPointGrid");
    ASSERT_EQ(w.Cad().Page(), TCadCommands::TValuePageId::PointGrid);
    auto* page = w.findChild<QTableWidget*>("SGInfoEdit");
    ASSERT_TRUE(page->isVisible());
    page->item(2, 1)->setText("2");    // points along the angle
    page->item(3, 1)->setText("3,0");  // rows across, with a decimal comma
    EXPECT_EQ(w.Cad().Values.GridPointsAlong, 2);
    EXPECT_EQ(w.Cad().Values.GridRowsAcross, 3);
    page->item(0, 1)->setText("abc");  // not a number: nothing changes
    EXPECT_EQ(w.Cad().Values.GridSpacingAlong, 10);
    EXPECT_TRUE(w.Cad().Prog().Busy());
    Click(20, 30);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_EQ(dynamic_cast<TPunto2D&>(*objects[0]).WorldControlPoint(0), Point2D(20, 30));
    EXPECT_FALSE(page->isVisible());  // the page goes with the operation
    Trigger("sbtUndo");
    EXPECT_TRUE(Objects().empty());
}

TEST_F(CadWindowTest, SnapModeItemsMirrorEachOtherAndAClickOnTheCheckedOneSwitchesSnapOff) {
    TCadCommands& cad = w.Cad();
    cad.SetGrid().Apply(false);
    Trigger("mnuSBMidpoint");
    EXPECT_TRUE(w.findChild<QAction*>("mnuMidPoint")->isChecked());
    EXPECT_EQ(cad.Prog().SnapMode, 11);
    EXPECT_EQ(cad.SnapImage(), 2);
    Trigger("mnuCenter");
    EXPECT_TRUE(w.findChild<QAction*>("mnuSBCenter")->isChecked());
    EXPECT_FALSE(w.findChild<QAction*>("mnuSBMidpoint")->isChecked());
    EXPECT_EQ(cad.Prog().SnapMode, 13);
    Trigger("mnuSnap2Grid");
    EXPECT_TRUE(cad.Prog().Snap2Grid);
    EXPECT_TRUE(w.findChild<QAction*>("mnuSBSnap2Grid")->isChecked());
    EXPECT_EQ(cad.SnapImage(), 3 + 6);
    Trigger("mnuSBCenter");  // the checked one
    EXPECT_FALSE(w.findChild<QAction*>("mnuCenter")->isChecked());
    EXPECT_EQ(cad.Prog().SnapMode, 0);
    EXPECT_EQ(cad.SnapImage(), 6);
    EXPECT_EQ(w.findChild<QAction*>("sbtSnap")->property("imageIndex").toInt(), 6);
    Trigger("sbtUseOrtho");
    EXPECT_TRUE(cad.Prog().UseOrto);
    EXPECT_TRUE(w.findChild<QAction*>("mnuOrtho")->isChecked());
    Trigger("mnuOrtho");
    EXPECT_FALSE(cad.Prog().UseOrto);
    EXPECT_FALSE(w.findChild<QAction*>("sbtUseOrtho")->isChecked());
}

TEST_F(CadWindowTest, CoordinateActsAsALeftClickWithGridSnap) {
    EXPECT_FALSE(w.findChild<QAction*>("mnuCoord")->isEnabled());
    Trigger("sbtLine");
    ASSERT_TRUE(w.findChild<QAction*>("mnuCoord")->isEnabled());
    auto type = [this](const char* x, const char* y) {
        Trigger("mnuCoord");
        TfrmCoord* dlg = w.Cad().CoordDialog();
        ASSERT_NE(dlg, nullptr);
        dlg->findChild<QLineEdit*>("txtCoordX")->setText(x);
        dlg->findChild<QLineEdit*>("txtCoordY")->setText(y);
        dlg->accept();
    };
    type("12.3", "-4");
    type("28", "31");
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto& line = dynamic_cast<TLine2D&>(*objects[0]);
    EXPECT_EQ(line.ControlPoints.Get(0), Point2D(10, 0));
    EXPECT_EQ(line.ControlPoints.Get(1), Point2D(30, 30));
}

TEST_F(CadWindowTest, GridDialogChangesLiveAndCancelSetsTheStepsBack) {
    config.SnapX = config.SnapY = 10;
    config.GridX = config.GridY = 10;
    w.Scene().SetGridStepX(10);
    w.Scene().SetGridStepY(10);
    TCadCommands& cad = w.Cad();
    cad.SetGrid().Apply(false);
    Trigger("mnuSBGridSet");
    TfrmGrid* dlg = cad.GridDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(w.StatusMessage().isEmpty());
    dlg->findChild<QComboBox*>("nol_cboXSnap")->setEditText("2.5");
    EXPECT_EQ(cad.Prog().XSnap, 2.5);
    EXPECT_EQ(cad.Prog().YSnap, 2.5);  // linked
    dlg->findChild<QComboBox*>("nol_cboGridX")->setEditText("5");
    EXPECT_EQ(w.Scene().GridStepY, 5);
    dlg->findChild<QCheckBox*>("chkSnap2Grid")->setChecked(true);
    EXPECT_TRUE(cad.Prog().Snap2Grid);
    EXPECT_TRUE(w.findChild<QAction*>("mnuSnap2Grid")->isChecked());
    dlg->reject();
    EXPECT_EQ(cad.Prog().XSnap, 10);
    EXPECT_EQ(w.Scene().GridStepX, 10);
    EXPECT_TRUE(cad.Prog().Snap2Grid);  // grid snap is no value of the dialog's
    EXPECT_TRUE(w.StatusMessage().isEmpty());

    Trigger("mnuSBGridSet");
    dlg->findChild<QCheckBox*>("chkUnisceSnap")->setChecked(false);
    dlg->findChild<QComboBox*>("nol_cboYSnap")->setEditText("0.5");
    EXPECT_EQ(cad.Prog().XSnap, 10);
    dlg->findChild<QComboBox*>("nol_cboGridX")->setEditText("25");
    dlg->accept();
    EXPECT_EQ(config.SnapY, 0.5);
    EXPECT_EQ(config.SnapX, 10);
    EXPECT_EQ(config.GridX, 25);
}

}  // namespace

TEST_F(CadWindowTest, CoordinateAndGridDialogsFollowAChangeOfLanguage) {
    Trigger("sbtLine");
    Trigger("mnuCoord");
    Trigger("mnuSBGridSet");
    TfrmCoord* coord = w.Cad().CoordDialog();
    TfrmGrid* grid = w.Cad().GridDialog();
    ASSERT_TRUE(coord && grid);
    const QString englishCoord = coord->windowTitle(), englishGrid = grid->windowTitle();
    coord->reject();
    grid->reject();

    language.Open(VORNIK_SOURCE_DIR "/resources", "languages/italiano");
    Trigger("mnuCoord");
    Trigger("mnuSBGridSet");
    EXPECT_EQ(coord->windowTitle(), Q(language.LanguageText("frmCoord", "frmCoord.Caption")));
    EXPECT_EQ(grid->windowTitle(), Q(language.LanguageText("frmGrid", "frmGrid.Caption")));
    EXPECT_NE(coord->windowTitle(), englishCoord);
    EXPECT_NE(grid->windowTitle(), englishGrid);
    coord->reject();
    grid->reject();
}

TEST_F(CadWindowTest, StandardKeysRunTheFileCommandsAndShowInTheToolTips) {
    test::TempDir dir;
    const QString path = QString::fromStdString((dir.path() / "keys.tvd").string());
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(10, 0)));
    dialogs.Files.push_back(path);
    Trigger("mnuSaveAs");
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "keys.tvd"));
    std::filesystem::remove(dir.path() / "keys.tvd");

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Save runs the save dialog too (offering the current name); it is answered here.
    dialogs.Files.push_back(path);
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(dialogs.Files.empty());
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "keys.tvd"));

    const QString saveKeys = QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText);
    EXPECT_TRUE(w.findChild<QAction*>("mnuSave")->toolTip().endsWith("(" + saveKeys + ")"));
    EXPECT_TRUE(w.findChild<QAction*>("sbtUndo")->toolTip().endsWith(
        "(" + QKeySequence(QKeySequence::Undo).toString(QKeySequence::NativeText) + ")"));
    // Escape and Enter stay with the drawing tasks.
    for (QAction* a : w.actions())
        for (const QKeySequence& k : a->shortcuts())
            EXPECT_TRUE(k != QKeySequence(Qt::Key_Escape) && k != QKeySequence(Qt::Key_Return))
                << a->objectName().toStdString();
}

// The info grid: an object picked in the view shows its data; Apply writes an
// edit back as one undo step; a wrong value is refused with a message.
TEST_F(CadWindowTest, SelectedCircleIsEditedInTheGridAndUndone) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    Trigger("sbtCircle");
    Click(0, 0);
    Click(10, 0);
    ASSERT_EQ(Objects().size(), 1u);
    auto* grid = w.findChild<QTableWidget*>("SGInfoEdit");
    auto* apply = w.findChild<QPushButton*>("btnInfoApply");

    Trigger("sbtSelEntity");
    Click(10, 0);  // on the circle's edge
    EXPECT_FALSE(w.Cad().Prog().Busy());
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Circle");
    EXPECT_EQ(grid->item(1, 0)->text(), "Radius");
    EXPECT_EQ(grid->item(1, 1)->text(), QString::fromStdString(config.FormatNumber(10)));
    EXPECT_TRUE(apply->isVisible());

    // A zero radius is refused: a message, nothing changed, nothing to undo.
    const std::size_t steps = w.Undo().Entries().size();
    dialogs.Shown.clear();
    grid->item(1, 1)->setText("0");
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains(QString::fromStdString(language.StringText("1490"))));
    EXPECT_EQ(w.Undo().Entries().size(), steps);
    auto* circle = dynamic_cast<TCerchio2D*>(Objects()[0]);
    EXPECT_EQ(circle->ControlPoints.Get(1), Point2D(10, 0));

    grid->item(1, 1)->setText("7,5");  // a decimal comma is a point
    QTest::mouseClick(apply, Qt::LeftButton);
    circle = dynamic_cast<TCerchio2D*>(Objects()[0]);
    EXPECT_EQ(circle->ControlPoints.Get(1), Point2D(7.5, 0));
    EXPECT_EQ(w.Undo().Entries().size(), steps + 1);

    Trigger("sbtUndo");
    EXPECT_FALSE(grid->isVisible());
    circle = dynamic_cast<TCerchio2D*>(Objects()[0]);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->ControlPoints.Get(1), Point2D(10, 0));
}

// While a line is drawn the grid follows the cursor; the distance command
// leaves its result shown.
TEST_F(CadWindowTest, LivePagesWhileDrawingAndMeasuring) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    auto* grid = w.findChild<QTableWidget*>("SGInfoEdit");
    Trigger("sbtLine");
    Click(0, 0);
    QTest::mouseMove(View(), Px(30 + 1.5, 40 - 1.5));
    ASSERT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Line");
    EXPECT_EQ(grid->item(3, 0)->text(), "Length");
    EXPECT_EQ(grid->item(3, 1)->text(), QString::fromStdString(config.FormatNumber(50)));
    EXPECT_FALSE(w.findChild<QPushButton*>("btnInfoApply")->isVisible());
    Click(30, 40);
    EXPECT_FALSE(grid->isVisible());

    Trigger("sbtDistance");
    Click(0, 0);
    Click(0, 20);
    EXPECT_TRUE(grid->isVisible());
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Distance");
    EXPECT_EQ(grid->item(3, 1)->text(), QString::fromStdString(config.FormatNumber(20)));
    EXPECT_EQ(grid->item(4, 1)->text(), QString::fromStdString(config.FormatNumber(90)));
}

// Offset: a picked rectangle's parallel shows in red while the distance and
// side change; OK in move mode puts it in the rectangle's place, and one
// undo brings the rectangle back alone.
TEST_F(CadWindowTest, OffsetPreviewsThenReplacesTheSourceAsOneUndoStep) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TFrame2D>(-1, TPoint2D(0, 0), TPoint2D(40, 20)));
    w.Scene().Rebuild(false);
    Trigger("sbtOffset");
    TOffsetSheet& sheet = w.OffsetSheet();
    ASSERT_TRUE(w.ToolWin().isVisible());
    const QPoint p = Px(40, 10);
    QTest::mouseMove(View(), p);
    QTest::mousePress(View(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    ASSERT_EQ(sheet.Result().Outcome, TOffsetOutcome::Made);
    EXPECT_GT(w.Scene().MarkerContainer.SegmentCount(), 0u);
    sheet.txtOffsetDist->setText("12");  // inward past the half height: nothing left
    sheet.sbtFlipOffset->click();
    EXPECT_EQ(sheet.Result().Outcome, TOffsetOutcome::Vanished);
    EXPECT_FALSE(sheet.lblOffsetReport->text().isEmpty());
    sheet.txtOffsetDist->setText("2");
    ASSERT_EQ(sheet.Result().Objects.size(), 1u);  // inside: sharp corners, one polyline
    sheet.rbtOffsetMove->setChecked(true);
    sheet.sbtOffsetOk->click();
    EXPECT_FALSE(w.ToolWin().isVisible());
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* poly = dynamic_cast<TPolyline2D*>(objects[0]);
    ASSERT_NE(poly, nullptr);
    poly->UpdateExtension();
    EXPECT_NEAR(RectNormalize(poly->Box).SecondEdge.X, 38, 1e-9);
    Trigger("sbtUndo");
    objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(dynamic_cast<TFrame2D*>(objects[0]), nullptr);
}

// Through a point: a click beside the rectangle sets the distance and the
// side; three copies go out at 1, 2 and 3 times it.
TEST_F(CadWindowTest, OffsetThroughAClickedPointInCopies) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TFrame2D>(-1, TPoint2D(0, 0), TPoint2D(40, 20)));
    w.Scene().Rebuild(false);
    Trigger("sbtOffset");
    TOffsetSheet& sheet = w.OffsetSheet();
    for (const QPoint& p : {Px(40, 10), Px(20, 30)}) {
        if (p == Px(20, 30)) sheet.sbtOffsetThrough->click();
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    EXPECT_NEAR(sheet.txtOffsetDist->text().toDouble(), 10, 1e-6) << "the click lands on the grid at y 30";
    sheet.sedOffsetCopies->setValue(3);
    // Outward: four sides and four round corners each.
    ASSERT_EQ(sheet.Result().Objects.size(), 3u * 8u);
    sheet.sbtOffsetOk->click();
    EXPECT_EQ(Objects().size(), 1u + 3u * 8u);
    Trigger("sbtUndo");
    EXPECT_EQ(Objects().size(), 1u) << "the copies are one undo step";
}

// The circle of the fillet radius touching two lines: the radius is the
// value page's, the lines stay.
TEST_F(CadWindowTest, CircleTouchingTwoLinesTakesTheFilletRadius) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(60, 0)));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(0, 60)));
    w.Scene().Rebuild(false);
    w.Cad().Values.FilletRadius = 10;
    Trigger("mnuCircleTan2");
    for (const QPoint& p : {Px(30, 0), Px(0, 30)}) {
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    auto& circle = dynamic_cast<TCerchio2D&>(*objects.back());
    EXPECT_NEAR(circle.WorldControlPoint(0).X, 10, 1e-9);
    EXPECT_NEAR(circle.WorldControlPoint(0).Y, 10, 1e-9);
    EXPECT_NEAR(dynamic_cast<TLine2D&>(*objects[0]).WorldControlPoint(0).X, 0, 1e-12) << "the lines stay";
}

// Move to a layer by picks (OK ends the selection), then copy by a window;
// each is one undo step and the sheet says how many went where.
TEST_F(CadWindowTest, LayerSheetMovesPickedObjectsAndCopiesAWindowOfThem) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(40, 0)));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 20), TPoint2D(40, 20)));
    w.Scene().Rebuild(false);
    Trigger("mnuChangeLayer");
    TLayerToSheet& sheet = w.LayerToSheet();
    ASSERT_TRUE(w.ToolWin().isVisible());
    EXPECT_EQ(sheet.cboLayerTo->count(), 256);
    sheet.cboLayerTo->setCurrentIndex(5);
    sheet.sbtCLSel->click();
    for (const QPoint& p : {Px(20, 0), Px(20, 20)}) {
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    sheet.sbtCLOK->click();
    for (TGraphicObject* o : Objects()) EXPECT_EQ(o->Layer, 5);
    EXPECT_EQ(sheet.lblCLReport->text(), "2 objects moved to layer 5");
    Trigger("sbtUndo");
    for (TGraphicObject* o : Objects()) EXPECT_EQ(o->Layer, 0);

    Trigger("mnuChangeLayer");
    sheet.cboLayerTo->setCurrentIndex(7);
    sheet.rbtCLCopy->setChecked(true);
    sheet.sbtCLWSel->click();
    const QPoint a = Px(-10, -10), b = Px(50, 30);
    QTest::mouseMove(View(), a);
    QTest::mousePress(View(), Qt::LeftButton, {}, a);
    QTest::mouseMove(View(), b);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, b);
    const auto objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[2]->Layer, 7);
    EXPECT_EQ(sheet.lblCLReport->text(), "2 objects copied to layer 7");
}

// Show end points marks both ends of each object; the next command clears them.
TEST_F(CadWindowTest, ShowEndPointsMarksUntilTheNextCommand) {
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(40, 0)));
    w.Drawing().AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D(0, 0), TPoint2D(10, 0)));
    Trigger("mnuShowEndPt");
    EXPECT_TRUE(w.Cad().MarksShown());
    EXPECT_EQ(w.StatusMessage(), "Start and end points of 2 objects marked");
    Trigger("sbtLine");
    EXPECT_FALSE(w.Cad().MarksShown());
}

// The construction commands from the Draw menu: a tangent of two circles,
// then a perpendicular onto an ellipse refused with a message.
TEST_F(CadWindowTest, ConstructionCommandsAddTheirLineOrSayWhyNot) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D(-40, 0), TPoint2D(-30, 0)));
    w.Drawing().AddObject(-1, std::make_unique<TCerchio2D>(-1, TPoint2D(40, 0), TPoint2D(50, 0)));
    w.Scene().Rebuild(false);
    Trigger("mnuLineTan2");
    for (const QPoint& p : {Px(-40, 10), Px(40, 10)}) {
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    auto& line = dynamic_cast<TLine2D&>(*objects.back());
    EXPECT_NEAR(line.WorldControlPoint(0).Y, 10, 1e-9);
    EXPECT_NEAR(line.WorldControlPoint(1).X, 40, 1e-9);
    EXPECT_EQ(w.findChild<QAction*>("sbtConstruct")->data().toString(), "mnuLineTan2");

    w.Drawing().AddObject(-1, std::make_unique<TEllipse2D>(-1, TPoint2D(-20, 30), TPoint2D(20, 50)));
    w.Scene().Rebuild(false);
    dialogs.Shown.clear();
    Trigger("mnuLinePerp");
    for (const QPoint& p : {Px(0, 50), Px(0, 80)}) {
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    EXPECT_EQ(Objects().size(), 4u);
    ASSERT_FALSE(dialogs.Shown.isEmpty());
    EXPECT_TRUE(dialogs.Shown.back().contains(QString::fromStdString(language.StringText("432"))));
}

// Export the selection: the picked line alone goes to the file.
TEST_F(CadWindowTest, ExportSelectionWritesOnlyThePickedObjects) {
    test::TempDir dir;
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(-50, 0), TPoint2D(-10, 0)));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(10, 30), TPoint2D(50, 30)));
    w.Scene().Rebuild(false);
    Trigger("mnuExportSel");
    const QPoint p = Px(30, 30);
    QTest::mouseMove(View(), p);
    QTest::mousePress(View(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    const auto file = dir.path() / "picked.dxf";
    dialogs.Files.push_back(QString::fromStdString(file.string()));
    w.Cad().EnterPressed();
    ASSERT_TRUE(std::filesystem::exists(file));
    TPZ_01Cmp2D back;
    ASSERT_EQ(ImportDrawing(file, {}, back).Objects, 1);
    TRect2D box = kEmptyRect2D;
    back.GetExtension(box);
    EXPECT_NEAR(box.FirstEdge.X, 10, 1e-6);
}

// Two crossing lines drawn with the mouse, trimmed into a corner, the corner
// filleted; two undos bring the crossing back, two redos the fillet.
TEST_F(CadWindowTest, TrimThenFilletAndUndoRedoBothSteps) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    const auto pick = [&](double x, double y) {
        const QPoint p = Px(x, y);
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    };
    Trigger("sbtLine");
    Click(-50, 0);
    Click(50, 0);
    Trigger("sbtLine");
    Click(0, -50);
    Click(0, 50);
    w.Cad().EscapePressed();
    ASSERT_EQ(Objects().size(), 2u);
    const auto saved = [&] {
        test::TempDir d;
        w.Drawing().SaveToFile(d.path() / "s.tvd");
        return test::ReadText(d.path() / "s.tvd");
    };
    const auto crossing = saved();
    // Keep the right half of the horizontal line and the upper half of the vertical one.
    Trigger("sbtTrim");
    pick(30, 0);
    pick(0, 30);
    const auto trimmed = saved();
    ASSERT_NE(trimmed, crossing);
    w.Cad().Values.FilletRadius = 10;
    Trigger("sbtFillet");
    pick(30, 0);
    pick(0, 30);
    ASSERT_EQ(Objects().size(), 3u);
    auto* arc = dynamic_cast<TArco2D*>(Objects().back());
    ASSERT_NE(arc, nullptr);
    EXPECT_NEAR(arc->GetArcGeometry().R, 10, 1e-9);
    const auto filleted = saved();
    Trigger("sbtUndo");
    EXPECT_EQ(saved(), trimmed);
    Trigger("sbtUndo");
    EXPECT_EQ(saved(), crossing);
    Trigger("sbtRedo");
    Trigger("sbtRedo");
    EXPECT_EQ(Objects().size(), 3u);
    EXPECT_EQ(saved(), filleted);
}

// Translate with typed numbers: three copies 10 apart, one undo step.
TEST_F(CadWindowTest, TranslateSheetMakesTypedCopies) {
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.Drawing().AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(0, 0), TPoint2D(0, 20)));
    w.Scene().Rebuild(false);
    Trigger("sbtTranslate");
    const QPoint p = Px(0, 10);
    QTest::mouseMove(View(), p);
    QTest::mousePress(View(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    w.Cad().EnterPressed();  // the selection is complete
    TTransformSheet& sheet = w.TransformSheet();
    ASSERT_TRUE(sheet.IsOpen());
    Click(0, 0);  // the base point
    sheet.rbtTransCopy->setChecked(true);
    sheet.txtTransRepeat->setValue(3);
    sheet.txtTransDx->setText("10");
    emit sheet.txtTransDx->textEdited("10");
    sheet.sbtTransOk->click();
    EXPECT_FALSE(sheet.IsOpen());
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 4u);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(dynamic_cast<TLine2D&>(*objects[static_cast<std::size_t>(k)]).WorldControlPoint(0).X,
                    10.0 * k, 1e-6);
    Trigger("sbtUndo");
    EXPECT_EQ(Objects().size(), 1u);
}
