#include "toolpath/laser_engrave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace vornik;

namespace {

constexpr double kSpot = 0.2;

// Rows top to bottom: '#' black, '.' white, 'g' grey 100, 'l' grey 200, 'c' a
// colour whose grey is (0x30 + 0x20 + 0x10) / 3 = 32.
TRaster32 Image(const std::vector<std::string>& rows) {
    TRaster32 image(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()));
    for (int r = 0; r < image.Height; ++r)
        for (int c = 0; c < image.Width; ++c) {
            const char ch = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            image.At(c, r) = ch == '#'   ? 0xFF000000u
                             : ch == 'g' ? 0xFF646464u
                             : ch == 'l' ? 0xFFC8C8C8u
                             : ch == 'c' ? 0xFF102030u
                                         : 0xFFFFFFFFu;
        }
    return image;
}

// A grid of pitch 1 from (0.1, 0.1): the box is one spot larger than the
// pixel centres' span.
TRect2D BoxOf(const TRaster32& image) {
    return {{0, 0}, {image.Width - 1 + kSpot, image.Height - 1 + kSpot}};
}

std::unique_ptr<TOpManagerField> EngraveOp(bool grey, bool dots, bool vertical, bool oneWay) {
    auto op = std::make_unique<TOpManagerField>(kOpLaserEngrave);
    auto laser = std::make_unique<TDatiLaser>();
    laser->Diameter = kSpot;
    op->Params->ToolData = std::move(laser);
    op->Params->LayerPriority = grey;
    op->Params->KeepDown = dots;
    op->Params->DepthOrder = vertical;
    op->Params->SpiralOrZigZag = oneWay;
    return op;
}

// A vertex by pixel column, pixel row counted from the bottom, and tag.
struct Pt {
    int col, up, tag;
};

struct EngraveCase {
    std::string name;
    std::vector<std::string> rows;
    bool grey, dots, vertical, oneWay;
    std::int32_t kind;
    std::vector<std::vector<Pt>> curves;
};

class EngraveScan : public ::testing::TestWithParam<EngraveCase> {};

