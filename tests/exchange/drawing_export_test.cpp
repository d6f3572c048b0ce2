// Drawings saved as DXF and SVG read back through the program's own readers
// with the same geometry.
#include "exchange/drawing_export.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dxf_test_util.h"
#include "exchange/drawing_import.h"
#include "geometry_asserts.h"
#include "model/primitives.h"
#include "test_support.h"

namespace vornik {
namespace {

using test::DxfFile;
using test::Section;

// Two layers: an outline with a bulged (arc) corner as lines and arcs, a
// circle, a polyline and a reference of a block of one circle.
std::string Part() {
    // The outline's right end is a half circle: the arc is centred at (50, 10) with radius 10 and
    // runs from 270 to 90 degrees, so it starts at (50, 0) and ends at (50, 20), where the two
    // lines end. The polyline has three vertices (group 90) and group 70 set to 1 for closed. The
    // INSERT puts block DOT at (35, 10), turned 30 degrees.
    return DxfFile(
        {Section("TABLES", {{0, "TABLE"},
                            {2, "LAYER"},
                            {0, "LAYER"},
                            {2, "0"},
                            {62, "7"},
                            {0, "LAYER"},
                            {2, "CUT"},
                            {62, "1"},
                            {0, "LAYER"},
                            {2, "MARK"},
                            {62, "5"},
                            {0, "ENDTAB"}}),
         Section("BLOCKS", {{0, "BLOCK"},
                            {8, "MARK"},
                            {2, "DOT"},
                            {70, "0"},
                            {10, "0"},
                            {20, "0"},
                            {0, "CIRCLE"},
                            {8, "MARK"},
                            {10, "0"},
                            {20, "0"},
                            {40, "1.5"},
                            {0, "ENDBLK"}}),
         Section("ENTITIES",
                 {{0, "LINE"},       {8, "CUT"},    {10, "0"},   {20, "0"},  {11, "50"}, {21, "0"},
                  {0, "ARC"},        {8, "CUT"},    {10, "50"},  {20, "10"}, {40, "10"}, {50, "270"},
                  {51, "90"},        {0, "LINE"},   {8, "CUT"},  {10, "50"}, {20, "20"}, {11, "0"},
                  {21, "20"},        {0, "CIRCLE"}, {8, "MARK"}, {10, "20"}, {20, "10"}, {40, "4"},
                  {0, "INSERT"},     {8, "MARK"},   {2, "DOT"},  {10, "35"}, {20, "10"}, {50, "30"},
                  {0, "LWPOLYLINE"}, {8, "MARK"},   {90, "3"},   {70, "1"},  {10, "5"},  {20, "5"},
                  {10, "10"},        {20, "5"},     {10, "10"},  {20, "8"}})});
}

// Adds the offset to each coordinate, so expected points can be moved into the frame the reader
// used.
TPoint2D Shifted(const TPoint2D& p, const TPoint2D& d) {
    return {p.X + d.X, p.Y + d.Y};
}

// Shapes are matched by index, so both lists must come in the same order. Points and centres are
// moved by `shift` first. Radius and angles are compared unshifted for every kind, because a
// translation leaves them unchanged.
void ExpectSameShapes(const std::vector<TExportShape>& a, const std::vector<TExportShape>& b,
                      const TPoint2D& shift) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Failures report which shape index they came from.
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].Kind, b[i].Kind);
        EXPECT_EQ(a[i].Closed, b[i].Closed);
        // ASSERT leaves the helper on a count mismatch, so the loop below never indexes past the
        // shorter list.
        ASSERT_EQ(a[i].Points.size(), b[i].Points.size());
        for (std::size_t k = 0; k < a[i].Points.size(); ++k)
            EXPECT_PT_NEAR(Shifted(a[i].Points[k], shift), b[i].Points[k], 1e-5);
        // Only arcs and circles have their centre checked.
        if (a[i].Kind == TExportShape::TKind::Arc || a[i].Kind == TExportShape::TKind::Circle) {
            EXPECT_PT_NEAR(Shifted(a[i].Centre, shift), b[i].Centre, 1e-5);
        }
        EXPECT_NEAR(a[i].Radius, b[i].Radius, 1e-5);
        EXPECT_NEAR(a[i].StartDegrees, b[i].StartDegrees, 1e-4);
        EXPECT_NEAR(a[i].EndDegrees, b[i].EndDegrees, 1e-4);
    }
}

// Each test gets a fresh temporary directory with Part() written into it, imported into
// `original`.
class DrawingExportTest : public testing::Test {
protected:
    void SetUp() override {
        test::WriteText(dir / "part.dxf", Part());
        TImportOptions options;
        // Placed and turned, so the export writes the placed geometry.
        options.Placement.Origin = TImportOrigin::Centre;
        options.Placement.Rotation = 30;
        ImportDrawing(dir / "part.dxf", options, original);
    }
    test::TempDir dir;
    TPZ_01Cmp2D original;
};

