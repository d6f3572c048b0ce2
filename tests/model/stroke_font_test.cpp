/*
 * Checks the stroke-font format through ReadStrokeFont, WriteStrokeFont and the file loader and
 * saver. It uses the fonts shipped in the program folder and byte images assembled with the
 * little-endian Bytes builder. Shipped fonts are loaded once into a cache and checked for glyph
 * coverage, stroke counts and ink extents. Hand-built fonts pin the exact byte layout and must
 * round-trip byte for byte. Malformed images must fail with a StrokeFontError whose message names
 * the offending byte offset, character or stroke.
 */
#include "model/stroke_font.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <ostream>
#include <string>

#include "config/paths.h"
#include "test_support.h"

using namespace vornik;

namespace {

const std::filesystem::path kShare = ProgramFolder();

// Builds font file images byte by byte, little-endian.
struct Bytes {
    std::string s;
    // The signed value is cast to unsigned so Put emits its two's-complement bytes.
    Bytes& I32(std::int32_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
    Bytes& U16(std::uint16_t v) { return Put(v, 2); }
    // bit_cast writes the double's exact bit pattern, so NaN, infinity and -0.0 are stored
    // unchanged.
    Bytes& D(double v) { return Put(std::bit_cast<std::uint64_t>(v), 8); }
    Bytes& Pt(double x, double y, double w = 1.0) { return D(x).D(y).D(w); }
    Bytes& Raw(std::string_view r) {
        s += r;
        return *this;
    }
    // Writes the low n bytes of v, least significant first.
    Bytes& Put(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
};

// Starts inverted at ±infinity so the first point sets all four edges; a glyph without points
// keeps the infinities.
struct Box {
    double left = std::numeric_limits<double>::infinity();
    double bottom = std::numeric_limits<double>::infinity();
    double right = -std::numeric_limits<double>::infinity();
    double top = -std::numeric_limits<double>::infinity();
};

Box GlyphBox(const StrokeGlyph& glyph) {
    Box b;
    for (const Stroke& s : glyph.strokes) {
        for (const StrokePoint& p : s) {
            b.left = std::min(b.left, p.x);
            b.right = std::max(b.right, p.x);
            b.bottom = std::min(b.bottom, p.y);
            b.top = std::max(b.top, p.y);
        }
    }
    return b;
}

// Loads each file once and keeps it for the whole run. std::map does not move its elements on
// insert, so returned references stay valid as more fonts are added.
const StrokeFontData& Shipped(const std::string& relative) {
    static std::map<std::string, StrokeFontData> cache;
    auto it = cache.find(relative);
    if (it == cache.end()) it = cache.emplace(relative, LoadStrokeFontFile(kShare / relative)).first;
    return it->second;
}

// ---- Generated fonts -------------------------------------------------------

// Expected figures come from the Hershey data: x counted from the glyph's left
// margin and y from the baseline (y = 9, growing downward there), both in
// Hershey units, of which the 21-unit cap height makes 1 glyph unit.
struct GlyphCase {
    std::string name;
    std::string font;
    char ch;
    std::size_t strokes;
    double left, bottom, right, top;  // Hershey units
};
// Lets gtest print the case by its name in failure output.
void PrintTo(const GlyphCase& c, std::ostream* os) {
    *os << c.name;
}

class ShippedGlyph : public ::testing::TestWithParam<GlyphCase> {};

TEST_P(ShippedGlyph, HasItsStrokesAndExtent) {
    const GlyphCase& c = GetParam();
    // The cast to unsigned char keeps codes above 127 non-negative as indices.
    const auto& glyph = Shipped(c.font).glyphs[static_cast<unsigned char>(c.ch)];
    ASSERT_TRUE(glyph.has_value());
    EXPECT_EQ(glyph->strokes.size(), c.strokes);
    const Box b = GlyphBox(*glyph);
    constexpr double kTol = 1e-12;
    // Expected figures are divided by 21; for example, RomanC 'A' reaches right to 19 / 21 ≈
    // 0.905.
    EXPECT_NEAR(b.left, c.left / 21, kTol);
    EXPECT_NEAR(b.bottom, c.bottom / 21, kTol);
    EXPECT_NEAR(b.right, c.right / 21, kTol);
    EXPECT_NEAR(b.top, c.top / 21, kTol);
    // Each stroke must join at least two points, and every point has weight 1.
    for (const Stroke& s : glyph->strokes) {
        EXPECT_GE(s.size(), 2u);
        for (const StrokePoint& p : s) EXPECT_EQ(p.w, 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, ShippedGlyph,
    ::testing::Values(
        // Roman complex: 'A' of two slanted strokes, a thin inner one, the bar and two serifs.
        GlyphCase{"RomanC_A", "RomanC.fnd", 'A', 6, 1, 0, 19, 21},
        GlyphCase{"RomanC_O", "RomanC.fnd", 'O', 3, 3, 0, 19, 21},
        GlyphCase{"RomanC_H", "RomanC.fnd", 'H', 9, 2, 0, 22, 21},
        GlyphCase{"RomanC_g_descends", "RomanC.fnd", 'g', 6, 2, -7, 16, 14},
        // The data has the period 3 units high; the build lowers it onto the baseline.
        GlyphCase{"RomanC_period_on_baseline", "RomanC.fnd", '.', 1, 3, 0, 5, 2},
        GlyphCase{"RomanS_A", "SFonts/RomanS.fnd", 'A', 3, 1, 0, 17, 21},
        GlyphCase{"RomanS_O", "SFonts/RomanS.fnd", 'O', 1, 3, 0, 19, 21},
        GlyphCase{"RomanS_exclamation", "SFonts/RomanS.fnd", '!', 2, 4, 0, 6, 21}),
    [](const ::testing::TestParamInfo<GlyphCase>& param) { return param.param.name; });

class ShippedFont : public ::testing::TestWithParam<std::string> {};

TEST_P(ShippedFont, HoldsPrintableAsciiWithCapitalsOneUnitHigh) {
    const StrokeFontData& font = Shipped(GetParam());
    // The space is left out so that text applies its own space advance.
    EXPECT_FALSE(font.glyphs[' '].has_value());
    // Exactly codes 33 to 126 hold glyphs, and none outside that range do.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(font.glyphs[static_cast<std::size_t>(code)].has_value(), code >= 33 && code <= 126)
            << "code " << code;
    }
    for (char capital : {'H', 'E', 'T'}) {
        const Box b = GlyphBox(*font.glyphs[static_cast<unsigned char>(capital)]);
        EXPECT_NEAR(b.top, 1.0, 0.1) << capital;
        EXPECT_NEAR(b.bottom, 0.0, 0.1) << capital;
        EXPECT_GT(b.right, 0.3) << capital;  // the ink's right edge gives the advance
    }
}

INSTANTIATE_TEST_SUITE_P(Fonts, ShippedFont,
                         ::testing::Values("RomanC.fnd", "SFonts/RomanC.fnd", "SFonts/RomanS.fnd",
                                           "SFonts/RomanD.fnd", "SFonts/RomanT.fnd", "SFonts/ScriptS.fnd",
                                           "SFonts/ScriptC.fnd", "SFonts/GothicE.fnd", "SFonts/ItalicC.fnd"),
                         [](const ::testing::TestParamInfo<std::string>& param) {
                             // The prefix keeps names distinct: RomanC.fnd and SFonts/RomanC.fnd
                             // become RomanC and SFonts_RomanC.
                             std::string n = std::filesystem::path(param.param).stem().string();
                             return (param.param.starts_with("SFonts/") ? "SFonts_" : "") + n;
                         });

// The shipped acknowledgement file must keep its credit lines, including the line break inside the
// first one searched for.
TEST(ShippedFonts, CarryTheHersheyAcknowledgement) {
    const std::string text = test::ReadText(kShare / "SFonts" / "README.hershey");
    EXPECT_NE(text.find("Dr.\n   A. V. Hershey"), std::string::npos);
    EXPECT_NE(text.find("James Hurt"), std::string::npos);
}

// ---- Writing and reading ---------------------------------------------------

TEST(StrokeFontFile, PinsTheByteLayout) {
    StrokeFontData font;
    // Glyph 7 has one stroke with the single point (1, -2, 1).
    font.glyphs[7] = StrokeGlyph{{Stroke{{1.0, -2.0, 1.0}}}};
    // The length 4 + 4 + 2 + 24 + 4 covers the code, the stroke count, a 16-bit point count, one
    // point of three doubles and the closing end mark.
    const std::string expected = std::string(
        "\x07\x00\x00\x00"
        "\x01\x00\x00\x00"
        "\x01\x00"
        "\x00\x00\x00\x00\x00\x00\xF0\x3F"
        "\x00\x00\x00\x00\x00\x00\x00\xC0"
        "\x00\x00\x00\x00\x00\x00\xF0\x3F"
        "\xFF\xFF\xFF\xFF",
        4 + 4 + 2 + 24 + 4);
    EXPECT_EQ(WriteStrokeFont(font), expected);
    EXPECT_EQ(ReadStrokeFont(expected), font);
}

TEST(StrokeFontFile, RoundTripsByteExactly) {
    StrokeFontData font;
    // A present glyph with no strokes must stay distinct from an absent one.
    font.glyphs[0] = StrokeGlyph{};  // present, no strokes
    // An empty stroke, the tiny 1e-300 and weights other than 1 must all survive unchanged.
    font.glyphs[65] = StrokeGlyph{{Stroke{}, Stroke{{0.25, 0.5, 1.0}, {-0.125, 1e-300, 2.0}}}};
    font.glyphs[255] = StrokeGlyph{{Stroke{{-0.0, 3.5, 0.5}}}};
    const std::string bytes = WriteStrokeFont(font);
    const StrokeFontData back = ReadStrokeFont(bytes);
    EXPECT_EQ(back, font);
    EXPECT_FALSE(back.glyphs[66].has_value());
    EXPECT_EQ(WriteStrokeFont(back), bytes);
    // Equality alone would also accept +0.0, so the sign of -0.0 is checked directly.
    EXPECT_TRUE(std::signbit(back.glyphs[255]->strokes[0][0].x));

    test::TempDir dir;
    // The file saver and loader must give the same font as the in-memory functions.
    SaveStrokeFontFile(dir / "f.fnd", font);
    EXPECT_EQ(LoadStrokeFontFile(dir / "f.fnd"), font);
}

TEST(StrokeFontFile, EmptyFontIsJustTheEndMark) {
    // The end mark is -1 as a 32-bit value, so an empty font is just those four bytes.
    EXPECT_EQ(WriteStrokeFont(StrokeFontData{}), std::string("\xFF\xFF\xFF\xFF"));
    EXPECT_EQ(ReadStrokeFont("\xFF\xFF\xFF\xFF"), StrokeFontData{});
}

TEST(StrokeFontFile, IgnoresBytesAfterTheEndMark) {
    // Code 65 with no strokes, then the end mark; the trailing bytes are never parsed.
    const Bytes b = Bytes().I32(65).I32(0).I32(-1).Raw("junk");
    EXPECT_TRUE(ReadStrokeFont(b.s).glyphs[65].has_value());
}

TEST(StrokeFontFile, RefusesToWriteAStrokeTooLongForItsCount) {
    StrokeFontData font;
    // A stroke of kMaxStrokePoints + 1 points cannot be written, while exactly kMaxStrokePoints
    // points round-trip.
    font.glyphs[1] = StrokeGlyph{{Stroke(kMaxStrokePoints + 1)}};
    EXPECT_THROW(WriteStrokeFont(font), StrokeFontError);
    font.glyphs[1] = StrokeGlyph{{Stroke(kMaxStrokePoints)}};
    EXPECT_EQ(ReadStrokeFont(WriteStrokeFont(font)), font);
}

// ---- Broken files ----------------------------------------------------------

struct BrokenCase {
    std::string name;
    std::string bytes;
    std::string message;  // a part of the error message
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}

class BrokenFont : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenFont, GivesAClearError) {
    const BrokenCase& c = GetParam();
    try {
        ReadStrokeFont(c.bytes);
        FAIL() << "no error";
    } catch (const StrokeFontError& e) {
        // Only a part of the message is compared, so the wording around it may vary.
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Offsets follow the layout: NoEndMark fails at byte 34, which is a 4-byte code, a 4-byte count, a
// 2-byte point count and 24 point bytes. CutCode leaves only 2 of 4 bytes at byte 8. Strokes are
// numbered from 1, so CutPointCount's missing count belongs to stroke 2. Only -1 ends the font, so
// -2 is a bad code. A repeated code is reported where its second copy starts. NaN or infinity in
// any field, the weight included, is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFont,
    ::testing::Values(
        BrokenCase{"Empty", "", "end mark (-1) is missing at byte 0"},
        BrokenCase{"NoEndMark", Bytes().I32(65).I32(1).U16(1).Pt(0, 0).s,
                   "end mark (-1) is missing at byte 34"},
        BrokenCase{"CutCode", Bytes().I32(65).I32(0).U16(0xFFFF).s,
                   "a character code at byte 8 needs 4 bytes"},
        BrokenCase{"CutStrokeCount", Bytes().I32(65).U16(1).s, "the stroke count of character 65"},
        BrokenCase{"NegativeStrokeCount", Bytes().I32(65).I32(-3).I32(-1).s, "claims -3 strokes"},
        BrokenCase{"HugeStrokeCount", Bytes().I32(65).I32(0x7FFFFFFF).I32(-1).s, "claims 2147483647 strokes"},
        BrokenCase{"CutPointCount", Bytes().I32(65).I32(2).U16(1).Pt(0, 0).s,
                   "the point count of stroke 2 of character 65"},
        BrokenCase{"LyingPointCount", Bytes().I32(65).I32(1).U16(3).Pt(0, 0).I32(-1).s,
                   "stroke 1 of character 65 claims 3 points"},
        BrokenCase{"CodeAbove255", Bytes().I32(256).I32(0).I32(-1).s, "character code 256 at byte 0"},
        BrokenCase{"NegativeCode", Bytes().I32(65).I32(0).I32(-2).s, "character code -2 at byte 8"},
        BrokenCase{"RepeatedCode", Bytes().I32(65).I32(0).I32(65).I32(0).I32(-1).s,
                   "character 65 appears a second time at byte 8"},
        BrokenCase{"NotANumber", Bytes().I32(65).I32(1).U16(1).Pt(0, kNaN).I32(-1).s, "not a finite number"},
        BrokenCase{"InfiniteWeight",
                   Bytes().I32(65).I32(1).U16(1).Pt(0, 0, std::numeric_limits<double>::infinity()).I32(-1).s,
                   "not a finite number"}),
    [](const ::testing::TestParamInfo<BrokenCase>& param) { return param.param.name; });

TEST(StrokeFontFile, LoadNamesTheFile) {
    test::TempDir dir;
    try {
        LoadStrokeFontFile(dir / "missing.fnd");
        FAIL() << "no error";
    } catch (const StrokeFontError& e) {
        EXPECT_NE(std::string(e.what()).find("missing.fnd: cannot read"), std::string::npos) << e.what();
    }
    // The file holds only a 4-byte character code, so it ends before the stroke count.
    test::WriteText(dir / "cut.fnd", std::string("\x41\x00\x00\x00", 4));
    try {
        LoadStrokeFontFile(dir / "cut.fnd");
        FAIL() << "no error";
    } catch (const StrokeFontError& e) {
        EXPECT_NE(std::string(e.what()).find("cut.fnd: stroke font is truncated"), std::string::npos)
            << e.what();
    }
}

}  // namespace
