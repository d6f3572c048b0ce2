#include "nc/gcode_reader.h"
#include "nc/program.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <sstream>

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
