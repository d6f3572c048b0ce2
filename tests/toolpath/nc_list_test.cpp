/*
 * Tests for the NC curve types and the list helpers: reversal, lifting a planar curve into 3D,
 * area, translation, joining, nearest point, walking along a path, stream round trips, list
 * queries and conversion into drawing objects. Most tests start from Path(), an open path of a
 * line, a half circle and a line whose Z falls by 1 per vertex. An arc's kind and centre sit on
 * the vertex that ends it, which is why reversal moves them to another vertex. Stream tests use
 * the version tag given to LoadFromStream to pick the layout that is read.
 */
#include "toolpath/nc_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../support/geometry_asserts.h"
#include "geometry/exceptions.h"

namespace vornik {
namespace {

// Builds a vertex with tag 0; it is straight with a zero centre unless a kind and centre are
// given.
TAVertice3d V(double x, double y, double z, std::int32_t kind = kStraight, TSpacePoint c = {}) {
    return TAVertice3d(kind, {x, y, z}, c, 0);
}

// Open path: (0,0) -> (10,0) straight, then a counter-clockwise half circle
// about (10,5) to (10,10), then straight to (0,10); Z 0 .. -3.
TCurvaNci3d Path() {
    TCurvaNci3d c;
    c.AddVertex(V(0, 0, 0));
    c.AddVertex(V(10, 0, -1));
    c.AddVertex(V(10, 10, -2, kArcCCW, {10, 5, -2}));
    c.AddVertex(V(0, 10, -3));
    return c;
}

// After reversal the arc lies between new vertices 1 and 2, so vertex 2, now at (10,0), carries it
// as kArcCW with the same centre. Reversing twice restores the vertices and clears Reversed.
TEST(NcCurve, ReverseMovesTheArcAndNegatesIt) {
    TCurvaNci3d c = Path();
    c.Reverse();
    ASSERT_EQ(c.Count(), 4);
    EXPECT_PT_NEAR(c.Vertices[0].Point, TSpacePoint({0, 10, -3}), 0);
    EXPECT_EQ(c.Vertices[1].Kind, kStraight);
    EXPECT_EQ(c.Vertices[2].Kind, kArcCW);  // between new vertices 1 and 2
    EXPECT_PT_NEAR(c.Vertices[2].Center, TSpacePoint({10, 5, -2}), 0);
    EXPECT_PT_NEAR(c.Vertices[2].Point, TSpacePoint({10, 0, -1}), 0);
    EXPECT_TRUE(c.Reversed);
    c.Reverse();
    EXPECT_EQ(c.Vertices, Path().Vertices);  // twice is the identity
    EXPECT_FALSE(c.Reversed);
}

// FromPlanar copies kind, centre, tag, Closed, Id, Flags and CompCode, and sets every Z to -0.5.
// CopyShifted then lowers both points and centres by 1, to -1.5.
TEST(NcCurve, FromPlanarLiftsEveryVertex) {
    TACurva p;
    p.AddVertex(TAVertice({1, 2}, 0));
    p.AddVertex(TAVertice(kArcCW, {3, 2}, {2, 2}, 7));
    p.Closed = true;
    p.Id = 5;
    p.Flags = 17;
    p.CompCode = 41;
    TCurva3d c;
    c.FromPlanar(p, -0.5);
    ASSERT_EQ(c.Count(), 2);
    EXPECT_PT_NEAR(c.Vertices[1].Center, TSpacePoint({2, 2, -0.5}), 0);
    EXPECT_EQ(c.Vertices[1].Tag, 7);
    EXPECT_EQ(c.Vertices[1].Kind, kArcCW);
    EXPECT_TRUE(c.Closed);
    EXPECT_EQ(c.Id, 5);
    EXPECT_EQ(c.Flags, 17);
    EXPECT_EQ(c.CompCode, 41);
    TCurva3d lower;
    lower.CopyShifted(c, -1);
    EXPECT_PT_NEAR(lower.Vertices[1].Point, TSpacePoint({3, 2, -1.5}), 0);
    EXPECT_PT_NEAR(lower.Vertices[1].Center, TSpacePoint({2, 2, -1.5}), 0);
}

// The square goes up first, (0,0) to (0,2), so it is clockwise, and SignedArea gives +4 for it.
TEST(NcCurve, AreaAndClockwiseInThePlane) {
    TCurva3d sq;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {0.0, 2.0}, {2.0, 2.0}, {2.0, 0.0}, {0.0, 0.0}})
        sq.AddVertex(V(x, y, 1));
    sq.Closed = true;
    EXPECT_DOUBLE_EQ(sq.SignedArea(), 4);
    EXPECT_TRUE(sq.IsClockwise());
}

