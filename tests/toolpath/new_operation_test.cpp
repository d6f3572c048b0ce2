/*
 * Tests that NewLaserOperation fills each laser kind's parameters with the expected defaults and
 * copies the laser setting in. They also check that FirstLaserSetting hands out a copy of the
 * library's first record, or default settings when the library is empty, and that
 * ConfiguredLaserLibrary resolves the library file against the tools folder.
 */
#include "toolpath/new_operation.h"

#include <gtest/gtest.h>

#include <string>

using namespace vornik;

namespace {

// Expected defaults for one operation kind. With a spot of 0.3 the offset is 0.15 for cut, labels
// and pocket, and 0 for engrave.
struct DefaultsCase {
    std::string Name;
    std::uint8_t Kind;
    std::int32_t CompSide;
    double CompOffset;  // with a spot of 0.3
    std::int32_t FinishCount;
    double ZSafe, StepOver, RoughStep;
    std::uint8_t Method, DepthOrder, CutOrder;
};

class NewOperationDefaults : public ::testing::TestWithParam<DefaultsCase> {};

}  // namespace

// Every kind must also start as new, with one pass, and carry the laser's name and diameter.
TEST_P(NewOperationDefaults, StartsFromTheSheetsDefaults) {
    const DefaultsCase& c = GetParam();
    TDatiLaser laser;
    laser.Diameter = 0.3;
    laser.ToolName = "thin";
    const auto op = NewLaserOperation(c.Kind, laser);
    const TParametriOperazione& p = *op->Params;
    EXPECT_EQ(op->Kind, c.Kind);
    EXPECT_EQ(op->IsNew, 1);
    EXPECT_EQ(p.PassCount, 1);
    EXPECT_EQ(p.CompSide, c.CompSide);
    EXPECT_DOUBLE_EQ(p.CompOffset, c.CompOffset);
    EXPECT_EQ(p.FinishCount, c.FinishCount);
    EXPECT_EQ(p.ZSafe, c.ZSafe);
    EXPECT_EQ(p.StepOver, c.StepOver);
    EXPECT_EQ(p.RoughStep, c.RoughStep);
    EXPECT_EQ(p.Method, c.Method);
    EXPECT_EQ(p.DepthOrder, c.DepthOrder);
    EXPECT_EQ(p.CutOrder, c.CutOrder);
    ASSERT_NE(p.Laser(), nullptr);
    EXPECT_EQ(p.Laser()->ToolName, "thin");
    EXPECT_EQ(p.Laser()->Diameter, 0.3);
}

// Four kinds. Only the pocket gets a step-over of 60 and CompSide 1; engrave gets no offset and
// steps of 0.3.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NewOperationDefaults,
    ::testing::Values(DefaultsCase{"LaserCut", kOpLaserCut, -1, 0.15, 1, 2, 0, 0, 0, 0, 3},
                      DefaultsCase{"Labels", kOpLabels, -1, 0.15, 1, 2, 0, 0, 0, 0, 3},
                      DefaultsCase{"LaserPocket", kOpLaserPocket, 1, 0.15, 0, 2, 60, 0, 1, 1, 3},
                      DefaultsCase{"LaserEngrave", kOpLaserEngrave, 0, 0, 0, 0, 0.3, 0.3, 0, 0, 0}),
    [](const ::testing::TestParamInfo<DefaultsCase>& p) { return p.param.Name; });

// An empty library yields settings equal to a default TDatiLaser. With records it yields the first
// one, and changing the result leaves the library's record as it was.
TEST(NewOperation, FirstLaserSettingOrTheDefaults) {
    TLibreriaUtBase library(TToolKind::Laser);
    const auto none = FirstLaserSetting(library);
    EXPECT_EQ(none->Diameter, TDatiLaser().Diameter);
    EXPECT_EQ(none->ToolName, TDatiLaser().ToolName);
    for (const char* name : {"first", "second"}) {
        auto laser = std::make_unique<TDatiLaser>();
        laser->ToolName = name;
        library.Records.push_back(std::move(laser));
    }
    const auto first = FirstLaserSetting(library);
    EXPECT_EQ(first->ToolName, "first");
    first->ToolName = "changed";  // a copy: the library keeps its own
    EXPECT_EQ(library.Records.front()->ToolName, "first");
}

// A plain file name is placed under ToolsFolder; an absolute path is used as it stands.
TEST(NewOperation, TheConfiguredLibraryLivesInTheToolsFolder) {
    TAppConfig config("/data");
    config.ToolsFolder = "/data/tools";
    config.LaserLib = "Laser_mm.llb";
    EXPECT_EQ(ConfiguredLaserLibrary(config), std::filesystem::path("/data/tools/Laser_mm.llb"));
    config.LaserLib = "/elsewhere/mine.llb";
    EXPECT_EQ(ConfiguredLaserLibrary(config), std::filesystem::path("/elsewhere/mine.llb"));
}
