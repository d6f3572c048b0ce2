// The drawing and selection tasks driven through the fake view port.
#include "drafting_fixture.h"
#include "model/splines.h"

using namespace vornik;
using namespace vornik::test;

namespace {

class TasksTest : public DraftingTest {
protected:
    std::vector<TPoint2D> PointsOf(TGraphicObject* o) {
        // Returns the stored control points, before any model transformation.
        auto& p = dynamic_cast<TPrimitive2D&>(*o);
        return {p.ControlPoints.Points().begin(), p.ControlPoints.Points().end()};
    }
    TPZ_50SelectObjectsParam* StartSelection(TCADStateClass task,
                                             std::unique_ptr<TPZ_50SelectObjectsParam> p) {
        // The raw pointer is kept before ownership passes to the program. It stays valid only
        // while the parameter lives, which callers that read it arrange through AfterState.
        TPZ_50SelectObjectsParam* raw = p.get();
        // Records every toggle as the object and whether it was added or removed.
        raw->OnSelected = [this](TPZ_50SelectObjectsParam&, TGraphicObject* o, bool added, int) {
            selections.emplace_back(o, added);
        };
        prog.LaunchOperation(task, std::move(p));
        return raw;
    }
    std::vector<std::pair<TGraphicObject*, bool>> selections;
};

TEST_F(TasksTest, OneClickLineThenDoneAddsALineWithCoincidingPoints) {
    StartLine();
    EXPECT_EQ(Prompt(), Text("474"));
    Click(2, 3);
    prog.PostUserEvent(ucDone);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto pts = PointsOf(objects[0]);
    ExpectPoint(pts[0], 2, 3);
    // Done after one click still adds a line, with both ends at that click, as one ukCreate entry.
    ExpectPoint(pts[1], 2, 3);
    EXPECT_EQ(undo.Entries().size(), 1u);
    EXPECT_EQ(undo.Entries()[0].Kind, ukCreate);
    EXPECT_FALSE(prog.Busy());
}

TEST_F(TasksTest, LineCircleAndRectangleByTwoClicksAndUndoRemovesThem) {
    StartLine();
    Click(0, 0);
    Click(10, 5);
    prog.LaunchOperation(TPZ_40DrawSizedPrimitive::StaticClass(),
                         std::make_unique<TPZ_40DrawSizedPrimitiveParam>(
                             std::make_unique<TCerchio2D>(-1, Point2D(0, 0), Point2D(0, 0))));
    // The circle takes its centre from the first click and its radius point from the second;
    // moving between the clicks shows the rubber band.
    Click(20, 20);
    Move(23, 24);
    EXPECT_NE(view.RubberBand, nullptr);
    Click(23, 24);
    prog.LaunchOperation(TPZ_40DrawSizedPrimitive::StaticClass(),
                         std::make_unique<TPZ_40DrawSizedPrimitiveParam>(
                             std::make_unique<TFrame2D>(-1, Point2D(0, 0), Point2D(0, 0))));
    Click(-5, -5);
    Click(-1, -2);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 3u);
    ExpectPoint(PointsOf(objects[0])[1], 10, 5);
    ExpectPoint(PointsOf(objects[1])[0], 20, 20);
    ExpectPoint(PointsOf(objects[1])[1], 23, 24);
    EXPECT_NE(dynamic_cast<TFrame2D*>(objects[2]), nullptr);
    // left is unsigned and counts 2, 1, 0. Decrementing 0 wraps to the largest value, where left +
    // 1 wraps to 0 and ends the loop. Each undo removes the newest object.
    for (std::size_t left = 2; left + 1 > 0; --left) {
        undo.Undo();
        EXPECT_EQ(Objects().size(), left);
    }
}

TEST_F(TasksTest, PolylineFinishedWithDoneEndsAtTheLastClick) {
    StartPolyline();
    Click(0, 0);
    Click(10, 0);
    Click(10, 10);
    prog.PostUserEvent(ucDone);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto pts = PointsOf(objects[0]);
    // The point that follows the mouse stays as a fourth point at the last click, so Done leaves
    // two equal points at the end.
    ASSERT_EQ(pts.size(), 4u);
    ExpectPoint(pts[2], 10, 10);
    ExpectPoint(pts[3], 10, 10);
}

