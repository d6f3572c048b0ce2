// The modify and transform states driven by the mouse: they take the picks
// of the selection, change the drawing once and hand back to idle.
#include "drafting/modify_tasks.h"

#include <cmath>

#include "drafting/transform_tasks.h"
#include "drafting_fixture.h"

namespace vornik::test {
namespace {

// Drives modify and transform tasks the way a user does. A selection task is launched whose
// AfterState is the modify task, and the clicks both pick the objects and give the points the task
// works from.
class ModifyTasksTest : public DraftingTest {
protected:
    std::int32_t AddLine(double x0, double y0, double x1, double y1) {
        // Returns the ID, and End looks the object up by that ID each time.
        return Add(std::make_unique<TLine2D>(-1, Point2D(x0, y0), Point2D(x1, y1)))->ID;
    }
    TPoint2D End(std::int32_t id, int i) {
        // Gives the control point in drawing coordinates, after any model transformation of the
        // object.
        return dynamic_cast<TPrimitive2D&>(*drawing.GetObject(id)).WorldControlPoint(i);
    }
    void PickTwo(TCADStateClass after, TPoint2D a, TPoint2D b) {
        auto p = std::make_unique<TPZ_50SelectObjectsParam>(5);
        p->AfterState = after;
        // The two-object selection hands over to `after` on its own once two distinct objects are
        // picked, so no Done follows.
        prog.LaunchOperation(TPZ_50Seleziona2Ogg::StaticClass(), std::move(p));
        Click(a.X, a.Y);
        Click(b.X, b.Y);
    }
    void PickMany(TCADStateClass after, std::vector<TPoint2D> at) {
        auto p = std::make_unique<TPZ_50SelectObjectsParam>(5);
        p->AfterState = after;
        prog.LaunchOperation(TPZ_50SelectObjects::StaticClass(), std::move(p));
        for (const TPoint2D& q : at) Click(q.X, q.Y);
        // Selecting many objects has no fixed count, so Done ends the selection and starts
        // `after`.
        prog.PostUserEvent(ucDone);
    }
    // Busy is false once the chain of tasks has handed back to idle.
    bool Idle() const { return !prog.Busy(); }
};

TEST_F(ModifyTasksTest, TrimThenFilletThenUndoAndRedoBoth) {
    // Two crossing lines drawn with the mouse.
    StartLine();
    Click(-10, 0);
    Click(10, 0);
    StartLine();
    Click(0, -10);
    Click(0, 10);
    ASSERT_EQ(drawing.ObjectsCount(), 2);
    const std::int32_t a = Objects()[0]->ID, b = Objects()[1]->ID;
    // Forgets the two creations, so the entries counted below are the trim and the fillet alone.
    undo.Clear();
    PickTwo(TPZ2D_Trim::StaticClass(), Point2D(5, 0), Point2D(0, 5));
    EXPECT_TRUE(Idle());
    // The lines cross at the origin. Picking (5, 0) and (0, 5) keeps those sides, so both lines
    // now start at (0, 0).
    ExpectPoint(End(a, 0), 0, 0);
    ExpectPoint(End(b, 0), 0, 0);
    prog.Modify.FilletRadius = 2;
    PickTwo(TPZ2D_Fillet::StaticClass(), Point2D(6, 0), Point2D(0, 6));
    ExpectPoint(End(a, 0), 2, 0);
    EXPECT_EQ(drawing.ObjectsCount(), 3);
    ASSERT_EQ(undo.Entries().size(), 2u);
    undo.Undo();
    undo.Undo();
    // Two undos restore a to its drawn start (-10, 0) and remove the arc; two redos bring both
    // changes back.
    ExpectPoint(End(a, 0), -10, 0);
    EXPECT_EQ(drawing.ObjectsCount(), 2);
    undo.Redo();
    undo.Redo();
    ExpectPoint(End(a, 0), 2, 0);
    EXPECT_EQ(drawing.ObjectsCount(), 3);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ModifyTasksTest, ExtendTakesTheLengthAndTheCursorAtThePick) {
    const std::int32_t a = AddLine(0, 0, 20, 0);
    // A negative length shortens the line: the pick at (18, 0) is nearest the end at (20, 0),
    // which moves back 5 to (15, 0).
    prog.Modify.ExtendLength = -5;
    auto p = std::make_unique<TPZ_50SelectObjectsParam>(5);
    p->AfterState = TPZ2D_Extend::StaticClass();
    prog.LaunchOperation(TPZ_50Seleziona1Ogg::StaticClass(), std::move(p));
    Click(18, 0);
    EXPECT_TRUE(Idle());
    ExpectPoint(End(a, 1), 15, 0);
}

TEST_F(ModifyTasksTest, BreakShowsWhereItCut) {
    AddLine(-10, 0, 10, 0);
    AddLine(0, -10, 0, 10);
    std::vector<TPoint2D> marks;
    prog.Modify.OnBreakMarks = [&](const std::vector<TPoint2D>& m) { marks = m; };
    PickTwo(TPZ2D_Break::StaticClass(), Point2D(5, 0), Point2D(0, 5));
    // The lines meet once, at the origin. Each is cut there, so two objects become four and the
    // selection is cleared.
    ASSERT_EQ(marks.size(), 1u);
    ExpectPoint(marks[0], 0, 0);
    EXPECT_EQ(drawing.ObjectsCount(), 4);
    EXPECT_TRUE(view.Selection.empty());
}

TEST_F(ModifyTasksTest, JoinRefusalShowsTheMessageAndChangesNothing) {
    AddLine(0, 0, 10, 0);
    AddLine(0, 5, 10, 5);
    PickTwo(TPZ2D_Join::StaticClass(), Point2D(5, 0), Point2D(5, 5));
    EXPECT_TRUE(Idle());
    ASSERT_EQ(sink.Texts.size(), 1u);
    EXPECT_FALSE(Text("461").empty());
    // Parallel lines cannot be joined. The text is a caption, empty here, then a bar and message
    // 461, and nothing enters the undo list.
    EXPECT_EQ(sink.Texts[0], "|" + Text("461"));
    EXPECT_TRUE(undo.Entries().empty());
}

TEST_F(ModifyTasksTest, UnsupportedTrimJoinsBothTextsUnderTheCaption) {
    AddLine(0, 0, 10, 0);
    Add(std::make_unique<TPolyline2D>(-1, std::vector<TPoint2D>{Point2D(0, 5), Point2D(10, 6)}));
    PickTwo(TPZ2D_Trim::StaticClass(), Point2D(5, 0), Point2D(5, 5.5));
    ASSERT_EQ(sink.Texts.size(), 1u);
    // Trimming against a polyline is refused with caption 450, and the message joins 431 and 432
    // with a newline.
    EXPECT_EQ(sink.Texts[0], Text("450") + "|" + Text("431") + "\n" + Text("432"));
}

TEST_F(ModifyTasksTest, MoveThreeObjectsToLayerFiveReportsThreeAndFive) {
    AddLine(0, 0, 10, 0);
    AddLine(0, 5, 10, 5);
    AddLine(0, 10, 10, 10);
    std::vector<int> report;
    prog.Modify.TargetLayer = 5;
    prog.Modify.OnLayerReport = [&](bool copied, int n, int layer) { report = {copied, n, layer}; };
    PickMany(TPZ2d_MuoveInLayer::StaticClass(), {Point2D(5, 0), Point2D(5, 5), Point2D(5, 10)});
    // The report gives copied as 0, since the objects were moved, then the count 3 and the layer
    // 5.
    EXPECT_EQ(report, (std::vector<int>{0, 3, 5}));
    EXPECT_TRUE(Idle());
}

TEST_F(ModifyTasksTest, ExplodeReportsItsCounts) {
    Add(std::make_unique<TFrame2D>(-1, Point2D(0, 0), Point2D(10, 5)));
    TExplodeReport report;
    prog.Modify.OnExplodeReport = [&](const TExplodeReport& r) { report = r; };
    PickMany(TPZ2D_Esplode::StaticClass(), {Point2D(5, 0)});
    EXPECT_EQ(report.Objects, 1);
    // One frame explodes into four lines.
    EXPECT_EQ(report.Lines, 4);
}

class TransformTasksTest : public ModifyTasksTest {
protected:
    // Transforms start from the many-object selection, whose AfterState is the transform task.
    void StartTransform(TCADStateClass selectionEnd, std::vector<TPoint2D> at) {
        PickMany(selectionEnd, std::move(at));
    }
};

TEST_F(TransformTasksTest, CopiesThreeTimesByTwoClicks) {
    const std::int32_t a = AddLine(0, 0, 0, 5);
    prog.Modify.CopySwitch = true;
    prog.Modify.RepeatCount = 3;
    StartTransform(TPZ_81TraslaSelectedObjects::StaticClass(), {Point2D(0, 2)});
    ASSERT_EQ(prog.CurrentOperation, TPZ_81TraslaSelectedObjects::StaticClass());
    EXPECT_EQ(Prompt(), Text("478"));
    EXPECT_NE(dynamic_cast<TFrame2D*>(view.RubberBand), nullptr);
    // The first click is the base point, and the rubber band changes from the selection's frame to
    // a line.
    Click(20, 20);
    EXPECT_EQ(Prompt(), Text("479"));
    EXPECT_NE(dynamic_cast<TLine2D*>(view.RubberBand), nullptr);
    Click(30, 20);
    EXPECT_TRUE(Idle());
    ASSERT_EQ(drawing.ObjectsCount(), 4);
    std::vector<TGraphicObject*> all = Objects();
    // The base (20, 20) and the second click (30, 20) give an offset of (10, 0). With copies on
    // and a repeat of 3, the copies start at x = 10, 20 and 30, and the original is left as it
    // was, with no transformation attached.
    for (int j = 1; j <= 3; ++j) ExpectPoint(End(all[j]->ID, 0), 10.0 * j, 0);
    ExpectPoint(End(a, 0), 0, 0);
    EXPECT_FALSE(dynamic_cast<TObject2D*>(drawing.GetObject(a))->HasTransform());
}

TEST_F(TransformTasksTest, CancelBetweenTheClicksLeavesTheDrawingUnchanged) {
    AddLine(0, 0, 0, 5);
    TStreamWriter before;
    drawing.SaveToStream(before);
    StartTransform(TPZ_82RuotaSelectedObjects::StaticClass(), {Point2D(0, 2)});
    Click(0, 0);
    Move(-10, 0);  // previewed half a turn
    // While previewing, the rotation is held as a pending transformation on the object, not
    // applied to it.
    EXPECT_NE(dynamic_cast<TObject2D*>(Objects()[0])->PendingTransform(), nullptr);
    prog.PostUserEvent(ucCancel);
    EXPECT_TRUE(Idle());
    TStreamWriter after;
    drawing.SaveToStream(after);
    // Cancel discards the pending rotation: the saved bytes match those from before, and nothing
    // can be undone.
    EXPECT_EQ(after.Bytes(), before.Bytes());
    EXPECT_TRUE(undo.Entries().empty());
}

TEST_F(TransformTasksTest, TypedOffsetMovesBySinglePrecisionValues) {
    const std::int32_t a = AddLine(0, 0, 0, 5);
    StartTransform(TPZ_81TraslaSelectedObjects::StaticClass(), {Point2D(0, 2)});
    Click(0, 0);
    prog.Modify.TypedDx = 0.1;
    prog.Modify.TypedDy = 0;
    prog.PostUserEvent(ucTranslateEdited);
    prog.PostUserEvent(ucDone);
    // The typed 0.1 is applied as a float, so X is 0.1f widened to double, not 0.1.
    EXPECT_EQ(End(a, 0).X, static_cast<double>(0.1f));
    // The whole move is one ukRestoreN entry.
    EXPECT_EQ(undo.Entries().back().Kind, ukRestoreN);
}

TEST_F(TransformTasksTest, RotationWithOrthoTurnsByQuarterTurns) {
    const std::int32_t a = AddLine(10, 0, 20, 0);
    prog.UseOrto = true;
    std::vector<double> shown;
    prog.Modify.OnTransformFields = [&](TTransformKind, double deg, double) { shown.push_back(deg); };
    StartTransform(TPZ_82RuotaSelectedObjects::StaticClass(), {Point2D(15, 0)});
    Click(0, 0);
    Move(3, 40);
    ASSERT_FALSE(shown.empty());
    // With ortho on, the direction from the base (0, 0) to (3, 40) is forced vertical, a turn of
    // 90 degrees.
    EXPECT_NEAR(shown.back(), 90, 1e-9);
    Click(3, 40);
    // Turning the line from (10, 0) by 90 degrees about the origin puts its start at (0, 10).
    ExpectPoint(End(a, 0), 0, 10);
}

TEST_F(TransformTasksTest, MirrorAxisItemTwoMirrorsAboutTheDrawingsYAxis) {
    const std::int32_t a = AddLine(10, 1, 20, 1);
    StartTransform(TPZ_83SpecchiaSelectedObjects::StaticClass(), {Point2D(15, 1)});
    Click(40, 40);
    prog.Modify.MirrorAxisItem = 2;
    prog.PostUserEvent(ucMirrorAxisChanged);
    prog.PostUserEvent(ucDone);
    // Axis item 2 mirrors about the drawing's Y axis, not about a line through the click, so (10,
    // 1) becomes (-10, 1).
    ExpectPoint(End(a, 0), -10, 1);
}

TEST_F(TransformTasksTest, AnEmptySelectionEndsWithoutAChange) {
    AddLine(0, 0, 0, 5);
    StartTransform(TPZ_84ScalaSelectedObjects::StaticClass(), {});
    // With nothing selected, the scale task ends at once without an error.
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vornik::test
