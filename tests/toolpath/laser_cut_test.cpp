/*
 * Tests for the laser cut toolpath generator, each building one laser-cut operation from hand-made
 * or chained drawing chains, running TLaserCut with fixed tolerances and checking the toolpaths it
 * leaves in the operation. The cases cover kerf side, offset method, pass count and repeated
 * copies, open chains, start points, nesting, merging when grown, stopping mid-run, cut order and
 * agreement with the drawn offsetter. Every run goes through the helpers below, so the chain list,
 * compensation side, offset, method and single finish pass are set in one place before any test
 * changes a parameter.
 */
#include "toolpath/laser_cut.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "machining/chain_drawing.h"
#include "machining/chains.h"
#include "machining/draw_offset.h"
#include "model/drawing.h"
#include "model/primitives.h"
#include "stop_progress.h"
#include "toolpath/cut_order.h"

using namespace vornik;

namespace {

// Every vertex is straight with a zero centre; callers close a shape by repeating the first point
// as the last, so a rectangle is five points.
TCatena Polygon(std::initializer_list<std::pair<double, double>> pts, std::int32_t id, bool closed = true) {
    TCatena c;
    c.Id = id;
    c.Closed = closed;
    for (auto [x, y] : pts) c.AddVertex(TAVertice({x, y}, {0, 0}));
    return c;
}

// Two counter-clockwise half arcs about the centre: from (cx + r, cy) to (cx - r, cy), then back,
// so the chain starts and ends at its rightmost point.
TCatena Circle(double cx, double cy, double r, std::int32_t id) {
    TCatena c;
    c.Id = id;
    c.Closed = true;
    c.AddVertex(TAVertice({cx + r, cy}, {0, 0}));
    c.AddVertex(TAVertice(kArcCCW, {cx - r, cy}, {cx, cy}, 0));
    c.AddVertex(TAVertice(kArcCCW, {cx + r, cy}, {cx, cy}, 0));
    return c;
}

// Side is -1 outside, 1 inside or 0 for no compensation; the method values used below are 0 per
// chain, 1 nested and 2 segment-wise. FinishCount is fixed at 1 so each chain yields one path
// unless passes or copies add more.
std::unique_ptr<TOpManagerField> Op(std::vector<TCatena> chains, int side, double offset, int method = 0) {
    auto op = std::make_unique<TOpManagerField>(kOpLaserCut);
    op->Chains.Chains = std::move(chains);
    auto& p = *op->Params;
    p.CompSide = side;
    p.CompOffset = offset;
    p.Method = static_cast<std::uint8_t>(method);
    p.FinishCount = 1;
    return op;
}

double Area(const TCurvaNci3d& c) {
    return c.SignedArea();
}  // positive: clockwise

}  // namespace

TEST(LaserCut, RectangleOutsideStartsAtItsFirstCorner) {
    // The same rectangle is cut both as drawn and reversed; only the direction may change, never
    // the shape or start.
    for (bool reverse : {false, true}) {
        auto op = Op({Polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1)}, -1, 0.1);
        op->Chains.ReverseAll = reverse;
        NullProgress progress;
        // Run must succeed before the toolpath is inspected, so a refused run fails here instead
        // of on an empty vector.
        ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
        ASSERT_EQ(op->Toolpath.size(), 1u);
        const auto& path = op->Toolpath[0];
        EXPECT_TRUE(path.Closed);
        EXPECT_EQ(path.IsClockwise(), reverse) << reverse;
        // 0.1 outside with round corners: area of the grown rectangle.
        EXPECT_NEAR(std::fabs(Area(path)), 100.2 * 50.2 - (0.04 - 0.01 * 3.14159265358979323846), 1e-3);
        // The start lies on the corner arc around (0, 0).
        const auto& s = path.Vertices.front().Point;
        // With four round corners of radius 0.1 the area is 100.2 * 50.2 less the four corner
        // squares (0.04) plus the quarter circles that replace them (0.01 pi).
        EXPECT_NEAR(std::hypot(s.X, s.Y), 0.1, 1e-3) << s.X << " " << s.Y;
        EXPECT_LE(s.X, 1e-6);
        EXPECT_LE(s.Y, 1e-6);
        // Only the low byte of the path flags is compared; this lone outside path is expected to
        // carry 1.
        EXPECT_EQ(path.Flags & 0xFF, 1);
    }
}

