// Grid snap, object snap and the orthogonal constraint.
#include "drafting_fixture.h"

using namespace vornik;
using namespace vornik::test;

namespace {

struct GridCase {
    const char* name;
    double x, y, xStep, yStep, wantX, wantY;
};

class GridSnapTest : public ::testing::TestWithParam<GridCase> {};

// Each coordinate snaps to the nearest multiple of its step, with a tie going to the even
// multiple: 3.75 / 2.5 = 1.5 and 6.25 / 2.5 = 2.5 both give multiple 2, so 5.
TEST_P(GridSnapTest, RoundsHalvesToEven) {
    const GridCase& c = GetParam();
    // A zero step leaves that coordinate as it is. Y 7.4 / 2 = 3.7 rounds to 4, giving 8, and -12
    // / 10 = -1.2 rounds to -1, giving -10.
    const TPoint2D p = GridSnap(Point2D(c.x, c.y), c.xStep, c.yStep);
    EXPECT_DOUBLE_EQ(p.X, c.wantX);
    EXPECT_DOUBLE_EQ(p.Y, c.wantY);
    // The snapped point comes back with W = 1.
    EXPECT_EQ(p.W, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GridSnapTest,
                         ::testing::Values(GridCase{"HalfUpToEven", 3.75, 0, 2.5, 1, 5, 0},
                                           GridCase{"HalfDownToEven", 6.25, 0, 2.5, 1, 5, 0},
                                           GridCase{"ZeroStepLeavesX", 3.3, 7.4, 0, 2, 3.3, 8},
                                           GridCase{"Negative", -12, -18, 10, 10, -10, -20}),
                         [](const ::testing::TestParamInfo<GridCase>& param) { return param.param.name; });

class ObjectSnapTest : public DraftingTest {
protected:
    // Object snap is on for every test here unless a test turns it off.
    ObjectSnapTest() { prog.UsaSnap = true; }
    // Sets the mode, moves the cursor, then reads back the snapped point.
    TPoint2D SnapAt(double x, double y, int mode) {
        prog.SnapMode = mode;
        prog.SetCursorPoint(Point2D(x, y));
        return prog.SnappedCursorPoint();
    }
};

TEST_F(ObjectSnapTest, EndPointHalfwayGivesTheSecondEnd) {
    Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    // Halfway along the line both ends are 5 away and the second end wins; the snapped point also
    // becomes LastPickedPoint.
    ExpectPoint(SnapAt(5, 0.2, kSnapEndPoint), 10, 0);
    EXPECT_EQ(view.Cursor, crEndPoint);
    ExpectPoint(prog.LastPickedPoint, 10, 0);
    ExpectPoint(SnapAt(3, 0.2, kSnapMidPoint), 5, 0);
    EXPECT_EQ(view.Cursor, crMidPoint);
}

TEST_F(ObjectSnapTest, AutoOnACircleGivesTheNearestCandidate) {
    Add(std::make_unique<TCerchio2D>(-1, Point2D(0, 0), Point2D(0.8, 0)));
    // On the outline at the top: the centre (0.8) is nearer than either end of the diameter (1.13).
    ExpectPoint(SnapAt(0, 0.8, kSnapAuto), 0, 0);
    EXPECT_EQ(view.Cursor, crCentre);
    // Near the radius point (0.8, 0), the endpoint beats the centre.
    ExpectPoint(SnapAt(0.78, 0.1, kSnapAuto), 0.8, 0);
    EXPECT_EQ(view.Cursor, crEndPoint);
}

TEST_F(ObjectSnapTest, PolylineSnapsOnlyAtVertices) {
    const std::vector<TPoint2D> pts{Point2D(0, 0), Point2D(10, 0), Point2D(10, 10)};
    Add(std::make_unique<TPolyline2D>(-1, pts));
    // Endpoint snap on a polyline finds only vertices. Mid-segment the point is left as it is with
    // the cross cursor, while (9.7, 0.3) snaps to the vertex (10, 0).
    ExpectPoint(SnapAt(5, 0.3, kSnapEndPoint), 5, 0.3);
    EXPECT_EQ(view.Cursor, crCross);
    ExpectPoint(SnapAt(9.7, 0.3, kSnapEndPoint), 10, 0);
    EXPECT_EQ(view.Cursor, crEndPoint);
}

TEST_F(ObjectSnapTest, ArcSnapsInsideItsEnlargedBox) {
    Add(std::make_unique<TArco2D>(-1, Point2D(0, 0), Point2D(10, 0), 0, kPi / 2));
    // Well inside the quarter disc: only the box is hit, yet the centre is found.
    ExpectPoint(SnapAt(5, 5, kSnapCenter), 0, 0);
    EXPECT_EQ(view.Cursor, crCentre);
}

TEST_F(ObjectSnapTest, NothingNearLeavesThePoint) {
    prog.LastPickedPoint = Point2D(1e8, 1e8);
    ExpectPoint(SnapAt(5, 5, kSnapAuto), 5, 5);
    EXPECT_EQ(view.Cursor, crCross);
    // A point left unsnapped does not touch LastPickedPoint.
    ExpectPoint(prog.LastPickedPoint, 1e8, 1e8);
}

TEST_F(ObjectSnapTest, SnapIsOffOutsideCommandsThatAskForIt) {
    Add(std::make_unique<TLine2D>(-1, Point2D(0, 0), Point2D(10, 0)));
    prog.UsaSnap = false;
    // With snapping off the point is returned as given, though the line's end is only about 0.22
    // away.
    ExpectPoint(SnapAt(9.8, 0.1, kSnapEndPoint), 9.8, 0.1);
}

TEST(Ortho, EqualMagnitudesGiveVertical) {
    // Equal |dx| and |dy| keep the base X and take the new Y, a vertical segment. From (1, 1), the
    // point (5, 2) is mainly horizontal, so Y stays 1.
    ExpectPoint(ConstrainOrtho(Point2D(0, 0), Point2D(3, -3)), 0, -3);
    ExpectPoint(ConstrainOrtho(Point2D(1, 1), Point2D(5, 2)), 5, 1);
}

TEST(SnapImage, OffsetsOfTheModes) {
    EXPECT_EQ(SnapModeImageOffset(kSnapMidPoint), 2);
    EXPECT_EQ(SnapModeImageOffset(kSnapNone), 0);
}

}  // namespace