TEST_P(EngraveScan, MakesTheExpectedCurves) {
    const EngraveCase& c = GetParam();
    const TRaster32 image = Image(c.rows);
    auto op = EngraveOp(c.grey, c.dots, c.vertical, c.oneWay);
    NullProgress progress;
    TLaserEng eng(*op, image, BoxOf(image), progress, 0.0001);
    ASSERT_TRUE(eng.Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), c.curves.size());
    for (std::size_t k = 0; k < c.curves.size(); ++k) {
        const auto& got = op->Toolpath[k];
        EXPECT_EQ(got.KindCode, c.kind);
        ASSERT_EQ(got.Vertices.size(), c.curves[k].size()) << "curve " << k;
        for (std::size_t i = 0; i < c.curves[k].size(); ++i) {
            const auto& v = got.Vertices[i];
            const Pt& want = c.curves[k][i];
            EXPECT_NEAR(v.Point.X, 0.1 + want.col, 1e-12) << "curve " << k << " vertex " << i;
            EXPECT_NEAR(v.Point.Y, 0.1 + want.up, 1e-12) << "curve " << k << " vertex " << i;
            EXPECT_EQ(v.Point.Z, 0);
            EXPECT_EQ(v.Kind, kStraight);
            EXPECT_EQ(v.Tag, want.tag) << "curve " << k << " vertex " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    LaserEng, EngraveScan,
    ::testing::Values(
        // Every pixel a dot, bottom row left to right, the next right to left.
        EngraveCase{"BlackDots",
                    {"###", "###"},
                    false,
                    true,
                    false,
                    false,
                    kNcDots,
                    {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {0, 1, 0}}}},
        // A run stored by its ends, snaking on through the row change.
        EngraveCase{"BlackJoinedZigZag",
                    {"###", "###"},
                    false,
                    false,
                    false,
                    false,
                    kNcScanRun,
                    {{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}}},
        EngraveCase{"BlackJoinedOneWay",
                    {"###", "###"},
                    false,
                    false,
                    false,
                    true,
                    kNcScanRun,
                    {{{0, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {2, 1, 0}}}},
        // Columns bottom to top, the next column top to bottom.
        EngraveCase{"BlackJoinedVertical",
                    {"##", "##", "##"},
                    false,
                    false,
                    true,
                    false,
                    kNcScanRun,
                    {{{0, 0, 0}, {0, 2, 0}, {1, 2, 0}, {1, 0, 0}}}},
        // A gap ends the run at its last pixel; a lone pixel is a run of one point.
        EngraveCase{"RunsBrokenByGaps",
                    {"##.#"},
                    false,
                    false,
                    false,
                    false,
                    kNcScanRun,
                    {{{0, 0, 0}, {1, 0, 0}}, {{3, 0, 0}}}},
        // Rows that end and start white do not join.
        EngraveCase{"ZigZagRowsApart",
                    {".##", "##."},
                    false,
                    false,
                    false,
                    false,
                    kNcScanRun,
                    {{{0, 0, 0}, {1, 0, 0}}, {{2, 1, 0}, {1, 1, 0}}}},
        EngraveCase{"WhiteImageIsEmpty", {"...", "..."}, false, false, false, false, kNcScanRun, {}},
        // Grey: every pixel a vertex with 255 minus its grey; only white is
        // skipped; colours are averaged.
        EngraveCase{"GreyRun",
                    {"#gcl.#"},
                    true,
                    false,
                    false,
                    false,
                    kNcGreyScanRun,
                    {{{0, 0, 255}, {1, 0, 155}, {2, 0, 223}, {3, 0, 55}}, {{5, 0, 255}}}},
        EngraveCase{"GreyDots",
                    {"g.", "#c"},
                    true,
                    true,
                    false,
                    false,
                    kNcGreyDots,
                    {{{0, 0, 255}, {1, 0, 223}, {0, 1, 155}}}},
        // Black and white burns what is darker than grey 128.
        EngraveCase{"BlackAndWhiteThreshold",
                    {"#gcl.#"},
                    false,
                    true,
                    false,
                    false,
                    kNcDots,
                    {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 0, 0}}}},
        // One pixel lies at the same place whichever way the image is scanned.
        EngraveCase{"OnePixelHorizontal", {"..#", "..."}, false, true, false, false, kNcDots, {{{2, 1, 0}}}},
        EngraveCase{"OnePixelVertical", {"..#", "..."}, false, true, true, false, kNcDots, {{{2, 1, 0}}}}),
    [](const ::testing::TestParamInfo<EngraveCase>& param) { return param.param.name; });

TEST(LaserEng, GridFollowsTheSpotAndTheBox) {
    const TRaster32 image = Image({"#..#", "....", "#..#"});
    auto op = EngraveOp(false, true, false, false);
    NullProgress progress;
    TLaserEng eng(*op, image, {{10, 20}, {14.2, 22.2}}, progress, 0.0001);
    ASSERT_TRUE(eng.Run().Ok);
    EXPECT_DOUBLE_EQ(eng.SpotRadius, 0.1);
    EXPECT_DOUBLE_EQ(eng.X0, 10.1);
    EXPECT_DOUBLE_EQ(eng.Y0, 20.1);
    EXPECT_DOUBLE_EQ(eng.PitchX, 4.0 / 3);
    EXPECT_DOUBLE_EQ(eng.PitchY, 1.0);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    // The corner dots lie half a spot inside the box.
    const auto& v = op->Toolpath[0].Vertices;
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0].Point.X, 10.1);
    EXPECT_DOUBLE_EQ(v[1].Point.X, 14.1);
    EXPECT_DOUBLE_EQ(v[2].Point.Y, 22.1);
}

TEST(LaserEng, VectorMethodIsRefused) {
    const TRaster32 image = Image({"##"});
    auto op = EngraveOp(false, false, false, false);
    op->Params->LeadAtMid = 1;
    op->Toolpath.emplace_back();
    NullProgress progress;
    const auto report = TLaserEng(*op, image, BoxOf(image), progress, 0.0001).Run();
    EXPECT_FALSE(report.Ok);
    EXPECT_EQ(report.Notice, "Vectorial method is not yet implemented");
    EXPECT_EQ(report.NoticeCaptionKey, "406");
    EXPECT_EQ(report.TextKey, "465");
    EXPECT_TRUE(op->Toolpath.empty());
}