TEST_F(TasksTest, DoubleClickAddsOneVertex) {
    StartPolyline();
    Click(0, 0);
    Move(5, 5);
    DoubleClick(5, 5);  // a double click and the press of the same click
    prog.PostUserEvent(ucDone);
    auto pts = PointsOf(Objects().at(0));
    // The double click's press counts once together with it, giving the start, the vertex (5, 5)
    // and the trailing point.
    ASSERT_EQ(pts.size(), 3u);
    ExpectPoint(pts[1], 5, 5);
}

TEST_F(TasksTest, PolylineUndoPointAndClosePath) {
    StartPolyline();
    Click(0, 0);
    Click(10, 0);
    Click(99, 99);
    prog.PostUserEvent(ucUndoPoint);  // the 99 point follows the mouse again
    Click(10, 10);
    prog.PostUserEvent(ucClosePath);
    auto pts = PointsOf(Objects().at(0));
    ASSERT_EQ(pts.size(), 4u);
    ExpectPoint(pts[2], 10, 10);
    // Close path appends the first point, so after the undo the path runs (0, 0), (10, 0), (10,
    // 10), (0, 0).
    ExpectPoint(pts[3], 0, 0);
}

TEST_F(TasksTest, SplineGetsTheCurvePrecision) {
    prog.CurvePrecision = 17;
    prog.LaunchOperation(TPZ_40DrawUnSizedPrimitive::StaticClass(),
                         std::make_unique<TPZ_40DrawUnSizedPrimitiveParam>(std::make_unique<TBSpline2D>(-1)));
    Click(0, 0);
    Click(10, 0);
    Click(10, 10);
    prog.PostUserEvent(ucDone);
    auto* spline = dynamic_cast<TBSpline2D*>(Objects().at(0));
    ASSERT_NE(spline, nullptr);
    // The spline takes the program's curve precision as it is created.
    EXPECT_EQ(spline->CurvePrecision(), 17);
}

TEST_F(TasksTest, CancelAddsNothing) {
    StartPolyline();
    Click(0, 0);
    Click(10, 0);
    prog.PostUserEvent(ucCancel);
    // Cancel drops the half-drawn polyline, clears the rubber band and leaves nothing to undo.
    EXPECT_TRUE(Objects().empty());
    EXPECT_EQ(view.RubberBand, nullptr);
    EXPECT_TRUE(undo.Entries().empty());
}

TEST_F(TasksTest, ArcByCentreRadiusStartAndEnd) {
    prog.LaunchOperation(TPZ_40DrawArcoPrimitive::StaticClass(),
                         std::make_unique<TPZ_40DrawArcoPrimitiveParam>(
                             std::make_unique<TArco2D>(-1, Point2D(0, 0), Point2D(0, 0), 0, 0)));
    EXPECT_EQ(Prompt(), Text("475"));
    Click(0, 0);
    Click(10, 0);
    EXPECT_EQ(Prompt(), Text("476"));
    Click(20, 0);
    Click(0, 30);
    auto* arc = dynamic_cast<TArco2D*>(Objects().at(0));
    ASSERT_NE(arc, nullptr);
    const TArcGeometry g = arc->GetArcGeometry();
    // The radius 10 comes from the second click. The third and fourth clicks give only directions,
    // so (20, 0) is angle 0 and (0, 30) is π/2.
    EXPECT_NEAR(g.R, 10, 1e-9);
    EXPECT_NEAR(g.StartAngle, 0, 1e-9);
    EXPECT_NEAR(g.EndAngle, kPi / 2, 1e-9);
}

