// The modify commands' geometry: which part of each object stays, what is
// refused, and that a refused edit changes and records nothing.
#include <cmath>
#include <functional>

#include "edit_fixture.h"
#include "model/containers.h"

namespace vornik::test {
namespace {

// ---- trim ----

struct TrimCase {
    // Each name becomes the suffix of its generated test through the instantiation's name lambda,
    // so names must be distinct and contain only letters and digits.
    const char* name;
    // pickA lies on the horizontal line a (y = 0) and pickB on the vertical line b (x = 0); on
    // each line, the side of the crossing at the origin that holds the pick is the side that
    // stays.
    TPoint2D pickA, pickB;
    bool pickAFirst;  // the horizontal line picked first
    // Expected world control points 0 and 1 of a, then of b, after the trim.
    TPoint2D a0, a1, b0, b1;
};

// Gives each TrimCase its own fresh drawing and undo recorder from EditTest.
class TrimLines : public EditTest, public testing::WithParamInterface<TrimCase> {};

TEST_P(TrimLines, KeepsThePickedSideOfEachLine) {
    const TrimCase& c = GetParam();
    // Both lines are 20 long and cross at the origin, their midpoints, so each pick 5 from the
    // origin falls clearly on one half.
    const std::int32_t a = Line(-10, 0, 10, 0), b = Line(0, -10, 0, 10);
    // When the order is reversed, the objects and their picks are swapped together so each pick
    // still belongs to its own line; the expected points are the same either way.
    TEditResult r = c.pickAFirst ? TrimObjects(Target(), a, b, c.pickA, c.pickB)
                                 : TrimObjects(Target(), b, a, c.pickB, c.pickA);
    ASSERT_TRUE(r.Changed);
    // RightAndTop: the pick (5, 0) keeps the right half, so a becomes (0, 0) to (10, 0). The end
    // away from the pick moves to the crossing, and the picked end stays where it was.
    ExpectPoint(Prim(a).WorldControlPoint(0), c.a0.X, c.a0.Y);
    ExpectPoint(Prim(a).WorldControlPoint(1), c.a1.X, c.a1.Y);
    ExpectPoint(Prim(b).WorldControlPoint(0), c.b0.X, c.b0.Y);
    ExpectPoint(Prim(b).WorldControlPoint(1), c.b1.X, c.b1.Y);
    // A single trim of two lines leaves exactly one undo entry, and that entry is of the line
    // kind.
    ASSERT_EQ(undo.Entries().size(), 1u);
    EXPECT_EQ(undo.Entries()[0].Kind, ukTrimLines);
}

// The last argument turns each case's name field into the generated test's name.
INSTANTIATE_TEST_SUITE_P(
    Edit, TrimLines,
    testing::Values(
        TrimCase{"RightAndTop", {5, 0}, {0, 5}, true, {0, 0}, {10, 0}, {0, 0}, {0, 10}},
        TrimCase{"LeftAndBottom", {-5, 0}, {0, -5}, true, {-10, 0}, {0, 0}, {0, -10}, {0, 0}},
        TrimCase{"RightAndTopOtherOrder", {5, 0}, {0, 5}, false, {0, 0}, {10, 0}, {0, 0}, {0, 10}},
        TrimCase{"LeftAndTopOtherOrder", {-5, 0}, {0, 5}, false, {-10, 0}, {0, 0}, {0, 0}, {0, 10}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(EditTest, TrimOfLinesThatDoNotReachLengthensBoth) {
    // The lines never touch. Their extensions cross at (10, 0), so a's end grows from x = 5 to 10
    // and b's start drops from (10, 2) to (10, 0), while b keeps its picked upper end at (10, 10).
    const std::int32_t a = Line(0, 0, 5, 0), b = Line(10, 2, 10, 10);
    ASSERT_TRUE(TrimObjects(Target(), a, b, Point2D(2, 0), Point2D(10, 8)).Changed);
    ExpectPoint(Prim(a).WorldControlPoint(1), 10, 0);
    ExpectPoint(Prim(b).WorldControlPoint(0), 10, 0);
    ExpectPoint(Prim(b).WorldControlPoint(1), 10, 10);
}

// Parallel lines have no crossing. The trim is refused silently: there are no message keys, the
// saved bytes are the same, and nothing is recorded.
TEST_F(EditTest, TrimOfParallelLinesChangesAndRecordsNothing) {
    const std::int32_t a = Line(0, 0, 5, 0), b = Line(0, 2, 5, 2);
    const auto before = SavedFile(d);
    TEditResult r = TrimObjects(Target(), a, b, Point2D(2, 0), Point2D(2, 2));
    EXPECT_FALSE(r.Changed);
    EXPECT_TRUE(r.TextKeys.empty());
    EXPECT_EQ(SavedFile(d), before);
    EXPECT_TRUE(undo.Entries().empty());
}

// The line x = 5 meets the circle of radius 10 at (5, ±√75), that is, at 60 and 300 degrees. The
// pick (-8, 6) lies on the left, so the arc kept runs from 60 degrees through 180 to 300, a sweep
// of 300 degrees.
TEST_F(EditTest, TrimOfACircleMakesItAnArcOnThePickedSide) {
    const std::int32_t circle = Circle(0, 0, 10), line = Line(5, -20, 5, 20);
    // Records are compared by ID because undo puts the circle back at the end of the object list.
    const auto before = SavedRecords(d);
    ASSERT_TRUE(TrimObjects(Target(), line, circle, Point2D(5, 15), Point2D(-8, 6)).Changed);
    // The circle is replaced by a new arc rather than changed in place, and the new arc is the
    // last object in the list.
    EXPECT_EQ(d.GetObject(circle), nullptr);
    auto* arc = dynamic_cast<TArco2D*>(Objects().back());
    ASSERT_NE(arc, nullptr);
    TArcGeometry g = arc->GetArcGeometry();
    EXPECT_NEAR(g.StartAngle, DegToRad(60), 1e-9);
    EXPECT_NEAR(g.Sweep, DegToRad(300), 1e-9);
    // The line's pick (5, 15) is above the crossing, so the line now starts at (5, 8.66) and keeps
    // its end at (5, 20).
    ExpectPoint(Prim(line).WorldControlPoint(0), 5, std::sqrt(75.0));
    ExpectPoint(Prim(line).WorldControlPoint(1), 5, 20);
    // One user step: the circle comes back too.
    undo.Undo();
    // One Undo reverts both the line's trim and the swap from circle to arc. CanUndo being false
    // shows the whole command was a single entry.
    EXPECT_EQ(SavedRecords(d), before);
    EXPECT_FALSE(undo.CanUndo());
}

TEST_F(EditTest, TrimOfTwoArcsMeetsAtTheirCrossing) {
    // Both arcs are upper half circles of radius 10, with centres (0, 0) and (10, 0).
    const std::int32_t a = Arc(0, 0, 10, 0, 180), b = Arc(10, 0, 10, 0, 180);
    // The circles cross at (5, 8.66); the first keeps its left part, the second its right part.
    ASSERT_TRUE(TrimObjects(Target(), a, b, Point2D(-10, 0.5), Point2D(20, 0.5)).Changed);
    // Seen from a's centre, the crossing is at 60 degrees, so a keeps 60 to 180. Seen from b's
    // centre, it is at 120 degrees, so b keeps 0 to 120. Both sweeps are 120 degrees.
    EXPECT_NEAR(ArcOf(a).StartAngle, DegToRad(60), 1e-9);
    EXPECT_NEAR(ArcOf(a).Sweep, DegToRad(120), 1e-9);
    EXPECT_NEAR(ArcOf(b).Sweep, DegToRad(120), 1e-9);
    EXPECT_EQ(undo.Entries().back().Kind, ukTrimArcs);
}

// Trimming a line against a polyline is refused with a caption key and two text keys for the
// message. No undo entry is recorded.
TEST_F(EditTest, TrimOfAnUnsupportedObjectShowsTheMessage) {
    const std::int32_t a = Line(0, 0, 5, 0), p = Polyline({Point2D(0, 1), Point2D(5, 3)});
    TEditResult r = TrimObjects(Target(), a, p, Point2D(1, 0), Point2D(1, 1));
    EXPECT_FALSE(r.Changed);
    EXPECT_EQ(r.CaptionKey, "450");
    EXPECT_EQ(r.TextKeys, (std::vector<std::string>{"431", "432"}));
    EXPECT_TRUE(undo.Entries().empty());
}

// ---- break ----

TEST_F(EditTest, BreakOfCrossingLinesGivesFourPieces) {
    // The two lines cross at their shared midpoint, so each is split in two. The count of 4
    // objects shows that both originals are gone.
    const std::int32_t a = Line(-10, 0, 10, 0), b = Line(0, -10, 0, 10);
    TEditResult r = BreakObjects(Target(), a, b);
    ASSERT_TRUE(r.Changed);
    EXPECT_EQ(r.NewIds.size(), 4u);
    EXPECT_EQ(d.ObjectsCount(), 4);
    ASSERT_EQ(r.Marks.size(), 1u);
    ExpectPoint(r.Marks[0], 0, 0);
    EXPECT_EQ(undo.Entries().back().Kind, ukBreak);
    // The entry of kind ukBreak is checked to carry a Count of 6 for this pair.
    EXPECT_EQ(undo.Entries().back().Count, 6);
}

TEST_F(EditTest, BreakAtAnEndPointMakesNoZeroLengthPiece) {
    // b ends on a's interior at (5, 0). a splits into two pieces 5 long, and b is not cut at its
    // own end point, so three pieces result, each 5 long.
    const std::int32_t a = Line(0, 0, 10, 0), b = Line(5, -5, 5, 0);
    TEditResult r = BreakObjects(Target(), a, b);
    ASSERT_TRUE(r.Changed);
    EXPECT_EQ(r.NewIds.size(), 3u);
    for (std::int32_t id : r.NewIds)
        EXPECT_GT(PointDistance2D(Prim(id).WorldControlPoint(0), Prim(id).WorldControlPoint(1)), 1);
}

TEST_F(EditTest, BreakOfALineAndACircleSplitsBoth) {
    // The line meets the circle at (-10, 0) and (10, 0). The line gives three pieces, (-20..-10),
    // (-10..10) and (10..20), and the circle is cut at 0 and 180 degrees into two arcs.
    const std::int32_t line = Line(-20, 0, 20, 0), circle = Circle(0, 0, 10);
    TEditResult r = BreakObjects(Target(), line, circle);
    ASSERT_TRUE(r.Changed);
    int lines = 0, arcs = 0;
    for (std::int32_t id : r.NewIds) {
        lines += dynamic_cast<TLine2D*>(d.GetObject(id)) != nullptr;
        arcs += dynamic_cast<TArco2D*>(d.GetObject(id)) != nullptr;
    }
    EXPECT_EQ(lines, 3);
    // From angle 0, where the crossing (10, 0) lies, to 180 degrees and on round.
    EXPECT_EQ(arcs, 2);
    // The circle itself is removed; only its two arcs remain.
    EXPECT_EQ(d.GetObject(circle), nullptr);
}

TEST_F(EditTest, BreakOfPolylinesCutsAtTheirCrossings) {
    // b's first segment crosses a's first segment at (5, 0), and b's second segment crosses a's
    // second segment at (10, 5). Two cuts each give 3 pieces per polyline, 6 in all.
    const std::int32_t a = Polyline({Point2D(0, 0), Point2D(10, 0), Point2D(10, 10)});
    const std::int32_t b = Polyline({Point2D(5, -5), Point2D(5, 5), Point2D(15, 5)});
    TEditResult r = BreakObjects(Target(), a, b);
    ASSERT_TRUE(r.Changed);
    EXPECT_EQ(r.Marks.size(), 2u);
    EXPECT_EQ(r.NewIds.size(), 6u);
}

TEST_F(EditTest, BreakWithoutCrossingRecordsNothing) {
    // Parallel lines do not cross, so there is nothing to cut: both objects stay, and nothing is
    // recorded.
    const std::int32_t a = Line(0, 0, 10, 0), b = Line(0, 5, 10, 5);
    EXPECT_FALSE(BreakObjects(Target(), a, b).Changed);
    EXPECT_TRUE(undo.Entries().empty());
    EXPECT_EQ(d.ObjectsCount(), 2);
}

// ---- divide ----

TEST_F(EditTest, DivideOfALineMakesTwoHalves) {
    // The line's midpoint is (5, 0). The original object keeps the second half, starting at (5,
    // 0), and the one new object is the first half, from (0, 0) to (5, 0).
    const std::int32_t a = Line(0, 0, 10, 0);
    TEditResult r = DivideObject(Target(), a);
    ASSERT_EQ(r.NewIds.size(), 1u);
    ExpectPoint(Prim(a).WorldControlPoint(0), 5, 0);
    ExpectPoint(Prim(r.NewIds[0]).WorldControlPoint(0), 0, 0);
    ExpectPoint(Prim(r.NewIds[0]).WorldControlPoint(1), 5, 0);
}

TEST_F(EditTest, DivideOfACircleGivesTwoHalfCircles) {
    const std::int32_t c = Circle(0, 0, 10);
    // A non-default layer set before the command shows that both halves take over the circle's
    // layer.
    d.GetObject(c)->Layer = 4;
    ASSERT_TRUE(DivideObject(Target(), c).Changed);
    EXPECT_EQ(d.GetObject(c), nullptr);
    ASSERT_EQ(d.ObjectsCount(), 2);
    for (TGraphicObject* o : Objects()) {
        auto* arc = dynamic_cast<TArco2D*>(o);
        ASSERT_NE(arc, nullptr);
        // Each half covers a sweep of π, that is, 180 degrees.
        EXPECT_NEAR(arc->GetArcGeometry().Sweep, kPi, 1e-9);
        EXPECT_EQ(o->Layer, 4);
    }
}

TEST_F(EditTest, DivideOfAPolylineIsRefused) {
    // A polyline cannot be divided. The result has the same caption key as the trim refusal, and
    // nothing is recorded.
    const std::int32_t p = Polyline({Point2D(0, 0), Point2D(5, 5)});
    EXPECT_EQ(DivideObject(Target(), p).CaptionKey, "450");
    EXPECT_TRUE(undo.Entries().empty());
}

// ---- join ----

TEST_F(EditTest, JoinOfOverlappingCollinearLinesSpansBoth) {
    // b is drawn backwards, from 15 to 5, and overlaps a on 5..10. The joined line runs from a's
    // start to the far end, 0 to 15, whichever way b points, and b is deleted.
    const std::int32_t a = Line(0, 0, 10, 0), b = Line(15, 0, 5, 0);
    ASSERT_TRUE(JoinObjects(Target(), a, b).Changed);
    ExpectPoint(Prim(a).WorldControlPoint(0), 0, 0);
    ExpectPoint(Prim(a).WorldControlPoint(1), 15, 0);
    EXPECT_EQ(d.GetObject(b), nullptr);
}

TEST_F(EditTest, JoinRefusesWhatDoesNotFit) {
    struct Case {
        std::int32_t a, b;
        const char* key;
    };
    const Case cases[] = {
        {Line(0, 0, 10, 0), Line(0, 1, 10, 1), "461"},
        {Arc(0, 0, 10, 0, 90), Arc(0, 0, 11, 90, 180), "462"},
        {Arc(0, 0, 10, 0, 90), Arc(1, 0, 10, 90, 180), "462"},
        {Line(0, 0, 10, 0), Arc(0, 0, 10, 90, 180), "431"},
    };
    // The snapshot is taken after every case's objects exist, so a single comparison covers all
    // four refusals.
    const auto before = SavedFile(d);
    for (const Case& c : cases) {
        TEditResult r = JoinObjects(Target(), c.a, c.b);
        EXPECT_FALSE(r.Changed) << c.key;
        // ASSERT rather than EXPECT, so that the first key is never read from an empty list.
        ASSERT_FALSE(r.TextKeys.empty()) << c.key;
        EXPECT_EQ(r.TextKeys[0], c.key);
    }
    EXPECT_EQ(SavedFile(d), before);
    EXPECT_TRUE(undo.Entries().empty());
}

TEST_F(EditTest, JoinOfArcsTakesTheSecondsEnd) {
    // The arcs share their circle and meet at 90 degrees. The join keeps a's start at 0 degrees
    // and takes b's end at 200 degrees, a sweep of 200 degrees.
    const std::int32_t a = Arc(0, 0, 10, 0, 90), b = Arc(0, 0, 10, 90, 200);
    ASSERT_TRUE(JoinObjects(Target(), a, b).Changed);
    EXPECT_NEAR(ArcOf(a).StartAngle, 0, 1e-9);
    EXPECT_NEAR(ArcOf(a).Sweep, DegToRad(200), 1e-9);
}

// ---- extend ----

TEST_F(EditTest, ExtendByMinusFiveShortensTheNearerEnd) {
    const std::int32_t a = Line(0, 0, 20, 0), b = Line(0, 5, 20, 5);
    // The pick (18, 0) is nearer the end at (20, 0), so -5 pulls that end back to (15, 0). For b,
    // the pick (1, 5) is nearer its start, which moves inward from (0, 5) to (5, 5).
    ASSERT_TRUE(ExtendObject(Target(), a, Point2D(18, 0), -5).Changed);
    ExpectPoint(Prim(a).WorldControlPoint(1), 15, 0);
    ASSERT_TRUE(ExtendObject(Target(), b, Point2D(1, 5), -5).Changed);
    ExpectPoint(Prim(b).WorldControlPoint(0), 5, 5);
}

TEST_F(EditTest, ExtendingAnArcStopsAtAFullTurn) {
    // The arc sweeps 350 degrees. The pick (9, -1) is about 1.1 from the end at 350 degrees and
    // 1.4 from the start, so the end is the one extended.
    const std::int32_t a = Arc(0, 0, 10, 0, 350);
    // The amount is a length along the arc: on radius 10, 10·rad(20) is 20 degrees. That would
    // make 370 degrees, but the sweep is held at a full turn.
    ASSERT_TRUE(ExtendObject(Target(), a, Point2D(9, -1), 10 * DegToRad(20)).Changed);
    EXPECT_NEAR(ArcOf(a).Sweep, kTwoPi, 1e-9);
    // A full circle stays as it is.
    EXPECT_FALSE(ExtendObject(Target(), a, Point2D(9, -1), 1).Changed);
}

TEST_F(EditTest, ExtendOfAnArcGrowsTheNearerEnd) {
    const std::int32_t a = Arc(0, 0, 10, 0, 90);
    // The pick (10, 1) is next to the start (10, 0). A length of 10·rad(10) on radius 10 moves the
    // start back by 10 degrees, to -10, and the sweep grows from 90 to 100 degrees.
    ASSERT_TRUE(ExtendObject(Target(), a, Point2D(10, 1), 10 * DegToRad(10)).Changed);
    EXPECT_NEAR(ArcOf(a).StartAngle, DegToRad(-10), 1e-9);
    EXPECT_NEAR(ArcOf(a).Sweep, DegToRad(100), 1e-9);
}

TEST_F(EditTest, ExtendOfPolylinesMovesTheEndAlongItsSegment) {
    const std::int32_t open = Polyline({Point2D(0, 0), Point2D(10, 0), Point2D(10, 10)});
    const std::int32_t closed = Polyline({Point2D(0, 0), Point2D(10, 0), Point2D(10, 10), Point2D(0, 0)});
    // The pick (10, 9) is nearest the last point (10, 10). That point moves 2 further along the
    // last segment's direction (0, 1), to (10, 12).
    ASSERT_TRUE(ExtendObject(Target(), open, Point2D(10, 9), 2).Changed);
    ExpectPoint(Prim(open).WorldControlPoint(2), 10, 12);
    // The closed polyline, whose last point repeats its first, is refused, and so is a zero
    // amount. Only the first call leaves an undo entry.
    EXPECT_FALSE(ExtendObject(Target(), closed, Point2D(10, 9), 2).Changed);
    EXPECT_FALSE(ExtendObject(Target(), open, Point2D(10, 9), 0).Changed);
    EXPECT_EQ(undo.Entries().size(), 1u);
}

// ---- fillet ----

TEST_F(EditTest, FilletOfAnLGivesAQuarterArcTangentToBoth) {
    for (bool horizontalFirst : {true, false}) {
        // Each round clears the drawing so the same lines are built afresh for the other argument
        // order. The undo entries from the first round remain, which is why only the last entry is
        // checked.
        TPZ_01Cmp2D& dd = d;
        dd.DeleteAllObjects();
        // For a right-angled corner at the origin with radius 5, the tangent points are (5, 0) and
        // (0, 5), and the centre is (5, 5). The fillet runs from 180 degrees, at (0, 5), through a
        // sweep of 90 degrees to (5, 0).
        const std::int32_t a = Line(0, 0, 20, 0), b = Line(0, 0, 0, 20);
        TEditResult r = horizontalFirst ? FilletObjects(Target(), a, b, Point2D(10, 0), Point2D(0, 10), 5)
                                        : FilletObjects(Target(), b, a, Point2D(0, 10), Point2D(10, 0), 5);
        ASSERT_TRUE(r.Changed);
        // Each line now starts at its tangent point, and the picked far ends at 20 stay.
        ExpectPoint(Prim(a).WorldControlPoint(0), 5, 0);
        ExpectPoint(Prim(a).WorldControlPoint(1), 20, 0);
        ExpectPoint(Prim(b).WorldControlPoint(0), 0, 5);
        const TArcGeometry g = ArcOf(r.NewIds[0]);
        ExpectPoint(g.C, 5, 5);
        EXPECT_NEAR(g.R, 5, 1e-9);
        // The start may come back as 180 or as -180 degrees. When it is negative, 2π is taken off
        // the expected value, so either form passes.
        EXPECT_NEAR(g.StartAngle, DegToRad(180) - kTwoPi * (g.StartAngle < 0), 1e-9);
        EXPECT_NEAR(g.Sweep, kPi / 2, 1e-9);
        EXPECT_EQ(undo.Entries().back().Kind, ukFilletLines);
    }
}

TEST_F(EditTest, FilletDoesNothingForAPickOnTheOtherLineOrParallelLines) {
    const std::int32_t a = Line(0, 0, 20, 0), b = Line(0, 0, 0, 20), c = Line(0, 5, 20, 5);
    const auto before = SavedFile(d);
    EXPECT_FALSE(FilletObjects(Target(), a, b, Point2D(0, 0), Point2D(0, 10), 5).Changed);
    EXPECT_FALSE(FilletObjects(Target(), a, c, Point2D(10, 0), Point2D(10, 5), 1).Changed);
    EXPECT_EQ(SavedFile(d), before);
    EXPECT_TRUE(undo.Entries().empty());
}

TEST_F(EditTest, FilletOfALineAndAnArcTouchesBoth) {
    for (bool lineFirst : {true, false}) {
        d.DeleteAllObjects();
        const std::int32_t line = Line(-20, 0, 20, 0), arc = Arc(0, 0, 10, 0, 180);
        // ka lies close to 45 degrees on the upper half arc of radius 10, and kl lies on the line
        // to the right of that arc.
        const TPoint2D kl = Point2D(15, 0), ka = Point2D(7.07, 7.07);
        TEditResult r = lineFirst ? FilletObjects(Target(), line, arc, kl, ka, 2)
                                  : FilletObjects(Target(), arc, line, ka, kl, 2);
        ASSERT_TRUE(r.Changed);
        // The fillet centre sits 2 above the line and 12 = 10 + 2 from the arc's centre, so x² +
        // 2² = 144, which gives x = √140 ≈ 11.83.
        const double x = std::sqrt(140.0);
        ExpectPoint(Prim(line).WorldControlPoint(0), x, 0);
        ExpectPoint(Prim(line).WorldControlPoint(1), 20, 0);
        const TArcGeometry big = ArcOf(arc), fillet = ArcOf(r.NewIds[0]);
        // The arc's new start lies in the direction of the fillet centre, at atan2(2, √140), about
        // 9.6 degrees.
        EXPECT_NEAR(big.StartAngle, std::atan2(2, x), 1e-9);
        ExpectPoint(fillet.C, x, 2);
        // The fillet runs from the arc's new start to the line's new end.
        ExpectPoint(fillet.S, big.S.X, big.S.Y);
        ExpectPoint(fillet.E, x, 0);
        EXPECT_EQ(undo.Entries().back().Kind, ukFilletLineArc);
    }
}

TEST_F(EditTest, FilletOfTwoArcsMeetsBothAtTheirNewEnds) {
    const std::int32_t a = Arc(0, 0, 10, 0, 180), b = Arc(15, 0, 10, 0, 180);
    // Both arcs are upper halves of radius 10, with centres 15 apart. The picks sit near 135
    // degrees on a and near 45 degrees on b.
    TEditResult r = FilletObjects(Target(), a, b, Point2D(-7, 7.14), Point2D(22, 7.14), 3);
    ASSERT_TRUE(r.Changed);
    const TArcGeometry f = ArcOf(r.NewIds[0]), ga = ArcOf(a), gb = ArcOf(b);
    // The fillet of radius 3 lies outside both arcs, so its centre is 10 + 3 = 13 from each
    // centre, which puts it at (7.5, ≈10.61).
    EXPECT_NEAR(PointDistance2D(f.C, ga.C), 13, 1e-9);
    EXPECT_NEAR(PointDistance2D(f.C, gb.C), 13, 1e-9);
    // The first keeps its left part from the fillet on, the second its right part up to it.
    ExpectPoint(ga.S, f.S.X, f.S.Y);
    ExpectPoint(ga.E, -10, 0);
    ExpectPoint(gb.E, f.E.X, f.E.Y);
    ExpectPoint(gb.S, 25, 0);
    EXPECT_EQ(undo.Entries().back().Kind, ukFilletArcs);
}

TEST_F(EditTest, FilletOfCirclesTooFarApartDoesNothing) {
    // The fillet centre would have to be 5 + 1 = 6 from both centres, which is impossible when
    // they are 100 apart. Nothing is added, and nothing is recorded.
    const std::int32_t a = Circle(0, 0, 5), b = Circle(100, 0, 5);
    EXPECT_FALSE(FilletObjects(Target(), a, b, Point2D(5, 0), Point2D(95, 0), 1).Changed);
    EXPECT_EQ(d.ObjectsCount(), 2);
    EXPECT_TRUE(undo.Entries().empty());
}

// The circle touching two objects lies where their fillet would, and the
// objects stay as they were.
TEST_F(EditTest, CircleTouchingTwoObjectsSitsWhereTheFilletWouldAndChangesNothingElse) {
    struct Case {
        const char* name;
        // The objects are built lazily so that each case creates them after the drawing has been
        // cleared.
        std::function<std::pair<std::int32_t, std::int32_t>()> make;
        TPoint2D k1, k2, centre;
        double radius;
    };
    // √140, the same as in the line-and-arc fillet, which places the centre at (x, 2).
    const double x = std::sqrt(140.0);
    const Case cases[] = {
        {"two lines",
         [&] {
             return std::pair{Line(0, 0, 20, 0), Line(0, 0, 0, 20)};
         },
         Point2D(10, 0), Point2D(0, 10), Point2D(5, 5), 5},
        {"arc then line",
         [&] {
             return std::pair{Arc(0, 0, 10, 0, 180), Line(-20, 0, 20, 0)};
         },
         Point2D(7.07, 7.07), Point2D(15, 0), Point2D(x, 2), 2},
        {"two circles",
         [&] {
             return std::pair{Circle(0, 0, 10), Circle(15, 0, 10)};
         },
         Point2D(-7, 7.14), Point2D(22, 7.14), Point2D(7.5, std::sqrt(13.0 * 13.0 - 7.5 * 7.5)), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.DeleteAllObjects();
        // Clearing keeps each case's single Undo limited to its own new circle.
        undo.Clear();
        const auto [a, b] = c.make();
        // The snapshot is taken after the picked objects exist, so it holds exactly what the
        // command must leave untouched.
        const auto before = SavedFile(d);
        const TEditResult r = CircleTouchingObjects(Target(), a, b, c.k1, c.k2, c.radius);
        ASSERT_TRUE(r.Changed);
        ASSERT_EQ(r.NewIds.size(), 1u);
        auto* circle = dynamic_cast<TCerchio2D*>(d.GetObject(r.NewIds[0]));
        ASSERT_NE(circle, nullptr);
        // Control point 0 is the centre and point 1 is on the rim, so their distance is the
        // radius.
        ExpectPoint(circle->WorldControlPoint(0), c.centre.X, c.centre.Y);
        EXPECT_NEAR(PointDistance2D(circle->WorldControlPoint(0), circle->WorldControlPoint(1)), c.radius,
                    1e-9);
        EXPECT_EQ(undo.Entries().back().Kind, ukCreate);
        // Undoing the single create entry removes only the circle. Matching bytes then show that,
        // unlike a fillet, the picked objects were never trimmed.
        undo.Undo();
        EXPECT_EQ(SavedFile(d), before) << "the picked objects are untouched";
    }
    // Circles too far apart for the radius, and objects that are no lines, arcs or circles.
    d.DeleteAllObjects();
    const std::int32_t a = Circle(0, 0, 5), b = Circle(100, 0, 5);
    EXPECT_FALSE(CircleTouchingObjects(Target(), a, b, Point2D(5, 0), Point2D(95, 0), 1).Changed);
    const std::int32_t p = Polyline({Point2D(0, 20), Point2D(10, 30)});
    // A circle paired with a polyline is refused, and the result carries message keys.
    const TEditResult refused = CircleTouchingObjects(Target(), a, p, Point2D(5, 0), Point2D(5, 25), 1);
    EXPECT_FALSE(refused.Changed);
    EXPECT_FALSE(refused.TextKeys.empty());
}

// ---- explode ----

TEST_F(EditTest, ExplodeOfAClosedPolylineOfFivePointsGivesFourLines) {
    // The last point repeats the first, so the five points make four segments and therefore four
    // lines.
    const std::int32_t p =
        Polyline({Point2D(0, 0), Point2D(10, 0), Point2D(10, 10), Point2D(0, 10), Point2D(0, 0)});
    const std::int32_t ids[] = {p};
    TExplodeReport r = ExplodeObjects(Target(), ids);
    EXPECT_EQ(r.Objects, 1);
    EXPECT_EQ(r.Lines, 4);
    // Four objects remain, which shows the polyline itself was removed.
    EXPECT_EQ(d.ObjectsCount(), 4);
    EXPECT_EQ(undo.Entries().back().Kind, ukReAddThenDelete);
}

TEST_F(EditTest, ExplodeOfARectangleGivesItsLinesInOrder) {
    // The frame has opposite corners (0, 0) and (10, 5).
    const std::int32_t f = d.AddObject(-1, std::make_unique<TFrame2D>(-1, Point2D(0, 0), Point2D(10, 5)))->ID;
    const std::int32_t ids[] = {f};
    EXPECT_EQ(ExplodeObjects(Target(), ids).Lines, 4);
    // The lines are expected in this corner order, going up the left side first. The list holds
    // five points so that each line i runs from corner i to corner i + 1.
    const std::vector<TPoint2D> corners{Point2D(0, 0), Point2D(0, 5), Point2D(10, 5), Point2D(10, 0),
                                        Point2D(0, 0)};
    std::vector<TGraphicObject*> lines = Objects();
    ASSERT_EQ(lines.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        ExpectPoint(Prim(lines[i]->ID).WorldControlPoint(0), corners[i].X, corners[i].Y);
        ExpectPoint(Prim(lines[i]->ID).WorldControlPoint(1), corners[i + 1].X, corners[i + 1].Y);
    }
}

TEST_F(EditTest, ExplodeOfABlockReferenceCarriesItsTransform) {
    // The nested block DOT, a unit circle at the origin, is added before PART's UpdateReference is
    // given the source block list.
    auto inner = std::make_unique<TSourceBlock2D>(
        0, "DOT", std::vector<TGraphicObject*>{new TCerchio2D(0, Point2D(0, 0), Point2D(1, 0))});
    d.AddSourceBlock(-1, std::move(inner));
    auto nested = new TInsert(0, "DOT");
    // Inside PART, the nested reference to DOT is shifted by 2 along X.
    nested->SetModelTransform(TMatrix4().Translation(2, 0, 0));
    auto block = std::make_unique<TSourceBlock2D>(
        0, "PART",
        std::vector<TGraphicObject*>{new TLine2D(0, Point2D(0, 0), Point2D(1, 0)),
                                     new TArco2D(0, Point2D(0, 0), Point2D(1, 0), 0, kPi / 2), nested});
    block->UpdateReference(d.SourceBlocks);
    TSourceBlock2D* source = d.AddSourceBlock(-1, std::move(block));
    auto* ref = d.AddObject(-1, std::make_unique<TBlock2D>(-1, source));
    // The outer reference is turned 90 degrees about Z and then moved by (5, 5). The line (0,
    // 0)-(1, 0) becomes (0, 0)-(0, 1) and then (5, 5)-(5, 6). The quarter arc that started at 0
    // degrees now starts at 90.
    ref->SetModelTransform(TMatrix4().RotationZ(90, true).Translate(5, 5, 0));
    ref->UpdateExtension();
    const std::int32_t ids[] = {ref->ID};
    TExplodeReport r = ExplodeObjects(Target(), ids);
    EXPECT_EQ(r.Objects, 1);
    EXPECT_EQ(r.Lines, 1);
    // Of the three objects made, the Arcs count of 2 covers the arc and the nested circle.
    EXPECT_EQ(r.Arcs, 2);
    std::vector<TGraphicObject*> made = Objects();
    ASSERT_EQ(made.size(), 3u);
    ExpectPoint(Prim(made[0]->ID).WorldControlPoint(0), 5, 5);
    ExpectPoint(Prim(made[0]->ID).WorldControlPoint(1), 5, 6);
    const TArcGeometry g = ArcOf(made[1]->ID);
    EXPECT_NEAR(g.StartAngle, kPi / 2, 1e-9);
    EXPECT_NEAR(g.Sweep, kPi / 2, 1e-9);
    // The nested reference's circle: moved by 2 along X, then turned and moved with the outer one.
    ExpectPoint(Prim(made[2]->ID).WorldControlPoint(0), 5, 7);
    // A single Undo removes the three pieces and brings the reference back under its old ID.
    undo.Undo();
    EXPECT_EQ(d.ObjectsCount(), 1);
    EXPECT_NE(dynamic_cast<TBlock2D*>(d.GetObject(ids[0])), nullptr);
}

// ---- delete, delete small, simplify, layers ----

TEST_F(EditTest, DeleteSmallRemovesOnlyWhatIsSmallBothWays) {
    // The small line spans 0.02 × 0.02, under 0.025 both ways. The tall one spans 0.02 × 0.03, so
    // its height is over the limit. The point at (1, 1) is not reported.
    const std::int32_t small = Line(0, 0, 0.02, 0.02), tall = Line(0, 0, 0.02, 0.03);
    d.AddObject(-1, std::make_unique<TPunto2D>(-1, Point2D(1, 1)));
    const auto found = FindSmallObjects(d, 0.025);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ID, small);
    // The reported centre is the middle of the small line's extent.
    ExpectPoint(found[0].Centre, 0.01, 0.01);
    // The returned count is the number of objects deleted; only the small line goes.
    EXPECT_EQ(DeleteSmallObjects(Target(), 0.025), 1);
    EXPECT_EQ(d.GetObject(small), nullptr);
    EXPECT_NE(d.GetObject(tall), nullptr);
}

TEST_F(EditTest, SimplifyOfCollinearPointsKeepsTheEnds) {
    const std::int32_t p =
        Polyline({Point2D(0, 0), Point2D(1, 0), Point2D(2, 0), Point2D(3, 0), Point2D(4, 0)});
    const std::int32_t ids[] = {p};
    // All five points are on y = 0, so only the two ends stay.
    TSimplifyReport r = SimplifyPolylines(Target(), ids, 0.01);
    EXPECT_EQ(r.Polylines, 1);
    EXPECT_EQ(r.PointsBefore, 5);
    EXPECT_EQ(r.PointsAfter, 2);
    // The original polyline is replaced by a new one, which is the only object left.
    EXPECT_EQ(d.GetObject(p), nullptr);
    auto* simpler = dynamic_cast<TPolyline2D*>(Objects().front());
    ASSERT_NE(simpler, nullptr);
    EXPECT_EQ(simpler->ControlPoints.Count(), 2);
}

TEST(SimplifyPoints, KeepsPointsBeyondTheTolerance) {
    // (1, 0.05) is 0.05 off the line from (0, 0) to (2, 0), and (3, 1) stands 1 above its
    // neighbours.
    const std::vector<TPoint2D> pts{Point2D(0, 0), Point2D(1, 0.05), Point2D(2, 0), Point2D(3, 1),
                                    Point2D(4, 0)};
    // A tolerance of 0.1 drops only (1, 0.05), 0.01 drops nothing, and 2 leaves only the ends,
    // because (3, 1) is 1 from the chord (0, 0)-(4, 0).
    EXPECT_EQ(SimplifyPoints(pts, 0.1).size(), 4u);
    EXPECT_EQ(SimplifyPoints(pts, 0.01).size(), 5u);
    EXPECT_EQ(SimplifyPoints(pts, 2).size(), 2u);
}

TEST_F(EditTest, MovingThreeObjectsToLayerFiveAndBack) {
    const std::int32_t a = Line(0, 0, 1, 0), b = Line(0, 1, 1, 1);
    // c is created on layer 2, while a and b stay on the layer they were made on, so the undo must
    // restore a different layer for each.
    d.CurrentLayer = 2;
    const std::int32_t c = Line(0, 2, 1, 2);
    const std::int32_t ids[] = {a, b, c};
    // The return value is the number of objects moved.
    EXPECT_EQ(MoveObjectsToLayer(Target(), ids, 5), 3);
    for (std::int32_t id : ids) EXPECT_EQ(d.GetObject(id)->Layer, 5);
    undo.Undo();
    // Undo gives each object back its own earlier layer rather than one shared value.
    EXPECT_EQ(d.GetObject(a)->Layer, 0);
    EXPECT_EQ(d.GetObject(c)->Layer, 2);
}

TEST_F(EditTest, CopyToLayerAddsCopies) {
    const std::int32_t a = Line(0, 0, 1, 0);
    const std::int32_t ids[] = {a};
    // One copy is added on layer 7. The original keeps index 0, and the copy comes after it.
    EXPECT_EQ(CopyObjectsToLayer(Target(), ids, 7), 1);
    ASSERT_EQ(d.ObjectsCount(), 2);
    EXPECT_EQ(Objects()[1]->Layer, 7);
    EXPECT_EQ(undo.Entries().back().Kind, ukCopyToLayer);
}

// ---- transforms ----

TEST_F(EditTest, TranslatingByPointOneUsesSinglePrecision) {
    const std::int32_t a = Line(0, 0, 1, 0);
    const std::int32_t ids[] = {a};
    ApplyTransform(Target(), ids, {TranslateMatrix(0.1, 0), TTransformKind::Translate});
    // The translated x equals 0.1 stored as a float and widened back to double, which is not the
    // double 0.1, so coordinates pass through single precision.
    EXPECT_EQ(Prim(a).WorldControlPoint(0).X, static_cast<double>(0.1f));
    EXPECT_NE(Prim(a).WorldControlPoint(0).X, 0.1);
    EXPECT_EQ(undo.Entries().back().Kind, ukRestoreN);
}

TEST_F(EditTest, CopiesRepeatedThreeTimes) {
    const std::int32_t a = Line(0, 0, 1, 0);
    const std::int32_t ids[] = {a};
    // The true and 3 ask for three copies, each shifted a further 10, so the copies start at 10,
    // 20 and 30 while the original stays at the origin.
    TTransformApply apply{TranslateMatrix(10, 0), TTransformKind::Translate, true, 3};
    const auto added = ApplyTransform(Target(), ids, apply);
    ASSERT_EQ(added.size(), 3u);
    for (int j = 0; j < 3; ++j) ExpectPoint(Prim(added[j]).WorldControlPoint(0), 10.0 * (j + 1), 0);
    ExpectPoint(Prim(a).WorldControlPoint(0), 0, 0);
    // The original has no transform of its own left over from making the copies.
    EXPECT_FALSE(dynamic_cast<TObject2D*>(d.GetObject(a))->HasTransform());
    EXPECT_EQ(undo.Entries().back().Kind, ukDeleteN);
}

TEST_F(EditTest, RotatingTowardStraightAboveTurnsByNinetyDegrees) {
    const std::int32_t a = Line(1, 0, 2, 0);
    const std::int32_t ids[] = {a};
    const TPoint2D base = Point2D(0, 0);
    // The direction from (0, 0) to (0, 7) points straight up, so the angle is 90 degrees.
    ApplyTransform(Target(), ids,
                   {RotateMatrix(base, VectorAngle(base, Point2D(0, 7))), TTransformKind::Rotate});
    // Turning 90 degrees about the origin takes (1, 0)-(2, 0) to (0, 1)-(0, 2).
    ExpectPoint(Prim(a).WorldControlPoint(0), 0, 1);
    ExpectPoint(Prim(a).WorldControlPoint(1), 0, 2);
}

TEST_F(EditTest, NonUniformScaleTurnsACircleIntoAPolyline) {
    const std::int32_t c = Circle(0, 0, 1);
    const std::int32_t ids[] = {c};
    // Scaling by 2 in X and 1 in Y cannot keep a circle. The circle is deleted, and a polyline
    // whose box reaches x = 2 is added in its place.
    TTransformApply apply{ScaleMatrix(Point2D(0, 0), 2, 1), TTransformKind::Scale, false, 1, false};
    const auto added = ApplyTransform(Target(), ids, apply);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(d.GetObject(c), nullptr);
    auto* poly = dynamic_cast<TPolyline2D*>(d.GetObject(added[0]));
    ASSERT_NE(poly, nullptr);
    EXPECT_NEAR(poly->Box.SecondEdge.X, 2, 1e-9);
    EXPECT_EQ(undo.Entries().back().Kind, ukReAddDeletePairs);
}

TEST_F(EditTest, UniformScaleKeepsACircle) {
    const std::int32_t c = Circle(0, 0, 1);
    const std::int32_t ids[] = {c};
    // Equal factors keep the same circle object, and its box now reaches 2.
    ApplyTransform(Target(), ids, {ScaleMatrix(Point2D(0, 0), 2, 2), TTransformKind::Scale, false, 1, true});
    ASSERT_NE(dynamic_cast<TCerchio2D*>(d.GetObject(c)), nullptr);
    EXPECT_NEAR(dynamic_cast<TObject2D*>(d.GetObject(c))->Box.SecondEdge.X, 2, 1e-9);
}

TEST_F(EditTest, MirrorAboutTheYAxisOfTheDrawing) {
    const std::int32_t a = Line(5, 1, 6, 2);
    const std::int32_t ids[] = {a};
    // Here the mirror negates x and keeps y: (5, 1) becomes (-5, 1).
    ApplyTransform(Target(), ids, {AxisMirrorMatrix(1), TTransformKind::Mirror});
    ExpectPoint(Prim(a).WorldControlPoint(0), -5, 1);
    ExpectPoint(Prim(a).WorldControlPoint(1), -6, 2);
}

TEST_F(EditTest, MirrorThroughTwoPointsAndFramesCopiedTurned) {
    const std::int32_t f = d.AddObject(-1, std::make_unique<TFrame2D>(-1, Point2D(1, 0), Point2D(2, 1)))->ID;
    const std::int32_t ids[] = {f};
    // About the diagonal y = x.
    const auto added = ApplyTransform(
        Target(), ids, {MirrorMatrix(Point2D(0, 0), Point2D(3, 3)), TTransformKind::Mirror, true, 1});
    ASSERT_EQ(added.size(), 1u);
    auto* poly = dynamic_cast<TPolyline2D*>(d.GetObject(added[0]));
    ASSERT_NE(poly, nullptr);
    EXPECT_EQ(poly->ControlPoints.Count(), 5);
    ExpectPoint(poly->ControlPoints.Get(0), 0, 1);
}

}  // namespace
}  // namespace vornik::test