TEST(LaserEng, ImageSmallerThanTheSpotIsRefused) {
    const TRaster32 image = Image({"##", "##"});
    auto op = EngraveOp(false, false, false, false);
    NullProgress progress;
    const auto report = TLaserEng(*op, image, {{0, 0}, {0.1, 0.1}}, progress, 0.0001).Run();
    EXPECT_FALSE(report.Ok);
    EXPECT_TRUE(op->Toolpath.empty());
}

// Rows as single paths: a point by its position along the scan (X for
// rows, Y for columns), the row (column) counted from the bottom (left), and
// its power.
struct RowPt {
    double along;
    int line, tag;
};

struct RowCase {
    std::string name;
    std::vector<std::string> rows;
    bool grey, vertical, oneWay;
    float overscan, blankRapid;
    std::uint8_t minPower, maxPower;
    std::vector<std::vector<RowPt>> curves;
};

class EngraveRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(EngraveRows, MakesTheExpectedPaths) {
    const RowCase& c = GetParam();
    const TRaster32 image = Image(c.rows);
    auto op = EngraveOp(c.grey, false, c.vertical, c.oneWay);
    op->Params->Raster.Overscan = c.overscan;
    op->Params->Raster.BlankRapid = c.blankRapid;
    op->Params->Raster.MinPower = c.minPower;
    op->Params->Raster.MaxPower = c.maxPower;
    NullProgress progress;
    TLaserEng eng(*op, image, BoxOf(image), progress, 0.0001);
    ASSERT_TRUE(eng.Run().Ok);
    EXPECT_EQ(eng.KindCode(), kNcGreyScanRun);
    ASSERT_EQ(op->Toolpath.size(), c.curves.size());
    for (std::size_t k = 0; k < c.curves.size(); ++k) {
        const auto& got = op->Toolpath[k];
        EXPECT_EQ(got.KindCode, kNcGreyScanRun);
        ASSERT_EQ(got.Vertices.size(), c.curves[k].size()) << "curve " << k;
        for (std::size_t i = 0; i < c.curves[k].size(); ++i) {
            const auto& v = got.Vertices[i];
            const RowPt& want = c.curves[k][i];
            const double along = c.vertical ? v.Point.Y : v.Point.X,
                         across = c.vertical ? v.Point.X : v.Point.Y;
            EXPECT_NEAR(along, want.along, 1e-9) << "curve " << k << " vertex " << i;
            EXPECT_NEAR(across, 0.1 + want.line, 1e-9) << "curve " << k << " vertex " << i;
            EXPECT_EQ(v.Tag, want.tag) << "curve " << k << " vertex " << i;
        }
    }
}

