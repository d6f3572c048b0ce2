// The state machine: starting, halting, interrupting and resuming operations.
#include "drafting_fixture.h"

using namespace vornik;
using namespace vornik::test;

namespace {

// Uses the DraftingTest fixture unchanged; the alias only names the suite.
class CadProgTest : public DraftingTest {};

TEST_F(CadProgTest, EscapeAndHaltWhileIdleDoNothing) {
    // Cancel and halt with nothing running must leave the idle state with no operation and no
    // error.
    prog.PostUserEvent(ucCancel);
    prog.HaltOperation();
    EXPECT_FALSE(prog.Busy());
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_00CADIdleState::StaticClass());
    EXPECT_EQ(prog.CurrentOperation, nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(CadProgTest, NewCommandHaltsTheRunningOne) {
    bool stopped = false;
    // OnStopOperation is raised when a running operation is halted, here by launching another.
    prog.OnStopOperation = [&](TPZ_00CADProg&, TCADStateClass, TPZ_00CADPrgParam*) { stopped = true; };
    StartLine();
    Click(1, 1);
    ASSERT_TRUE(prog.Busy());
    StartPolyline();  // the line's parameter and primitive are freed (the sanitizer checks)
    EXPECT_TRUE(stopped);
    // The new operation is current, the line's rubber band is gone and nothing was added to the
    // drawing.
    EXPECT_EQ(prog.CurrentOperation, TPZ_40DrawUnSizedPrimitive::StaticClass());
    EXPECT_EQ(view.RubberBand, nullptr);
    EXPECT_TRUE(Objects().empty());
}

TEST_F(CadProgTest, ZoomWindowIsRefusedDuringZoomWindowOrPanAndCommandsWhileSuspended) {
    StartLine();
    // Interrupting suspends the line: the zoom window runs on top and the line waits to be
    // resumed.
    EXPECT_TRUE(prog.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()));
    EXPECT_TRUE(prog.Suspended());
    // While suspended, a second zoom window, a pan and a new command are all refused.
    EXPECT_FALSE(prog.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()));
    EXPECT_FALSE(prog.InterruptOperation(TPZ_21RealTimePan::StaticClass()));
    EXPECT_FALSE(prog.LaunchOperation(
        TPZ_40DrawUnSizedPrimitive::StaticClass(),
        std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TPolyline2D>(-1))));
    prog.PostUserEvent(ucCancel);  // ends the zoom window, the line goes on
    EXPECT_FALSE(prog.Suspended());
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_40DrawSizedPrimitive::StaticClass());
    // Once the line runs again a pan may interrupt it, but a zoom window is refused during the
    // pan.
    EXPECT_TRUE(prog.InterruptOperation(TPZ_21RealTimePan::StaticClass()));
    EXPECT_FALSE(prog.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()));
    // ucDone ends the pan and the line becomes current again.
    prog.PostUserEvent(ucDone);
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_40DrawSizedPrimitive::StaticClass());
}

TEST_F(CadProgTest, ZoomWindowDuringALineResumesItWithRubberBandAndPrompt) {
    bool ended = false;
    prog.OnEndOperation = [&](TPZ_00CADProg&, TCADStateClass, TPZ_00CADPrgParam*) { ended = true; };
    StartLine();
    Click(1, 1);
    Move(3, 1);
    // Kept to show that the same rubber band object comes back after the zoom.
    TGraphicObject* line = view.RubberBand;
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(prog.InterruptOperation(TPZ_20PrgZoomArea::StaticClass()));
    // Each step of the zoom window is checked against its prompt text from the String section.
    EXPECT_EQ(Prompt(), Text("470"));
    // Dragging from (-10, 10) to (10, -10) draws the window; the release makes exactly one zoom.
    Down(-10, 10);
    EXPECT_EQ(Prompt(), Text("471"));
    Move(10, -10);
    Up(10, -10);
    EXPECT_EQ(view.Zooms, 1);
    EXPECT_FALSE(ended);  // the line goes on
    EXPECT_EQ(prog.CurrentOperation, TPZ_40DrawSizedPrimitive::StaticClass());
    EXPECT_EQ(Prompt(), Text("474"));
    EXPECT_EQ(view.RubberBand, line);
    Click(5, 1);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto* made = dynamic_cast<TLine2D*>(objects[0]);
    ASSERT_NE(made, nullptr);
    // The start clicked before the zoom and the end clicked after it both reach the finished line.
    EXPECT_NEAR(made->ControlPoints.Get(0).X, 1, 0.05);
    EXPECT_NEAR(made->ControlPoints.Get(1).X, 5, 0.05);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(prog.Busy());
}