TEST(NcCurve, TranslatedKeepsEveryField) {
    TCurvaNci3d c = Path();
    c.KindCode = 79;
    c.Id = 3;
    c.Flags = 1;
    c.Closed = true;
    c.Reversed = true;
    const TCurvaNci3d t = c.Translated(100, -1);
    EXPECT_EQ(t.KindCode, 79);
    EXPECT_EQ(t.Id, 3);
    EXPECT_EQ(t.Flags, 1);
    EXPECT_TRUE(t.Closed && t.Reversed);
    EXPECT_PT_NEAR(t.Vertices[2].Center, TSpacePoint({110, 4, -2}), 0);
    EXPECT_PT_NEAR(t.Vertices[3].Point, TSpacePoint({100, 9, -3}), 0);
}

// b starts 0.00005 below a's end in Z and is accepted: 4 + 2 - 1 = 5 vertices, with the shared
// point kept once. c starts at a's new end in X and Y but 1 higher in Z, so it is refused and a is
// unchanged.
TEST(NcCurve, AppendsOnlyWhatStartsAtItsEnd) {
    TCurva3d a = Path(), b;
    b.AddVertex(V(0, 10, -3.00005));
    b.AddVertex(V(0, 20, -3));
    EXPECT_TRUE(a.AppendIfJoined(b));
    EXPECT_EQ(a.Count(), 5);
    TCurva3d c;
    c.AddVertex(V(0, 20, -2));  // same X and Y, another Z
    c.AddVertex(V(5, 20, -2));
    EXPECT_FALSE(a.AppendIfJoined(c));
    EXPECT_EQ(a.Count(), 5);
}

// (20,5) is nearest the half circle of radius 5 about (10,5), at (15,5), distance 5, with Z -1.5,
// halfway between the arc's ends. (4,-1) is nearest segment 1 at (4,0), with Z 0.4 * -1 = -0.4. An
// empty curve throws.
TEST(NcCurve, NearestPointOnArcAndLine) {
    const TCurvaNci3d c = Path();
    TNearestPoint n = c.Nearest({20, 5});
    EXPECT_EQ(n.Segment, 2);
    EXPECT_NEAR(n.Distance, 5, 1e-12);
    EXPECT_PT_NEAR(n.Point, TSpacePoint({15, 5, -1.5}), 1e-12);
    n = c.Nearest({4, -1});
    EXPECT_EQ(n.Segment, 1);
    EXPECT_PT_NEAR(n.Point, TSpacePoint({4, 0, -0.4}), 1e-12);
    EXPECT_THROW(TCurva3d().Nearest({0, 0}), ECADOutOfBound);
}

// One walk: start From (segment and point), distance Length, direction Forward; Closed first adds
// a segment 4 from (0,10) back to (0,0). Segment and Expected give where it must end.
struct WalkCase {
    std::string Name;
    bool Closed;
    bool Forward;
    TCurvePosition From;
    double Length;
    int Segment;
    TPlanePoint Expected;
};
class NcWalk : public ::testing::TestWithParam<WalkCase> {};
TEST_P(NcWalk, ReachesThePlace) {
    const WalkCase& w = GetParam();
    TCurvaNci3d c = Path();
    if (w.Closed) {
        c.AddVertex(V(0, 0, 0));
        c.Closed = true;
    }
    const TCurvePosition p = w.Forward ? c.WalkForward(w.From, w.Length) : c.WalkBackward(w.From, w.Length);
    EXPECT_EQ(p.Segment, w.Segment);
    EXPECT_PT_NEAR(TPlanePoint({p.Point.X, p.Point.Y}), w.Expected, 1e-9);
}
// Lengths are 10, 5π and 10. Example BackwardAcrossTheArc: from (7,10) on segment 3, 3 reaches
// (10,10), 5π crosses the arc to (10,0), and 1 more ends at (9,0) on segment 1. Walks past either
// end of an open path stop there; closed ones wrap round through segment 4.
INSTANTIATE_TEST_SUITE_P(
    Tabs, NcWalk,
    ::testing::Values(WalkCase{"ForwardWithinSegment", false, true, {1, {2, 0, 0}}, 3, 1, {5, 0}},
                      WalkCase{"ForwardIntoTheArc", false, true, {1, {8, 0, 0}}, 2 + 2.5 * kPi, 2, {15, 5}},
                      WalkCase{"ForwardStopsAtTheEnd", false, true, {3, {5, 10, 0}}, 50, 3, {0, 10}},
                      WalkCase{
                          "BackwardAcrossTheArc", false, false, {3, {7, 10, 0}}, 3 + 5 * kPi + 1, 1, {9, 0}},
                      WalkCase{"BackwardStopsAtTheStart", false, false, {1, {3, 0, 0}}, 4, 1, {0, 0}},
                      WalkCase{"BackwardWrapsOnClosed", true, false, {1, {1, 0, 0}}, 3, 4, {0, 2}},
                      WalkCase{"ForwardWrapsOnClosed", true, true, {4, {0, 2, 0}}, 3, 1, {1, 0}}),
    [](const ::testing::TestParamInfo<WalkCase>& p) { return p.param.Name; });

