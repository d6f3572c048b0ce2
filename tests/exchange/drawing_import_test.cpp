// The one import path: placement by origin, size and rotation, and what a
// DXF with blocks on other layers gives in a real drawing.
#include "exchange/drawing_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "dxf_test_util.h"
#include "geometry_asserts.h"
#include "model/containers.h"
#include "model/primitives.h"
#include "test_support.h"

namespace vornik {
namespace {

using test::DxfFile;
using test::Section;

// The box `box` takes under the placement.
TRect2D Placed(const TRect2D& box, const TImportPlacement& p) {
    // All four corners are transformed, because after a rotation any corner can be the extreme
    // one. The result is the axis-aligned box around them.
    const TMatrix4 m = ImportPlacementMatrix(box, p);
    // Starting at ±HUGE_VAL lets the first corner set all four bounds.
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (const TPoint2D& c : {box.FirstEdge, box.SecondEdge, TPoint2D(box.FirstEdge.X, box.SecondEdge.Y),
                              TPoint2D(box.SecondEdge.X, box.FirstEdge.Y)}) {
        const TPoint2D t = m.TransformPoint2D(c);
        x0 = std::min(x0, t.X), y0 = std::min(y0, t.Y), x1 = std::max(x1, t.X), y1 = std::max(y1, t.Y);
    }
    return {{x0, y0}, {x1, y1}};
}

// An unset width or height leaves that axis to follow the other axis or to stay unscaled.
// `expected` is the placed bounding box.
struct PlacementCase {
    std::string name;
    TRect2D box;
    TImportOrigin origin;
    TPoint2D point;
    std::optional<double> width, height;
    double rotation;
    TRect2D expected;
};

class ImportPlacementTest : public testing::TestWithParam<PlacementCase> {};

// Only ImportPlacementMatrix is exercised, through Placed(). Nothing is imported.
TEST_P(ImportPlacementTest, PlacesTheBox) {
    const PlacementCase& c = GetParam();
    TImportPlacement p;
    p.Origin = c.origin;
    p.OriginPoint = c.point;
    p.Width = c.width;
    p.Height = c.height;
    p.Rotation = c.rotation;
    const TRect2D r = Placed(c.box, p);
    EXPECT_PT_NEAR(r.FirstEdge, c.expected.FirstEdge, 1e-9);
    EXPECT_PT_NEAR(r.SecondEdge, c.expected.SecondEdge, 1e-9);
}

// 20 wide and 10 high, lower-left at (10, 10), centre at (20, 15).
const TRect2D kPart{{10, 10}, {30, 20}};
using O = TImportOrigin;

// Worked examples. LowerLeft moves (10, 10) to the origin, giving (0,0)-(20,10). Width 40 doubles
// both axes, giving 40 by 20. CentreScaled puts (20, 15) at the origin, then doubles the box to 40
// by 20 about it. Rotate90LowerLeft turns the 20 by 10 box about (0, 0), so x becomes -y and y
// becomes x: (-10,0)-(0,20). The FileOrigin rotations move the rotated box's lower-left corner to
// (0, 0).
INSTANTIATE_TEST_SUITE_P(
    Table, ImportPlacementTest,
    testing::Values(
        PlacementCase{"FileOriginKeepsTheFile", kPart, O::File, {}, {}, {}, 0, kPart},
        PlacementCase{"LowerLeft", kPart, O::LowerLeft, {}, {}, {}, 0, {{0, 0}, {20, 10}}},
        PlacementCase{"Point", kPart, O::Point, {5, 5}, {}, {}, 0, {{5, 5}, {25, 15}}},
        PlacementCase{"WidthKeepsProportions", kPart, O::LowerLeft, {}, 40, {}, 0, {{0, 0}, {40, 20}}},
        PlacementCase{"HeightKeepsProportions", kPart, O::LowerLeft, {}, {}, 20, 0, {{0, 0}, {40, 20}}},
        PlacementCase{"BothSizesSetEachAxis", kPart, O::LowerLeft, {}, 40, 5, 0, {{0, 0}, {40, 5}}},
        // The origin point scales with the geometry.
        PlacementCase{"CentreScaled", kPart, O::Centre, {}, 40, {}, 0, {{-20, -10}, {20, 10}}},
        // A rotation turns the geometry about the chosen origin...
        PlacementCase{"Rotate90LowerLeft", kPart, O::LowerLeft, {}, {}, {}, 90, {{-10, 0}, {0, 20}}},
        PlacementCase{"Rotate90UpperLeft", kPart, O::UpperLeft, {}, {}, {}, 90, {{0, 0}, {10, 20}}},
        PlacementCase{"Rotate90UpperRight", kPart, O::UpperRight, {}, {}, {}, 90, {{0, -20}, {10, 0}}},
        PlacementCase{"Rotate90LowerRight", kPart, O::LowerRight, {}, {}, {}, 90, {{-10, -20}, {0, 0}}},
        PlacementCase{"Rotate90Centre", kPart, O::Centre, {}, {}, {}, 90, {{-5, -10}, {5, 10}}},
        PlacementCase{"Rotate90Point", kPart, O::Point, {10, 10}, {}, {}, 90, {{-10, 0}, {0, 20}}},
        // ...and with the file origin its lower-left corner goes to (0, 0).
        PlacementCase{"Rotate90FileOrigin", {{0, 0}, {10, 5}}, O::File, {}, {}, {}, 90, {{0, 0}, {5, 10}}},
        PlacementCase{
            "Rotate90FileOriginScaled", {{0, 0}, {10, 5}}, O::File, {}, 20, {}, 90, {{0, 0}, {10, 20}}},
        PlacementCase{"RotateMinus90FileOriginAway", kPart, O::File, {}, {}, {}, -90, {{0, 0}, {10, 20}}}),
    [](const testing::TestParamInfo<PlacementCase>& p) { return p.param.name; });

struct RefusedCase {
    std::string name;
    TRect2D box;
    std::optional<double> width, height;
    double rotation;
    std::string message;
};

class ImportPlacementRefusedTest : public testing::TestWithParam<RefusedCase> {};

// Placement must throw EImportError, and the message is matched exactly. Returning a matrix fails
// the test.
TEST_P(ImportPlacementRefusedTest, SaysWhy) {
    const RefusedCase& c = GetParam();
    TImportPlacement p;
    p.Width = c.width;
    p.Height = c.height;
    p.Rotation = c.rotation;
    try {
        ImportPlacementMatrix(c.box, p);
        FAIL() << "placed";
    } catch (const EImportError& e) {
        EXPECT_EQ(e.what(), c.message);
    }
}

// NaN width is refused with its value printed. A height asked of geometry with zero height is
// refused, because there is nothing to divide by. An infinite rotation is refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, ImportPlacementRefusedTest,
    testing::Values(
        RefusedCase{"ZeroWidth", kPart, 0.0, {}, 0, "the width must be more than 0, not 0"},
        RefusedCase{"NegativeHeight", kPart, {}, -3.0, 0, "the height must be more than 0, not -3"},
        RefusedCase{"NotANumber", kPart, NAN, {}, 0, "the width must be more than 0, not nan"},
        RefusedCase{"FlatGeometryHeight",
                    {{0, 5}, {10, 5}},
                    {},
                    2.0,
                    0,
                    "the imported geometry has no height to scale"},
        RefusedCase{
            "RotationNotANumber", kPart, {}, {}, INFINITY, "the rotation must be a number of degrees"}),
    [](const testing::TestParamInfo<RefusedCase>& p) { return p.param.name; });

// A line on layer PARTS and a reference of a block drawn on layer HOLES.
std::string BlocksOnOtherLayers() {
    // The line runs (0,0)-(40,0). The block's circle has radius 2 and is inserted at (20, 10), so
    // it spans y 8 to 12. The file extent is therefore (0,0)-(40,12).
    return DxfFile({Section("TABLES", {{0, "TABLE"},
                                       {2, "LAYER"},
                                       {0, "LAYER"},
                                       {2, "0"},
                                       {62, "7"},
                                       {0, "LAYER"},
                                       {2, "PARTS"},
                                       {62, "1"},
                                       {0, "LAYER"},
                                       {2, "HOLES"},
                                       {62, "5"},
                                       {0, "ENDTAB"}}),
                    Section("BLOCKS", {{0, "BLOCK"},
                                       {8, "HOLES"},
                                       {2, "HOLE"},
                                       {70, "0"},
                                       {10, "0"},
                                       {20, "0"},
                                       {0, "CIRCLE"},
                                       {8, "HOLES"},
                                       {10, "0"},
                                       {20, "0"},
                                       {40, "2"},
                                       {0, "ENDBLK"},
                                       {8, "HOLES"}}),
                    Section("ENTITIES", {{0, "LINE"},
                                         {8, "PARTS"},
                                         {10, "0"},
                                         {20, "0"},
                                         {11, "40"},
                                         {21, "0"},
                                         {0, "INSERT"},
                                         {8, "PARTS"},
                                         {2, "HOLE"},
                                         {10, "20"},
                                         {20, "10"}})});
}

TEST(ImportDrawing, BlocksKeepTheirLayerAndMoveWithThePlacement) {
    test::TempDir dir;
    const auto file = dir / "plate.dxf";
    test::WriteText(file, BlocksOnOtherLayers());
    TPZ_01Cmp2D drawing;
    TImportOptions options;
    options.Placement.Origin = TImportOrigin::Point;
    // Point placement moves this point to the origin. The geometry therefore shifts by (+100,
    // +50).
    options.Placement.OriginPoint = {-100, -50};
    const TImportReport r = ImportDrawing(file, options, drawing);
    EXPECT_EQ(r.Kind, TImportKind::Dxf);
    EXPECT_EQ(r.Objects, 2);
    // The report's box is the file's extent before placement.
    EXPECT_PT_NEAR(r.Box.FirstEdge, TPoint2D(0, 0), 1e-9);
    // The circle's box is that of its drawn outline.
    EXPECT_PT_NEAR(r.Box.SecondEdge, TPoint2D(40, 12), 0.01);
    // The block definition keeps layer index 2 from its BLOCK entry. The line and the insert are
    // on layer index 1.
    ASSERT_EQ(drawing.SourceBlocks.Count(), 1);
    drawing.SourceBlocks.ForEach([](TGraphicObject& b) { EXPECT_EQ(static_cast<TObject2D&>(b).Layer, 2); });
    int inserts = 0;
    drawing.Objects.ForEach([&](TGraphicObject& o) {
        auto& o2 = static_cast<TObject2D&>(o);
        EXPECT_EQ(o2.Layer, 1);
        if (dynamic_cast<TBlock2D*>(&o2)) ++inserts;
    });
    EXPECT_EQ(inserts, 1);
    TRect2D box = kEmptyRect2D;
    drawing.GetExtension(box);
    // The placed drawing is the file box moved by (100, 50).
    EXPECT_PT_NEAR(box.FirstEdge, TPoint2D(100, 50), 1e-9);
    EXPECT_PT_NEAR(box.SecondEdge, TPoint2D(140, 62), 0.01);
}

// 6 x 4 pixels at 300 dots per inch, then made 12 wide.
TEST(ImportDrawing, ImagesGetTheirSizeOnPaperThenThePlacement) {
    TPZ_01Cmp2D drawing;
    TImportOptions options;
    // VORNIK_TEST_DATA_DIR is pasted as a string literal in front of the relative path.
    const std::filesystem::path png = VORNIK_TEST_DATA_DIR "/images/t.png";
    TImportReport r = ImportDrawing(png, options, drawing);
    EXPECT_EQ(r.Kind, TImportKind::Image);
    EXPECT_EQ(r.PixelWidth, 6);
    // At 300 dpi in millimetres, 6 pixels are 6 × 25.4 / 300 = 0.508 mm wide and 4 pixels are
    // about 0.339 mm high.
    EXPECT_PT_NEAR(r.Box.SecondEdge, TPoint2D(6 * 25.4 / 300, 4 * 25.4 / 300), 1e-5);
    TPZ_01Cmp2D placed;
    options.Placement.Width = 12.0;
    options.Placement.Origin = TImportOrigin::Centre;
    ImportDrawing(png, options, placed);
    TRect2D box = kEmptyRect2D;
    placed.GetExtension(box);
    // Width 12 scales by 12 / 0.508, so the height becomes 0.339 × that, which is 8. Centred, that
    // gives (-6,-4)-(6,4).
    EXPECT_PT_NEAR(box.FirstEdge, TPoint2D(-6, -4), 1e-6);
    EXPECT_PT_NEAR(box.SecondEdge, TPoint2D(6, 4), 1e-6);
    // Any non-zero rotation of an image is refused, with the file path in front of the message.
    options.Placement.Rotation = 10;
    try {
        ImportDrawing(png, options, placed);
        ADD_FAILURE() << "turned";
    } catch (const EImportError& e) {
        EXPECT_EQ(e.what(), png.string() + ": only DXF and SVG drawings can be rotated");
    }
}

TEST(ImportDrawing, RefusesWhatItCannotRead) {
    test::TempDir dir;
    TPZ_01Cmp2D drawing;
    // Returns the error text, or "imported" if nothing was thrown.
    const auto refused = [&](const std::filesystem::path& file, const TImportOptions& options) {
        try {
            ImportDrawing(file, options, drawing);
        } catch (const EImportError& e) {
            return std::string(e.what());
        }
        return std::string("imported");
    };
    const auto missing = dir / "missing.dxf";
    EXPECT_EQ(refused(missing, {}), missing.string() + ": cannot open the file");
    const auto text = dir / "notes.txt";
    test::WriteText(text, "x");
    // rfind with position 0 checks only that the message begins with this prefix.
    EXPECT_EQ(refused(text, {}).rfind(text.string() + ": unknown file kind", 0), 0u);
    const auto dxf = dir / "plate.dxf";
    test::WriteText(dxf, BlocksOnOtherLayers());
    TImportOptions zero;
    zero.Placement.Width = 0.0;
    // Placement errors from ImportPlacementMatrix come back prefixed with the file path.
    EXPECT_EQ(refused(dxf, zero), dxf.string() + ": the width must be more than 0, not 0");
}

// The import sheet's placement: applied again and again, picked by a click,
// and taken back out.
TEST(ImportPlacer, ReplacesThePreviousPlacementAndCanRemoveTheImport) {
    test::TempDir dir;
    const auto file = dir / "plate.dxf";
    test::WriteText(file, BlocksOnOtherLayers());
    TPZ_01Cmp2D drawing;
    // This line is not part of the import. It must survive Remove.
    drawing.AddObject(-1, std::make_unique<TLine2D>(-1, TPoint2D(-5, -5), TPoint2D(-1, -1)));
    TImportPlacer placer(drawing, ImportDrawing(file, {}, drawing));
    ASSERT_EQ(placer.Report().AddedIDs.size(), 2u);
    // Takes the union of the boxes of the imported objects only. An inverted box (FirstEdge.X >
    // SecondEdge.X) marks that no box has been taken yet.
    const auto extents = [&] {
        TRect2D box = kEmptyRect2D;
        for (std::int32_t id : placer.Report().AddedIDs) {
            TObject2D* o = drawing.GetObject2D(id);
            // The box is refreshed before reading, so it reflects the latest Apply.
            o->UpdateExtension();
            const TRect2D b = RectNormalize(o->Box);
            box = box.FirstEdge.X > box.SecondEdge.X ? b
                                                     : TRect2D{{std::min(box.FirstEdge.X, b.FirstEdge.X),
                                                                std::min(box.FirstEdge.Y, b.FirstEdge.Y)},
                                                               {std::max(box.SecondEdge.X, b.SecondEdge.X),
                                                                std::max(box.SecondEdge.Y, b.SecondEdge.Y)}};
        }
        return box;
    };
    placer.Placement.Origin = TImportOrigin::Centre;
    placer.Placement.Width = 80.0;
    // The file geometry is 40 wide, so width 80 gives 2. The unset height follows, giving 2 as
    // well.
    EXPECT_PT_NEAR(placer.ScaleFactors(), TPoint2D(2, 2), 1e-12);
    placer.Apply();
    const TRect2D once = extents();
    // A second Apply with the same placement must give the same extents. It replaces the previous
    // placement rather than adding to it.
    placer.Apply();
    EXPECT_PT_NEAR(extents().FirstEdge, once.FirstEdge, 1e-9);
    EXPECT_PT_NEAR(extents().SecondEdge, once.SecondEdge, 1e-9);
    // Centred and doubled, the 40 by 12 box becomes 80 by 24, spanning (-40,-12) to (40,12).
    EXPECT_PT_NEAR(once.FirstEdge, TPoint2D(-40, -12), 0.02);
    // The shown point (40, 12), the upper right corner, becomes the origin.
    placer.SetOriginAt({40, 12});
    EXPECT_PT_NEAR(extents().SecondEdge, TPoint2D(0, 0), 0.02);
    // A refused size moves nothing.
    const TRect2D before = extents();
    // A refused width throws before any object is moved.
    placer.Placement.Width = -1.0;
    EXPECT_THROW(placer.Apply(), EImportError);
    EXPECT_PT_NEAR(extents().FirstEdge, before.FirstEdge, 1e-12);
    // Back to the file's placement: the very coordinates the file holds.
    placer.Placement = {};
    placer.Apply();
    EXPECT_PT_NEAR(extents().FirstEdge, TPoint2D(0, 0), 1e-9);
    // Only the objects in AddedIDs are removed, leaving the earlier line.
    placer.Remove();
    EXPECT_EQ(drawing.ObjectsCount(), 1);
}

// A small image in inches: the placement's determinant is tiny, yet the
// second apply still takes the first one off.
TEST(ImportPlacer, SmallScalesAreTakenBackExactly) {
    TPZ_01Cmp2D drawing;
    TImportOptions options;
    // In inches the image is 6 / 300 = 0.02 wide.
    options.MillimetreDrawing = false;
    TImportPlacer placer(drawing, ImportDrawing(VORNIK_TEST_DATA_DIR "/images/t.png", options, drawing));
    EXPECT_EQ(placer.Report().BitsPerPixel > 0, true);
    EXPECT_NEAR(placer.Report().DpiX, 300, 0.5);
    // Width 0.002 is a scale of 0.1 per axis. The next Apply must undo it before scaling to 0.004.
    placer.Placement.Width = 0.002;
    placer.Apply();
    placer.Placement.Width = 0.004;
    placer.Apply();
    TRect2D box = kEmptyRect2D;
    drawing.GetExtension(box);
    // Any leftover from the first placement would show in this width, which is checked to 1e-12.
    EXPECT_NEAR(box.SecondEdge.X - box.FirstEdge.X, 0.004, 1e-12);
}

}  // namespace
}  // namespace vornik
