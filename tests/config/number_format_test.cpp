/*
 * Tests the number helpers against the C library and std::to_chars: FormatC applies a printf-style
 * conversion to a double, FormatFixed writes %.Nf text, FormatShortest writes the shortest text
 * that reads back to the same value, TrimZeros drops trailing fraction zeros, and ParseDouble and
 * ParseInteger accept only a whole number. Table cases, long precisions, every precision up to ten
 * on chosen values, 200000 random values and a comma-decimal locale each compare the output with
 * reference text.
 */
#include "config/number_format.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace vornik;

namespace {

// One row: a test name, the format, the value and the text the C library would give.
struct FormatCase {
    const char* name;
    const char* format;
    double value;
    const char* expected;
};

class FormatCTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatCTest, MatchesCPrintf) {
    const auto& c = GetParam();
    EXPECT_EQ(FormatC(c.format, c.value), c.expected);
}

// Rows cover an exact binary tie (0.25 at one decimal gives 0.2, the even digit), the sign of a
// value rounding to zero, width, zero padding after the sign, left alignment, %d truncating toward
// zero (7.9 gives 7, -7.9 gives -7), %.4d padding with digits, literal text and %% around the
// conversion, and a format with no conversion.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatCTest,
    ::testing::Values(FormatCase{"fixed3", "%0.3f", 2.5, "2.500"},
                      FormatCase{"roundHalfEvenOnExactBinary", "%.1f", 0.25, "0.2"},
                      FormatCase{"roundsUp", "%.2f", 1.005001, "1.01"},
                      FormatCase{"negativeSmallKeepsSign", "%.3f", -0.0001, "-0.000"},
                      FormatCase{"width", "%8.3f", -1.5, "  -1.500"},
                      FormatCase{"zeroPad", "%08.3f", -1.5, "-001.500"},
                      FormatCase{"leftAlign", "%-8.2f|", 1.5, "1.50    |"},
                      FormatCase{"plus", "%+.1f", 3, "+3.0"},
                      FormatCase{"integerTruncates", "%d", 7.9, "7"},
                      FormatCase{"integerNegative", "%d", -7.9, "-7"},
                      FormatCase{"integerPrecisionDigits", "%.4d", 42, "0042"},
                      FormatCase{"integerZeroPad", "%05d", 42, "00042"},
                      FormatCase{"textAround", "X%.2fmm", 3.14159, "X3.14mm"},
                      FormatCase{"percentEscape", "%%%.0f", 50, "%50"},
                      FormatCase{"scientific", "%.2e", 12345, "1.23e+04"},
                      FormatCase{"noConversion", "plain", 1, "plain"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NumberFormat, AgreesWithPrintfOnManyValues) {
    // The C library in the classic locale is the reference for %.Nf.
    const double values[] = {0, 1e-7, 0.0005, 0.0015, 1.0005, 2.675, 123456.789, -98.7654321, 1e15 + 0.3};
    // Values such as 0.0015 and 2.675 are not exact in binary, so their rounding at each precision
    // from 0 to 6 follows the stored value, not the decimal text.
    for (double v : values)
        for (int prec = 0; prec <= 6; ++prec) {
            char buf[128];
            std::snprintf(buf, sizeof buf, "%.*f", prec, v);
            EXPECT_EQ(FormatFixed(v, prec), buf) << v << " prec " << prec;
        }
}

// Post files choose precisions of up to four digits ("1.5000"): the output
// is the C library's whatever its length (the integer zeros once overran a
// fixed buffer, and long fractions came out as unset bytes).
TEST(NumberFormat, LongPrecisionsAgreeWithPrintf) {
    // Formats with a d get an int when passed to printf and a double otherwise.
    const struct {
        const char* format;
        double value;
    } cases[] = {{"%1.5000d", 7},     {"%+.1200d", -42}, {"%1.2000f", 1.5},    {"%.9999f", -1.7e308},
                 {"%.1500e", 1e300},  {"%#.1200E", 5},   {"%.3000g", 1.0 / 3}, {"%1200.1100f", 2},
                 {"%-1.1090f|", 0.1}, {"%#.0f", 1e308}};
    // 20000 bytes holds the longest output, %.9999f of -1.7e308: a sign, 309 integer digits, a
    // point and 9999 decimals make 10310 characters.
    std::vector<char> buf(20000);
    for (const auto& c : cases) {
        // printf with %d must receive an int, so the value is converted first.
        if (std::strchr(c.format, 'd'))
            std::snprintf(buf.data(), buf.size(), c.format, static_cast<int>(c.value));
        else
            std::snprintf(buf.data(), buf.size(), c.format, c.value);
        // FormatC always gets the double, so for %d it must convert it to an integer itself.
        EXPECT_EQ(FormatC(c.format, c.value), buf.data()) << c.format;
    }
}

// Fixed formats of up to nine decimals take a path of their own (the scaled
// value rounded as an integer): its text must be the one std::to_chars, the
// formatter before it, and the C library give, on every kind of value.
std::string ToCharsFixed(double v, int precision) {
    // 512 bytes is enough here: the largest double has 309 integer digits, plus a point and at
    // most ten decimals.
    char buf[512];
    // The sign comes from signbit, so -0.0 gives -0 at precision 0 and -1e-12 gives -0.000 at
    // precision 3, as printf writes them.
    char* end = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, precision).ptr;
    return (std::signbit(v) ? "-" : "") + std::string(buf, end);
}

