#include "machining/op_params.h"

#include <gtest/gtest.h>

#include <limits>

#include "geometry/exceptions.h"

using namespace vornik;

namespace {

std::vector<std::uint8_t> Bytes(const TParametriOperazione& p, bool disabled = false) {
    TStreamWriter w;
    p.WriteToStream(w, disabled);
    return w.Bytes();
}

TParametriOperazione Read(std::uint8_t kind, const std::vector<std::uint8_t>& bytes, std::string_view version,
                          bool* disabled = nullptr, std::size_t* left = nullptr) {
    TParametriOperazione p(kind);
    TStreamReader r(bytes);
    bool d = p.ReadFromStream(r, version, {});
    if (disabled) *disabled = d;
    if (left) *left = r.Remaining();
    return p;
}

TParametriOperazione LaserCut() {
    TParametriOperazione p(kOpLaserCut);
    p.CompSide = -1;
    p.CompOffset = 0.1;
    p.LeadInType = 2;
    p.LeadInLength = 3;
    p.PassCount = 2;
    p.EmitG41G42 = 1;
    p.MillRetract = 2;
    p.ZSafe = 2;
    auto& laser = static_cast<TDatiLaser&>(*p.ToolData);
    laser.ToolName = "Plywood 3mm";
    laser.Power = 800;
    return p;
}

// Where the 10 bytes of the PZ-001..PZ-002 files sit: after the tool record,
// the compensation fields and the lead fields.
std::size_t AfterLeads(const TParametriOperazione& p) {
    TStreamWriter w;
    p.ToolData->WriteToStream(w, TToolStreamForm::Operation);
    return w.Size() + 4 + 8 + 1 + 4 + 8 + 4 + 8 + 1 + 1;
}

}  // namespace

