// The preamble that restores a program's state before a start line.
#include "machine/grbl_resume.h"

#include <gtest/gtest.h>

namespace vornik {
namespace {

struct ResumeCase {
    std::string name;
    std::vector<std::string> before;
    std::vector<std::string> preamble;
};

class GrblResume : public ::testing::TestWithParam<ResumeCase> {};

TEST_P(GrblResume, RestoresTheModalStateWithTheLaserOff) {
    EXPECT_EQ(ResumePreamble(GetParam().before), GetParam().preamble);
}

INSTANTIATE_TEST_SUITE_P(Table, GrblResume,
                         ::testing::Values(ResumeCase{"NothingBefore", {}, {"G90", "M5"}},
                                           ResumeCase{"LaserJob",
                                                      {"G21 G90 G17", "G55", "M4 S0", "G0 X10 Y5",
                                                       "G1 X20 F1200 S800", "Y15 (second side)"},
                                                      {"G21", "G17", "G55", "G90", "M5", "G0X20Y15",
                                                       "G1X20Y15", "F1200", "M4S800"}},
                                           ResumeCase{
                                               "RelativeMovesAddUpAndG91IsRestoredAfterTheEntry",
                                               {"G20", "G0 X1 Y1", "G91", "G1 X0.5 F10", "X0.25 Y-1"},
                                               {"G20", "G90", "M5", "G0X1.75Y0", "G1X1.75Y0", "F10", "G91"}},
                                           ResumeCase{"LaserOffKeepsItsPower",
                                                      {"M3 S500", "G1 X1 F100", "M5"},
                                                      {"G90", "M5", "G0X1", "G1X1", "F100", "S500"}},
                                           ResumeCase{"CommentsAndSettingsAreNoWords",
                                                      {"(G91 X5)", "$32=1", "G0 X2 ; G1 X9", "%"},
                                                      {"G90", "M5", "G0X2", "G0X2"}},
                                           ResumeCase{"HomingForgetsThePosition",
                                                      {"G0 X5 Y5", "G28", "G1 Y2 F300"},
                                                      {"G90", "M5", "G0Y2", "G1Y2", "F300"}},
                                           ResumeCase{"ProgramEndTurnsTheLaserOff",
                                                      {"M3 S1000", "G1 X1 F100", "M2"},
                                                      {"G90", "M5", "G0X1", "G1X1", "F100", "S1000"}},
                                           ResumeCase{"ArcModeIsLeftToTheNextLine",
                                                      {"G0 X0 Y0", "G2 X10 Y0 I5 J0 F500"},
                                                      {"G90", "M5", "G0X10Y0", "F500"}}),
                         [](const ::testing::TestParamInfo<ResumeCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornik
