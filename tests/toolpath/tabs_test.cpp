/*
 * Checks two tab operations on tool paths: ApplyTabs, which cuts a full tab out of a chain's curve
 * or lifts the path over a partial one, and TabAtNearestChainPoint, which projects a cursor onto
 * the nearest chain segment. Each ApplyTabs call works on the Rectangle curve, targets chain 7 and
 * passes 0.2 as its last argument.
 */
#include "toolpath/tabs.h"

#include <gtest/gtest.h>

using namespace vornik;

namespace {

// A closed 100 x 50 rectangle at Z -1, counter-clockwise from (0, 0).
std::vector<TCurvaNci3d> Rectangle() {
    // Id 7 is the chain that the tabs target. Flags 1 lets the full-tab test see which piece keeps
    // the source flags.
    TCurvaNci3d c;
    c.Id = 7;
    c.Flags = 1;
    c.Closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {100.0, 0.0}, {100.0, 50.0}, {0.0, 50.0}, {0.0, 0.0}})
        c.AddVertex(TAVertice3d(TSpacePoint{x, y, -1}));
    return {c};
}

// Every tab is 2 wide and 1 thick. Full is stored as 1 or 0, and `chain` lets a test aim the tab
// at some other chain.
TListaTab Tab(double x, double y, bool full, std::int32_t chain = 7) {
    TListaTab tabs;
    tabs.Width = 2;
    tabs.Thickness = 1;
    tabs.Full = full ? 1 : 0;
    TDatiTab t;
    t.ChainPoint = {x, y};
    t.ChainId = chain;
    tabs.Tabs.push_back(t);
    return tabs;
}

}  // namespace

TEST(Tabs, FullTabLeavesAGapAndSplitsThePath) {
    auto curves = Rectangle();
    // The gap edges fall 1.1 either side of x = 50. The first piece ends at 48.9, and the second
    // starts at 51.1 and runs on round the rectangle to the closing vertex at x = 0.
    ApplyTabs(curves, Tab(50, 0, true), 7, 0.2);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NEAR(curves[0].Vertices.back().Point.X, 48.9, 1e-9);
    EXPECT_NEAR(curves[1].Vertices.front().Point.X, 51.1, 1e-9);
    EXPECT_EQ(curves[1].Vertices.back().Point.X, 0);
    EXPECT_FALSE(curves[0].Closed);
    // Only the piece before the gap keeps the source flags.
    EXPECT_EQ(curves[0].Flags, 1);
    EXPECT_EQ(curves[1].Flags, 0);
}

TEST(Tabs, FullTabAtTheStartWrapsRound) {
    auto curves = Rectangle();
    // Trace: the gap spans path positions 0.5 - 1.1 = -0.6 to 0.5 + 1.1 = 1.6, so it crosses the
    // start. What is left is one open curve, from (1.6, 0) round to 0.6 up the closing side.
    ApplyTabs(curves, Tab(0.5, 0, true), 7, 0.2);
    ASSERT_EQ(curves.size(), 1u);
    const auto& c = curves[0];
    EXPECT_NEAR(c.Vertices.front().Point.X, 1.6, 1e-9);  // E, after the start
    EXPECT_NEAR(c.Vertices.back().Point.X, 0, 1e-9);      // S, on the last side
    EXPECT_NEAR(c.Vertices.back().Point.Y, 0.6, 1e-9);
    EXPECT_FALSE(c.Closed);
}

TEST(Tabs, PartialTabRaisesTheStretch) {
    auto curves = Rectangle();
    ApplyTabs(curves, Tab(50, 0, false), 7, 0.2);
    ASSERT_EQ(curves.size(), 1u);
    const auto& v = curves[0].Vertices;
    // The nine vertices are: the start, (48.9, 0) at Z -1, the same point at Z 1, (51.1, 0) at Z
    // 1, the same point back at Z -1, then the four remaining corners.
    ASSERT_EQ(v.size(), 9u);
    EXPECT_NEAR(v[1].Point.X, 48.9, 1e-9);
    EXPECT_EQ(v[1].Point.Z, -1);
    EXPECT_EQ(v[2].Point.Z, 1);  // up
    EXPECT_NEAR(v[3].Point.X, 51.1, 1e-9);
    EXPECT_EQ(v[3].Point.Z, 1);
    EXPECT_EQ(v[4].Point.Z, -1);  // down again
    for (std::size_t i = 1; i < v.size(); ++i)  // continuous: only vertical steps change Z
        if (v[i].Point.Z != v[i - 1].Point.Z) {
            EXPECT_EQ(v[i].Point.X, v[i - 1].Point.X);
            EXPECT_EQ(v[i].Point.Y, v[i - 1].Point.Y);
        }
}

