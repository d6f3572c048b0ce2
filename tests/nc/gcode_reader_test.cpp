/*
 * Tests for the G-code reader. Reader builds one from a post given as INI text. Each test then
 * feeds it program lines with ReadLine and checks the state it keeps from line to line: mode,
 * coordinates, centre words, feed and the kind of result. Arc lines become vertices through
 * ArcVertex from a given start point, so the centre depends on the post's centre mode, the radius
 * sign, the dialect and the machine type. The number tests hold every coordinate word to what
 * ParseDouble gives. The last test checks that the one-pass reading and the word-by-word reading
 * leave the same state on random lines.
 */
#include "geometry_asserts.h"
#include "nc/gcode_reader.h"
#include "test_support.h"

#include "config/number_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <sstream>
#include <string>

using namespace vornik;

namespace {

// An empty post gives the reader's defaults, and the result is returned by value, so each test
// gets its own state.
TLeggeGCode Reader(const std::string& post = "") {
    TLeggeGCode r;
    r.LoadFrom(IniFile::Parse(post), "Test", true, 0.0001);
    return r;
}

}  // namespace

// X20 alone keeps mode 0 and Y 5 from the line before, which is the modal carry-over the other
// tests rely on.
TEST(GCodeReader, ModeAndValuesPersistBetweenLines) {
    auto r = Reader();
    EXPECT_TRUE(r.ReadLine("G0 X10 Y5"));
    EXPECT_TRUE(r.ReadLine("X20"));
    EXPECT_EQ(r.Mode, 0);
    EXPECT_EQ(r.X, 20);
    EXPECT_EQ(r.Y, 5);
    EXPECT_EQ(r.ResultKind, TLeggeGCode::kWords);
    // The X99 inside the parentheses is comment text, so X stays 1.
    EXPECT_TRUE(r.ReadLine("G1 X1 F200 (cut the outline X99)"));
    EXPECT_EQ(r.Mode, 1);
    EXPECT_EQ(r.X, 1);
    EXPECT_TRUE(r.ReadLine("G90 G21 G1Y3"));  // other G codes are ignored
    EXPECT_EQ(r.Mode, 1);
    EXPECT_EQ(r.Y, 3);
}

// Each of these lines must return false with kNothing, and X and Y must keep the 5 and 6 of the
// first line, so a rejected word never half-updates the state.
TEST(GCodeReader, LinesThatGiveNothing) {
    auto r = Reader();
    r.ReadLine("G1 X5 Y6");
    for (const char* line : {"", "G28 X0 Y0", "(just a comment X7)", "M3 S1000", "X+5", "X-", "X1.2.3"}) {
        EXPECT_FALSE(r.ReadLine(line)) << line;
        EXPECT_EQ(r.ResultKind, TLeggeGCode::kNothing) << line;
    }
    EXPECT_EQ(r.X, 5);
    EXPECT_EQ(r.Y, 6);
}

TEST(GCodeReader, ToolDiameterComment) {
    auto r = Reader();
    EXPECT_TRUE(r.ReadLine("(TLDIA=3.5 laser)"));
    EXPECT_EQ(r.ResultKind, TLeggeGCode::kToolDiameter);
    EXPECT_EQ(r.ToolDiameter, 3.5);
}

struct RadiusCase {
    const char* name;
    const char* line;
    double cx, cy;
};

class GCodeReaderRadius : public ::testing::TestWithParam<RadiusCase> {};

// Every case starts at (0, 0, 0). For R 5 the chord of 10 is a diameter, so both signs give (5,
// 0). For R 6 the offset is sqrt(6² − 5²) = sqrt(11) ≈ 3.316625. Positive R on this clockwise arc
// puts the centre at negative y, and a U word is read like R.
TEST_P(GCodeReaderRadius, PicksTheCentreByTheRadiusSign) {
    auto r = Reader();
    ASSERT_TRUE(r.ReadLine(GetParam().line));
    TAVertice3d v = r.ArcVertex({0, 0, 0});
    EXPECT_EQ(v.Kind, kArcCW);
    EXPECT_NEAR(v.Center.X, GetParam().cx, 1e-5);
    EXPECT_NEAR(v.Center.Y, GetParam().cy, 1e-5);
}

