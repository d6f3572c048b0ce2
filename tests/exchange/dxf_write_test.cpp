#include "exchange/dxf_write.h"

#include <gtest/gtest.h>

#include "exchange/dxf_colors.h"
#include "exchange/dxf_export.h"
#include "test_support.h"

namespace vornik {
namespace {

TEST(DxfWriteTest, FormatsEachKindOfGroup) {
    TDXFWrite w;
    w.WriteGroup(0, "SECTION");
    w.WriteGroup(10, 1.5);
    w.WriteGroup(20, -0.0000004);
    w.WriteGroup(70, 0);
    w.WriteGroup(62, -3);
    w.WriteGroup(330, "1F");
    w.WriteGroup(1071, 12);
    EXPECT_EQ(w.Text(),
              "  0\r\nSECTION\r\n 10\r\n1.500000\r\n 20\r\n-0.000000\r\n 70\r\n     0\r\n 62\r\n    -3\r\n"
              "330\r\n\r\n1071\r\n    12\r\n");
}

TEST(DxfWriteTest, ConvertsToTheKindOfTheCodeAndCutsLongStrings) {
    TDXFWrite w;
    w.WriteGroup(40, 2);
    w.WriteGroup(70, 3.9);
    w.WriteGroup(1, std::string(300, 'x'));
    EXPECT_EQ(w.Text(), " 40\r\n2.000000\r\n 70\r\n     3\r\n  1\r\n" + std::string(255, 'x') + "\r\n");
}

TEST(DxfWriteTest, NumbersIgnoreTheLocale) {
    test::CommaLocale comma;
    if (!comma.active()) GTEST_SKIP() << "no comma-decimal locale installed";
    TDXFWrite w;
    w.WriteGroup(10, 12.5);
    EXPECT_EQ(w.Text(), " 10\r\n12.500000\r\n");
}

TEST(DxfWriteTest, WritesTheFileAtClose) {
    test::TempDir dir;
    {
        TDXFWrite w(dir / "out.dxf");
        w.BeginSection(kDXFEntities);
        w.EndSection();
        EXPECT_FALSE(std::filesystem::exists(dir / "out.dxf"));
    }
    EXPECT_EQ(test::ReadText(dir / "out.dxf"), "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nENDSEC\r\n");
}

// ---- toolpath export ----

class FakeDrawing : public IDXFExportDrawing {
public:
    FakeDrawing() {
        layers[0] = {"0", DXFRGB(255, 255, 255), true, false};
        layers[3] = {"Cut", DXFRGB(255, 0, 0), false, false};
        layers[5] = {"Marks", DXFRGB(128, 128, 128), true, true};
        current = 3;
    }
    TRect2D DrawingExtents() const override { return {{-1, -2}, {30, 40}}; }
    int CurrentLayer() const override { return current; }
    TDXFExportLayer ExportLayer(int layer) const override { return layers[layer]; }
    void SetLayerStreamable(int layer, bool s) override { layers[layer].Streamable = s; }