TEST(NcCurve, WalkInterpolatesZ) {
    // 5 along segment 1, where Z goes from 0 to -1 over 10, gives -0.5.
    const TCurvePosition p = Path().WalkForward({1, {0, 0, 0}}, 5);
    EXPECT_NEAR(p.Point.Z, -0.5, 1e-12);
}

TEST(NcStream, CutPathRoundTripsWithKindCodeZero) {
    TCurvaNci3d c = Path();
    c.Id = 12;
    c.Flags = 0x0201;
    c.Vertices[1].Tag = 200;
    TStreamWriter w;
    c.SaveToStream(w);
    // The size is a fixed number of bytes plus kStreamSize for each of the 4 vertices.
    EXPECT_EQ(w.Size(), 4 + 1 + 2 + 4 + 4 * TAVertice3d::kStreamSize + 4);
    TStreamReader r(w.Bytes());
    TCurvaNci3d back;
    back.KindCode = 5;
    // KindCode is set to 5 first, so reading 0 back shows it comes from the stream. Saving again
    // must give the same bytes.
    back.LoadFromStream(r, "PZ-3.6");
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.Vertices, c.Vertices);
    EXPECT_EQ(back.KindCode, 0);
    EXPECT_EQ(back.Id, 12);
    EXPECT_EQ(back.Flags, 0x0201);
    TStreamWriter again;
    back.SaveToStream(again);
    EXPECT_EQ(again.Bytes(), w.Bytes());
}

// A stream written by hand in the layout read under "CAD422": it has no Id or Flags, so both stay
// 0, and the trailing 79 becomes KindCode.
TEST(NcStream, OldTagHasNoFlagsOrId) {
    TStreamWriter w;
    w.WriteI32(0);
    w.WriteBool(false);
    V(1, 2, 3).SaveToStream(w);
    w.WriteI32(79);
    TStreamReader r(w.Bytes());
    TCurvaNci3d c;
    c.LoadFromStream(r, "CAD422");
    EXPECT_EQ(c.Id, 0);
    EXPECT_EQ(c.Flags, 0);
    EXPECT_EQ(c.KindCode, 79);
    ASSERT_EQ(c.Count(), 1);
}

// A TCurva3d stream has no kind code, so loading it as a TCurvaNci3d throws ECADFileNotValid. The
// curve, which held Path before, is left empty.
TEST(NcStream, MissingKindCodeFailsAndEmptiesTheCurve) {
    TCurva3d plain = Path();
    TStreamWriter w;
    plain.SaveToStream(w);
    TStreamReader r(w.Bytes());
    TCurvaNci3d c = Path();
    try {
        c.LoadFromStream(r, "PZ-3.6");
        FAIL() << "no exception";
    } catch (const ECADFileNotValid& e) {
        EXPECT_STREQ(e.what(), "LoadFromStream: Invalid stream.");
    }
    EXPECT_TRUE(c.Empty());
}

// FirstNcVertex finds the first vertex of list[1] past the empty list[0]. LastNcVertex stays
// nullptr while list[2] is empty, and points at Path's end once it is filled. TotalNcVertices adds
// 4 + 4.
TEST(NcList, QueriesSkipEmptyCurves) {
    TNcList list(3);
    EXPECT_EQ(FirstNcVertex(list), nullptr);
    list[1] = Path();
    ASSERT_NE(FirstNcVertex(list), nullptr);
    EXPECT_PT_NEAR(FirstNcVertex(list)->Point, TSpacePoint({0, 0, 0}), 0);
    EXPECT_EQ(LastNcVertex(list), nullptr);
    list[2] = Path();
    EXPECT_PT_NEAR(LastNcVertex(list)->Point, TSpacePoint({0, 10, -3}), 0);
    EXPECT_EQ(TotalNcVertices(list), 8u);
    EXPECT_EQ(list[1].Points().data(), list[1].Vertices.data());  // a view, not a copy
}

// The reversed path gives a line, an arc and a line. The clockwise arc from (10,10) to (10,0)
// becomes a TArco2D with start and end swapped, S (10,0) to E (10,10). The layer passed in is set
// on the objects.
TEST(NcList, DrawingObjectsAreLinesAndCounterClockwiseArcs) {
    TCurvaNci3d c = Path();
    c.Reverse();  // the arc is now clockwise
    auto objects = NcCurveToDrawingObjects(c, 4);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_NE(dynamic_cast<TLine2D*>(objects[0].get()), nullptr);
    auto* arc = dynamic_cast<TArco2D*>(objects[1].get());
    ASSERT_NE(arc, nullptr);
    const TArcGeometry g = arc->GetArcGeometry();
    EXPECT_PT_NEAR(g.C, Point2D(10, 5), 1e-12);
    EXPECT_NEAR(g.R, 5, 1e-12);
    EXPECT_PT_NEAR(g.S, Point2D(10, 0), 1e-12);
    EXPECT_PT_NEAR(g.E, Point2D(10, 10), 1e-12);
    EXPECT_EQ(objects[2]->Layer, 4);
}

}  // namespace
}  // namespace vornik
