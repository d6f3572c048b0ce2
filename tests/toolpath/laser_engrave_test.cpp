#include "toolpath/laser_engrave.h"

#include <gtest/gtest.h>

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

}  // namespace
