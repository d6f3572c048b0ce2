#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

#include "nc/gcode_reader.h"
#include "nc/operation_view.h"
#include "nc/program.h"
#include "test_support.h"
#include "toolpath/laser_engrave.h"

using namespace vornik;

namespace {

const std::filesystem::path kShipped = VORNIK_SOURCE_DIR "/resources";

TAVertice3d P(double x, double y) { return TAVertice3d(TSpacePoint{x, y, 0}); }

// A closed path of arcs around an awkward centre, split at awkward angles,
// with straight runs between them.
std::vector<TAVertice3d> AwkwardPart() {
    const double cx = 12.345678, cy = 8.765432, r = 3.219871;
    std::vector<TAVertice3d> pts;
    const double angles[] = {0.1234, 1.9876, 2.5, 4.0001, 5.55555, 0.1234 + 2 * std::numbers::pi};
    pts.push_back(P(cx + r * std::cos(angles[0]), cy + r * std::sin(angles[0])));
    for (int i = 1; i < 6; ++i) {
        TAVertice3d v(kArcCCW, {cx + r * std::cos(angles[i]), cy + r * std::sin(angles[i]), 0}, {cx, cy, 0}, 0);
        pts.push_back(v);
    }
    pts.push_back(P(40.0004, 8.7654321));
    pts.push_back(TAVertice3d(kArcCW, {60.0004, 8.7654321, 0}, {50.0004, 8.7654321, 0}, 0));
    pts.push_back(P(pts.front().Point.X, pts.front().Point.Y));
    return pts;
}

struct Word {
    char letter;
    double value;
    std::string text;
};

std::vector<Word> Words(const std::string& line) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ') {
            ++i;
            continue;
        }
        if (c == '(') {
            i = line.find(')', i);
            i = i == std::string::npos ? line.size() : i + 1;
            continue;
        }
        std::size_t j = i + 1;
        while (j < line.size() && (std::isdigit(static_cast<unsigned char>(line[j])) || line[j] == '.' || line[j] == '-'))
            ++j;
        words.push_back({c, std::stod(line.substr(i + 1, j - i - 1)), line.substr(i, j - i)});
        i = j;
    }
    return words;
}

// What GRBL 1.1's parser would refuse in a program, one message per fault.
std::vector<std::string> GrblFaults(const std::string& program) {
    std::vector<std::string> faults;
    std::istringstream in(program);
    std::string line;
    double x = 0, y = 0;
    int motion = 0;
    const std::string allowedLetters = "GMXYZIJFSPN";
    const std::vector<int> allowedG = {0, 1, 2, 3, 4, 17, 20, 21, 90, 91, 94};
    const std::vector<int> allowedM = {2, 3, 4, 5, 30};
    while (std::getline(in, line)) {
        if (line.size() > 80) faults.push_back("longer than 80 characters: " + line);
        double nx = x, ny = y, i = 0, j = 0;
        bool moved = false;
        for (const auto& w : Words(line)) {
            if (allowedLetters.find(w.letter) == std::string::npos) faults.push_back("word " + w.text + ": " + line);
            if (w.letter == 'G') {
                int g = static_cast<int>(w.value);
                if (std::find(allowedG.begin(), allowedG.end(), g) == allowedG.end()) faults.push_back(w.text + ": " + line);
                if (g <= 3) motion = g;
            }
            if (w.letter == 'M' &&
                std::find(allowedM.begin(), allowedM.end(), static_cast<int>(w.value)) == allowedM.end())
                faults.push_back(w.text + ": " + line);
            if (w.letter == 'X') nx = w.value, moved = true;
            if (w.letter == 'Y') ny = w.value, moved = true;
            if (w.letter == 'I') i = w.value;
            if (w.letter == 'J') j = w.value;
        }
        if (moved && (motion == 2 || motion == 3)) {
            // GRBL's arc check, on the numbers as written.
            const double rStart = std::hypot(i, j);
            const double rEnd = std::hypot(nx - (x + i), ny - (y + j));
            const double delta = std::fabs(rStart - rEnd);
            if (delta > 0.005 && (delta > 0.5 || delta > 0.001 * rEnd))
                faults.push_back("arc end off the circle by " + std::to_string(delta) + ": " + line);
        }
        if (moved) x = nx, y = ny;
    }
    return faults;
}

}  // namespace

