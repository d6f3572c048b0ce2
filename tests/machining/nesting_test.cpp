/*
 * Checks AnalyseNesting, which groups closed curves by containment and pairs each curve's index
 * with its depth. It also checks OrientNestGroup, which returns a group's curves with their
 * direction set by depth and reports the open ones it dropped.
 */
#include "machining/nesting.h"

#include <gtest/gtest.h>

#include <random>

#include "machining_fixtures.h"

namespace vornik {
namespace {

using test::Circle;
using test::Square;

constexpr double kTol = 0.0025;

TEST(Nesting, GroupsWithDepths) {
    // 0: outer square; 1: a hole in it; 2: an island in the hole; 3: apart.
    TListaDiCurve curves{Square(0, 0, 100), Square(10, 10, 50), Circle(35, 35, 5), Square(200, 0, 10)};
    // Pairs are {index, depth}: the outer square is 0, its hole is 1, and the circle in the hole
    // is 2. The square at x = 200 forms a group of its own.
    const std::vector<TNidoGroup> groups = AnalyseNesting(curves, kTol);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0], (TNidoGroup{{0, 0}, {1, 1}, {2, 2}}));
    EXPECT_EQ(groups[1], (TNidoGroup{{3, 0}}));
}

TEST(Nesting, SingleCurveIsOneGroup) {
    EXPECT_EQ(AnalyseNesting(TListaDiCurve{Circle(0, 0, 1)}, kTol), (std::vector<TNidoGroup>{{{0, 0}}}));
}

TEST(Nesting, OrientationByDepthAndOpenCurvesDropped) {
    TListaDiCurve curves{Square(0, 0, 100), Square(10, 10, 50), Circle(35, 35, 5)};
    TACurva open = Square(70, 70, 5);
    open.Closed = false;
    curves.push_back(open);
    std::vector<const TACurva*> ptrs;
    for (const TACurva& c : curves) ptrs.push_back(&c);
    const std::vector<TNidoGroup> groups = AnalyseNesting(ptrs, kTol);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<int> dropped;
    // The open square at index 3 is reported in dropped and not returned, so three curves come
    // back.
    const TListaDiCurve oriented = OrientNestGroup(ptrs, groups[0], &dropped);
    ASSERT_EQ(oriented.size(), 3u);
    EXPECT_LT(oriented[0].SignedArea(), 0);  // depth 0 counter-clockwise
    EXPECT_GT(oriented[1].SignedArea(), 0);  // depth 1 clockwise
    EXPECT_LT(oriented[2].SignedArea(), 0);
    EXPECT_EQ(dropped, std::vector<int>{3});
}

TEST(Nesting, PrefilterGivesTheSameGroups) {
    // Seed 7 fixes the layout of overlapping shapes. The third argument switches the prefilter on
    // or off, and both runs must give identical groups.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pos(0, 60), size(1, 40);
    TListaDiCurve curves;
    for (int i = 0; i < 40; ++i) {
        if (i % 3 == 0)
            curves.push_back(Circle(pos(rng), pos(rng), size(rng) / 2));
        else
            curves.push_back(Square(pos(rng), pos(rng), size(rng)));
    }
    EXPECT_EQ(AnalyseNesting(curves, kTol, true), AnalyseNesting(curves, kTol, false));
}

}  // namespace
}  // namespace vornik