TEST(LaserCut, NoCompensationFollowsTheChains) {
    // A side of 0 turns compensation off, so the 0.1 offset and the lead-in set next must both be
    // ignored.
    auto op = Op({Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1)}, 0, 0.1);
    op->Params->LeadInType = 1;
    op->Params->LeadInLength = 3;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 1u);
    // The four chain vertices come back unchanged, the second still at X = 10.
    EXPECT_EQ(op->Toolpath[0].Count(), 4);  // no lead
    EXPECT_EQ(op->Toolpath[0].Vertices[1].Point.X, 10);
}

TEST(LaserCut, NestedInnerFirstAllClockwise) {
    // An outer rectangle holding two circles of radius 10, offset outside by 0.1 with the nested
    // method.
    auto op = Op({Polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1), Circle(25, 25, 10, 2),
                  Circle(75, 25, 10, 3)},
                 -1, 0.1, 1);
    op->Params->CutRules = 2;
    NullProgress progress;
    auto report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    EXPECT_TRUE(report.Warnings.empty());
    ASSERT_EQ(op->Toolpath.size(), 3u);
    // The two holes come first and carry flag 1; the outer outline is last with flag 0.
    EXPECT_EQ(op->Toolpath[0].Flags & 0xFF, 1);
    EXPECT_EQ(op->Toolpath[1].Flags & 0xFF, 1);
    EXPECT_EQ(op->Toolpath[2].Flags & 0xFF, 0);
    // By the sign rule of Area all three paths run clockwise, holes included.
    for (const auto& c : op->Toolpath) EXPECT_GT(Area(c), 0);
    // The inner circles shrink (their holes grow the part's waste): radius 9.9.
    EXPECT_NEAR(std::fabs(Area(op->Toolpath[0])), 3.14159265358979323846 * 9.9 * 9.9, 0.05);
}

TEST(LaserCut, RepeatedPassesAndStepAndRepeat) {
    // A 10 by 10 square with three passes and one copy stepped 20 along X.
    auto op = Op({Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1)}, -1, 0.1);
    op->Params->PassCount = 3;
    op->Params->XformOn = 1;
    op->Params->XStep = 2;
    op->Params->XDelta = 20;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 6u);  // three passes, and their copy 20 along X
    // All three passes stay at Z = 0, so repeating a pass does not move the cut down.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(op->Toolpath[static_cast<std::size_t>(i)].Vertices[0].Point.Z, 0);
    // The copy's first vertex is the first pass's start moved exactly 20 along X.
    EXPECT_NEAR(op->Toolpath[3].Vertices[0].Point.X, op->Toolpath[0].Vertices[0].Point.X + 20, 1e-9);
}

TEST(LaserCut, OpenChainGetsTheOpenOffsetWithLeads) {
    // An open two-point chain along the X axis, offset by 0.5 with a lead-in of 2.
    auto op = Op({Polygon({{0, 0}, {50, 0}}, 1, false)}, -1, 0.5);
    op->Params->LeadInType = 1;
    op->Params->LeadInLength = 2;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& c = op->Toolpath[0];
    EXPECT_FALSE(c.Closed);
    EXPECT_GE(c.Count(), 3);
    // Vertex 0 is the lead-in start, so vertex 1 is where the path joins the line moved 0.5 off
    // the axis.
    EXPECT_NEAR(std::fabs(c.Vertices[1].Point.Y), 0.5, 1e-6);  // the offset line, after the lead-in
}

TEST(LaserCut, NoChainsIsRefused) {
    // An empty chain list must be refused with text key 459 rather than produce an empty toolpath.
    auto op = Op({}, -1, 0.1);
    NullProgress progress;
    auto report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.TextKey, "459");
}

namespace {

struct SegmentWiseCase {
    const char* Name;
    int Side;  // -1 outside, 1 inside
    bool ReverseAll;
    // Each outside corner becomes one quarter arc of radius 0.1; inside corners stay sharp, hence
    // 0 arcs.
    int Arcs;     // quarter arcs of radius 0.1 in the path
    double Area;  // unsigned
};

class LaserCutSegmentWise : public ::testing::TestWithParam<SegmentWiseCase> {};

}  // namespace