TEST(GrblOutput, ShippedLaserPostsWriteWhatGrblAccepts) {
    for (const char* post : {"GRBL_Laser_mm", "GRBL_Laser_inch"}) {
        test::TempDir dir;
        TScriveGCode writer;
        writer.Load(kShipped, post, std::string(post).find("mm") != std::string::npos, 0.0001);
        writer.SetOutputFileName(dir / "out.nc");
        NullProgress progress;
        const auto part = AwkwardPart();
        std::vector<TAVertice3d> engraving;
        for (int k = 0; k < 40; ++k) {
            TAVertice3d v = P(k * 0.0847, 30.123456);
            v.Tag = (k * 37) % 256;
            engraving.push_back(v);
        }
        TProgramOperation cut;
        cut.Kind = 9;
        cut.Job.SpindleSpeed = 850;
        cut.Job.Feedrate = 1234.5;
        cut.Paths.push_back({0, 0, part});
        TProgramOperation engrave;
        engrave.Kind = 8;
        engrave.Job.Feedrate = 3000;
        engrave.Paths.push_back({0, kPathGreyLine, engraving});
        ASSERT_TRUE(WriteAllOperations(writer, {cut, engrave}, progress).Saved) << post;
        const std::string program = test::ReadText(dir / "out.nc");
        EXPECT_EQ(GrblFaults(program), std::vector<std::string>{}) << post << "\n" << program;
        EXPECT_EQ(program.find('Z'), std::string::npos) << post;
    }
}

TEST(GrblOutput, TestPostsOfEveryDialectLoad) {
    const std::filesystem::path data = VORNIK_TEST_DATA_DIR;
    const std::map<std::string, TPostDialect> expected = {{"Test_HEI", TPostDialect::HEI},
                                                          {"Test_XIL", TPostDialect::XIL},
                                                          {"Test_SBO", TPostDialect::SBO},
                                                          {"Test_Lathe", TPostDialect::Lathe}};
    for (const auto& [name, dialect] : expected) {
        TPostProcessor p;
        p.Load(data, name, true, 0.0001);
        EXPECT_EQ(p.Dialect, dialect) << name;
    }
    // The lathe post's output reads back as the same points.
    TScriveGCode w;
    w.Load(data, "Test_Lathe", true, 0.0001);
    TLeggeGCode r;
    r.Load(data, "Test_Lathe", true, 0.0001);
    for (auto p : {P(-5, 10), P(-7.25, 12.5)}) {
        ASSERT_TRUE(r.ReadLine(w.LatheMove(p)));
        EXPECT_NEAR(r.X, p.Point.X, 1e-9);
        EXPECT_NEAR(r.Y, p.Point.Y, 1e-9);
    }
}

namespace {

// The program of one operation through a shipped post (or a post file of
// `postText` when given).
std::string ProgramOf(const TOpManagerField& op, const std::string& post, const std::string& postText = {}) {
    test::TempDir dir;
    std::filesystem::path data = kShipped;
    if (!postText.empty()) {
        std::filesystem::create_directories(dir / "pst");
        test::WriteText(dir / "pst" / (post + ".pst"), postText);
        data = dir.path();
    }
    TScriveGCode writer;
    writer.Load(data, post, true, 0.0001);
    writer.SetOutputFileName(dir / "out.nc");
    NullProgress progress;
    EXPECT_TRUE(WriteOneOperation(writer, ProgramView(op), progress).Saved);
    return test::ReadText(dir / "out.nc");
}

std::unique_ptr<TOpManagerField> LaserOp(std::uint8_t kind, int power) {
    auto op = std::make_unique<TOpManagerField>(kind);
    auto laser = std::make_unique<TDatiLaser>();
    laser->Power = power;
    laser->Feedrate = 1200;
    laser->Diameter = 0.2;
    op->Params->ToolData = std::move(laser);
    op->Params->MarkPowerScale();
    return op;
}

bool HasLine(const std::string& program, const std::string& line) {
    return ("\n" + program).find("\n" + line + "\n") != std::string::npos;
}

// The shipped GRBL post as it was before it named its S range and laser
// codes: a post without the new keys.
std::string OldGrblPost() {
    std::string text = test::ReadText(kShipped / "pst" / "GRBL_Laser_mm.pst");
    for (const char* key :
         {"MaxS=1000\n", "LaserMode=dynamic\n", "LaserConstant=M3\n", "LaserDynamic=M4\n"}) {
        const auto at = text.find(key);
        if (at != std::string::npos) text.erase(at, std::string(key).size());
    }
    const auto on = text.find("[laser_on][speed]");
    if (on != std::string::npos) text.replace(on, std::string("[laser_on][speed]").size(), "M4[speed]");
    return text;
}

}  // namespace

