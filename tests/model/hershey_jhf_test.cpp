/*
 * Checks the Hershey JHF reader and converter. ParseJhf turns the text into glyphs, each with a
 * number, left and right margins, and strokes split at pen-ups; it joins a glyph wrapped over
 * several lines and ignores carriage returns. ConvertJhf maps the glyphs to consecutive character
 * codes in cap-height units measured from the left margin. Malformed input throws
 * std::runtime_error with a message that names the line and the problem.
 */
#include "fontconv/hershey_jhf.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>

using namespace vornik;
using namespace vornik::fontconv;

namespace {

// 'A' of the simplex face: margins -9/+9, three strokes.
constexpr const char* kA = "  501  9I[RFJ[ RRFZ[ RMTWT";

TEST(HersheyJhf, ReadsMarginsAndPenUps) {
    // A pair count of 1 is the margin pair alone, so glyph 699 parses with no strokes.
    const auto glyphs = ParseJhf(std::string("  699  1JZ\n") + kA + "\n");
    ASSERT_EQ(glyphs.size(), 2u);
    EXPECT_TRUE(glyphs[0].strokes.empty());
    EXPECT_EQ(glyphs[1].number, 501);
    EXPECT_EQ(glyphs[1].left, -9);
    EXPECT_EQ(glyphs[1].right, 9);
    ASSERT_EQ(glyphs[1].strokes.size(), 3u);
    EXPECT_EQ(glyphs[1].strokes[0], (std::vector<std::pair<int, int>>{{0, -12}, {-8, 9}}));
}

TEST(HersheyJhf, JoinsAWrappedGlyphAndCarriageReturns) {
    const auto oneLine = ParseJhf(kA);
    const auto wrapped = ParseJhf("  501  9I[RFJ[ R\r\nRFZ[ RMTWT\r\n");
    ASSERT_EQ(wrapped.size(), 1u);
    EXPECT_EQ(wrapped[0].strokes, oneLine[0].strokes);
}

TEST(HersheyJhf, ConvertsToCapHeightUnitsFromTheLeftMargin) {
    // Glyphs take consecutive codes starting at 32, so 699 lands on 32 and 501 on 33.
    const StrokeFontData font = ConvertJhf(ParseJhf(std::string("  699  1JZ\n") + kA), 32, 126);
    EXPECT_FALSE(font.glyphs[32].has_value());  // no strokes: left to the text's space rule
    ASSERT_TRUE(font.glyphs[33].has_value());
    // (0, -12) -> ((0 + 9) / 21, (9 + 12) / 21); (-8, 9) -> (1 / 21, 0).
    const Stroke& s = font.glyphs[33]->strokes[0];
    EXPECT_DOUBLE_EQ(s[0].x, 9.0 / 21);
    EXPECT_DOUBLE_EQ(s[0].y, 1.0);
    EXPECT_DOUBLE_EQ(s[1].x, 1.0 / 21);
    EXPECT_DOUBLE_EQ(s[1].y, 0.0);
    EXPECT_EQ(s[1].w, 1.0);
}

struct BadJhf {
    std::string name;
    std::string text;
    std::string message;
};
// gtest prints a parameter through PrintTo, so a failure shows only the case name.
void PrintTo(const BadJhf& c, std::ostream* os) {
    *os << c.name;
}

class BadJhfFile : public ::testing::TestWithParam<BadJhf> {};

TEST_P(BadJhfFile, NamesTheLineAndProblem) {
    try {
        ParseJhf(GetParam().text);
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadJhfFile,
    ::testing::Values(BadJhf{"ShortHeader", "\n  501", "line 2: too short"},
                      BadJhf{"PairCountNotNumber", "  501 x9I[RFJ[", "pair count is not a number"},
                      BadJhf{"ZeroPairs", "  501  0I[", "must include the margin pair"},
                      BadJhf{"FewerPairsThanCounted", "  501  9I[RFJ[", "9 pairs but only 6"},
                      BadJhf{"ExtraCharacters", "  501  2I[RFJ[", "characters after the glyph's 2 pairs"},
                      BadJhf{"ControlCharacter", std::string("  501  2I[R\x01", 12), "not printable"}),
    [](const ::testing::TestParamInfo<BadJhf>& param) { return param.param.name; });

}  // namespace