TEST_P(LaserCutSegmentWise, RectangleKeepsExactArcs) {
    const SegmentWiseCase& c = GetParam();
    auto op = Op({Polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1)}, c.Side, 0.1, 2);
    op->Chains.ReverseAll = c.ReverseAll;
    NullProgress progress;
    ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& path = op->Toolpath[0];
    EXPECT_TRUE(path.Closed);
    EXPECT_EQ(path.IsClockwise(), c.ReverseAll);
    // Each arc vertex and the vertex before it must both lie 0.1 from the arc centre to within
    // 1e-12, so the arcs are exact rather than approximated by lines.
    int arcs = 0;
    for (const auto& v : path.Vertices)
        if (v.Kind != kStraight) {
            ++arcs;
            const auto& prev = (&v)[-1];
            EXPECT_NEAR(std::hypot(v.Point.X - v.Center.X, v.Point.Y - v.Center.Y), 0.1, 1e-12);
            EXPECT_NEAR(std::hypot(prev.Point.X - v.Center.X, prev.Point.Y - v.Center.Y), 0.1, 1e-12);
        }
    EXPECT_EQ(arcs, c.Arcs);
    // Areas are compared to 1e-9, far tighter than the 1e-3 allowed for the default method in the
    // first test.
    EXPECT_NEAR(std::fabs(Area(path)), c.Area, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LaserCutSegmentWise,
    ::testing::Values(SegmentWiseCase{"OutsideRoundCorners", -1, false, 4,
                                      100.2 * 50.2 - (0.04 - 0.01 * 3.14159265358979323846)},
                      SegmentWiseCase{"OutsideReversedRunsClockwise", -1, true, 4,
                                      100.2 * 50.2 - (0.04 - 0.01 * 3.14159265358979323846)},
                      SegmentWiseCase{"InsideSharpCorners", 1, false, 0, 99.8 * 49.8}),
    [](const ::testing::TestParamInfo<SegmentWiseCase>& p) { return std::string(p.param.Name); });

TEST(LaserCut, ChainStartingWithAnArcStartsNearItsStart) {
    // An obround that starts at (0, 0) with its right half circle.
    TCatena c;
    c.Id = 1;
    c.Closed = true;
    c.AddVertex(TAVertice({0, 0}, {0, 0}));
    c.AddVertex(TAVertice(kArcCCW, {0, 10}, {0, 5}, 0));
    c.AddVertex(TAVertice({-20, 10}, {0, 0}));
    c.AddVertex(TAVertice(kArcCCW, {-20, 0}, {-20, 5}, 0));
    c.AddVertex(TAVertice({0, 0}, {0, 0}));
    // Methods 0 and 2 must agree: the outward offset of the starting half circle about (0, 5) has
    // radius 5.5, so its point below the chain start is (0, -0.5).
    for (int method : {0, 2}) {
        auto op = Op({c}, -1, 0.5, method);
        NullProgress progress;
        TLaserCut(*op, progress, 0.0001, 0.0025).Run();
        ASSERT_EQ(op->Toolpath.size(), 1u);
        const auto& s = op->Toolpath[0].Vertices.front().Point;
        EXPECT_NEAR(s.X, 0, 0.01) << method;
        EXPECT_NEAR(s.Y, -0.5, 0.01) << method;
    }
}

// An inside offset of 1 removes the neck, which is only 1 wide (Y 4.5 to 5.5), and leaves one path
// per square.
TEST(LaserCut, OfTwoOffsetCurvesTheOneNearestTheChainStartIsChosen) {
    // Two squares joined by a neck 1 wide, chained from the right square's
    // corner (30, 0): 1 inside, the neck vanishes and two squares remain.
    auto op = Op({Polygon({{30, 0},
                           {30, 10},
                           {20, 10},
                           {20, 5.5},
                           {10, 5.5},
                           {10, 10},
                           {0, 10},
                           {0, 0},
                           {10, 0},
                           {10, 4.5},
                           {20, 4.5},
                           {20, 0},
                           {30, 0}},
                          1)},
                 1, 1);
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 2u);
    const auto& chosen = op->Toolpath[0];
    EXPECT_EQ(chosen.Flags & 0xFF, 1);
    // The chain start (30, 0) moved 1 inward on both axes gives (29, 1), so the right square's
    // path comes first and starts there.
    EXPECT_NEAR(chosen.Vertices.front().Point.X, 29, 1e-3);
    EXPECT_NEAR(chosen.Vertices.front().Point.Y, 1, 1e-3);
    EXPECT_EQ(op->Toolpath[1].Flags & 0xFF, 0);
    // The second path belongs to the left square, which lies below X = 10.
    EXPECT_LT(op->Toolpath[1].Vertices.front().Point.X, 10);
}

TEST(LaserCut, NestedMergesPartsThatMeetWhenGrown) {
    // Two squares 0.1 apart grow into one outline; a far one stays alone, and
    // the square inside the ring's hole is cut as an inner path.
    auto op = Op({Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1),
                  Polygon({{10.1, 0}, {20, 0}, {20, 10}, {10.1, 10}, {10.1, 0}}, 2),
                  Polygon({{50, 0}, {80, 0}, {80, 30}, {50, 30}, {50, 0}}, 3),
                  Polygon({{55, 5}, {75, 5}, {75, 25}, {55, 25}, {55, 5}}, 4),
                  Polygon({{60, 10}, {70, 10}, {70, 20}, {60, 20}, {60, 10}}, 5)},
                 -1, 0.1, 1);
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    // The squares 0.1 apart each grow 0.1 and meet, so five chains give four paths: the merged
    // pair, the ring's outline, its hole and the island.
    ASSERT_EQ(op->Toolpath.size(), 4u);
    int inner = 0;
    double area = 0;
    for (const auto& c : op->Toolpath) {
        inner += (c.Flags & 0xFF) == 1;
        area += std::fabs(Area(c));
    }
    EXPECT_EQ(inner, 2);  // the ring's hole and the island inside it
    const double corners = 0.04 - 0.01 * 3.14159265358979323846;
    // Grown outlines lose their corner squares for quarter circles; the hole shrinks inward to
    // 19.8 with sharp corners, so it loses nothing.
    EXPECT_NEAR(area,
                (20.2 * 10.2 - corners) + (30.2 * 30.2 - corners) + 19.8 * 19.8 + (10.2 * 10.2 - corners),
                2e-3);
}

TEST(LaserCut, ArcWhoseStartControlPointWasMovedStartsOnTheArc) {
    // A quarter arc of radius 10 about (5, 5) whose start control point was
    // moved outward along its direction, as move node leaves it: the drawn
    // arc is unchanged, and so must be the cut.
    ScopedTolerances tol({.SystemTol = 0.0001, .ChainTol = 0.01});
    // Centre (5, 5), radius 10, from angle 0 to pi / 2: the arc runs from (15, 5) to (5, 15).
    TArco2D arc(1, Point2D(5, 5), Point2D(15, 5), 0.0, std::numbers::pi / 2);
    // Point (35, 5) lies on the ray from the centre through the start, 30 out instead of 10.
    arc.ControlPoints.SetPoint(2, Point2D(35, 5));
    const TObject2D* objects[] = {&arc};
    TListaCatene chains;
    TGestioneID ids;
    ChainAll(TChainSource{objects}, false, chains, ids);
    ASSERT_EQ(chains.Count(), 1);
    // Side 0 means no compensation, so the path must follow the arc itself.
    auto op = Op({chains.Chains[0]}, 0, 0.5);
    NullProgress progress;
    ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& path = op->Toolpath[0].Vertices;
    ASSERT_GE(path.size(), 2u);
    EXPECT_NEAR(path.front().Point.X, 15, 1e-9);
    EXPECT_NEAR(path.front().Point.Y, 5, 1e-9);
    EXPECT_NEAR(path.back().Point.X, 5, 1e-9);
    EXPECT_NEAR(path.back().Point.Y, 15, 1e-9);
    // Every vertex after the first must stay on the radius 10 circle; a start taken from the moved
    // control point would fail here.
    for (std::size_t i = 1; i < path.size(); ++i) {
        const auto& p = path[i].Point;
        EXPECT_NEAR(std::hypot(p.X - 5, p.Y - 5), 10, 1e-9) << "vertex " << i;
    }
}

namespace {

// 40 squares of side 10 in a row, 5 apart.
std::vector<TCatena> Squares(int n) {
    std::vector<TCatena> chains;
    for (int i = 0; i < n; ++i) {
        // Square i starts at X = 15i, so with side 10 each gap is 5; square 2, for instance, spans
        // 30 to 40.
        const double x = i * 15.0;
        chains.push_back(Polygon({{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}, {x, 0}}, i + 1));
    }
    return chains;
}

struct StopCase {
    std::string Name;
    int Side;
    int Method;
};
class LaserCutStop : public ::testing::TestWithParam<StopCase> {};

}  // namespace

// The progress object requests a stop at step 2 of a run over 40 squares, for each method in turn.
TEST_P(LaserCutStop, EndsAtTheNextStepWithNothingMade) {
    const StopCase& c = GetParam();
    auto op = Op(Squares(40), c.Side, 0.1, c.Method);
    // A toolpath of an earlier run is replaced, never left half made.
    op->Toolpath.emplace_back();
    // The placeholder toolpath entry lets the test see that a stopped run clears earlier output.
    test::StopAtStep progress(2);
    const TLaserCutReport report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    EXPECT_FALSE(report.Ok);
    EXPECT_TRUE(report.Cancelled);
    // Both the placeholder and any partly built paths must be gone.
    EXPECT_TRUE(op->Toolpath.empty());
    // At most one further step may be reported after the stop was requested.
    EXPECT_LE(progress.Steps(), 3) << "the loop went on after the stop";
}

INSTANTIATE_TEST_SUITE_P(Methods, LaserCutStop,
                         ::testing::Values(StopCase{"Follow", 0, 0}, StopCase{"PerChain", -1, 0},
                                           StopCase{"Nested", -1, 1}, StopCase{"SegmentWise", -1, 2}),
                         [](const ::testing::TestParamInfo<StopCase>& p) { return p.param.Name; });

TEST(LaserCut, ACompleteRunIsNotCancelled) {
    auto op = Op(Squares(3), -1, 0.1);
    // 1000 steps are never reached by three squares, so the same progress type must give a normal,
    // uncancelled run.
    test::StopAtStep never(1000);
    const TLaserCutReport report = TLaserCut(*op, never, 0.0001, 0.0025).Run();
    EXPECT_TRUE(report.Ok);
    EXPECT_FALSE(report.Cancelled);
    EXPECT_EQ(op->Toolpath.size(), 3u);
}

namespace {

// A part with a hole, an island in the hole and a hole in the island, drawn
// outside in, and a row of small parts with holes drawn in shuffled order.
std::vector<TCatena> NestedSheet() {
    std::vector<TCatena> chains;
    std::int32_t id = 0;
    auto square = [&](double x, double y, double side) {
        chains.push_back(Polygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}}, ++id));
    };
    // Four concentric squares of sides 100, 80, 60 and 40, each inside the last, drawn outermost
    // first.
    for (double k : {0.0, 10.0, 20.0, 30.0}) square(k, k, 100 - 2 * k);
    // Eight squares of side 10 on a diagonal, each with a circle of radius 2 at its centre, drawn
    // in shuffled order; with the four above that is 20 chains.
    for (int i : {5, 2, 7, 0, 3, 6, 1, 4}) {
        square(150 + 20.0 * i, 150 - 20.0 * i, 10);
        chains.push_back(Circle(155 + 20.0 * i, 155 - 20.0 * i, 2, ++id));
    }
    return chains;
}

struct OrderCase {
    std::string Name;
    int Method;
    double Kerf;
};

class LaserCutOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(LaserCutOrder, InnerOutlinesComeFirstAndTheTourIsShorter) {
    const OrderCase& c = GetParam();
    double drawnTravel = 0;
    // AsDrawn runs first so its travel is known before Shortest is compared with it.
    for (auto order : {ECutOrder::AsDrawn, ECutOrder::InnerFirst, ECutOrder::Shortest}) {
        // A positive kerf cuts outside; a zero kerf uses side 0 and follows the chains.
        auto op = Op(NestedSheet(), c.Kerf > 0 ? -1 : 0, c.Kerf, c.Method);
        op->Params->CutOrder = static_cast<std::uint8_t>(order);
        NullProgress progress;
        const TLaserCutReport report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
        ASSERT_TRUE(report.Ok);
        EXPECT_EQ(report.CutOrder, static_cast<std::uint8_t>(order));
        // The reported travel must equal the travel measured from the origin over the paths as
        // left.
        EXPECT_NEAR(report.Travel, ToolpathTravel(op->Toolpath, {0, 0}), 1e-9);
        ASSERT_EQ(op->Toolpath.size(), 20u);
        if (order == ECutOrder::AsDrawn) {
            drawnTravel = report.Travel;
            continue;
        }
        // No outline is cut after the one around it.
        std::vector<TCutContour> cut;
        for (const auto& path : op->Toolpath) {
            TACurva plane;
            plane.Closed = path.Closed;
            for (const auto& v : path.Vertices)
                plane.AddVertex(TAVertice(v.Kind, {v.Point.X, v.Point.Y}, {v.Center.X, v.Center.Y}, 0));
            cut.push_back(CutContourOf(plane, 0.0025, false));
        }
        // Each entry gives the index of the path enclosing path k, or -1 for none.
        const std::vector<int> around = EnclosingContours(cut);
        for (std::size_t k = 0; k < around.size(); ++k)
            EXPECT_LT(static_cast<int>(k), around[k] < 0 ? 1 << 30 : around[k]) << "path " << k;
        // Nine top-level outlines: the outermost large square and the eight small squares.
        EXPECT_EQ(std::count(around.begin(), around.end(), -1), 9);
        if (order == ECutOrder::Shortest) {
            // Shortest must cut the as-drawn travel by more than a fifth.
            EXPECT_LT(report.Travel, 0.8 * drawnTravel);
        }
    }
}