// A laser's power is a percentage; the shipped GRBL posts write it on
// GRBL's default S range (0..1000), and M3 or M4 as the operation asks.
TEST(GrblOutput, PowerPercentOnTheMaxSRangeAndTheLaserMode) {
    auto op = LaserOp(kOpLaserCut, 50);
    const TAVertice3d path[] = {P(0, 0), P(10, 0), P(10, 10)};
    op->Toolpath.emplace_back();
    for (const auto& v : path) op->Toolpath.back().Vertices.push_back(v);
    std::string program = ProgramOf(*op, "GRBL_Laser_mm");
    EXPECT_TRUE(HasLine(program, "M4 S500")) << program;
    op->Params->Raster.LaserMode = 1;
    program = ProgramOf(*op, "GRBL_Laser_mm");
    EXPECT_TRUE(HasLine(program, "M3 S500")) << program;
    op->Params->Raster.LaserMode = 2;
    EXPECT_TRUE(HasLine(ProgramOf(*op, "GRBL_Laser_inch"), "M4 S500"));
    // More than the whole power is the whole power.
    static_cast<TDatiLaser&>(*op->Params->ToolData).Power = 1000;
    EXPECT_TRUE(HasLine(ProgramOf(*op, "GRBL_Laser_mm"), "M4 S1000"));
    // A post without the keys writes the power as it is, whatever the
    // operation asks.
    static_cast<TDatiLaser&>(*op->Params->ToolData).Power = 50;
    program = ProgramOf(*op, "GRBL_Laser_mm", OldGrblPost());
    EXPECT_TRUE(HasLine(program, "M4 S50")) << program;
    program = ProgramOf(*op, "Mach2-3_mm");
    EXPECT_NE(program.find(" S50\n"), std::string::npos) << program;
}

// Operations made before powers were percentages hold S values: they write
// what they always wrote, never the whole range for a value above 100.
TEST(GrblOutput, PowersStoredAsSValuesAreWrittenAsThey) {
    auto op = LaserOp(kOpLaserCut, 400);
    EXPECT_EQ(op->Params->PowerPercent, 0);  // a setting of an older library
    const TAVertice3d path[] = {P(0, 0), P(10, 0)};
    op->Toolpath.emplace_back();
    for (const auto& v : path) op->Toolpath.back().Vertices.push_back(v);
    std::string program = ProgramOf(*op, "GRBL_Laser_mm");
    EXPECT_TRUE(HasLine(program, "M4 S400")) << program;
    static_cast<TDatiLaser&>(*op->Params->ToolData).Power = 40;
    op->Params->MarkPowerScale();
    EXPECT_EQ(op->Params->PowerPercent, 1);
    EXPECT_TRUE(HasLine(ProgramOf(*op, "GRBL_Laser_mm"), "M4 S400"));
}

