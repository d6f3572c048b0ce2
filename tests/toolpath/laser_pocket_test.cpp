/*
 * Tests for TLaserPocket, which fills the closed chains of an operation with laser passes, either
 * as rings that follow the outline (PocketType 1) or as hatch lines (PocketType 0). Each test
 * builds a TOpManagerField with PocketOp, runs a TLaserPocket made from that operation, a progress
 * object and the two tolerances, and then inspects op->Toolpath and the returned report. Positions
 * are checked by their distance inside the outline with Inset, or from an island centre with
 * SegmentDistance. The progress object chooses between a full run (NullProgress) and a stopped one
 * (StopAtOnce, test::StopAtStep), so the same pocket can be checked both ways.
 */
#include "toolpath/laser_pocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "stop_progress.h"

using namespace vornik;

namespace {

// System and chain tolerances handed to every TLaserPocket here; the stop test writes the same
// values out as literals.
constexpr double kSystemTol = 0.0001, kChainTol = 0.0025;

// Closed chain of five straight vertices, the first repeated as the last, going (x0,y0),
// (x0+side,y0), (x0+side,y0+side), (x0,y0+side), so it encloses [x0, x0+side] x [y0, y0+side].
TCatena Square(double x0, double y0, double side, std::int32_t id) {
    TCatena c;
    c.Id = id;
    c.Closed = true;
    for (auto [x, y] :
         {std::pair{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}, {x0, y0}})
        c.AddVertex(TAVertice({x, y}, {0, 0}));
    return c;
}

// Closed circle made of two counter-clockwise half arcs about (cx,cy): from the rightmost point to
// the leftmost and back again.
TCatena Circle(double cx, double cy, double r, std::int32_t id) {
    TCatena c;
    c.Id = id;
    c.Closed = true;
    c.AddVertex(TAVertice({cx + r, cy}, {0, 0}));
    c.AddVertex(TAVertice(kArcCCW, {cx - r, cy}, {cx, cy}, 0));
    c.AddVertex(TAVertice(kArcCCW, {cx + r, cy}, {cx, cy}, 0));
    return c;
}

// Spot 0.2 (kerf half-width 0.1), step-over 60 %: rings and lines 0.12 apart.
std::unique_ptr<TOpManagerField> PocketOp(std::vector<TCatena> chains, int type) {
    auto op = std::make_unique<TOpManagerField>(kOpLaserPocket);
    op->Chains.Chains = std::move(chains);
    auto& p = *op->Params;
    p.CompOffset = 0.1;
    p.CompSide = 1;
    p.StepOver = 60;
    p.PocketType = type;
    // One pass gives one copy of the path; the step-and-repeat test raises this to 2 and gets two
    // equal curves per copy.
    p.PassCount = 1;
    return op;
}

// Distance of a point from the outline of the square [0, side]^2 (inside).
double Inset(const TSpacePoint& p, double side) {
    // Negative for a point outside the square. Example: (3, 19) with side 20 gives min(3, 17, 19,
    // 1) = 1.
    return std::min({p.X, side - p.X, p.Y, side - p.Y});
}

// Projects the point onto the line through a and b, clamping t to [0, 1] so the nearest point
// stays on the segment; a zero-length segment uses t = 0, the distance to a. Example: a (0,0), b
// (10,0), point (15,3): t = 1.5 clamps to 1, giving hypot(-5, -3) ≈ 5.83.
double SegmentDistance(const TSpacePoint& a, const TSpacePoint& b, double px, double py) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0 ? std::clamp(((px - a.X) * dx + (py - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(a.X + t * dx - px, a.Y + t * dy - py);
}

// Progress whose Step and StepNoTotal always return true. The cancel test shows that a run driven
// by it fails with key "465" and leaves no toolpath.
class StopAtOnce final : public IProgress {
public:
    void Begin() override {}
    bool Step(double, double) override { return true; }
    bool StepNoTotal() override { return true; }
    void Finish() override {}
};

}  // namespace

// Runs the same 20 by 20 square as linked rings and as a spiral. Both must give a step of 0.12 and
// one curve whose every vertex lies on a ring.
TEST(LaserPocket, SquareRingsAreStepApartFromHalfTheSpotInside) {
    for (bool spiral : {false, true}) {
        auto op = PocketOp({Square(0, 0, 20, 1)}, 1);
        op->Params->SpiralOrZigZag = spiral;
        NullProgress progress;
        TLaserPocket pocket(*op, progress, kSystemTol, kChainTol);
        EXPECT_DOUBLE_EQ(pocket.Step(), 0.12);
        ASSERT_TRUE(pocket.Run().Ok);
        // A convex pocket: every ring links to the next with the laser on.
        ASSERT_EQ(op->Toolpath.size(), 1u);
        std::set<long> levels;
        for (const auto& v : op->Toolpath[0].Vertices) {
            // Ring index of a vertex: a vertex 0.22 inside gives (0.22 - 0.1) / 0.12 = 1. A
            // fractional k would mean a vertex between rings.
            const double k = (Inset(v.Point, 20) - 0.1) / 0.12;
            EXPECT_NEAR(k, std::round(k), 1e-3) << v.Point.X << " " << v.Point.Y;
            levels.insert(std::lround(k));
        }
        // 0.1, 0.22, ... 9.94: the last ring a square of side 0.12.
        EXPECT_EQ(*levels.begin(), 0);
        // (10 - 0.1) / 0.12 = 82.5, so the deepest ring is index 82, at 0.1 + 82 * 0.12 = 9.94
        // inside.
        EXPECT_EQ(*levels.rbegin(), 82);
        EXPECT_EQ(levels.size(), 83u);
        const auto& first = op->Toolpath[0].Vertices.front().Point;
        // The spiral starts at the innermost ring and the linked rings start at the outermost.
        EXPECT_NEAR(Inset(first, 20), spiral ? 9.94 : 0.1, 1e-3) << spiral;
    }
}

// The circle of radius 5 is an island. Every vertex must stay 5.1 from its centre (radius plus the
// 0.1 half kerf), and every straight move must too, so no link cuts across it. Arc moves are
// checked only at their end vertices.
TEST(LaserPocket, RingsGoRoundAnIslandAndLinksNeverCrossIt) {
    auto op = PocketOp({Square(0, 0, 40, 1), Circle(20, 20, 5, 2)}, 1);
    // 0.2 * 500 % = 1.0 between rings.
    op->Params->StepOver = 500;  // 1.0 apart keeps the test quick
    NullProgress progress;
    ASSERT_TRUE(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().Ok);
    ASSERT_FALSE(op->Toolpath.empty());
    bool roundIsland = false;
    for (const auto& c : op->Toolpath)
        for (int i = 0; i < c.Count(); ++i) {
            const auto& v = c.Vertices[static_cast<std::size_t>(i)];
            const double r = std::hypot(v.Point.X - 20, v.Point.Y - 20);
            EXPECT_GE(r, 5.1 - 1e-3);
            // At least one vertex within 0.1 of the 5.1 limit shows that a ring hugs the island.
            if (r < 5.2) roundIsland = true;
            if (i > 0 && v.Kind == kStraight) {
                EXPECT_GE(SegmentDistance(c.Vertices[static_cast<std::size_t>(i - 1)].Point, v.Point, 20, 20),
                          5.1 - 1e-3);
            }
        }
    EXPECT_TRUE(roundIsland);
}

// A 0.15 square is smaller than the 0.2 taken by a half kerf of 0.1 on each side, so nothing is
// left to fill. Both pocket types must still report Ok.
TEST(LaserPocket, RegionNarrowerThanTheSpotGivesNothing) {
    for (int type : {0, 1}) {
        auto op = PocketOp({Square(0, 0, 0.15, 1)}, type);
        NullProgress progress;
        EXPECT_TRUE(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().Ok);
        EXPECT_TRUE(op->Toolpath.empty()) << type;
    }
}

TEST(LaserPocket, HatchZigZagsAcrossASquare) {
    auto op = PocketOp({Square(0, 0, 10, 1)}, 0);
    NullProgress progress;
    ASSERT_TRUE(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& v = op->Toolpath[0].Vertices;
    std::vector<double> lineY;
    double lastDirection = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        // Clamping to [0, 0.1] and expecting 0.1 only requires each vertex to be at least 0.1
        // inside; deeper points also pass.
        EXPECT_NEAR(std::clamp(Inset(v[i].Point, 10), 0.0, 0.1), 0.1, 1e-3);  // inside the inset square
        const double dx = v[i].Point.X - v[i - 1].Point.X, dy = v[i].Point.Y - v[i - 1].Point.Y;
        // A move counts as a hatch line when it is horizontal and longer than 9 (a full line spans
        // 9.8). Shorter moves are the links between lines.
        if (std::fabs(dy) < 1e-9 && std::fabs(dx) > 9) {
            lineY.push_back(v[i].Point.Y);
            // Direction alternates from line to line.
            if (lastDirection != 0) {
                // Each hatch line must run opposite to the one before it.
                EXPECT_NE(dx > 0, lastDirection > 0) << "line " << lineY.size();
            }
            lastDirection = dx;
        }
    }
    // trunc(9.8 / 0.12 + 1) = 82 lines from y = 0.1 up, 0.12 apart.
    ASSERT_EQ(lineY.size(), 82u);
    for (std::size_t k = 0; k < lineY.size(); ++k) EXPECT_NEAR(lineY[k], 0.1 + 0.12 * k, 1e-3);
}

TEST(LaserPocket, HatchLinesFollowTheAngle) {
    auto op = PocketOp({Square(0, 0, 10, 1)}, 0);
    op->Params->HatchAngle = 30;
    NullProgress progress;
    ASSERT_TRUE(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().Ok);
    ASSERT_FALSE(op->Toolpath.empty());
    // Unit direction of the 30° hatch. The offset across a line is the point projected on the
    // normal (-s, c).
    const double a = 30 * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
    std::vector<double> offsets;  // of the hatch lines, across them
    for (const auto& curve : op->Toolpath)
        for (std::size_t i = 1; i < curve.Vertices.size(); ++i) {
            const auto& p = curve.Vertices[i - 1].Point;
            const auto& q = curve.Vertices[i].Point;
            EXPECT_GE(Inset(q, 10), 0.1 - 1e-3);
            const double dx = q.X - p.X, dy = q.Y - p.Y, len = std::hypot(dx, dy);
            // Keeps moves longer than 0.5 that are parallel to the hatch: their cross product with
            // the direction, divided by the length, is below 1e-6.
            if (len > 0.5 && std::fabs(dx * s - dy * c) / len < 1e-6) offsets.push_back(-p.X * s + p.Y * c);
        }
    ASSERT_GT(offsets.size(), 50u);
    std::sort(offsets.begin(), offsets.end());
    for (std::size_t k = 1; k < offsets.size(); ++k) {
        // Gaps between sorted offsets must be whole multiples of the step. Pieces of the same line
        // give a gap of 0, which also passes.
        const double gap = (offsets[k] - offsets[k - 1]) / 0.12;
        EXPECT_NEAR(gap, std::round(gap), 1e-3);
    }
}

// One finishing contour 0.05 outside the rings. FirstDistance is 0.1 + 0.05 = 0.15. With KeepDown
// the contour joins the rings in one curve; without it the contour is a separate closed curve.
TEST(LaserPocket, FinishingContourJoinsWithKeepDown) {
    for (bool keepDown : {false, true}) {
        auto op = PocketOp({Square(0, 0, 5, 1)}, 1);
        auto& p = *op->Params;
        p.FinishCount = 1;
        p.FinishStep = 0.05;
        p.KeepDown = keepDown;
        NullProgress progress;
        TLaserPocket pocket(*op, progress, kSystemTol, kChainTol);
        EXPECT_DOUBLE_EQ(pocket.FirstDistance(), 0.15);
        ASSERT_TRUE(pocket.Run().Ok);
        ASSERT_EQ(op->Toolpath.size(), keepDown ? 1u : 2u);
        // The rings start 0.15 inside; the path ends on the contour 0.1 inside.
        EXPECT_NEAR(Inset(op->Toolpath[0].Vertices.front().Point, 5), 0.15, 1e-3);
        EXPECT_NEAR(Inset(op->Toolpath.back().Vertices.back().Point, 5), 0.1, 1e-3);
        if (!keepDown) {
            EXPECT_TRUE(op->Toolpath.back().Closed);
        }
    }
}

// Two passes and two step-and-repeat copies 10 apart in X give 4 curves. Curves 0 and 1 are the
// identical passes of the first copy, and curve 2 starts 10 further right.
TEST(LaserPocket, PassesAndStepAndRepeatCopyThePath) {
    auto op = PocketOp({Square(0, 0, 2, 1)}, 1);
    auto& p = *op->Params;
    p.PassCount = 2;
    p.XformOn = 1;
    p.XStep = 2;
    p.XDelta = 10;
    NullProgress progress;
    ASSERT_TRUE(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 4u);
    EXPECT_EQ(op->Toolpath[0].Vertices, op->Toolpath[1].Vertices);
    EXPECT_NEAR(op->Toolpath[2].Vertices.front().Point.X, op->Toolpath[0].Vertices.front().Point.X + 10,
                1e-9);
}

// An open chain between two squares is reported with warning "464" and the run stays Ok. Only the
// first square, below x = 5, gets a path; the square at x = 40 after the open chain gets none.
TEST(LaserPocket, OpenChainIsReportedAndLaterGroupsAreLeft) {
    TCatena open;
    open.Id = 2;
    open.AddVertex(TAVertice({20, 0}, {0, 0}));
    open.AddVertex(TAVertice({25, 0}, {0, 0}));
    auto op = PocketOp({Square(0, 0, 5, 1), open, Square(40, 0, 5, 3)}, 1);
    NullProgress progress;
    const auto report = TLaserPocket(*op, progress, kSystemTol, kChainTol).Run();
    EXPECT_TRUE(report.Ok);
    EXPECT_EQ(report.Warnings, std::vector<std::string>{"464"});
    ASSERT_FALSE(op->Toolpath.empty());
    for (const auto& c : op->Toolpath)
        for (const auto& v : c.Vertices) EXPECT_LT(v.Point.X, 5);
}

// Stopping at the first step, for either type, fails with "465" and leaves no toolpath.
TEST(LaserPocket, CancelStopsWithNothing) {
    for (int type : {0, 1}) {
        auto op = PocketOp({Square(0, 0, 20, 1)}, type);
        StopAtOnce progress;
        const auto report = TLaserPocket(*op, progress, kSystemTol, kChainTol).Run();
        EXPECT_FALSE(report.Ok);
        EXPECT_EQ(report.TextKey, "465");
        EXPECT_TRUE(op->Toolpath.empty());
    }
}

TEST(LaserPocket, NoStepOrNoChainsIsRefused) {
    auto op = PocketOp({Square(0, 0, 20, 1)}, 0);
    op->Params->StepOver = 0;
    NullProgress progress;
    // A step-over of 0 and one so small it would need millions of lines are both refused with
    // "465"; an operation with no chains gets "459".
    EXPECT_EQ(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().TextKey, "465");
    op->Params->StepOver = 1e-6;  // millions of lines
    EXPECT_EQ(TLaserPocket(*op, progress, kSystemTol, kChainTol).Run().TextKey, "465");
    auto none = PocketOp({}, 1);
    EXPECT_EQ(TLaserPocket(*none, progress, kSystemTol, kChainTol).Run().TextKey, "459");
}

TEST(LaserPocket, AStoppedRunIsCancelledWithNothingMade) {
    for (int type : {0, 1}) {
        auto op = PocketOp({Square(0, 0, 20, 1)}, type);
        // An existing curve is put in Toolpath beforehand, so the empty check shows that a stopped
        // run also clears what was already there.
        op->Toolpath.emplace_back();
        test::StopAtStep progress(2);
        const TToolpathReport report = TLaserPocket(*op, progress, 0.0001, 0.0025).Run();
        EXPECT_FALSE(report.Ok) << type;
        EXPECT_TRUE(report.Cancelled) << type;
        EXPECT_TRUE(op->Toolpath.empty()) << type;
        // Exactly two steps taken: the run asks for no progress after being told to stop.
        EXPECT_EQ(progress.Steps(), 2) << type;
    }
    auto failing = PocketOp({Square(0, 0, 20, 1)}, 1);
    failing->Params->StepOver = 0;  // fails, but nobody asked it to stop
    NullProgress progress;
    // A failure caused by bad parameters rather than by the progress object is not marked
    // Cancelled.
    EXPECT_FALSE(TLaserPocket(*failing, progress, 0.0001, 0.0025).Run().Cancelled);
}

TEST(LaserPocket, ShortestOrderToursThePocketsAndKeepsEachOnesPaths) {
    // Three pockets drawn far, near, middle along a line from the origin.
    auto make = [](std::uint8_t order) {
        auto op = PocketOp({Square(40, 0, 2, 1), Square(0, 0, 2, 2), Square(20, 0, 2, 3)}, 1);
        op->Params->CutOrder = order;
        NullProgress progress;
        const auto report = TLaserPocket(*op, progress, kSystemTol, kChainTol).Run();
        EXPECT_TRUE(report.Ok);
        EXPECT_EQ(report.CutOrder, order);
        // The reported travel must match ToolpathTravel over the produced curves, measured from
        // the origin.
        EXPECT_NEAR(report.Travel, ToolpathTravel(op->Toolpath, {0, 0}), 1e-9);
        return std::make_pair(report.Travel, std::move(op->Toolpath));
    };
    const auto [drawnTravel, drawn] = make(1);
    const auto [shortTravel, tour] = make(3);
    // Drawn order goes to x 40, back to 0, then to 20, about 100 of travel; the tour 0, 20, 40
    // needs about 40.
    EXPECT_LT(shortTravel, drawnTravel / 2);
    ASSERT_EQ(tour.size(), drawn.size());
    // The same paths, the pockets in the order near, middle, far.
    double lastX = -1;
    for (const auto& path : tour) {
        // Each start may lie anywhere within a pocket 2 wide, so X may fall back by up to 2 within
        // the same pocket without breaking the near-to-far order.
        EXPECT_GE(path.Vertices.front().Point.X, lastX - 2);
        lastX = path.Vertices.front().Point.X;
    }
    EXPECT_LT(tour.front().Vertices.front().Point.X, 2);
    EXPECT_GT(tour.back().Vertices.front().Point.X, 40);
}