TEST(LaserCut, PlannedOrderKeepsAStartTheUserPlaced) {
    // From the origin the nearest start is the corner at (5, 5); the chain starts at (15, 15).
    for (bool fixed : {false, true}) {
        // Side 0 with offset 0 leaves the square as drawn, so only the start can move.
        TCatena square = Polygon({{15, 15}, {5, 15}, {5, 5}, {15, 5}, {15, 15}}, 1);
        square.StartFixed = fixed;
        auto op = Op({square}, 0, 0);
        op->Params->CutOrder = static_cast<std::uint8_t>(ECutOrder::Shortest);
        NullProgress progress;
        ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
        ASSERT_EQ(op->Toolpath.size(), 1u);
        const auto& start = op->Toolpath[0].Vertices.front().Point;
        // A fixed start keeps (15, 15); otherwise Shortest moves it to (5, 5), the corner nearest
        // the origin.
        EXPECT_EQ(start.X, fixed ? 15 : 5) << fixed;
        EXPECT_EQ(start.Y, fixed ? 15 : 5) << fixed;
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, LaserCutOrder,
                         ::testing::Values(OrderCase{"per_chain", 0, 0.1}, OrderCase{"nested", 1, 0.1},
                                           OrderCase{"segment_wise", 2, 0.1}, OrderCase{"no_kerf", 0, 0}),
                         [](const ::testing::TestParamInfo<OrderCase>& p) { return p.param.Name; });

}  // namespace

// A drawn offset and a laser kerf of the same distance agree vertex for
// vertex: both go through the segment-wise offsetter.
TEST(LaserCut, SegmentWiseKerfEqualsTheDrawnOffset) {
    TPZ_01Cmp2D drawing;
    drawing.LoadFromFile(VORNIK_SOURCE_DIR "/resources/samples/sample_part.tvd", false);
    TListaCatene chains;
    TGestioneID ids;
    // The sample drawing is chained in full; only its closed chains are compared.
    ChainDrawing(drawing, false, chains, ids);
    int closed = 0;
    for (const TCatena& chain : chains.Chains) {
        if (!chain.Closed) continue;
        ++closed;
        auto op = Op({chain}, -1, 0.1, 2);
        NullProgress progress;
        ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
        // The same 0.1 distance and tolerances as the kerf run, so both should produce the same
        // vertices.
        const TDrawOffset drawn = OffsetChain(chain, 0.1, false, 0.0001, 0.0025, 0);
        ASSERT_EQ(drawn.Outcome, TOffsetOutcome::Made);
        // The drawn objects' end points are the kerf path's vertices.
        std::vector<TPoint2D> ends;
        // Polylines contribute every control point, arcs and lines their two ends; other object
        // kinds add nothing.
        for (const auto& o : drawn.Objects) {
            if (auto* poly = dynamic_cast<TPolyline2D*>(o.get()))
                for (int i = 0; i < poly->ControlPoints.Count(); ++i) ends.push_back(poly->WorldControlPoint(i));
            else if (auto* arc = dynamic_cast<TArco2D*>(o.get()))
                ends.push_back(arc->GetArcGeometry().S), ends.push_back(arc->GetArcGeometry().E);
            else if (auto* line = dynamic_cast<TLine2D*>(o.get()))
                ends.push_back(line->WorldControlPoint(0)), ends.push_back(line->WorldControlPoint(1));
        }
        ASSERT_EQ(op->Toolpath.size(), 1u);
        // Each kerf vertex must match some drawn end point to within 1e-9.
        for (const auto& v : op->Toolpath[0].Vertices) {
            const bool found = std::any_of(ends.begin(), ends.end(), [&](const TPoint2D& p) {
                return std::hypot(p.X - v.Point.X, p.Y - v.Point.Y) < 1e-9;
            });
            EXPECT_TRUE(found) << v.Point.X << ", " << v.Point.Y;
        }
    }
    // The sample must hold at least one closed chain, or the loop above would have checked
    // nothing.
    EXPECT_GT(closed, 0);
}