    std::array<TDXFExportLayer, 256> layers;
    int current = 0;
};

TAVertice3d Straight(double x, double y, double z) {
    return TAVertice3d({x, y, z});
}
TAVertice3d Arc(int kind, double x, double y, double z, double cx, double cy) {
    return TAVertice3d(kind, {x, y, z}, {cx, cy, z}, 0);
}

// The groups of the ENTITIES section, as text lines without the line ends.
std::vector<std::string> EntityLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = text.find("ENTITIES\r\n");
    for (std::size_t p = at + 10; p < text.size();) {
        std::size_t e = text.find("\r\n", p);
        lines.push_back(text.substr(p, e - p));
        p = e + 2;
    }
    return lines;
}

TEST(DxfExportTest, WritesHeaderLayersLinesAndArcs) {
    FakeDrawing d;
    TDXF2DExport x(d);
    x.ExportToolpath({{Straight(0, 0, -1), Straight(10, 0, -1), Arc(kArcCCW, 0, 10, -1, 0, 0),
                       Arc(kArcCW, 10, 0, -2, 0, 0)},
                      {},
                      {Straight(5, 5, 0), Straight(6, 6, 0)}},
                     "Cut");
    x.Close();
    const std::string& t = x.Text();
    EXPECT_TRUE(d.layers[3].Streamable);
    EXPECT_EQ(t.rfind("  0\r\nSECTION\r\n  2\r\nHEADER\r\n  9\r\n$ACADVER\r\n  1\r\nAC1009\r\n", 0), 0u);
    EXPECT_NE(t.find("  9\r\n$EXTMAX\r\n 10\r\n30.000000\r\n 20\r\n40.000000\r\n 30\r\n0.000000\r\n"),
              std::string::npos);
    // Streamable layers in order: Cut (off, so a negative red), then Marks (grey 8).
    EXPECT_NE(t.find("  0\r\nLAYER\r\n  2\r\nCut\r\n 70\r\n    64\r\n 62\r\n    -1\r\n  6\r\nCONTINUOUS\r\n"
                     "  0\r\nLAYER\r\n  2\r\nMarks\r\n 70\r\n    64\r\n 62\r\n     8\r\n"),
              std::string::npos);
    EXPECT_EQ(t.find("  2\r\n0\r\n"), std::string::npos);  // layer 0 is not streamable
    std::vector<std::string> expected = {
        "  0", "LINE", "  8", "Cut", " 10", "0.000000", " 20", "0.000000", " 30", "-1.000000", " 11",
        "10.000000", " 21", "0.000000", " 31", "-1.000000",
        // counter-clockwise from (10, 0) to (0, 10): 0 to 90 degrees
        "  0", "ARC", "  8", "Cut", " 10", "0.000000", " 20", "0.000000", " 30", "-1.000000", " 40",
        "10.000000", " 50", "0.000000", " 51", "90.000000",
        // clockwise from (0, 10) back to (10, 0): written from the end point's angle
        "  0", "ARC", "  8", "Cut", " 10", "0.000000", " 20", "0.000000", " 30", "-2.000000", " 40",
        "10.000000", " 50", "0.000000", " 51", "90.000000",
        // the empty path ends the export
        "  0", "ENDSEC", "  0", "EOF"};
    EXPECT_EQ(EntityLines(t), expected);
}

TEST(DxfExportTest, ArcsCrossingZeroAndFullCirclesGoPast360) {
    FakeDrawing d;
    TDXF2DExport x(d);
    x.ExportToolpath({{Straight(0, -10, 0), Arc(kArcCCW, 0, 10, 0, 0, 0), Arc(kArcCW, 0, 10, 0, 0, 0)}}, "L");
    x.Close();
    std::vector<std::string> lines = EntityLines(x.Text());
    ASSERT_GE(lines.size(), 32u);
    EXPECT_EQ(lines[13], "270.000000");  // 50 of the half circle through 0 degrees
    EXPECT_EQ(lines[15], "450.000000");
    EXPECT_EQ(lines[29], "90.000000");  // full clockwise circle
    EXPECT_EQ(lines[31], "450.000000");
}

TEST(DxfExportTest, FileEndsWithTheEofPairAndReadsBack) {
    test::TempDir dir;
    FakeDrawing d;
    {
        TDXF2DExport x(dir / "t.dxf", d);
        x.ExportToolpath({{Straight(0, 0, 0), Straight(1, 1, 0)}}, "Cut");
    }
    std::string text = test::ReadText(dir / "t.dxf");
    ASSERT_GE(text.size(), 10u);
    EXPECT_EQ(text.substr(text.size() - 10), "  0\r\nEOF\r\n");
    TDXFRead r(dir / "t.dxf");
    ASSERT_FALSE(r.Failed) << r.ErrorText;
    TDXFHeader h = ReadDXFHeader(r);
    EXPECT_EQ(h.Version, 12);
    EXPECT_EQ(h.Extents.SecondEdge, Point2D(30, 40));
}

}  // namespace
}  // namespace vornik
