#include "nc/program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "stop_progress.h"
#include "test_support.h"

using namespace vornik;

namespace {

TAVertice3d P(double x, double y, double z = 0) { return TAVertice3d(TSpacePoint{x, y, z}); }

struct Fixture {
    test::TempDir dir;
    TScriveGCode writer;
    NullProgress progress;
    std::vector<std::vector<TAVertice3d>> storage;  // keeps the viewed points alive

    explicit Fixture(const std::string& post) {
        writer.LoadFrom(IniFile::Parse(post), "Test", true, 0.0001);
        writer.SetOutputFileName(dir / "out.nc");
    }
    TProgramOperation Op(int kind, std::vector<std::vector<TAVertice3d>> paths, int tool = 1, int pathKind = 0) {
        TProgramOperation op;
        op.Kind = kind;
        op.Job.ToolNumber = tool;
        op.Job.ZSafe = 5;
        op.Job.Feedrate = 1000;
        op.Job.PlungeRate = 100;
        for (auto& pts : paths) {
            storage.push_back(std::move(pts));
            op.Paths.push_back({0, pathKind, storage.back()});
        }
        return op;
    }
    std::vector<std::string> Lines() const { return writer.Output(); }
};

const std::string kPost =
    "[Start_of_file]\n1=(start)\n[End_of_file]\n1=(end)\n[Tool_change]\n1=[tool] M6\n"
    "[BeforeLaserRapidMove]\n1=(rapid)\n";

}  // namespace

TEST(Program, EndFollowsTheLastEnabledOperation) {
    Fixture f(kPost);
    auto a = f.Op(9, {{P(0, 0, -1), P(10, 0, -1)}});
    auto b = f.Op(9, {{P(20, 0, -1), P(30, 0, -1)}});
    auto c = f.Op(9, {{P(40, 0, -1), P(50, 0, -1)}});
    c.Disabled = true;
    auto result = WriteAllOperations(f.writer, {a, b, c}, f.progress);
    ASSERT_TRUE(result.Saved);
    auto lines = f.Lines();
    EXPECT_EQ(lines.front(), "(start)");
    EXPECT_EQ(lines.back(), "(end)");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "X50.000"), 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "G1 X30.000 Y0.000 Z-1.000"), lines.end());
    EXPECT_EQ(test::ReadText(f.dir / "out.nc").substr(0, 8), "(start)\n");
}

TEST(Program, ToolChangeOnlyWhenTheToolDiffers) {
    for (int tool : {1, 2}) {
        Fixture f(kPost);
        auto a = f.Op(9, {{P(0, 0), P(1, 0)}}, 1);
        auto b = f.Op(9, {{P(2, 0), P(3, 0)}}, tool);
        ASSERT_TRUE(WriteAllOperations(f.writer, {a, b}, f.progress).Saved);
        auto lines = f.Lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "T2 M6"), tool == 2 ? 1 : 0);
    }
}

TEST(Program, NoRapidWhenThePathStartsWhereTheLastEnded) {
    Fixture f("");
    auto op = f.Op(9, {{P(0, 0), P(10, 0)}, {P(10, 0), P(10, 10)}});
    ASSERT_TRUE(WriteOneOperation(f.writer, op, f.progress).Saved);
    EXPECT_EQ(f.Lines(), (std::vector<std::string>{"G0 Z5.000", "G0 X0.000 Y0.000", "G1 X10.000 Y0.000 Z0.000 F1000.0",
                                                   "G1 X10.000 Y10.000 Z0.000", "G0 Z5.000"}));
}

TEST(Program, OmitZWritesNoZWords) {
    Fixture f("[Default]\nOmit_Z=1\n");
    auto op = f.Op(9, {{P(0, 0, -2), P(10, 0, -2)}, {P(20, 0, -2), P(30, 0, -2)}});
    ASSERT_TRUE(WriteOneOperation(f.writer, op, f.progress).Saved);
    for (const auto& line : f.Lines()) EXPECT_EQ(line.find('Z'), std::string::npos) << line;
}

TEST(Program, ExplodedPeckDrilling) {
    Fixture f("");
    auto op = f.Op(3, {{P(0, 0, -10)}}, 1, 82);
    op.Job.ZTop = 0;
    op.Job.ZStep = 3;
    ASSERT_TRUE(WriteOneOperation(f.writer, op, f.progress).Saved);
    std::vector<std::string> z;
    for (const auto& line : f.Lines())
        if (line.rfind("G1 Z", 0) == 0 || line.rfind("G0 Z-", 0) == 0) z.push_back(line);
    EXPECT_EQ(z, (std::vector<std::string>{"G1 Z-3.000 F100.0", "G0 Z-2.700", "G1 Z-6.000", "G0 Z-5.700", "G1 Z-9.000",
                                           "G0 Z-8.700", "G1 Z-10.000"}));
}

TEST(Program, RefusalsAndTheirMessages) {
    Fixture f("");
    auto engrave = f.Op(8, {{P(0, 0), P(1, 0)}}, 1, kPathOnOffLine);
    auto mill = f.Op(1, {{P(0, 0), P(1, 0)}});
    auto laser = f.Op(9, {{P(0, 0), P(1, 0)}});
    auto mixed = WriteAllOperations(f.writer, {laser, mill}, f.progress);
    EXPECT_EQ(mixed.TextKey, "445-1");
    EXPECT_EQ(WriteOneOperation(f.writer, engrave, f.progress).TextKey, "445-2");
    auto empty = f.Op(9, {});
    EXPECT_EQ(WriteOneOperation(f.writer, empty, f.progress).TextKey, "468");
    EXPECT_FALSE(std::filesystem::exists(f.dir / "out.nc"));

    Fixture laserPost("[Default]\nDialect=LASER\n[LaserEngFeedMove]\n1=[gcode][x][y][laser_power]\n");
    auto one = laserPost.Op(8, {{P(0, 0), P(1, 0)}}, 1, kPathOnOffLine);
    EXPECT_TRUE(WriteOneOperation(laserPost.writer, one, laserPost.progress).Saved);
    EXPECT_EQ(laserPost.Lines().front(), "G0 X0.000 Y0.000 S0");
}

// A stop asked by the progress object while an engraving is written ends the
// program there: no file, and Cancelled tells the caller.
TEST(Program, StoppedEngravingWritesNoFile) {
    Fixture f("[Default]\nDialect=LASER\n[LaserEngFeedMove]\n1=[gcode][x][y][laser_power]\n");
    std::vector<std::vector<TAVertice3d>> rows;
    for (int y = 0; y < 50; ++y) rows.push_back({P(0, y), P(10, y)});
    auto engrave = f.Op(8, rows, 1, kPathOnOffLine);
    for (bool all : {false, true}) {
        test::StopAtStep progress(3);
        const TProgramResult r = all ? WriteAllOperations(f.writer, {engrave}, progress)
                                     : WriteOneOperation(f.writer, engrave, progress);
        EXPECT_TRUE(r.Cancelled) << all;
        EXPECT_FALSE(r.Saved) << all;
        EXPECT_EQ(progress.Steps(), 3) << all;
        EXPECT_FALSE(std::filesystem::exists(f.dir / "out.nc")) << all;
    }
    test::StopAtStep never(1000);
    EXPECT_TRUE(WriteOneOperation(f.writer, engrave, never).Saved);
}