// Engraving powers: a grey point's value is its share of the operation's
// power, a black-and-white path burns at the operation's power; a post
// without the keys writes the values as they are.
TEST(GrblOutput, EngravingPowersFollowThePost) {
    const TAVertice3d grey[] = {P(0, 0), P(1, 0), P(2, 0)};
    TProgramOperation op;
    op.Kind = 8;
    op.Job.Laser = true;
    op.Job.PowerPercent = true;
    op.Job.SpindleSpeed = 50;
    op.Job.Feedrate = 3000;
    std::vector<TAVertice3d> greyPts(std::begin(grey), std::end(grey));
    greyPts[1].Tag = 128;
    greyPts[2].Tag = 255;
    std::vector<TAVertice3d> onOff = {P(0, 1), P(2, 1)};
    op.Paths = {{0, kPathGreyLine, greyPts}, {0, kPathOnOffLine, onOff}};
    for (const bool keys : {true, false}) {
        test::TempDir dir;
        std::filesystem::create_directories(dir / "pst");
        test::WriteText(dir / "pst" / "G.pst",
                        keys ? test::ReadText(kShipped / "pst" / "GRBL_Laser_mm.pst") : OldGrblPost());
        TScriveGCode writer;
        writer.Load(dir.path(), "G", true, 0.0001);
        writer.SetOutputFileName(dir / "out.nc");
        NullProgress progress;
        ASSERT_TRUE(WriteOneOperation(writer, op, progress).Saved);
        const std::string program = test::ReadText(dir / "out.nc");
        if (keys) {
            EXPECT_TRUE(HasLine(program, "G1 X1. Y0. S251")) << program;  // 50 % x 128 / 255 of 1000
            EXPECT_TRUE(HasLine(program, "G1 X2. Y0. S500")) << program;
            EXPECT_TRUE(HasLine(program, "G1 X2. Y1. S500")) << program;
        } else {
            EXPECT_TRUE(HasLine(program, "G1 X1. Y0. S128")) << program;
            EXPECT_TRUE(HasLine(program, "G1 X2. Y1. S0")) << program;
        }
    }
}

// An overscanned, dithered engraving through the shipped post: GRBL takes
// every line; the laser burns only inside the image, and each row's
// laser-off moves reach the overscan beyond its first and last burn.
TEST(GrblOutput, OverscanRowsBurnInsideTheImage) {
    TRaster32 image(30, 8, 0xFFFFFFFFu);
    for (int r = 0; r < 8; ++r)
        for (int c = 3 + r; c < 27 - r; ++c) image.At(c, r) = (c + r) % 5 == 0 ? 0xFFFFFFFFu : 0xFF505050u;
    auto op = LaserOp(kOpLaserEngrave, 60);
    op->Params->Raster.DitherMethod = static_cast<std::uint8_t>(TDitherMethod::Stucki);
    op->Params->Raster.Overscan = 2;
    op->Params->Raster.LaserMode = 2;
    const double width = 30 * 0.2, height = 8 * 0.2;
    NullProgress progress;
    ASSERT_TRUE(TLaserEng(*op, image, {{0, 0}, {width, height}}, progress, 0.0001).Run().Ok);
    const std::string program = ProgramOf(*op, "GRBL_Laser_mm");
    EXPECT_EQ(GrblFaults(program), std::vector<std::string>{}) << program;
    EXPECT_NE(program.find("\nM4 S600\n"), std::string::npos);

    struct Row {
        double burnLo = 1e9, burnHi = -1e9, offLo = 1e9, offHi = -1e9;
    };
    std::map<long, Row> rows;  // by Y in thousandths
    std::istringstream in(program);
    std::string line;
    double x = 0, y = 0, s = 0;
    int motion = 0;
    while (std::getline(in, line)) {
        double nx = x, ny = y;
        for (const auto& w : Words(line)) {
            if (w.letter == 'G' && w.value <= 3) motion = static_cast<int>(w.value);
            if (w.letter == 'X') nx = w.value;
            if (w.letter == 'Y') ny = w.value;
            if (w.letter == 'S') s = w.value;
        }
        if (motion == 1 && std::fabs(ny - y) < 1e-9 && std::fabs(nx - x) > 1e-9) {
            Row& row = rows[std::lround(y * 1000)];
            const bool burns = s > 0;
            if (burns) {
                EXPECT_GE(std::min(x, nx), -1e-9) << line;
                EXPECT_LE(std::max(x, nx), width + 1e-9) << line;
            }
            (burns ? row.burnLo : row.offLo) = std::min({burns ? row.burnLo : row.offLo, x, nx});
            (burns ? row.burnHi : row.offHi) = std::max({burns ? row.burnHi : row.offHi, x, nx});
        }
        x = nx;
        y = ny;
    }
    ASSERT_EQ(rows.size(), 8u);
    for (const auto& [key, row] : rows) {
        EXPECT_NEAR(row.offLo, row.burnLo - 2, 1e-3) << "row at Y " << key / 1000.0;
        EXPECT_NEAR(row.offHi, row.burnHi + 2, 1e-3) << "row at Y " << key / 1000.0;
    }
}