TEST_F(DrawingExportTest, DxfReadsBackTheSameShapesLayersAndColours) {
    ExportDrawingFile(dir / "out.dxf", original);
    TPZ_01Cmp2D back;
    // Default options apply no new placement, so the shapes read back must match with a zero
    // shift.
    ImportDrawing(dir / "out.dxf", {}, back);
    const auto before = ExportShapes(original), after = ExportShapes(back);
    // The block reference is counted among the two circles.
    ASSERT_EQ(before.size(), 6u);  // 2 lines, an arc, 2 circles, a polyline
    ExpectSameShapes(before, after, {0, 0});
    // Only layer indices 1 and 2 are checked. Layer 0 is left out.
    for (int layer : {1, 2}) {
        EXPECT_EQ(back.Layers[layer].Name(), original.Layers[layer].Name());
        EXPECT_EQ(back.Layers[layer].Pen().Color, original.Layers[layer].Pen().Color);
    }
}

TEST_F(DrawingExportTest, SvgReadsBackTheSameGeometry) {
    ExportDrawingFile(dir / "out.svg", original);
    TPZ_01Cmp2D back;
    ImportDrawing(dir / "out.svg", {}, back);
    // Both boxes start empty so that GetExtension can widen them to the drawing's extent.
    TRect2D a = kEmptyRect2D, b = kEmptyRect2D;
    original.GetExtension(a);
    back.GetExtension(b);
    // The SVG reader puts the top-left corner of the page at the origin.
    const TPoint2D shift(-a.FirstEdge.X, -a.SecondEdge.Y);
    auto before = ExportShapes(original), after = ExportShapes(back);
    // Lines come back as two-point polylines.
    for (auto& s : before)
        if (s.Kind == TExportShape::TKind::Line) s.Kind = TExportShape::TKind::Polyline;
    ExpectSameShapes(before, after, shift);
}

// A selection exported alone: only its shapes, on an SVG page that fits them.
TEST_F(DrawingExportTest, ASelectionExportsOnlyItsObjects) {
    // Takes the IDs of the first two objects in iteration order.
    std::vector<std::int32_t> first;
    original.Objects.ForEach([&](TGraphicObject& o) {
        if (first.size() < 2) first.push_back(o.ID);
    });
    // The selection must give the first two shapes of the full export. This holds only if the
    // export follows object order and each of those objects yields one shape.
    const auto all = ExportShapes(original), some = ExportShapes(original, nullptr, &first);
    ASSERT_EQ(some.size(), 2u);
    ExpectSameShapes({all.begin(), all.begin() + 2}, some, {0, 0});
    // The returned count tells how many shapes were written.
    EXPECT_EQ(ExportDrawingFile(dir / "some.dxf", original, &first).Shapes, 2);
    ExportDrawingFile(dir / "some.svg", original, &first);
    // The circle alone: a page of its own size.
    std::vector<std::int32_t> circle;
    // Only a top-level TCerchio2D matches, so the block's circle is not picked here.
    original.Objects.ForEach([&](TGraphicObject& o) {
        if (dynamic_cast<TCerchio2D*>(&o)) circle.push_back(o.ID);
    });
    ASSERT_EQ(circle.size(), 1u);
    ExportDrawingFile(dir / "circle.svg", original, &circle);
    TPZ_01Cmp2D back;
    ImportDrawing(dir / "circle.svg", {}, back);
    ASSERT_EQ(back.ObjectsCount(), 1);
    TRect2D page = kEmptyRect2D;
    back.GetExtension(page);
    // The circle has radius 4, so the fitted page is 8 wide. The 30 degree turn does not change a
    // circle's width.
    EXPECT_NEAR(page.SecondEdge.X - page.FirstEdge.X, 8, 1e-3);
    EXPECT_NEAR(page.FirstEdge.X, 0, 1e-3);  // at the page's left edge
}

// An empty drawing still exports to both formats, and each reads back with zero objects.
TEST(DrawingExport, EmptyDrawingWritesValidFilesWithNoShapes) {
    test::TempDir dir;
    TPZ_01Cmp2D empty;
    for (const char* name : {"empty.dxf", "empty.svg"}) {
        EXPECT_EQ(ExportDrawingFile(dir / name, empty).Shapes, 0);
        TPZ_01Cmp2D back;
        EXPECT_EQ(ImportDrawing(dir / name, {}, back).Objects, 0) << name;
    }
    // An unknown extension throws before any file is left behind.
    EXPECT_THROW(ExportDrawingFile(dir / "out.txt", empty), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "out.txt"));
}

}  // namespace
}  // namespace vornik