TEST_F(TasksTest, ThreePointArcAndCollinearWarning) {
    auto start = [&](bool arcMode) {
        prog.LaunchOperation(TPZ_40DrawArco3Pt::StaticClass(),
                             std::make_unique<TPZ_40DrawArcoPrimitiveParam>(nullptr, arcMode));
    };
    start(true);
    Click(10, 0);
    Click(0, 10);
    Click(-10, 0);
    auto* arc = dynamic_cast<TArco2D*>(Objects().at(0));
    ASSERT_NE(arc, nullptr);
    const TArcGeometry g = arc->GetArcGeometry();
    // The three points lie on the circle of radius 10 about the origin, and passing through (0,
    // 10) the arc sweeps half a turn.
    ExpectPoint(g.C, 0, 0);
    EXPECT_NEAR(g.Sweep, kPi, 1e-9);
    start(false);
    Click(0, 0);
    Click(5, 5);
    Click(10, 10);
    ASSERT_EQ(sink.Texts.size(), 1u);
    // Three collinear points give no circle: caption 450 with message 469, nothing is added, and
    // the task ends.
    EXPECT_EQ(sink.Texts[0], Text("450") + "|" + Text("469"));
    EXPECT_EQ(Objects().size(), 1u);
    EXPECT_FALSE(prog.Busy());
}

TEST_F(TasksTest, TwoObjectPickTogglesUntilTwoDistinctObjects) {
    TLine2D* a = Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    TLine2D* b = Add(std::make_unique<TLine2D>(-1, Point2D(0, 20), Point2D(10, 20)));
    auto param = std::make_unique<TPZ_50SelectObjectsParam>(5);
    param->AfterState = TPZ_50SelectObjects::StaticClass();  // keeps the parameter alive to inspect
    TPZ_50SelectObjectsParam* p = StartSelection(TPZ_50Seleziona2Ogg::StaticClass(), std::move(param));
    Click(5, 0.2);
    // After one object is picked, the prompt changes to 477B.
    EXPECT_EQ(Prompt(), Text("477B"));
    Click(6, 0.1);  // the same object again: deselected
    EXPECT_EQ(Prompt(), Text("477"));
    // With nothing left selected, the task waits in the same state.
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_50Seleziona2Ogg::StaticClass());
    Click(4, 20.1);
    Click(5, 0.2);
    // Two distinct objects end the selection and start AfterState.
    EXPECT_EQ(prog.CurrentState()->Class(), TPZ_50SelectObjects::StaticClass());
    EXPECT_TRUE(p->Contains(*a));
    EXPECT_TRUE(p->Contains(*b));
    ASSERT_EQ(selections.size(), 4u);
    // Four toggles: a added, a removed, b added, a added.
    EXPECT_FALSE(selections[1].second);
    // PickPoints follow the current selection order, b's click and then a's.
    ExpectPoint(prog.PickPoints[0], 4, 20.1);
    ExpectPoint(prog.PickPoints[1], 5, 0.2);
    // Cancel ends the AfterState task that kept the parameter alive.
    prog.PostUserEvent(ucCancel);
}

TEST_F(TasksTest, ManyObjectPickTogglesAndDoneEnds) {
    TLine2D* a = Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    StartSelection(TPZ_50SelectObjects::StaticClass(), std::make_unique<TPZ_50SelectObjectsParam>(5));
    Click(5, 0.2);
    Click(50, 50);  // nothing there
    Click(5, -0.2);
    ASSERT_EQ(selections.size(), 2u);
    EXPECT_EQ(selections[0], std::make_pair(static_cast<TGraphicObject*>(a), true));
    // The second click on a removes it, and the click on empty space recorded nothing.
    EXPECT_EQ(selections[1], std::make_pair(static_cast<TGraphicObject*>(a), false));
    prog.PostUserEvent(ucDone);
    EXPECT_FALSE(prog.Busy());
}

struct WindowCase {
    const char* name;
    double x1, y1, x2, y2;
};