// G2 from (0, 0) to (10, 0). For R 6 the centre is 3.3166 off the chord:
// below it for the short arc, above it for the long one.
INSTANTIATE_TEST_SUITE_P(Cases, GCodeReaderRadius,
                         ::testing::Values(RadiusCase{"halfTurnPositive", "G2 X10 Y0 R5", 5, 0},
                                           RadiusCase{"halfTurnNegative", "G2 X10 Y0 R-5", 5, 0},
                                           RadiusCase{"shortArc", "G2 X10 Y0 R6", 5, -3.316625},
                                           RadiusCase{"longArc", "G2 X10 Y0 R-6", 5, 3.316625},
                                           RadiusCase{"radiusAsU", "G2 X10 Y0 U6", 5, -3.316625}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(GCodeReader, CentreModes) {
    struct Case {
        int mode;
        double cx, cy;
    };
    for (Case c : {Case{1, 3, 4}, Case{2, 4, 6}, Case{3, -2, -2}, Case{4, 0, 0}}) {
        auto r = Reader("[ArcDef]\nArcCenter=" + std::to_string(c.mode) + "\n");
        ASSERT_TRUE(r.ReadLine("G3 X5 Y5 Z-1 I3 J4"));
        TAVertice3d v = r.ArcVertex({1, 2, 0});
        EXPECT_EQ(v.Kind, kArcCCW);
        EXPECT_EQ(v.Center.X, c.cx) << c.mode;
        EXPECT_EQ(v.Center.Y, c.cy) << c.mode;
        EXPECT_EQ(v.Center.Z, -1);
    }
}

TEST(GCodeReader, HeidenhainStyleArcs) {
    auto r = Reader("[Default]\nDialect=HEI\n[Feed]\nRapid=FMAX\n");
    EXPECT_TRUE(r.ReadLine("L X1 Y1 FMAX"));
    EXPECT_EQ(r.Mode, 0);
    EXPECT_TRUE(r.ReadLine("CC X5 Y5"));
    EXPECT_EQ(r.I, 5);
    EXPECT_EQ(r.J, 5);
    EXPECT_EQ(r.X, 1);  // the centre block moves nothing
    EXPECT_TRUE(r.ReadLine("C X10 Y5 DR-"));
    EXPECT_EQ(r.Mode, 2);
    TAVertice3d v = r.ArcVertex({0, 5, 0});
    EXPECT_EQ(v.Kind, kArcCW);
    EXPECT_EQ(v.Center.X, 5);
    EXPECT_EQ(v.Center.Y, 5);
}

TEST(GCodeReader, LatheSwapsAxesAndHalvesDiameters) {
    // In diameter mode X20 is halved to a Y of 10, and Z −5 becomes X. I4 is halved to 2 along Y
    // and K1 gives 1 along X, so with centre mode 2 the centre from (0, 0) is (1, 2).
    auto r = Reader("[Default]\nMachineType=Lathe\n[X Axis]\nX_Mode=Diameter\n[ArcDef]\nArcCenter=2\n");
    ASSERT_TRUE(r.ReadLine("G3 X20 Z-5 I4 K1"));
    EXPECT_EQ(r.Y, 10);
    EXPECT_EQ(r.X, -5);
    EXPECT_EQ(r.I, 2);
    TAVertice3d v = r.ArcVertex({0, 0, 0});
    EXPECT_EQ(v.Point.X, 10);
    EXPECT_EQ(v.Point.Y, -5);
    EXPECT_EQ(v.Center.X, 1);
    EXPECT_EQ(v.Center.Y, 2);
}

TEST(GCodeReader, OtherDialectNamesReadAsIso) {
    // An unknown dialect name such as laser reads as plain ISO. After the SBO post the same G1
    // line leaves mode at 0.
    auto r = Reader("[Default]\nDialect=laser\n");
    ASSERT_TRUE(r.ReadLine("G1 X3"));
    EXPECT_EQ(r.Mode, 1);
    auto x = Reader("[Default]\nDialect=SBO\n");
    x.ReadLine("G1 X3");
    EXPECT_EQ(x.Mode, 0);
}

TEST(GCodeReader, CyclesAndIncrementalMode) {
    // G81 sets mode 81 and its R goes to CycleR, not R. In incremental mode the next X4 gives X 4,
    // not 1 + 4, so X holds the line's increment.
    auto r = Reader("[Default]\nIncremental_mode=1\n");
    ASSERT_TRUE(r.ReadLine("G81 X1 Y2 R3"));
    EXPECT_EQ(r.Mode, 81);
    EXPECT_EQ(r.CycleR, 3);
    ASSERT_TRUE(r.ReadLine("X4"));
    EXPECT_EQ(r.X, 4);
    EXPECT_EQ(r.Y, 0);  // increments: an absent word is no movement
}

// A G word whose number no int holds is no mode: the line's other words are
// still read, and a mode later on the line still counts.
TEST(GCodeReader, GWordsBeyondAnyModeAreIgnored) {
    // The file's first line must read; the asserts fix what the next two lines leave: mode 1 with
    // X 7, then mode 2 with Y 3 and R 4.
    auto r = Reader();
    std::istringstream lines(
        test::ReadText(std::filesystem::path(VORNIK_TEST_DATA_DIR) / "gcode/huge_g_number.nc"));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line) && r.ReadLine(line));
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(r.ReadLine(line));
    EXPECT_EQ(r.Mode, 1);
    EXPECT_EQ(r.X, 7);
    ASSERT_TRUE(std::getline(lines, line));
    EXPECT_TRUE(r.ReadLine(line));
    EXPECT_EQ(r.Mode, 2);
    EXPECT_EQ(r.Y, 3);
    EXPECT_EQ(r.R, 4);
}