TEST_F(CadProgTest, CoordinateEntryActsAsAClickWithGridSnap) {
    // With Snap2Grid the entered points move to the grid: (12, 18) becomes (10, 20) and (31, 4)
    // becomes (30, 0), as a grid of 10 gives.
    prog.Snap2Grid = true;
    StartLine();
    prog.SetCursorPoint(Point2D(12, 18));
    // A left mouse-down event after SetCursorPoint acts as a click at the entered point, without
    // screen coordinates.
    prog.PostCADEvent(cevMouseDown, kButtonLeft, 0, 0);
    prog.SetCursorPoint(TPoint2D::Homogeneous(62, 8, 2));  // (31, 4) once made cartesian
    prog.PostCADEvent(cevMouseDown, kButtonLeft, 0, 0);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto& line = static_cast<TLine2D&>(*objects[0]);
    ExpectPoint(line.ControlPoints.Get(0), 10, 20);
    ExpectPoint(line.ControlPoints.Get(1), 30, 0);
}

// One row per task: a name, the task's StaticClass and the exact error text it reports.
struct WrongParamCase {
    const char* name;
    TCADStateClass (*task)();
    const char* message;
};

class WrongParameterTest : public DraftingTest, public ::testing::WithParamInterface<WrongParamCase> {};

TEST_P(WrongParameterTest, EndsTheOperationWithTheTasksMessage) {
    // A parameter no task takes.
    prog.LaunchOperation(GetParam().task(), std::make_unique<TPZ_00CommonParam>());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GetParam().message);
    EXPECT_FALSE(prog.Busy());
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_00CADIdleState::StaticClass());
}

// Texts are matched verbatim and several differ from their class names; the two point-and-arc and
// many-object selections share one message.
INSTANTIATE_TEST_SUITE_P(
    Tasks, WrongParameterTest,
    ::testing::Values(
        WrongParamCase{"PositionObject", &TPZ_40PositionObject::StaticClass,
                       "TPZ_40PositionObject: Invalid param"},
        WrongParamCase{"PosizionaContainer", &TPZ_40PosizionaContainer::StaticClass,
                       "TPZ_40PosizionaContainer: Invalid param"},
        WrongParamCase{"DrawSized", &TPZ_40DrawSizedPrimitive::StaticClass,
                       "TPZ2D_DrawSizedPrimitiveParam: Invalid param"},
        WrongParamCase{"DrawUnSized", &TPZ_40DrawUnSizedPrimitive::StaticClass,
                       "TPZ2D_DrawUnSizedPrimitive: Invalid param"},
        WrongParamCase{"DrawEO", &TPZ_40DrawEOPrimitive::StaticClass, "TPZ_40DEOPP: Invalid param"},
        WrongParamCase{"DrawArco", &TPZ_40DrawArcoPrimitive::StaticClass,
                       "TPZ2D_DrawArcoPrimitive: Invalid param"},
        WrongParamCase{"DrawArco3Pt", &TPZ_40DrawArco3Pt::StaticClass, "TPZ_40DrawArco3Pt: Invalid param"},
        WrongParamCase{"Select1", &TPZ_50Seleziona1Ogg::StaticClass, "TPZ_Select1Object: Invalid param"},
        WrongParamCase{"Select2", &TPZ_50Seleziona2Ogg::StaticClass, "TPZ_Select2Object: Invalid param"},
        WrongParamCase{"SelectMany", &TPZ_50SelectObjects::StaticClass, "TCAD2DSelectObjects: Invalid param"},
        WrongParamCase{"SelectPointsAndArcs", &TPZ_50SelectPuntiAndArchi::StaticClass,
                       "TCAD2DSelectObjects: Invalid param"},
        WrongParamCase{"SelectPoint", &TPZ_50SelectPoint::StaticClass, "TCAD2DSelectPoint: Invalid param"},
        WrongParamCase{"WinSelect", &TPZ_51WinSelectObjects::StaticClass,
                       "TPZ_51WinSelectObjects: Invalid param"},
        WrongParamCase{"EditSelected", &TPZ_60EditSelectedPrimitive::StaticClass,
                       "TPZ_51EditSelectedPrimitive: Invalid param"},
        WrongParamCase{"EditPrimitive", &TPZ_60EditPrimitive::StaticClass,
                       "TPZ2D_EditPrimitive: Invalid param"},
        WrongParamCase{"Distance", &TPZ_70Sel2Punti::StaticClass, "TPZ_70Sel2Punti: Invalid param"}),
    [](const ::testing::TestParamInfo<WrongParamCase>& param) { return param.param.name; });

TEST_F(CadProgTest, IdleStateRefusesALeftOverParameter) {
    // The idle state reports its own text for a left-over parameter, and a current state still
    // exists afterwards.
    prog.LaunchOperation(TPZ_00CADIdleState::StaticClass(), std::make_unique<TPZ_00CommonParam>());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "TCADIdleState.Create: Non all objects were destroied");
    EXPECT_NE(prog.CurrentState(), nullptr);
}

TEST_F(CadProgTest, IgnoreEventsDropsEvents) {
    StartLine();
    // With IgnoreEvents set the click is dropped, so the line has no start point when ucDone
    // arrives and nothing is made.
    prog.IgnoreEvents = true;
    Click(1, 1);
    prog.IgnoreEvents = false;
    prog.PostUserEvent(ucDone);  // nothing was placed: no object
    EXPECT_TRUE(Objects().empty());
    EXPECT_FALSE(prog.Busy());
}

}  // namespace