class WindowSelectionTest : public DraftingTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(WindowSelectionTest, SelectsWhatLiesWhollyInsideWhicheverWayDragged) {
    const WindowCase& c = GetParam();
    // This line lies inside the window from (0, 0) to (5, 5); the second line reaches x = 40 and
    // only crosses the window.
    TLine2D* inside = drawing.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(1, 1), Point2D(4, 4)));
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, Point2D(1, 1), Point2D(40, 4)));
    auto param = std::make_unique<TPZ_51WinSelectObjectsParam>();
    param->AfterState = TPZ_50SelectObjects::StaticClass();
    TPZ_51WinSelectObjectsParam* p = param.get();
    prog.LaunchOperation(TPZ_51WinSelectObjects::StaticClass(), std::move(param));
    EXPECT_EQ(Prompt(), Text("470"));
    Move(c.x1, c.y1);
    Down(c.x1, c.y1);
    Move(c.x2, c.y2);
    Up(c.x2, c.y2);
    ASSERT_EQ(prog.CurrentState()->Class(), TPZ_50SelectObjects::StaticClass());
    // Whichever way the drag goes, only the wholly inside line is selected.
    EXPECT_EQ(p->SelectedObjects.Count(), 1);
    EXPECT_TRUE(p->Contains(*inside));
    prog.PostUserEvent(ucCancel);
}

INSTANTIATE_TEST_SUITE_P(Directions, WindowSelectionTest,
                         ::testing::Values(WindowCase{"DownRight", 0, 5, 5, 0},
                                           WindowCase{"UpLeft", 5, 0, 0, 5},
                                           WindowCase{"UpRight", 0, 0, 5, 5},
                                           WindowCase{"DownLeft", 5, 5, 0, 0}),
                         [](const ::testing::TestParamInfo<WindowCase>& param) { return param.param.name; });

TEST_F(TasksTest, ZoomWindowWithEqualCornersDoesNotZoom) {
    prog.LaunchOperation(TPZ_20PrgZoomArea::StaticClass());
    Down(3, 3);
    Up(3, 3);
    // Equal corners end the task without zooming.
    EXPECT_EQ(view.Zooms, 0);
    EXPECT_FALSE(prog.Busy());
    prog.LaunchOperation(TPZ_20PrgZoomArea::StaticClass());
    Down(3, 3);
    Move(13, 13);
    Up(13, 13);
    EXPECT_EQ(view.Zooms, 1);
    // A drag from (3, 3) to (13, 13) zooms once, centred on (8, 8).
    ExpectPoint(view.Centre, 8, 8);
}

TEST_F(TasksTest, PanMovesTheDrawingWithTheMouseAndCancelRestoresIt) {
    prog.LaunchOperation(TPZ_21RealTimePan::StaticClass());
    EXPECT_EQ(Prompt(), Text("472"));
    const TScreenPoint from = view.Px(0, 0);
    prog.ViewMouseMove(from.X, from.Y, 0);
    EXPECT_EQ(view.Cursor, crPan);
    prog.ViewMouseDown(kButtonLeft, from.X, from.Y, ssLeft);
    prog.ViewMouseMove(from.X + 100, from.Y, ssLeft);
    // The point grabbed (0, 0) is under the mouse again.
    ExpectPoint(view.ScreenToWorld(from.X + 100, from.Y), 0, 0);
    prog.PostUserEvent(ucCancel);
    // Cancel puts the view centre back where the pan started.
    ExpectPoint(view.Centre, 0, 0);
    EXPECT_FALSE(prog.Busy());
}

TEST_F(TasksTest, PositionedPointGridIsExplodedIntoPoints) {
    // AfterState explodes the placed grid into separate points, six here, under one undo entry.
    auto param = std::make_unique<TPZ_40PositionObjectParam>(MakePointGrid(10, 5, 3, 2, 0));
    param->AfterState = TPZ_40ExplodeContainer::StaticClass();
    prog.LaunchOperation(TPZ_40PositionObject::StaticClass(), std::move(param));
    EXPECT_EQ(Prompt(), Text("473"));
    Move(100, 100);
    Click(100, 100);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 6u);
    EXPECT_EQ(undo.Entries().size(), 1u);
    ExpectPoint(dynamic_cast<TPunto2D&>(*objects[0]).WorldControlPoint(0), 100, 100);
    // With the grid placed at (100, 100) by the click, the last point lies (20, 5) from the first.
    ExpectPoint(dynamic_cast<TPunto2D&>(*objects[5]).WorldControlPoint(0), 120, 105);
    undo.Undo();
    // One undo removes all six points.
    EXPECT_TRUE(Objects().empty());
}