// Coordinates of up to 15 digits are read by a short path of their own; every
// value must be the one the general number parser gives, and a word it does
// not take must leave the value as it was.
struct NumberWordCase {
    const char* name;
    std::string word;
};

class GCodeReaderNumbers : public ::testing::TestWithParam<NumberWordCase> {};

// The reader starts at X 7.25, so a word that ParseDouble rejects must return false and leave
// 7.25. The signbit check tells −0 from 0, which EXPECT_EQ alone cannot.
TEST_P(GCodeReaderNumbers, ReadsWhatTheNumberParserReads) {
    auto r = Reader();
    r.ReadLine("G1 X7.25");
    const std::string& word = GetParam().word;
    const std::optional<double> expected = ParseDouble(word);
    EXPECT_EQ(r.ReadLine("X" + word), expected.has_value());
    const double x = expected.value_or(7.25);
    EXPECT_EQ(r.X, x);
    EXPECT_EQ(std::signbit(r.X), std::signbit(x));
}

INSTANTIATE_TEST_SUITE_P(
    Words, GCodeReaderNumbers,
    ::testing::Values(NumberWordCase{"integer", "12"}, NumberWordCase{"decimal", "0.1"},
                      NumberWordCase{"negative", "-98.765"}, NumberWordCase{"negativeZero", "-0"},
                      NumberWordCase{"negativeZeroDecimal", "-0.000"}, NumberWordCase{"leadingPoint", ".5"},
                      NumberWordCase{"trailingPoint", "5."}, NumberWordCase{"fifteenDigits", "123456.789012345"},
                      NumberWordCase{"sixteenDigits", "1234567.890123456"},
                      NumberWordCase{"seventeenDigits", "0.30000000000000004"},
                      NumberWordCase{"leadingZeros", "000000000000000000001.5"}, NumberWordCase{"pointOnly", "."},
                      NumberWordCase{"minusOnly", "-"}, NumberWordCase{"minusPoint", "-."},
                      NumberWordCase{"twoPoints", "1.2.3"}, NumberWordCase{"innerMinus", "1-2"},
                      NumberWordCase{"doubleMinus", "--1"}, NumberWordCase{"hugeInteger", "99999999999999999999999"},
                      NumberWordCase{"overflow", std::string(400, '9')}),
    [](const auto& row) { return std::string(row.param.name); });