// Pixel k's centre lies at 0.1 + k, its cell from k - 0.4 to k + 0.6 (kept
// inside the box 0 .. width - 0.8).
INSTANTIATE_TEST_SUITE_P(
    LaserEng, EngraveRows,
    ::testing::Values(
        // Off from the overscan start to the first cell, on across the run,
        // off across the gap, on, off for the overscan after the last cell.
        RowCase{"OverscanBothEnds",
                {"..##.#.."},
                false,
                false,
                false,
                1.5f,
                0,
                0,
                0,
                {{{0.1, 0, 0}, {1.6, 0, 0}, {3.6, 0, 255}, {4.6, 0, 0}, {5.6, 0, 255}, {7.1, 0, 0}}}},
        // A gap longer than the blank-rapid length splits the row, each piece
        // with its own overscan.
        RowCase{"LongGapByRapid",
                {"#....#"},
                false,
                false,
                false,
                1,
                2,
                0,
                0,
                {{{-1, 0, 0}, {0, 0, 0}, {0.6, 0, 255}, {1.6, 0, 0}},
                 {{3.6, 0, 0}, {4.6, 0, 0}, {5.2, 0, 255}, {6.2, 0, 0}}}},
        // Blank rows are skipped; back and forth alternates over the rows that
        // burn and goes on from row to row with the laser off; without
        // overscan a row starts at its first cell.
        RowCase{"BlankRowSkippedZigZag",
                {"#..", "...", "#.#"},
                false,
                false,
                false,
                0,
                100,
                0,
                0,
                {{{0, 0, 0}, {0.6, 0, 255}, {1.6, 0, 0}, {2.2, 0, 255}, {0.6, 2, 0}, {0, 2, 255}}}},
        // A move to the next row longer than the blank-rapid length is a rapid.
        RowCase{"LongRowChangeByRapid",
                {"#..", "...", "#.#"},
                false,
                false,
                false,
                0,
                1,
                0,
                0,
                {{{0, 0, 0}, {0.6, 0, 255}, {1.6, 0, 0}, {2.2, 0, 255}}, {{0.6, 2, 0}, {0, 2, 255}}}},
        RowCase{"VerticalOneWay",
                {"#.", "..", "##"},
                false,
                true,
                true,
                0.5f,
                0,
                0,
                0,
                {{{-0.5, 0, 0}, {0, 0, 0}, {0.6, 0, 255}, {1.6, 0, 0}, {2.2, 0, 255}, {2.7, 0, 0}},
                 {{-0.5, 1, 0}, {0, 1, 0}, {0.6, 1, 255}, {1.1, 1, 0}}}},
        // Grey: a point where the power changes; the span from the minimum to
        // the maximum power (20 % .. 60 %: tags 51 .. 153).
        RowCase{"GreyPowerSpan",
                {"##gl.#"},
                true,
                false,
                false,
                1,
                0,
                20,
                60,
                {{{-1, 0, 0},
                  {0, 0, 0},
                  {1.6, 0, 153},
                  {2.6, 0, 113},
                  {3.6, 0, 73},
                  {4.6, 0, 0},
                  {5.2, 0, 153},
                  {6.2, 0, 0}}}}),
    [](const ::testing::TestParamInfo<RowCase>& param) { return param.param.name; });

// Dithering burns a flat grey by its darkness, on the spot's grid: an image
// whose pixels are finer than the spot is averaged onto cells one spot wide.
TEST(LaserEng, DitheredImageBurnsItsDarknessOnTheSpotGrid) {
    TRaster32 image(80, 40, 0xFF404040u);  // grey 64: three quarters dark
    auto op = EngraveOp(false, false, false, false);
    op->Params->Raster.DitherMethod = static_cast<std::uint8_t>(TDitherMethod::FloydSteinberg);
    NullProgress progress;
    // 0.1 wide pixels under a 0.2 spot: 40 x 20 cells.
    TLaserEng eng(*op, image, {{0, 0}, {8, 4}}, progress, 0.0001);
    ASSERT_TRUE(eng.Run().Ok);
    EXPECT_EQ(eng.GridWidth(), 40);
    EXPECT_EQ(eng.GridHeight(), 20);
    double burnt = 0;
    for (const auto& c : op->Toolpath) {
        EXPECT_EQ(c.KindCode, kNcGreyScanRun);
        for (std::size_t i = 1; i < c.Vertices.size(); ++i)
            if (c.Vertices[i].Tag != 0) burnt += std::fabs(c.Vertices[i].Point.X - c.Vertices[i - 1].Point.X);
    }
    const double cellsLength = 20 * 8.0;  // every row across the box
    EXPECT_NEAR(burnt / cellsLength, 0.75, 0.03);
    // The preview shows the same dithered cells.
    const TGreyGrid shown = eng.BurnImage();
    int dark = 0;
    for (auto v : shown.Levels) dark += v == 0;
    EXPECT_NEAR(dark / 800.0, 0.75, 0.03);
}

// Brightness and inversion reach the plain threshold engraving too.
TEST(LaserEng, ToneAdjustmentsApplyBeforeTheThreshold) {
    const TRaster32 image = Image({"#g.l"});
    auto op = EngraveOp(false, true, false, false);
    op->Params->Raster.Invert = 1;
    NullProgress progress;
    ASSERT_TRUE(TLaserEng(*op, image, BoxOf(image), progress, 0.0001).Run().Ok);
    ASSERT_EQ(op->Toolpath.size(), 1u);
    const auto& v = op->Toolpath[0].Vertices;
    ASSERT_EQ(v.size(), 2u);  // white and light grey burn; black and grey 100 do not
    EXPECT_NEAR(v[0].Point.X, 2.1, 1e-12);
    EXPECT_NEAR(v[1].Point.X, 3.1, 1e-12);
}

}  // namespace