struct AngleCase {
    const char* name;
    bool bolt;
    double negative;
};

class NegativeAngleTest : public ::testing::TestWithParam<AngleCase> {};

TEST_P(NegativeAngleTest, BehavesAsTheAnglePlus360) {
    const AngleCase& c = GetParam();
    auto make = [&](double a) {
        return c.bolt ? MakeBoltCircle(10, 15, a, 4, 2) : MakePointGrid(10, 5, 3, 2, a);
    };
    // The same pattern built at the angle and at the angle plus 360 degrees must put every object
    // in the same place.
    auto a = make(c.negative), b = make(c.negative + 360);
    ASSERT_EQ(a->Objects.Count(), b->Objects.Count());
    // The counts are asserted equal first, so walking both lists in step never runs past the end
    // of b.
    for (auto *na = a->Objects.Head(), *nb = b->Objects.Head(); na; na = na->Next, nb = nb->Next) {
        const TPoint2D pa = dynamic_cast<TPrimitive2D&>(*na->Object).ControlPoints.Get(0);
        const TPoint2D pb = dynamic_cast<TPrimitive2D&>(*nb->Object).ControlPoints.Get(0);
        ExpectPoint(pa, pb.X, pb.Y);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NegativeAngleTest,
                         ::testing::Values(AngleCase{"PointGrid", false, -30},
                                           AngleCase{"BoltCircle", true, -45}),
                         [](const ::testing::TestParamInfo<AngleCase>& param) { return param.param.name; });

TEST_F(TasksTest, BoltCircleCentreFollowsTheCursor) {
    prog.LaunchOperation(TPZ_40PositionObject::StaticClass(),
                         std::make_unique<TPZ_40PositionObjectParam>(MakeBoltCircle(10, 0, 90, 4, 0)));
    Click(50, 50);
    auto* first = dynamic_cast<TContainer2D*>(Objects().at(0));
    ASSERT_NE(first, nullptr);
    // RectNormalize orders the corners, and the container's box spans 10 on each side of the click
    // at (50, 50).
    const TRect2D box = RectNormalize(first->Box);
    ExpectPoint(box.FirstEdge, 40, 40);
    ExpectPoint(box.SecondEdge, 60, 60);
}

TEST_F(TasksTest, PositionedContainerShowsItsPositionAndLetsTheSheetBuildTheObjects) {
    auto param = std::make_unique<TPZ_40PositionContainerParam>(MakeBoltCircle(10, 0, 90, 4, 0));
    TPoint2D shown(0, 0);
    int confirmed = 0;
    // The X and Y callbacks receive the cursor position on each move and on the click.
    param->EditX = [&](double x) { shown.X = x; };
    param->EditY = [&](double y) { shown.Y = y; };
    param->ConfirmButton = [&] {
        ++confirmed;
        // Events are ignored while the confirmation runs and are accepted again after it.
        EXPECT_TRUE(prog.IgnoreEvents);
    };
    prog.LaunchOperation(TPZ_40PosizionaContainer::StaticClass(), std::move(param));
    EXPECT_EQ(Prompt(), Text("473"));
    Move(30, 40);
    ExpectPoint(shown, 30, 40);
    EXPECT_NE(view.RubberBand, nullptr);
    Click(50, 60);
    ExpectPoint(shown, 50, 60);
    EXPECT_EQ(confirmed, 1);
    // The container was only a picture of what the sheet builds.
    EXPECT_TRUE(Objects().empty());
    // The rubber band is cleared and the task ends.
    EXPECT_EQ(view.RubberBand, nullptr);
    EXPECT_FALSE(prog.Busy());
    EXPECT_FALSE(prog.IgnoreEvents);
}

TEST_F(TasksTest, EllipticArcByBoxCornersStartAndEnd) {
    prog.LaunchOperation(TPZ_40DrawEOPrimitive::StaticClass(),
                         std::make_unique<TPZ_40DrawEOPrimitiveParam>(
                             std::make_unique<TEllipseOpen2D>(-1, Point2D(0, 0), Point2D(0, 0), 0, 0)));
    EXPECT_EQ(Prompt(), Text("482"));
    // The two corners bound the ellipse: centre (0, 0), radii 20 and 10.
    Click(-20, -10);
    Click(20, 10);
    EXPECT_EQ(Prompt(), Text("476"));
    Click(30, 0);  // start at angle 0
    Click(0, 30);  // end at the top
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    auto& arc = dynamic_cast<TEllipseOpen2D&>(*objects[0]);
    const TEllipseParams e = arc.GetEllipseParams();
    ExpectPoint(e.C, 0, 0);
    EXPECT_NEAR(e.RX, 20, 1e-9);
    EXPECT_NEAR(e.RY, 10, 1e-9);
    EXPECT_FALSE(prog.Busy());
}

TEST_F(TasksTest, ThreePointCircleIsAFullCircle) {
    prog.LaunchOperation(TPZ_40DrawArco3Pt::StaticClass(), std::make_unique<TPZ_40DrawArcoPrimitiveParam>(
                                                               std::make_unique<TArco2D>(-1), false));
    // Without arc mode, three points give a full circle, reported with start and end angles both
    // 0.
    Click(10, 0);
    Click(0, 10);
    Click(-10, 0);
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 1u);
    TPoint2D c;
    double r, start, end;
    dynamic_cast<TArco2D&>(*objects[0]).GetArcParams(c, r, start, end);
    ExpectPoint(c, 0, 0);
    EXPECT_NEAR(r, 10, 1e-9);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 0);
}