// The fixed seed makes the 20000 words the same on each run. A mantissa of at most 15 digits gets
// a point inserted, with places capped at its length: "123" with 3 places becomes ".123", and
// −1234 with 2 places gives "-12.34".
TEST(GCodeReader, RandomCoordinatesReadAsTheNumberParserReadsThem) {
    auto r = Reader();
    std::mt19937_64 random(5);
    std::uniform_int_distribution<long long> mantissa(-999999999999999LL, 999999999999999LL);
    std::uniform_int_distribution<int> decimals(0, 15);
    for (int i = 0; i < 20000; ++i) {
        std::string digits = std::to_string(mantissa(random));
        const bool negative = digits[0] == '-';
        if (negative) digits.erase(0, 1);
        const int places = std::min(decimals(random), static_cast<int>(digits.size()));
        digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
        const std::string word = (negative ? "-" : "") + digits;
        ASSERT_TRUE(r.ReadLine("G1 X" + word + " Y1")) << word;
        ASSERT_EQ(r.X, *ParseDouble(word)) << word;
    }
}

// Lines of plain words are read in one pass; a post whose comment opener is a
// word of capitals ("REM", which the lines below never hold) reads every line
// the general way, taking the words out one by one. Both must agree on every
// line of every kind, in sequence (modes carry over).
TEST(GCodeReader, OnePassReadingAgreesWithTakingWordsOut) {
    // Each setting runs both readers from the same seed over the same sequence. The first 14 lines
    // are fixed edge cases, and the rest are random strings of up to 24 characters. Letters
    // repeated in the alphabet come up more often. Every compared field is read through a member
    // pointer, so state carried over from earlier lines is compared too.
    for (const std::string settings : {"", "Incremental_mode=1\n"}) {
        auto onePass = Reader("[Default]\n" + settings);
        auto general = Reader("[Default]\n" + settings + "StartComment=REM\n");
        std::mt19937 random(11);
        const std::string alphabet = "GGGXXYYZZFFIJKRUSMN0123456789012345678901234567890123456789..--   \tx+*";
        std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
        std::uniform_int_distribution<int> length(0, 24);
        const std::vector<std::string> fixed = {"G1 X1 Y2", "G2 X1 Y1 I0.5 J0 R-", "G3X5Y5R2.5", "G81 X1 R3 Z-2",
                                                "G1.5 X2", "G-1 X3", "X1G2.5", "G28 X1", "G280 Y2", "G1 G0 G2",
                                                "G01 F1200 X-0.000 Y.5", "G2 U4 X1", "X1 X2 Y3 Y4", "g1 x3 X4"};
        for (int i = 0; i < 40000; ++i) {
            std::string line;
            if (i < static_cast<int>(fixed.size())) {
                line = fixed[static_cast<std::size_t>(i)];
            } else {
                const int n = length(random);
                for (int k = 0; k < n; ++k) line += alphabet[pick(random)];
            }
            const bool a = onePass.ReadLine(line), b = general.ReadLine(line);
            ASSERT_EQ(a, b) << line;
            ASSERT_EQ(onePass.Mode, general.Mode) << line;
            ASSERT_EQ(onePass.ModalMode, general.ModalMode) << line;
            ASSERT_EQ(onePass.ResultKind, general.ResultKind) << line;
            for (auto field : {&TLeggeGCode::X, &TLeggeGCode::Y, &TLeggeGCode::Z, &TLeggeGCode::I, &TLeggeGCode::J,
                               &TLeggeGCode::K, &TLeggeGCode::R, &TLeggeGCode::CycleR, &TLeggeGCode::Feed})
                ASSERT_EQ(onePass.*field, general.*field) << line;
        }
    }
}