std::string PrintfFixed(double v, int precision) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "%.*f", precision, v);
    return buf;
}

struct FixedCase {
    const char* name;
    double value;
};

class FixedPathTest : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedPathTest, AgreesWithToCharsAndPrintfAtEveryPrecision) {
    // Precisions 0 to 10 reach past the nine-decimal limit of the path under test.
    const double v = GetParam().value;
    for (int prec = 0; prec <= 10; ++prec) {
        const std::string fixed = FormatFixed(v, prec);
        EXPECT_EQ(fixed, ToCharsFixed(v, prec)) << v << " prec " << prec;
        EXPECT_EQ(fixed, PrintfFixed(v, prec)) << v << " prec " << prec;
    }
}

// Exact binary ties round half to even as printf does: 0.125 at two decimals is 0.12, 0.375 is
// 0.38, 2.5 at none is 2 and 3.5 is 4. At three decimals 4294967.2955 scales to 4294967295.5, just
// below 2^32, and 4294967.2965 to 4294967296.5, just above it.
INSTANTIATE_TEST_SUITE_P(
    Values, FixedPathTest,
    ::testing::Values(FixedCase{"zero", 0.0}, FixedCase{"negativeZero", -0.0},
                      FixedCase{"tinyNegative", -1e-12}, FixedCase{"exactTieDown", 0.125},
                      FixedCase{"exactTieUp", 0.375}, FixedCase{"exactTieWhole", 2.5},
                      FixedCase{"exactTieOddWhole", 3.5}, FixedCase{"negativeTie", -0.625},
                      FixedCase{"decimalTieBelow", 0.0005}, FixedCase{"decimalTieAbove", 0.0015},
                      FixedCase{"decimalTieNearOne", 1.0005}, FixedCase{"decimalTie2675", 2.675},
                      FixedCase{"pitch", 0.1 * 4999}, FixedCase{"justBelowHalf", 0.49999999999999994},
                      FixedCase{"carryIntoWhole", 9.9999996}, FixedCase{"carryNines", 999.9995},
                      FixedCase{"scaledNear2To32", 4294967.2955}, FixedCase{"scaledPast2To32", 4294967.2965},
                      FixedCase{"large", 123456789.123456789}, FixedCase{"huge", 1e300},
                      FixedCase{"largestDouble", 1.7976931348623157e308},
                      FixedCase{"subnormal", 4.9e-324}, FixedCase{"negativeLarge", -98765.4321}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(NumberFormat, FixedPathAgreesOnRandomValues) {
    // A fixed seed makes every run check the same values, so a failure can be reproduced.
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    std::uniform_int_distribution<int> exponent(-12, 12), precision(0, 9), grid(-2000000, 2000000);
    for (int i = 0; i < 200000; ++i) {
        // Odd i gives a value in (-1, 1) times a power of ten from -12 to 12; even i gives a
        // multiple of 10^-(prec+1), so at precision 2 a value such as 1.235 lands on a tie, and
        // every fourth i adds a further half step of 5*10^-(prec+1).
        const int prec = precision(random);
        // Values of every magnitude, and values on decimal grids whose
        // halves are the hard cases of rounding a scaled value.
        const double v = i % 2 ? mantissa(random) * std::pow(10.0, exponent(random))
                               : grid(random) * std::pow(10.0, -prec - 1) + (i % 4 == 0 ? 5 * std::pow(10.0, -prec - 1) : 0);
        const std::string fixed = FormatFixed(v, prec);
        // ASSERT stops at the first mismatch instead of reporting up to 200000 failures.
        ASSERT_EQ(fixed, ToCharsFixed(v, prec)) << v << " prec " << prec;
        ASSERT_EQ(fixed, PrintfFixed(v, prec)) << v << " prec " << prec;
    }
}

TEST(NumberFormat, ShortestIsPlainAndRoundTrips) {
    // 0.000005 stays plain decimal while 1e-20 below takes exponent form, and -0.0 loses its sign.
    EXPECT_EQ(FormatShortest(0.000005), "0.000005");
    EXPECT_EQ(FormatShortest(100), "100");
    EXPECT_EQ(FormatShortest(-2.5), "-2.5");
    EXPECT_EQ(FormatShortest(-0.0), "0");
    // 0.1 + 0.2 needs all 17 significant digits to read back exactly.
    EXPECT_EQ(FormatShortest(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(FormatShortest(1e-20), "1e-20");
    for (double v : {0.0001, 0.0025, 1.0 / 3, 8421504.0, 1e300})
        EXPECT_EQ(ParseDouble(FormatShortest(v)), v);
}

TEST(NumberFormat, TrimZeros) {
    // By default a fraction of only zeros loses its point too; with false the point stays, as in
    // 3. The sign of -0.000 is dropped, text without a point is left alone, and an exponent stays
    // after the trimmed mantissa.
    EXPECT_EQ(TrimZeros("2.500"), "2.5");
    EXPECT_EQ(TrimZeros("3.000"), "3");
    EXPECT_EQ(TrimZeros("3.000", false), "3.");
    EXPECT_EQ(TrimZeros("100"), "100");
    EXPECT_EQ(TrimZeros("-0.000"), "0");
    EXPECT_EQ(TrimZeros("1.500e+04"), "1.5e+04");
    EXPECT_EQ(TrimZeros("-0.000", false), "0.");
}

TEST(NumberFormat, TrimZerosFromLeavesTheTextBeforeAlone) {
    std::string word = "X1.0";
    // Trimming starts at the given index, so the prefix X is untouched.
    TrimZerosFrom(word, 1, false);
    EXPECT_EQ(word, "X1.");
    word = "Y-0.000";
    TrimZerosFrom(word, 1);
    EXPECT_EQ(word, "Y0");
    word = "A.0B100.000";
    // From index 3 the .0 inside the prefix is skipped and only 100.000 is trimmed.
    TrimZerosFrom(word, 3);
    EXPECT_EQ(word, "A.0B100");
}

TEST(NumberFormat, ParseRejectsWhatIsNotWhollyANumber) {
    // Blanks around the number are accepted, but any other leftover text rejects it.
    EXPECT_EQ(ParseDouble(" 12.5 "), 12.5);
    EXPECT_EQ(ParseDouble("+3"), 3.0);
    EXPECT_EQ(ParseDouble("5E-6"), 0.000005);
    // nan and inf are rejected even though strtod would read them.
    for (const char* bad : {"", "abc", "12,5", "1.5x", "--1", "+-1", "nan", "inf"})
        EXPECT_FALSE(ParseDouble(bad).has_value()) << bad;
    EXPECT_EQ(ParseInteger("65280"), 65280);
    EXPECT_EQ(ParseInteger("-12"), -12);
    // A $ or 0x prefix marks hexadecimal: $FF is 255, 0x10 is 16.
    EXPECT_EQ(ParseInteger("$FF"), 255);
    EXPECT_EQ(ParseInteger("0x10"), 16);
    // A value past 64 bits gives no value rather than wrapping.
    for (const char* bad : {"", "1.5", "abc", "99999999999999999999"})
        EXPECT_FALSE(ParseInteger(bad).has_value()) << bad;
}

TEST(NumberFormat, IgnoresACommaDecimalLocale) {
    test::CommaLocale locale;
    // Skipped rather than failed where the system has no comma-decimal locale.
    if (!locale.active()) GTEST_SKIP() << "no comma-decimal locale installed";
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f", 2.5);
    // Confirms the locale really changes printf, otherwise the checks below would prove nothing.
    ASSERT_STREQ(buf, "2,5") << "the locale is not in effect";
    EXPECT_EQ(FormatC("%0.3f", 2.5), "2.500");
    EXPECT_EQ(FormatShortest(0.0025), "0.0025");
    // ParseDouble reads a point and rejects a comma whatever the locale.
    EXPECT_EQ(ParseDouble("2.5"), 2.5);
    EXPECT_FALSE(ParseDouble("2,5").has_value());
}

}  // namespace
