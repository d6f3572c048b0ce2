#include "toolpath/laser_cut.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vornik;

namespace {

TCatena Polygon(std::initializer_list<std::pair<double, double>> pts, std::int32_t id, bool closed = true) {
    TCatena c;
    c.Id = id;
    c.Closed = closed;
    for (auto [x, y] : pts) c.AddVertex(TAVertice({x, y}, {0, 0}));
    return c;
}

TCatena Circle(double cx, double cy, double r, std::int32_t id) {
    TCatena c;
    c.Id = id;
    c.Closed = true;
    c.AddVertex(TAVertice({cx + r, cy}, {0, 0}));
    c.AddVertex(TAVertice(kArcCCW, {cx - r, cy}, {cx, cy}, 0));
    c.AddVertex(TAVertice(kArcCCW, {cx + r, cy}, {cx, cy}, 0));
    return c;
}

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

double Area(const TCurvaNci3d& c) { return c.SignedArea(); }  // positive: clockwise

}  // namespace

TEST(LaserCut, RectangleOutsideStartsAtItsFirstCorner) {
    for (bool reverse : {false, true}) {
        auto op = Op({Polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1)}, -1, 0.1);
        op->Chains.ReverseAll = reverse;
        NullProgress progress;
        ASSERT_TRUE(TLaserCut(*op, progress, 0.0001, 0.0025).Run().Ok);
        ASSERT_EQ(op->Toolpath.size(), 1u);
        const auto& path = op->Toolpath[0];
        EXPECT_TRUE(path.Closed);
        EXPECT_EQ(path.IsClockwise(), reverse) << reverse;
        // 0.1 outside with round corners: area of the grown rectangle.
        EXPECT_NEAR(std::fabs(Area(path)), 100.2 * 50.2 - (0.04 - 0.01 * 3.14159265358979323846), 1e-3);
        // The start lies on the corner arc around (0, 0).
        const auto& s = path.Vertices.front().Point;
        EXPECT_NEAR(std::hypot(s.X, s.Y), 0.1, 1e-3) << s.X << " " << s.Y;
        EXPECT_LE(s.X, 1e-6);
        EXPECT_LE(s.Y, 1e-6);
        EXPECT_EQ(path.Flags & 0xFF, 1);
    }
}

TEST(LaserCut, NoCompensationFollowsTheChains) {
    auto op = Op({Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 0}}, 1)}, 0, 0.1);
    op->Params->LeadInType = 1;
    op->Params->LeadInLength = 3;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 1u);
    EXPECT_EQ(op->Toolpath[0].Count(), 4);  // no lead
    EXPECT_EQ(op->Toolpath[0].Vertices[1].Point.X, 10);
}

TEST(LaserCut, NestedInnerFirstAllClockwise) {
    auto op = Op({Polygon({{0, 0}, {100, 0}, {100, 50}, {0, 50}, {0, 0}}, 1), Circle(25, 25, 10, 2),
                  Circle(75, 25, 10, 3)},
                 -1, 0.1, 1);
    op->Params->CutRules = 2;
    NullProgress progress;
    auto report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    EXPECT_TRUE(report.Warnings.empty());
    ASSERT_EQ(op->Toolpath.size(), 3u);
    EXPECT_EQ(op->Toolpath[0].Flags & 0xFF, 1);
    EXPECT_EQ(op->Toolpath[1].Flags & 0xFF, 1);
    EXPECT_EQ(op->Toolpath[2].Flags & 0xFF, 0);
    for (const auto& c : op->Toolpath) EXPECT_GT(Area(c), 0);
    // The inner circles shrink (their holes grow the part's waste): radius 9.9.
    EXPECT_NEAR(std::fabs(Area(op->Toolpath[0])), 3.14159265358979323846 * 9.9 * 9.9, 0.05);
}

TEST(LaserCut, RepeatedPassesAndStepAndRepeat) {
    auto op = Op({Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, 1)}, -1, 0.1);
    op->Params->PassCount = 3;
    op->Params->XformOn = 1;
    op->Params->XStep = 2;
    op->Params->XDelta = 20;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 6u);  // three passes, and their copy 20 along X
    for (int i = 0; i < 3; ++i) EXPECT_EQ(op->Toolpath[static_cast<std::size_t>(i)].Vertices[0].Point.Z, 0);
    EXPECT_NEAR(op->Toolpath[3].Vertices[0].Point.X, op->Toolpath[0].Vertices[0].Point.X + 20, 1e-9);
}

TEST(LaserCut, OpenChainGetsTheOpenOffsetWithLeads) {
    auto op = Op({Polygon({{0, 0}, {50, 0}}, 1, false)}, -1, 0.5);
    op->Params->LeadInType = 1;
    op->Params->LeadInLength = 2;
    NullProgress progress;
    TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& c = op->Toolpath[0];
    EXPECT_FALSE(c.Closed);
    EXPECT_GE(c.Count(), 3);
    EXPECT_NEAR(std::fabs(c.Vertices[1].Point.Y), 0.5, 1e-6);  // the offset line, after the lead-in
}

TEST(LaserCut, NoChainsIsRefused) {
    auto op = Op({}, -1, 0.1);
    NullProgress progress;
    auto report = TLaserCut(*op, progress, 0.0001, 0.0025).Run();
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.TextKey, "459");
}
