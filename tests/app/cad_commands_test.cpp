// Drawing with the mouse in the real main window: the view's messages reach
// the CAD program, the commands of the create tool bar start their tasks.
#include "app/cad_commands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTest>

#include "app/main_window.h"
#include "fake_dialogs.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "model/undo.h"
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
        w.Cad().Prog().Snap2Grid = true;  // steps of 10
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

}  // namespace
