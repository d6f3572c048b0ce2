// GRBL 1.1's setting table, the listing of "$$" and the backup file.
#include "machine/grbl_settings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vornik {
namespace {

TEST(GrblSettingTable, HasEveryGrbl11SettingInOrderWithNameUnitAndMeaning) {
    const auto& table = GrblSettingTable();
    ASSERT_EQ(table.size(), 34u);
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(table[i - 1].number, table[i].number);
        }
        EXPECT_NE(std::string(table[i].name), "");
        EXPECT_NE(std::string(table[i].unit), "");
        EXPECT_NE(std::string(table[i].meaning), "");
    }
    ASSERT_NE(FindGrblSetting(32), nullptr);
    EXPECT_EQ(std::string(FindGrblSetting(32)->name), "Laser-mode enable");
    EXPECT_EQ(std::string(FindGrblSetting(110)->unit), "mm/min");
    EXPECT_EQ(FindGrblSetting(7), nullptr);
    EXPECT_EQ(FindGrblSetting(133), nullptr);
}

TEST(GrblSettingListing, KeepsTheSettingLinesOfARepliesText) {
    const std::string replies =
        "$0=10\r\n$1=25 (step idle delay, msec)\r\n[MSG:x]\r\nok\r\n$110=500.000\r\n$N0=G21\r\n$=5\r\nGrbl "
        "1.1h\r\n";
    EXPECT_EQ(ParseGrblSettings(replies),
              (std::vector<TGrblSetting>{{0, "10"}, {1, "25"}, {110, "500.000"}}));
}

TEST(GrblSettingListing, DescribesKnownAndUnknownSettings) {
    EXPECT_EQ(DescribeGrblSetting({110, "500.000"}),
              "$110=500.000 (X-axis maximum rate, mm/min): the fastest the X axis moves, rapids included");
    EXPECT_EQ(DescribeGrblSetting({340, "1"}), "$340=1 (unknown setting)");
}

TEST(GrblSettingBackup, ReadsBackWhatItWrites) {
    const std::vector<TGrblSetting> settings{{0, "10"}, {32, "1"}, {130, "300.000"}};
    const std::string text = GrblSettingsBackup(settings);
    EXPECT_EQ(text.substr(text.find('\n') + 1), "$0=10\n$32=1\n$130=300.000\n");
    EXPECT_EQ(ReadGrblSettingsBackup(text), settings);
    EXPECT_EQ(ReadGrblSettingsBackup("\r\n$0=10\r\n  $1=25 (comment)\r\n; note\r\n"),
              (std::vector<TGrblSetting>{{0, "10"}, {1, "25"}}));
}

struct BadBackupCase {
    std::string name, text, message;
};

class GrblBadBackup : public ::testing::TestWithParam<BadBackupCase> {};

TEST_P(GrblBadBackup, IsRefusedNamingTheLine) {
    try {
        ReadGrblSettingsBackup(GetParam().text);
        FAIL() << "accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, GrblBadBackup,
    ::testing::Values(BadBackupCase{"Empty", "", "no $n=value setting in it"},
                      BadBackupCase{"OnlyComments", "; nothing\n\n", "no $n=value setting in it"},
                      BadBackupCase{"GCode", "$0=10\nG0X1\n", "line 2: \"G0X1\" is no $n=value setting"},
                      BadBackupCase{"StartupLine", "$N0=G21\n", "line 1: \"$N0=G21\" is no $n=value setting"},
                      BadBackupCase{"NotANumber", "$0=10\n$1=fast\n",
                                    "line 2: the value of $1 is not a number"},
                      BadBackupCase{"NoValue", "$0=\n", "line 1: the value of $0 is not a number"},
                      BadBackupCase{"Twice", "$0=10\n$0=12\n", "line 2: $0 is set twice"}),
    [](const ::testing::TestParamInfo<BadBackupCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornik
