/*
 * Tests that ChainDrawing turns the lines of a TPZ_01Cmp2D drawing into a TListaCatene. The
 * fixture adds lines on chosen layers under fixed tolerances, and each test chains the drawing
 * with a fresh or continued TGestioneID. The cases cover layer priority, hidden layers, an empty
 * drawing, and chain identities carried on from an existing list through ChainIdsAfter.
 */
#include "machining/chain_drawing.h"

#include <gtest/gtest.h>

#include "../support/geometry_asserts.h"

namespace vornik {
namespace {

class ChainDrawingTest : public ::testing::Test {
protected:
    void Line(double x1, double y1, double x2, double y2, std::uint8_t layer) {
        drawing_.AddObjectOnLayer(-1, layer, std::make_unique<TLine2D>(-1, Point2D(x1, y1), Point2D(x2, y2)));
    }
    // A 10 x 10 square of four lines, the bottom and right sides on layer 3,
    // the top and left sides on layer 5.
    void SquareOnTwoLayers() {
        Line(0, 0, 10, 0, 3);
        Line(10, 10, 0, 10, 5);
        Line(10, 0, 10, 10, 3);
        Line(0, 10, 0, 0, 5);
    }
    // Every test of the fixture runs under these tolerances; end points within ChainTol, 0.01, of
    // each other on each axis are joined.
    ScopedTolerances tol_{{.SystemTol = 0.0001, .ChainTol = 0.01}};
    TPZ_01Cmp2D drawing_;
};

TEST_F(ChainDrawingTest, LayerPriorityKeepsTheLayersOfTheDrawingApart) {
    SquareOnTwoLayers();
    TListaCatene with, without;
    TGestioneID ids1, ids2;
    ChainDrawing(drawing_, true, with, ids1);
    ChainDrawing(drawing_, false, without, ids2);
    ASSERT_EQ(with.Count(), 2);
    EXPECT_EQ(with.OpenCount(), 2);
    // With layer priority, each layer's two sides form an open chain. The first chain starts at
    // (0, 0), the start of the first line on layer 3.
    EXPECT_PT_NEAR(with.Chains[0].Vertices[0].Point, TPlanePoint({0, 0}), 0);  // layer 3 first
    ASSERT_EQ(without.Count(), 1);
    EXPECT_TRUE(without.Chains[0].Closed);
    // Without priority, the four sides close into one chain, and a fresh TGestioneID numbers it 1.
    EXPECT_EQ(without.Chains[0].Id, 1);
}

TEST_F(ChainDrawingTest, HiddenLayersOfTheDrawingAreLeftOut) {
    SquareOnTwoLayers();
    drawing_.Layers[5].Visible = false;
    TListaCatene list;
    TGestioneID ids;
    ChainDrawing(drawing_, false, list, ids);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_FALSE(list.Chains[0].Closed);
    // The vertices are (0, 0), (10, 0) and (10, 10); the chain stays open because the layer 5
    // sides are skipped.
    EXPECT_EQ(list.Chains[0].Count(), 3);  // the two sides of layer 3
}

TEST_F(ChainDrawingTest, EmptyDrawingGivesNoChain) {
    TListaCatene list;
    TGestioneID ids;
    ChainDrawing(drawing_, false, list, ids);
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ChainDrawingTest, IdentitiesContinueAfterTheListsHighest) {
    Line(0, 0, 1, 0, 0);
    Line(5, 5, 6, 6, 0);
    TListaCatene list;
    TGestioneID first;
    ChainDrawing(drawing_, false, list, first);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Chains[1].Id, 2);
    list.Chains.erase(list.Chains.begin());  // a gap does not matter, the highest does
    // After the erase, only id 2 is left in the list, so the two new chains get 3 and 4. An empty
    // list gives a counter whose Count is 0.
    TGestioneID next = ChainIdsAfter(list);
    ChainDrawing(drawing_, false, list, next);
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Chains[1].Id, 3);
    EXPECT_EQ(list.Chains[2].Id, 4);
    EXPECT_EQ(ChainIdsAfter(TListaCatene()).Count, 0);
}

}  // namespace
}  // namespace vornik
