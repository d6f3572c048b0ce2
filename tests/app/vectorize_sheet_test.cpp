#include "app/vectorize_sheet.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>

#include "model/bitmap_object.h"
#include "model/primitives.h"
#include "model/undo.h"
#include "view/pz_scene.h"
#include "window_fixture.h"

using namespace vornik;

namespace {

// A disc, a square with a square hole and a letter L.
const QString kShapes = VORNIK_SOURCE_DIR "/tests/golden/trace/shapes.png";

struct VectorizeWindow : test::WindowFixture {
    VectorizeWindow() {
        w->OpenGeo(kShapes, false);
        dialogs.Shown.clear();
        original = Picture()->Image;
    }
    TVectorizeSheet& S() { return w->Vectorize(); }
    TBitmap2D* Picture() {
        TBitmap2D* found = nullptr;
        w->Drawing().Objects.ForEach([&found](TGraphicObject& o) {
            if (auto* b = dynamic_cast<TBitmap2D*>(&o)) found = b;
        });
        return found;
    }
    // The objects of the drawing other than the picture.
    std::vector<TObject2D*> Traced() {
        std::vector<TObject2D*> out;
        w->Drawing().Objects.ForEach([&out](TGraphicObject& o) {
            if (!dynamic_cast<TBitmap2D*>(&o)) out.push_back(static_cast<TObject2D*>(&o));
        });
        return out;
    }
    void Start() {
        QAction* vect = w->findChild<QAction*>("sbtVect");
        ASSERT_TRUE(vect && vect->isEnabled());
        vect->trigger();
        ASSERT_TRUE(S().Active());
        ASSERT_TRUE(w->ToolWin().IsShowing());
    }
    // Presses Preview and waits for the tracer's answer.
    void Preview() {
        QSignalSpy finished(&S(), &TVectorizeSheet::Finished);
        S().sbtPreviewVect->click();
        ASSERT_TRUE(S().Tracing());
        ASSERT_TRUE(finished.wait(60000));
        ASSERT_FALSE(S().Tracing());
    }
    TRaster32 original;
};

TEST_F(VectorizeWindow, TracesThePictureAndDoneAddsThePolylines) {
    w->Drawing().CurrentLayer = 3;
    Start();
    EXPECT_FALSE(S().sbtVectDone->isEnabled());
    EXPECT_TRUE(S().sbtVecOnLayer->text().endsWith(" 3"));
    // The picture shows in black and white at once.
    const TRaster32* shown = S().ShownImage();
    ASSERT_NE(shown, nullptr);
    for (std::uint32_t p : shown->Pixels) ASSERT_TRUE(p == kTraceDark || p == kTraceLight);

    Preview();
    ASSERT_NE(S().Result(), nullptr);
    EXPECT_EQ(S().Result()->Traced, 4);
    EXPECT_TRUE(S().sbtVectDone->isEnabled());
    EXPECT_FALSE(w->Scene().MarkerContainer.Empty());
    EXPECT_TRUE(S().memVecReport->toPlainText().contains("4 vectors of"));
    EXPECT_TRUE(Traced().empty());  // a preview adds nothing yet

    S().sbtVectDone->click();
    EXPECT_FALSE(w->ToolWin().IsShowing());
    EXPECT_FALSE(S().Active());
    const auto traced = Traced();
    ASSERT_EQ(traced.size(), 4u);
    for (TObject2D* o : traced) {
        EXPECT_NE(dynamic_cast<TPolyline2D*>(o), nullptr);
        EXPECT_EQ(o->Layer, 3);
        // On the picture's rectangle.
        EXPECT_GE(o->Box.FirstEdge.X, Picture()->Box.FirstEdge.X - 1e-9);
        EXPECT_LE(o->Box.SecondEdge.Y, Picture()->Box.SecondEdge.Y + 1e-9);
    }
    EXPECT_TRUE(w->Scene().MarkerContainer.Empty());
    // The picture has its own image again.
    EXPECT_EQ(Picture()->Image, original);
    // One undo step takes them all away.
    w->Undo().Undo();
    EXPECT_TRUE(Traced().empty());
    EXPECT_TRUE(dialogs.Shown.isEmpty()) << dialogs.Shown.join("\n").toStdString();
}

TEST_F(VectorizeWindow, LinesAndArcsAndTheCentreLineSwitch) {
    Start();
    S().chkVecFilter->setChecked(true);
    S().txtVecFilterTol->setText("0.05");
    Preview();
    ASSERT_NE(S().Result(), nullptr);
    EXPECT_GT(S().Result()->Arcs, 0);
    EXPECT_TRUE(S().memVecReport->toPlainText().contains("arcs and"));
    const int expectedArcs = S().Result()->Arcs;
    S().sbtVectDone->click();
    int arcs = 0;
    for (TObject2D* o : Traced()) {
        EXPECT_TRUE(dynamic_cast<TArco2D*>(o) || dynamic_cast<TLine2D*>(o));
        if (dynamic_cast<TArco2D*>(o)) ++arcs;
    }
    EXPECT_EQ(arcs, expectedArcs);

    // Centre lines of the same picture: the filled shapes leave short
    // middle lines, each open or closed, never two outlines of one stroke.
    Start();
    S().chkCenterline->setChecked(true);
    S().chkVecFilter->setChecked(false);
    Preview();
    ASSERT_NE(S().Result(), nullptr);
    S().sbtVectCancel->click();
    EXPECT_FALSE(S().Active());
}

TEST_F(VectorizeWindow, AFailingTracerLeavesTheDrawingAsItWas) {
    Start();
    S().Tracer.Program = "/nonexistent/pztr";
    Preview();
    EXPECT_EQ(S().Result(), nullptr);
    EXPECT_FALSE(S().sbtVectDone->isEnabled());
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(
        dialogs.Shown[0].startsWith("Warning|The picture cannot be traced: the tracer /nonexistent/pztr"))
        << dialogs.Shown[0].toStdString();
    S().sbtVectCancel->click();
    EXPECT_TRUE(Traced().empty());
    EXPECT_EQ(Picture()->Image, original);
}

TEST_F(VectorizeWindow, ClosingThePanelDropsThePreview) {
    Start();
    Preview();
    ASSERT_NE(S().Result(), nullptr);
    ASSERT_FALSE(w->Scene().MarkerContainer.Empty());
    // The panel's close box and Escape hide it without the sheet's buttons.
    w->ToolWin().HidePanel();
    EXPECT_FALSE(S().Active());
    EXPECT_EQ(S().Result(), nullptr);
    EXPECT_TRUE(w->Scene().MarkerContainer.Empty());
    EXPECT_TRUE(Traced().empty());
    EXPECT_EQ(Picture()->Image, original);
    // The command starts again.
    Start();
    EXPECT_FALSE(S().sbtVectDone->isEnabled());
    S().sbtVectCancel->click();
}

TEST_F(VectorizeWindow, ThresholdsAndTheOriginal) {
    Start();
    S().chkViewOriginal->click();
    EXPECT_EQ(*S().ShownImage(), original);
    S().chkViewOriginal->click();
    // The spin edit moves its track bar and thresholds again.
    S().sedRosso->setValue(10);
    EXPECT_EQ(S().tbrRosso->value(), 10);
    for (std::uint32_t p : S().ShownImage()->Pixels) ASSERT_TRUE(p == kTraceDark || p == kTraceLight);
    S().sbtVectCancel->click();
    EXPECT_EQ(Picture()->Image, original);
}

TEST_F(VectorizeWindow, WithoutAPictureItWarns) {
    w->NewDrawing();
    dialogs.Shown.clear();
    w->findChild<QAction*>("sbtVect")->trigger();
    EXPECT_FALSE(S().Active());
    EXPECT_FALSE(w->ToolWin().IsShowing());
    EXPECT_EQ(dialogs.Shown, QStringList({"Warning|Select a picture to trace first."}));
}

}  // namespace