TEST_F(TasksTest, MoveNodeChangesTheLineWithOneUndoStep) {
    TLine2D* line = Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    auto sel = std::make_unique<TPZ_50SelectObjectsParam>(5);
    sel->AfterState = TPZ_60EditSelectedPrimitive::StaticClass();
    prog.LaunchOperation(TPZ_50Seleziona1Ogg::StaticClass(), std::move(sel));
    Click(5, 0.1);
    EXPECT_EQ(prog.CurrentOperation, TPZ_60EditSelectedPrimitive::StaticClass());
    EXPECT_EQ(Prompt(), Text("480"));
    Move(10, 0);
    Down(10, 0);
    // Pressing on the line's end at (10, 0) grabs that node.
    EXPECT_EQ(Prompt(), Text("481"));
    Move(12, 7);
    Up(12, 7);
    ExpectPoint(line->ControlPoints.Get(1), 10, 0);  // untouched until Done
    prog.PostUserEvent(ucDone);
    // Done applies the drag to the stored point as one undo step, which the undo below takes back
    // to (10, 0).
    ExpectPoint(line->ControlPoints.Get(1), 12, 7);
    undo.Undo();
    ExpectPoint(dynamic_cast<TLine2D&>(*Objects().at(0)).ControlPoints.Get(1), 10, 0);
}

TEST_F(TasksTest, DistanceMeasuresBetweenTwoClicks) {
    auto param = std::make_unique<TPZ_70Sel2PuntiParam>();
    TPoint2D a, b;
    param->OnMeasure = [&](const TPoint2D& p1, const TPoint2D& p2) {
        a = p1;
        b = p2;
    };
    prog.LaunchOperation(TPZ_70Sel2Punti::StaticClass(), std::move(param));
    EXPECT_EQ(Prompt(), Text("484"));
    Click(1, 1);
    EXPECT_EQ(Prompt(), Text("485"));
    Move(4, 5);
    // OnMeasure gets the first click and the current mouse point, so moving updates the measure
    // before any second click.
    ExpectPoint(a, 1, 1);
    ExpectPoint(b, 4, 5);
    prog.PostUserEvent(ucDone);
    EXPECT_FALSE(prog.Busy());
}

}  // namespace
