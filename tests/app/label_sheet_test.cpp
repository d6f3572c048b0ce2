// The label's "Letters" sheet in the real main window: the drawing label's
// apply replaces its container, a labels operation's apply gives its chains.
#include "app/label_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "app/command_panel/command_panel.h"
#include "app/machining/machining_commands.h"
#include "app/main_window.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/label.h"
#include "model/undo.h"
#include "toolpath/operations.h"
#include "view/pz_scene.h"

using namespace vornik;

namespace {

class LabelSheetTest : public ::testing::Test {
protected:
    LabelSheetTest() : w(config, language, nullptr, &dialogs, false) {
        language.Open(VORNIK_SOURCE_DIR "/resources", "languages/english");
        w.resize(1000, 700);
        w.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
        dialogs.Shown.clear();
    }
    QLineEdit* Field(const char* base, int entry) {
        return w.LabelSheet().scbLabel->findChild<QLineEdit*>(QString::fromLatin1(base) +
                                                              QString::number(entry));
    }
    int Containers() {
        int n = 0;
        w.Drawing().Objects.ForEach([&](const TGraphicObject& o) { n += typeid(o) == typeid(TContainer2D); });
        return n;
    }
    TAppConfig config;
    TLanguage language;
    test::FakeDialogs dialogs;
    TfrmMain w;
};

}  // namespace

TEST_F(LabelSheetTest, DrawingLabelAppliesReplacesAndKeepsItsEntries) {
    TLabelSheet& sheet = w.LabelSheet();
    w.findChild<QAction*>("mnuTextLabel")->trigger();
    ASSERT_TRUE(w.ToolWin().IsShowing());
    EXPECT_EQ(w.ToolWin().windowTitle(), "Label");
    ASSERT_NE(w.Drawing().Label, nullptr);
    EXPECT_FALSE(w.Drawing().Label->ForOperation);

    // Nothing typed: an empty container.
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    ASSERT_NE(w.Drawing().Label->Container, nullptr);
    EXPECT_EQ(w.Drawing().Label->Container->Objects.Count(), 0);
    EXPECT_EQ(Containers(), 1);

    QTest::keyClicks(Field("txtEtiText", 0), "AB");
    Field("txtEtiHeight", 0)->setText("5");
    emit Field("txtEtiHeight", 0)->editingFinished();
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    EXPECT_EQ(w.Drawing().Label->Entries[0], (TDatiEtichetta{"AB", 0, 0, 5, 1}));
    const int polylines = w.Drawing().Label->Container->Objects.Count();
    EXPECT_GT(polylines, 0);
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    EXPECT_EQ(Containers(), 1) << "applying again replaces the container";

    // "-" with one entry leaves none, "+" brings one with the defaults.
    QTest::mouseClick(sheet.sbtEtiRemove, Qt::LeftButton);
    EXPECT_EQ(w.Drawing().Label->EntryCount(), 0);
    EXPECT_EQ(Field("txtEtiText", 0), nullptr);
    QTest::mouseClick(sheet.sbtEtiAdd, Qt::LeftButton);
    ASSERT_NE(Field("txtEtiHeight", 0), nullptr);
    EXPECT_EQ(Field("txtEtiHeight", 0)->text(), "10");
    EXPECT_EQ(Field("txtEtiSpacing", 0)->text(), "1");
}

TEST_F(LabelSheetTest, LabelsOperationApplyGivesItsChains) {
    w.findChild<QAction*>("mnuCncWrite")->trigger();
    ASSERT_TRUE(w.ToolWin().IsShowing());
    TOpManagerField* op = w.Machining().Current();
    ASSERT_NE(op, nullptr);
    ASSERT_EQ(op->Kind, kOpLabels);
    EXPECT_EQ(w.LabelSheet().Label(), op->Params->Labels.get());
    QTest::keyClicks(Field("txtEtiText", 0), "HI");
    QTest::mouseClick(w.LabelSheet().sbtEtiApply, Qt::LeftButton);
    EXPECT_GT(op->Chains.Count(), 0);
    EXPECT_EQ(op->Chains.Count(), op->Params->Labels->Container->Objects.Count());
    EXPECT_EQ(Containers(), 0) << "an operation label adds nothing to the drawing";
}

TEST_F(LabelSheetTest, ApplyIsOneUndoStepAndAnUndoneTextIsReplacedAgain) {
    TLabelSheet& sheet = w.LabelSheet();
    w.findChild<QAction*>("mnuTextLabel")->trigger();
    QTest::keyClicks(Field("txtEtiText", 0), "A");
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    const std::int32_t first = w.Drawing().Label->Container->ID;
    QTest::keyClicks(Field("txtEtiText", 0), "B");
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    ASSERT_EQ(Containers(), 1);

    // Undo brings the "A" back in place of the "AB", in one step.
    w.Undo().Undo();
    ASSERT_EQ(Containers(), 1);
    EXPECT_NE(w.Drawing().GetObject(first), nullptr);
    // Applying now replaces that "A", and undoing everything leaves no text.
    QTest::mouseClick(sheet.sbtEtiApply, Qt::LeftButton);
    EXPECT_EQ(Containers(), 1);
    w.Undo().Undo();
    w.Undo().Undo();
    EXPECT_EQ(Containers(), 0);
}

TEST_F(LabelSheetTest, AnEntryPlacedWithTheMouseLandsWhereItWasShown) {
    TLabelSheet& sheet = w.LabelSheet();
    w.Scene().ZoomToBox(TPoint3D(-100, -100, 0), TPoint3D(100, 100, 0));
    w.findChild<QAction*>("mnuTextLabel")->trigger();
    QTest::keyClicks(Field("txtEtiText", 0), "Ag");
    auto* place = sheet.scbLabel->findChild<QPushButton*>("sbtEtiPosXY0");
    ASSERT_NE(place, nullptr);
    QTest::mouseClick(place, Qt::LeftButton);
    QWidget* view = w.Scene().Viewer();
    const auto at = w.Scene().WorldToScreen(Point2D(20, 30));
    const QPoint p(at.X, at.Y);
    QTest::mouseMove(view, p);
    const QString shownX = Field("txtEtiX", 0)->text();
    QTest::mousePress(view, Qt::LeftButton, {}, p);
    QTest::mouseRelease(view, Qt::LeftButton, {}, p);

    // The click applied: the text's box corner is where the cursor was, and
    // the entry holds the baseline start that puts it there.
    const TEtichetta& label = *w.Drawing().Label;
    ASSERT_NE(label.Container, nullptr);
    EXPECT_GT(label.Container->Objects.Count(), 0);
    EXPECT_EQ(Field("txtEtiX", 0)->text(), shownX);
    const TRect2D box = RectNormalize(label.Container->Box);
    const TPoint3D corner = w.Scene().ScreenToWorld(at.X, at.Y);
    EXPECT_NEAR(box.FirstEdge.X, corner.X, 1e-3);
    EXPECT_NEAR(box.FirstEdge.Y, corner.Y, 1e-3);
    EXPECT_GT(label.Entries[0].Y, corner.Y) << "the baseline sits above the descender of the g";
}
