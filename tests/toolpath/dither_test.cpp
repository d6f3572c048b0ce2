#include "toolpath/dither.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using namespace vornik;

namespace {

// A ramp of eight vertical bands, each 24 columns wide and 96 rows high,
// from dark to light.
constexpr int kBands = 8, kBandWidth = 24, kRows = 96;

std::uint8_t BandLevel(int band) {
    return static_cast<std::uint8_t>(16 + 32 * band);  // 16, 48, ..., 240
}

TGreyGrid Ramp() {
    TGreyGrid g;
    g.Width = kBands * kBandWidth;
    g.Height = kRows;
    g.Levels.resize(static_cast<std::size_t>(g.Width) * g.Height);
    for (int y = 0; y < g.Height; ++y)
        for (int x = 0; x < g.Width; ++x)
            g.Levels[static_cast<std::size_t>(y) * g.Width + x] = BandLevel(x / kBandWidth);
    return g;
}

double BurntShare(const TGreyGrid& g, int band) {
    int burnt = 0;
    for (int y = 0; y < g.Height; ++y)
        for (int x = band * kBandWidth; x < (band + 1) * kBandWidth; ++x) burnt += g.At(x, y) == 0;
    return static_cast<double>(burnt) / (kBandWidth * g.Height);
}

struct MethodCase {
    std::string name;
    TDitherMethod method;
    int firstBand, lastBand;  // the bands held to the darkness
};

class DitherRamp : public ::testing::TestWithParam<MethodCase> {};

}  // namespace

// Every pixel comes out burnt or left, and each band burns the share of its
// darkness. Atkinson is held to it only in the mid-tones: it drops a quarter
// of the error, which is what clears its highlights and fills its shadows.
TEST_P(DitherRamp, BurnsEachBandByItsDarkness) {
    const MethodCase& c = GetParam();
    TGreyGrid g = Ramp();
    Dither(g, c.method);
    for (auto v : g.Levels) ASSERT_TRUE(v == 0 || v == 255);
    for (int band = c.firstBand; band <= c.lastBand; ++band) {
        const double darkness = 1 - BandLevel(band) / 255.0;
        EXPECT_NEAR(BurntShare(g, band), darkness, 0.03) << "band " << band;
    }
}

INSTANTIATE_TEST_SUITE_P(Dither, DitherRamp,
                         ::testing::Values(MethodCase{"FloydSteinberg", TDitherMethod::FloydSteinberg, 0, 7},
                                           MethodCase{"Atkinson", TDitherMethod::Atkinson, 3, 4},
                                           MethodCase{"JarvisJudiceNinke", TDitherMethod::JarvisJudiceNinke,
                                                      0, 7},
                                           MethodCase{"Stucki", TDitherMethod::Stucki, 0, 7},
                                           MethodCase{"Sierra", TDitherMethod::Sierra, 0, 7},
                                           MethodCase{"Burkes", TDitherMethod::Burkes, 0, 7},
                                           MethodCase{"Bayer4", TDitherMethod::Bayer4, 0, 7},
                                           MethodCase{"Bayer8", TDitherMethod::Bayer8, 0, 7}),
                         [](const auto& p) { return p.param.name; });

// The methods differ where they should: the threshold burns all or nothing
// of a band; Atkinson loses a quarter of the error, so a light band that
// Floyd-Steinberg dots at its darkness stays nearly clean, and a dark one
// fills up.
TEST(Dither, MethodsDifferWhereTheyShould) {
    TGreyGrid threshold = Ramp(), fs = Ramp(), atkinson = Ramp();
    Dither(threshold, TDitherMethod::Threshold);
    Dither(fs, TDitherMethod::FloydSteinberg);
    Dither(atkinson, TDitherMethod::Atkinson);
    EXPECT_EQ(BurntShare(threshold, 1), 1.0);
    EXPECT_EQ(BurntShare(threshold, 6), 0.0);
    const double light = 1 - BandLevel(7) / 255.0;  // about 6 %
    EXPECT_NEAR(BurntShare(fs, 7), light, 0.02);
    EXPECT_LT(BurntShare(atkinson, 7), light / 2);
    const double dark = 1 - BandLevel(0) / 255.0;  // about 94 %
    EXPECT_GT(BurntShare(atkinson, 0), dark + (1 - dark) / 2);
}

