/*
 * Checks AddLeads, which prepends a lead-in vertex and appends a lead-out to a closed curve
 * according to its parameter set, and StartAtMid, which moves the start to the middle of the first
 * span. Each test starts from the five-vertex counter-clockwise square below.
 */
#include "machining/leads.h"
#include "geometry_asserts.h"

#include <gtest/gtest.h>

using namespace vornik;

namespace {

// A 10 x 10 square from (0, 0) towards (10, 0), counter-clockwise.
TACurva Square() {
    TACurva c;
    c.Closed = true;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}, {0.0, 10.0}, {0.0, 0.0}})
        c.AddVertex(TAVertice({x, y}, {0, 0}));
    return c;
}

}  // namespace

TEST(Leads, NoCompensationNoLeads) {
    auto c = Square();
    // A compensation side of 0 adds no leads, whatever lengths follow, so the count stays at 5.
    AddLeads(c, {0, false, 1, 1, 2, 2}, 0.0001);
    EXPECT_EQ(c.Count(), 5);
}

TEST(Leads, StraightAndArcLeadIn) {
    auto straight = Square();
    // On side +1 with a lead-in of length 2 and no lead-out, one vertex is added. It sits at (0,
    // 2), left of the +X travel.
    AddLeads(straight, {+1, false, 1, 0, 2, 0}, 0.0001);
    ASSERT_EQ(straight.Count(), 6);
    EXPECT_NEAR(straight.Vertices[0].Point.X, 0, 1e-12);
    EXPECT_NEAR(straight.Vertices[0].Point.Y, 2, 1e-12);

    auto arc = Square();
    AddLeads(arc, {+1, false, 2, 0, 2, 0}, 0.0001);
    ASSERT_EQ(arc.Count(), 6);
    EXPECT_NEAR(arc.Vertices[0].Point.X, -2, 1e-12);
    EXPECT_NEAR(arc.Vertices[0].Point.Y, 2, 1e-12);
    EXPECT_EQ(arc.Vertices[1].Kind, kArcCCW);  // the quarter arc into (0, 0), heading +X
    EXPECT_NEAR(arc.Vertices[1].Center.X, 0, 1e-12);
    EXPECT_NEAR(arc.Vertices[1].Center.Y, 2, 1e-12);
}

TEST(Leads, ReverseAllAndLeadOutSwapSides) {
    auto c = Square();
    // The second field set to true moves the lead-in to the right of travel, (0, -2).
    AddLeads(c, {+1, true, 1, 1, 2, 3}, 0.0001);
    EXPECT_NEAR(c.Vertices[0].Point.Y, -2, 1e-12);  // now on the right of travel
    // The lead-out leaves the end (0, 0), travelling -Y, to the right: -X.
    EXPECT_NEAR(c.Vertices.back().Point.X, -3, 1e-12);
    EXPECT_NEAR(c.Vertices.back().Point.Y, 0, 1e-12);
}

TEST(Leads, TinyLengthsAddNothingAndStartAtMid) {
    auto c = Square();
    // Lengths below the 0.0001 tolerance add nothing. StartAtMid then splits the first side at (5,
    // 0) and closes there, giving 6 vertices.
    AddLeads(c, {+1, false, 1, 1, 0.00001, 0.00001}, 0.0001);
    EXPECT_EQ(c.Count(), 5);
    StartAtMid(c);
    EXPECT_EQ(c.Count(), 6);
    EXPECT_NEAR(c.Vertices[0].Point.X, 5, 1e-12);
    EXPECT_NEAR(c.Vertices[0].Point.Y, 0, 1e-12);
    EXPECT_NEAR(c.Vertices.back().Point.X, 5, 1e-12);
}
