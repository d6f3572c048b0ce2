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
#include "toolpath/operations.h"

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