// An ordered pattern repeats with its matrix; serpentine diffusion burns the
// left and right halves of a flat field alike (a one-way scan drags its error
// to one side).
TEST(Dither, OrderedPatternsRepeatAndDiffusionIsBalanced) {
    TGreyGrid g;
    g.Width = 64;
    g.Height = 64;
    g.Levels.assign(64 * 64, 96);
    TGreyGrid bayer = g;
    Dither(bayer, TDitherMethod::Bayer4);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) ASSERT_EQ(bayer.At(x, y), bayer.At(x + 4, y + 4));
    Dither(g, TDitherMethod::FloydSteinberg);
    int left = 0, right = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) {
            left += g.At(x, y) == 0;
            right += g.At(x + 32, y) == 0;
        }
    EXPECT_NEAR(left, right, 64 * 32 * 0.03);
}

TEST(Dither, ToneTableAppliesBrightnessContrastGammaAndInvert) {
    TRasterOptions o;
    auto t = ToneTable(o);
    for (int g = 0; g < 256; ++g) ASSERT_EQ(t[static_cast<std::size_t>(g)], g);
    o.Invert = 1;
    t = ToneTable(o);
    EXPECT_EQ(t[0], 255);
    EXPECT_EQ(t[200], 55);
    o = {};
    o.Brightness = 20;  // a fifth of full scale lighter
    EXPECT_EQ(ToneTable(o)[100], 151);
    EXPECT_EQ(ToneTable(o)[250], 255);
    o = {};
    o.Contrast = 50;  // twice as steep about mid-grey
    EXPECT_EQ(ToneTable(o)[100], 73);
    EXPECT_EQ(ToneTable(o)[200], 255);
    o = {};
    o.Gamma = 2;  // lightens the mid-tones, keeps the ends
    t = ToneTable(o);
    EXPECT_EQ(t[0], 0);
    EXPECT_EQ(t[255], 255);
    EXPECT_EQ(t[64], 128);
    // Values no sheet lets through leave the tones alone.
    o = {};
    o.Gamma = std::numeric_limits<float>::quiet_NaN();
    o.Brightness = std::numeric_limits<float>::infinity();
    t = ToneTable(o);
    for (int g = 0; g < 256; ++g) ASSERT_EQ(t[static_cast<std::size_t>(g)], g);
}

TEST(Dither, ResampleAveragesBlocks) {
    TGreyGrid g;
    g.Width = 4;
    g.Height = 2;
    g.Levels = {0, 100, 200, 255, 50, 50, 0, 1};
    const TGreyGrid r = Resample(g, 2, 1);
    ASSERT_EQ(r.Width, 2);
    ASSERT_EQ(r.Height, 1);
    EXPECT_EQ(r.At(0, 0), 50);   // (0 + 100 + 50 + 50) / 4
    EXPECT_EQ(r.At(1, 0), 114);  // (200 + 255 + 0 + 1) / 4
    // Never larger than the grid.
    EXPECT_EQ(Resample(g, 9, 9).Width, 4);
}

TEST(Dither, MethodNames) {
    for (int i = 0; i < kDitherMethodCount; ++i) {
        const auto m = static_cast<TDitherMethod>(i);
        EXPECT_EQ(DitherMethodByName(DitherMethodName(m)), m);
    }
    EXPECT_EQ(DitherMethodByName("floyd"), std::nullopt);
    EXPECT_EQ(DitherMethodOf(200), TDitherMethod::Threshold);
}