TEST(OpParams, LaserCutRoundTripsAndItsFlagWord) {
    const auto p = LaserCut();
    const auto bytes = Bytes(p, true);
    bool disabled = false;
    std::size_t left = 99;
    auto back = Read(kOpLaserCut, bytes, "PZ-3.6", &disabled, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(disabled);
    EXPECT_EQ(Bytes(back, true), bytes);
    EXPECT_EQ(back.Laser()->ToolName, "Plywood 3mm");
    EXPECT_EQ(back.CompOffset, 0.1);
    // The flag word: bits 5 (G41/G42) and 7 (disabled) only.
    const std::size_t flagsAt = bytes.size() - 1 - 28 - 4 - 8 - 4 * 8 - 2;
    EXPECT_EQ(bytes[flagsAt], 0xA0);
    EXPECT_EQ(bytes[flagsAt + 1], 0x00);
}

TEST(OpParams, CutOrderTakesTheFirstReservedByte) {
    auto p = LaserCut();
    const auto plain = Bytes(p);
    p.CutOrder = 3;
    const auto bytes = Bytes(p);
    ASSERT_EQ(bytes.size(), plain.size());
    // The 28 reserved bytes sit before the transform flag: only the first changes.
    const std::size_t reserved = bytes.size() - 1 - 28;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        EXPECT_EQ(bytes[i], i == reserved ? 3 : plain[i]) << "byte " << i;
    std::size_t left = 99;
    EXPECT_EQ(Read(kOpLaserCut, bytes, "PZ-3.6", nullptr, &left).CutOrder, 3);
    EXPECT_EQ(left, 0u);
    // Files from before the option, and values this program does not know, read as 0.
    EXPECT_EQ(Read(kOpLaserCut, plain, "PZ-3.6").CutOrder, 0);
    auto unknown = bytes;
    unknown[reserved] = 9;
    EXPECT_EQ(Read(kOpLaserCut, unknown, "PZ-3.6").CutOrder, 0);
    TParametriOperazione copy(p);
    EXPECT_EQ(copy.CutOrder, 3);
}

TEST(OpParams, OlderTags) {
    auto p = LaserCut();
    p.XformOn = 1;
    p.XStep = 3;
    auto bytes = Bytes(p);
    // Before PZ-004 there is no transform block: 1 + 24 bytes stay unread.
    std::size_t left = 0;
    auto v3 = Read(kOpLaserCut, bytes, "PZ-003", nullptr, &left);
    EXPECT_EQ(left, 25u);
    EXPECT_EQ(v3.XformOn, 0);
    EXPECT_EQ(v3.MillRetract, v3.ZSafe);  // before PZ-3.6 the retract plane is the safe plane
    auto v4 = Read(kOpLaserCut, bytes, "PZ-004", nullptr, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(v4.XStep, 3);
    // PZ-002 carries 10 more bytes after the leads.
    p.XformOn = 0;
    bytes = Bytes(p);
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(AfterLeads(p)), 10, 0xEE);
    auto v2 = Read(kOpLaserCut, bytes, "PZ-002", nullptr, &left);
    EXPECT_EQ(v2.LeadInLength, 3);
    EXPECT_EQ(v2.PassCount, 2);
}

TEST(OpParams, StepAndRepeatOffsets) {
    TParamTrasforma t;
    t.XStep = 3;
    t.YStep = 2;
    t.XDelta = 50;
    t.YDelta = 30;
    auto offsets = t.CopyOffsets(0.0001);
    ASSERT_EQ(offsets.size(), 5u);  // six places, the original not repeated
    EXPECT_EQ(offsets[0].X, 50);
    EXPECT_EQ(offsets[1].X, 100);
    EXPECT_EQ(offsets[2].Y, 30);
    EXPECT_EQ(offsets[4].X, 100);
    EXPECT_EQ(offsets[4].Y, 30);
}

TEST(OpParams, TabsAndLabels) {
    auto p = LaserCut();
    p.MakeTabs = 1;
    p.Tabs.Width = 2;
    p.Tabs.Thickness = 0.5;
    p.Tabs.Full = 0;
    p.Tabs.Tabs.push_back({{1, 2}, {3, 4}, 5, 7, 2, 0, 0});
    auto back = Read(kOpLaserCut, Bytes(p), "PZ-3.6");
    ASSERT_EQ(back.Tabs.Tabs.size(), 1u);
    EXPECT_EQ(back.Tabs.Tabs[0].ChainId, 7);
    EXPECT_EQ(back.Tabs.Full, 0);
    EXPECT_EQ(back.Tabs.Thickness, 0.5);

    TParametriOperazione labels(kOpLabels);
    labels.Labels->Entries[0].Text = "HELLO";
    auto lb = Read(kOpLabels, Bytes(labels), "PZ-3.6");
    EXPECT_EQ(lb.Labels->Entries[0].Text, "HELLO");
    EXPECT_EQ(Bytes(lb), Bytes(labels));
}

TEST(OpParams, ShortStreamsAreInvalid) {
    auto bytes = Bytes(LaserCut());
    for (std::size_t cut : {std::size_t{3}, bytes.size() / 2, bytes.size() - 1}) {
        std::vector<std::uint8_t> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        try {
            Read(kOpLaserCut, part, "PZ-3.6");
            ADD_FAILURE() << cut;
        } catch (const ECADFileNotValid& e) {
            EXPECT_STREQ(e.what(), "LoadFromStream: Invalid stream.");
        }
    }
    // A tab list whose count lies about the stream fails before allocating.
    TListaTab tabs;
    std::vector<std::uint8_t> lying = {0xFF, 0xFF, 0xFF, 0x7F};
    TStreamReader r(lying);
    EXPECT_THROW(tabs.ReadFromStream(r, "PZ-3.6"), ECADFileNotValid);
}

TEST(OpParams, DepthPasses) {
    TParametriOperazione p(kOpContour);
    p.PlanDepthPasses(0, -10, 3, false, 0.0001, 0.0025);
    EXPECT_EQ(p.PassCount, 3);
    EXPECT_DOUBLE_EQ(p.PassDepth, 3);
    EXPECT_EQ(p.HasLastPass, 1);
    EXPECT_DOUBLE_EQ(p.LastPassDepth, 1);
    p.PlanDepthPasses(0, -9, 3, false, 0.0001, 0.0025);
    EXPECT_EQ(p.PassCount, 3);
    EXPECT_EQ(p.HasLastPass, 0);
    p.PlanDepthPasses(0, -9, 0, false, 0.0001, 0.0025);
    EXPECT_EQ(p.PassCount, 1);
    p.PlanDepthPasses(0, -9, 1, true, 0.0001, 0.0025);
    EXPECT_EQ(p.PassCount, 1);
}

// The raster options live in the reserved block after MillRetract: the record
// keeps its size, byte 0 of the block stays the cut order's, and a record of
// zeros there reads as the plain engraving.
TEST(OpParams, RasterOptionsUseTheReservedBytes) {
    TParametriOperazione plain(kOpLaserEngrave);
    const auto plainBytes = Bytes(plain);
    TParametriOperazione p(kOpLaserEngrave);
    p.Raster.DitherMethod = 3;
    p.Raster.LaserMode = 2;
    p.Raster.Invert = 1;
    p.Raster.MinPower = 12;
    p.Raster.MaxPower = 90;
    p.Raster.Overscan = 2.5f;
    p.Raster.BlankRapid = 7;
    p.Raster.Brightness = -10;
    p.Raster.Contrast = 25;
    p.Raster.Gamma = 1.8f;
    const auto bytes = Bytes(p);
    ASSERT_EQ(bytes.size(), plainBytes.size());
    // The block starts 28 bytes before the transform flag (the last byte).
    const std::size_t block = bytes.size() - 1 - 28;
    EXPECT_EQ(bytes[block], 0);
    for (std::size_t i = 0; i < block; ++i) ASSERT_EQ(bytes[i], plainBytes[i]) << i;
    for (std::size_t i = block; i < plainBytes.size(); ++i) EXPECT_EQ(plainBytes[i], 0) << i;
    std::size_t left = 99;
    const auto back = Read(kOpLaserEngrave, bytes, "PZ-3.6", nullptr, &left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(back.Raster, p.Raster);
    TParametriOperazione copy(kOpLaserCut);
    copy = p;
    EXPECT_EQ(copy.Raster, p.Raster);
    EXPECT_EQ(Read(kOpLaserEngrave, plainBytes, "PZ-3.6").Raster, TRasterOptions{});
}

// Out-of-range values in the block (a damaged record) give usable options.
TEST(OpParams, RasterOptionsOutOfRangeAreTamed) {
    TParametriOperazione p(kOpLaserEngrave);
    p.Raster.Overscan = -3;
    p.Raster.Brightness = 1e9f;
    p.Raster.Gamma = std::numeric_limits<float>::quiet_NaN();
    p.Raster.LaserMode = 9;
    p.Raster.MaxPower = 250;
    const auto back = Read(kOpLaserEngrave, Bytes(p), "PZ-3.6");
    EXPECT_EQ(back.Raster.Overscan, 0);
    EXPECT_EQ(back.Raster.Brightness, 100);
    EXPECT_EQ(back.Raster.Gamma, 0);
    EXPECT_EQ(back.Raster.LaserMode, 0);
    EXPECT_EQ(back.Raster.MaxPower, 100);
}