TEST(Tabs, OtherChainsAreLeftAlone) {
    auto curves = Rectangle();
    // The tab names chain 99, so chain 7 keeps all five of its vertices.
    ApplyTabs(curves, Tab(50, 0, true, 99), 7, 0.2);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].Count(), 5);
}

namespace {

TCatena ChainOf(std::int32_t id, std::initializer_list<TAVertice> vertices, bool closed) {
    TCatena c;
    c.Id = id;
    for (const auto& v : vertices) c.AddVertex(v);
    c.Closed = closed;
    return c;
}

// Two chains: a 10 x 10 square (identity 3) and a half circle of radius 5
// round (30, 0) from (35, 0) to (25, 0) (identity 8).
TListaCatene SquareAndArc() {
    TListaCatene list;
    list.Chains.push_back(ChainOf(3,
                                  {TAVertice({0, 0}, 0), TAVertice({10, 0}, 0), TAVertice({10, 10}, 0),
                                   TAVertice({0, 10}, 0), TAVertice({0, 0}, 0)},
                                  true));
    list.Chains.push_back(
        ChainOf(8, {TAVertice({35, 0}, 0), TAVertice(kArcCCW, {25, 0}, {30, 0}, 0)}, false));
    return list;
}

}  // namespace

TEST(TabPlacement, FootOfThePerpendicularOnAStraightSide) {
    // (4, -2) drops onto the square's bottom side, which is segment 1, ending at the second
    // vertex. The foot is (4, 0), 2 away, and the cursor is stored unchanged.
    const auto tab = TabAtNearestChainPoint(SquareAndArc(), {4, -2});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->ChainId, 3);
    EXPECT_EQ(tab->SegmentIndex, 1);
    EXPECT_NEAR(tab->ChainPoint.X, 4, 1e-12);
    EXPECT_NEAR(tab->ChainPoint.Y, 0, 1e-12);
    EXPECT_NEAR(tab->ChainDistance, 2, 1e-12);
    EXPECT_EQ(tab->CursorPoint.X, 4);
    EXPECT_EQ(tab->CursorPoint.Y, -2);
}

TEST(TabPlacement, RadialProjectionOnAnArc) {
    // (30, 8) lies 8 from the arc centre (30, 0). Projecting radially onto radius 5 gives (30, 5),
    // at distance 8 - 5 = 3.
    const auto tab = TabAtNearestChainPoint(SquareAndArc(), {30, 8});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->ChainId, 8);
    EXPECT_EQ(tab->SegmentIndex, 1);
    EXPECT_NEAR(tab->ChainPoint.X, 30, 1e-9);
    EXPECT_NEAR(tab->ChainPoint.Y, 5, 1e-9);
    EXPECT_NEAR(tab->ChainDistance, 3, 1e-9);
}

TEST(TabPlacement, TheFirstChainWinsOnEqualDistances) {
    TListaCatene list;
    list.Chains.push_back(ChainOf(1, {TAVertice({0, 0}, 0), TAVertice({10, 0}, 0)}, false));
    list.Chains.push_back(ChainOf(2, {TAVertice({0, 2}, 0), TAVertice({10, 2}, 0)}, false));
    // (5, 1) is exactly 1 from both lines, and the tie goes to the chain listed first.
    const auto tab = TabAtNearestChainPoint(list, {5, 1});
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->ChainId, 1);
}

TEST(TabPlacement, NothingWithoutASegment) {
    // Neither an empty list nor a one-vertex chain has a segment, so no tab comes back.
    EXPECT_FALSE(TabAtNearestChainPoint(TListaCatene(), {0, 0}));
    TListaCatene single;
    single.Chains.push_back(ChainOf(1, {TAVertice({0, 0}, 0)}, false));
    EXPECT_FALSE(TabAtNearestChainPoint(single, {0, 0}));
}
