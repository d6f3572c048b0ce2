// The text commands in the real main window: the sheet converts the text, the
// text follows the mouse and a click places it as polylines.
#include "app/text_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "app/cad_commands.h"
#include "app/command_panel/command_panel.h"
#include "app/grid_dialog.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

class TextSheetTest : public ::testing::Test {
protected:
    TextSheetTest() : w(config, language, nullptr, &dialogs, false) {
        language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
        w.resize(1000, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.Cad().SetGrid().Apply(true);  // steps of 10
        w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
        dialogs.Shown.clear();
    }
    QPoint Px(double x, double y) {
        const auto p = w.Scene().WorldToScreen(Point2D(x, y));
        return {p.X, p.Y};
    }
    QWidget* View() { return w.Scene().Viewer(); }
    void Click(double x, double y) {
        const QPoint p = Px(x + 1.5, y - 1.5);  // off the grid, which snaps it back
        QTest::mouseMove(View(), p);
        QTest::mousePress(View(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(View(), Qt::LeftButton, {}, p);
    }
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w;
};

}  // namespace

TEST_F(TextSheetTest, PlacesHiAsClosedPolylinesOfTheCurrentLayerInOneUndoStep) {
    TTextSheet& text = w.TextSheet();
    w.Drawing().CurrentLayer = 4;
    w.findChild<QAction*>("mnuTextTT")->trigger();
    ASSERT_TRUE(w.ToolWin().IsShowing());
    EXPECT_EQ(w.ToolWin().windowTitle(), "TrueType text");
    EXPECT_EQ(w.Cad().RecentTags().front(), 701);
    // The sheet's default text already follows the mouse; OK converts the new one.
    EXPECT_TRUE(w.Cad().Prog().Busy());
    text.TntMemoTT->setPlainText("Hi");
    text.txtAltTT->clear();
    QTest::keyClicks(text.txtAltTT, "20");
    EXPECT_EQ(text.Settings().TextHeight, 20);
    QTest::mouseClick(text.sbtOkTT, Qt::LeftButton);
    ASSERT_TRUE(w.Cad().Prog().Busy());
    Click(20, 30);
    EXPECT_FALSE(w.Cad().Prog().Busy());

    // H, and the stem and the dot of the i.
    std::vector<TPolyline2D*> polylines;
    w.Drawing().Objects.ForEach([&](TGraphicObject& o) {
        auto* p = dynamic_cast<TPolyline2D*>(&o);
        ASSERT_NE(p, nullptr);
        polylines.push_back(p);
    });
    ASSERT_EQ(polylines.size(), 3u);
    double left = 1e300, bottom = 1e300, top = -1e300;
    for (TPolyline2D* p : polylines) {
        EXPECT_EQ(p->Layer, 4);
        const TMatrix4 m = p->GetModelTransform();
        const auto points = p->ControlPoints.Points();
        ASSERT_GE(points.size(), 4u);
        EXPECT_EQ(points.front(), points.back()) << "closed outline";
        for (const TPoint2D& q : points) {
            const TPoint2D d = CartesianPoint2D(m.TransformPoint2D(q));
            left = std::min(left, d.X);
            bottom = std::min(bottom, d.Y);
            top = std::max(top, d.Y);
        }
    }
    // The lower-left corner of the text's box lands on the snapped click.
    EXPECT_NEAR(left, 20, 1e-9);
    EXPECT_NEAR(bottom, 30, 1e-9);
    EXPECT_NEAR(top - bottom, 20, 1.5);  // the H is 20 high, the dot of the i a little more
    EXPECT_TRUE(text.lblMissingTT->text().isEmpty());

    w.findChild<QAction*>("sbtUndo")->trigger();
    EXPECT_EQ(w.Drawing().ObjectsCount(), 0);
    QTest::mouseClick(text.sbtCancelTT, Qt::LeftButton);
    EXPECT_FALSE(w.ToolWin().IsShowing());
}

TEST_F(TextSheetTest, FontDialogChoosesTheFaceAndMissingCharactersAreShown) {
    TTextSheet& text = w.TextSheet();
    w.findChild<QAction*>("mnuTextTT")->trigger();
    QFont bold("DejaVu Sans", 12);
    bold.setBold(true);
    dialogs.FontAnswer = bold;
    QTest::mouseClick(text.sbtTextTT, Qt::LeftButton);
    EXPECT_TRUE(text.ChosenFont().bold());
    EXPECT_EQ(text.ChosenFont().pointSize(), 28);
    // The preview shows how finely the steps cut the curves of the "b".
    text.sedApprFont->setValue(1);
    const int coarse = text.PreviewSegments(true);
    text.trkBarTT->setValue(10);
    EXPECT_EQ(text.sedApprFont->value(), 10);
    EXPECT_EQ(text.Settings().SplineSteps, 10);
    EXPECT_GT(text.PreviewSegments(true), coarse);
    EXPECT_GT(coarse, 4);
    text.TntMemoTT->setPlainText(QString::fromUtf8("A中"));
    EXPECT_TRUE(text.Convert(true));
    EXPECT_EQ(text.lblMissingTT->text(), QString::fromUtf8("The font has no glyph for U+4E2D '中'"));
    // Nothing that can be drawn: nothing follows the mouse.
    text.TntMemoTT->setPlainText(QString::fromUtf8("中"));
    EXPECT_FALSE(text.Convert(true));
    EXPECT_FALSE(w.Cad().Prog().Busy());
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    QTest::mouseClick(text.sbtCancelTT, Qt::LeftButton);
}

TEST_F(TextSheetTest, StrokeTextIsPlacedAsOpenPolylines) {
    TTextSheet& text = w.TextSheet();
    w.findChild<QAction*>("mnuTextSL")->trigger();
    ASSERT_TRUE(w.ToolWin().IsShowing());
    EXPECT_EQ(w.Cad().RecentTags().front(), 702);
    EXPECT_EQ(text.cboTextSL->currentText(), "RomanS");
    EXPECT_GT(text.PreviewSegments(false), 0);
    text.MemoSL->setPlainText("T");
    QTest::mouseClick(text.sbtOkSL, Qt::LeftButton);
    Click(0, 0);
    int open = 0;
    w.Drawing().Objects.ForEach([&](TGraphicObject& o) {
        auto* p = dynamic_cast<TPolyline2D*>(&o);
        ASSERT_NE(p, nullptr);
        open += !(p->ControlPoints.Points().front() == p->ControlPoints.Points().back());
    });
    EXPECT_EQ(open, 2);  // the bar and the stem of the T
    QTest::mouseClick(text.sbtCancelSL, Qt::LeftButton);
}
