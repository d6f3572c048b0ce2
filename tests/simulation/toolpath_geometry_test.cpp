#include "simulation/toolpath_geometry.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace vornik;

TEST(ToolpathGeometry, LinesArcsAndDepth) {
    TNcList toolpath(3);
    toolpath[0].Vertices = {TAVertice3d(TSpacePoint{1, 1, 0})};
    toolpath[1].Vertices = {
        TAVertice3d(TSpacePoint{0, 0, -2}), TAVertice3d(TSpacePoint{10, 0, -2}),
        TAVertice3d(kArcCW, {10, -10, -2}, {10, -5, -2}, 0),  // clockwise half circle
        TAVertice3d(kArcCCW, {20, -10, 0}, {15, -10, 0}, 0)};
    toolpath[2].Vertices = {TAVertice3d(TSpacePoint{0, 0, 0}), TAVertice3d(TSpacePoint{5, 0, 0})};
    auto objects = ToolpathToGeometry(toolpath, 7, 0.0001);
    ASSERT_EQ(objects.size(), 4u);  // the one-point path adds nothing
    auto* line = dynamic_cast<TLine2D*>(objects[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->Layer, 7);
    ASSERT_NE(line->ModelTransform(), nullptr);  // lifted to Z -2
    auto* cw = dynamic_cast<TArco2D*>(objects[1].get());
    ASSERT_NE(cw, nullptr);
    TArcGeometry g = cw->GetArcGeometry();
    EXPECT_NEAR(g.R, 5, 1e-12);
    EXPECT_NEAR(g.Sweep, std::numbers::pi, 1e-12);
    // The clockwise half circle from (10, 0) to (10, -10) bulges to the right.
    EXPECT_NEAR(cw->PointAt(0.5).X, 15, 1e-9);
    auto* ccw = dynamic_cast<TArco2D*>(objects[2].get());
    ASSERT_NE(ccw, nullptr);
    EXPECT_NE(ccw->ModelTransform(), nullptr);  // its start is at Z -2
    EXPECT_EQ(objects[3]->ModelTransform(), nullptr);  // at Z 0 nothing moves
}
