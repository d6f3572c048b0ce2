/*
 * Checks the splines, stroke-font text, font registry and the stream records of bitmaps, text,
 * splines and 3D lines, using small fixtures built in the file. The spline tests compare profile
 * points with hand-worked curves. The text tests use a two-glyph font registered once at slot 300,
 * and the stream tests read that slot back. Each stream case saves an object, compares the result
 * with a byte fixture built through `test::Bytes`, then loads those bytes and saves again to prove
 * the round trip. Load tests under older version strings, and with damaged images, check the
 * defaults that are filled in and the error text.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "config/reporting.h"
#include "geometry/exceptions.h"
#include "geometry_asserts.h"
#include "config/paths.h"
#include "model/bitmap_object.h"
#include "model/splines.h"
#include "model/vector_text.h"
#include "model_bytes.h"
#include "test_support.h"

namespace vornik {
namespace {

using test::Bytes;

// Keeps only the message text and drops the kind and the second string, so tests can compare exact
// report texts in order.
class RecordingSink : public IMessageSink {
public:
    void Message(MessageKind, const std::string&, const std::string& text) override { Texts.push_back(text); }
    std::vector<std::string> Texts;
};

// Turns a thrown exception into its `what()` text so `EXPECT_EQ` can print the message. "no error"
// is returned when `f` does not throw, which makes a missing throw fail the comparison too.
template <typename F>
std::string ErrorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

// Points at x = 0..n-1 with y alternating 0, 1, 0, 1. Zigzag(6) ends at (5, 1).
std::vector<TPoint2D> Zigzag(int n) {
    std::vector<TPoint2D> p;
    for (int i = 0; i < n; ++i) p.emplace_back(i, i % 2);
    return p;
}

// ---- splines ----

TEST(BSpline, FewerPointsThanTheOrderGiveTheControlPoints) {
    // Two points cannot form the curve, so the profile is the two control points unchanged.
    std::vector<TPoint2D> two{{0, 0}, {3, 1}};
    TBSpline2D s(1, two);
    EXPECT_EQ(s.ProfileCount(), 2);
    EXPECT_EQ(s.ProfilePoints().Get(1), Point2D(3, 1));
}

TEST(BSpline, RunsFromTheFirstToTheLastControlPoint) {
    std::vector<TPoint2D> three{{0, 0}, {5, 10}, {10, 0}};
    TBSpline2D s(1, three);
    // A three-point spline is sampled as 50 segments, giving 51 points. Index 25 is the parameter
    // midpoint, where the quadratic Bezier gives 0.25·(0,0) + 0.5·(5,10) + 0.25·(10,0) = (5,5).
    ASSERT_EQ(s.ProfileCount(), 51);
    EXPECT_PT_NEAR(s.ProfilePoints().Get(0), Point2D(0, 0), 1e-12);
    EXPECT_PT_NEAR(s.ProfilePoints().Get(25), Point2D(5, 5), 1e-12);  // the quadratic Bezier's middle
    EXPECT_EQ(s.ProfilePoints().Get(50), Point2D(10, 0));
}

// Clamped knot vector: degree+1 zeros, the interior values 1..count-degree-1, then degree+1 copies
// of count-degree. The length is count+degree+1, so (6, 3) gives 0,0,0,0,1,2,3,3,3,3.
std::vector<double> ClampedKnots(int count, int degree) {
    std::vector<double> k;
    for (int i = 0; i <= degree; ++i) k.push_back(0);
    for (int i = 1; i < count - degree; ++i) k.push_back(i);
    for (int i = 0; i <= degree; ++i) k.push_back(count - degree);
    return k;
}

TEST(PZBSpline, RaisesThePrecisionToThePointCount) {
    auto pts = Zigzag(250);
    // The knots are set after construction, so `UpdateExtension` must run before the profile
    // reflects them.
    TPZBSpline2D s(1, pts);
    s.Knots = ClampedKnots(250, 3);
    s.UpdateExtension();
    EXPECT_EQ(s.ProfileCount(), 250);
    // With 250 control points, the precision rises to 250 and the profile has one point per
    // control point. The clamped ends make the first and last profile points match the first and
    // last control points.
    EXPECT_EQ(s.CurvePrecision(), 250);
    EXPECT_PT_NEAR(s.ProfilePoints().Get(0), pts.front(), 1e-12);
    EXPECT_PT_NEAR(s.ProfilePoints().Get(249), pts.back(), 1e-12);
}

TEST(PZBSpline, WithoutWeightsEvaluatesAsNonRational) {
    auto pts = Zigzag(6);
    TPZBSpline2D plain(1, pts), weighted(2, pts);
    plain.Knots = weighted.Knots = ClampedKnots(6, 3);
    weighted.Weights.assign(6, 2.5);  // equal weights are the same curve
    plain.UpdateExtension();
    weighted.UpdateExtension();
    // An empty weight list is filled with one 1.0 per control point during `UpdateExtension`.
    EXPECT_EQ(plain.Weights, std::vector<double>(6, 1.0));
    // A stride of 37 samples a spread of profile indices instead of every point.
    for (int i = 0; i < plain.ProfileCount(); i += 37)
        EXPECT_PT_NEAR(plain.ProfilePoints().Get(i), weighted.ProfilePoints().Get(i), 1e-12);
}

TEST(PZBSpline, AKnotVectorThatDoesNotFitShowsTheControlPolygon) {
    auto pts = Zigzag(6);
    TPZBSpline2D s(1, pts);
    s.Knots = {0, 1, 0.5};  // too short and decreasing: a damaged import
    s.UpdateExtension();
    // A knot vector that does not fit leaves the profile equal to the six control points.
    EXPECT_EQ(s.ProfileCount(), 6);
}

// ---- fonts ----

// A font of two glyphs: 'A' on the baseline, 'g' with a descender.
std::unique_ptr<TVectFont> TestFont() {
    // Each glyph is a single stroke. Measured widths come from the stroke extents: 0.6 for 'A' and
    // 0.5 for 'g'. The 'g' reaches down to -0.3.
    StrokeFontData d;
    d.glyphs['A'] = StrokeGlyph{{{{0, 0, 1}, {0.6, 1, 1}}}};
    d.glyphs['g'] = StrokeGlyph{{{{0, -0.3, 1}, {0.5, 0.5, 1}}}};
    return TVectFont::FromData(d);
}

// The function-local static runs the lambda once, so every test shares one registration. A second
// `RegisterFont` at 300 would be a duplicate index.
const TVectFont* SharedTestFont() {
    // Registered once in the program's registry, at an index the tests own.
    static const TVectFont* font = [] {
        auto f = TestFont();
        const TVectFont* raw = f.get();
        // The registry takes ownership through `std::move`. Only the raw pointer taken before the
        // move is kept.
        FontRegistry().RegisterFont(300, std::move(f));
        return raw;
    }();
    return font;
}

struct ExtentCase {
    const char* name;
    std::string text;
    TRect2D extent;
};

class TextExtents : public testing::TestWithParam<ExtentCase> {};

TEST_P(TextExtents, FollowTheMeasuringWalk) {
    // Height 2, CharSpace 0.1, InterLine 0.02.
    TJustifiedVectText2D t(1, Point2D(0, 0), Point2D(0, 0), 2, GetParam().text, SharedTestFont());
    // Extents are in text units scaled by the height of 2. A line is glyph widths plus one
    // CharSpace between neighbours. A line break moves the baseline down by (1 + InterLine) ·
    // height.
    TRect2D e = t.TextExtent();
    EXPECT_PT_NEAR(e.FirstEdge, GetParam().extent.FirstEdge, 1e-12);
    EXPECT_PT_NEAR(e.SecondEdge, GetParam().extent.SecondEdge, 1e-12);
}

// Worked extents. "AA": (0.6 + 0.1 + 0.6)·2 = 2.6. Three spaces: each is 0.5 + 0.1, minus the last
// 0.1, so (1.8 - 0.1)·2 = 3.4, and the bottom stays at 2 because nothing is drawn. "g": the bottom
// is -0.3·2 = -0.6 and the width is 0.5·2 = 1. "\r\n": one break, so the second baseline is
// -(1.02)·2. A lone "\n" adds no width but still gets CharSpace on both sides: (0.6 + 0.1 + 0.1 +
// 0.6)·2 = 2.8.
INSTANTIATE_TEST_SUITE_P(
    Text, TextExtents,
    testing::Values(ExtentCase{"OneLineOnTheBaseline", "AA", Rect2D(0, 0, 2 * 1.3, 2)},
                    ExtentCase{"EachSpaceAddsCharSpaceAndAHalf", "   ", Rect2D(0, 2, 2 * (3 * 0.6 - 0.1), 2)},
                    ExtentCase{"DescenderDeepensTheLine", "g", Rect2D(0, -0.6, 1, 2)},
                    ExtentCase{"CarriageReturnLineFeedIsOneBreak", "AA\r\nA",
                               Rect2D(0, 2 * -1.02, 2 * 1.3, 2)},
                    ExtentCase{"LoneLineFeedIsAMissingGlyph", "A\nA", Rect2D(0, 0, 2 * 1.4, 2)},
                    ExtentCase{"Empty", "", Rect2D(0, 2, 0, 2)}),
    [](const testing::TestParamInfo<ExtentCase>& p) { return std::string(p.param.name); });

struct JustifyCase {
    const char* name;
    std::uint8_t h, v;
    TRect2D placed;
};

class Justification : public testing::TestWithParam<JustifyCase> {};

TEST_P(Justification, PlacesTheExtentInTheBox) {
    // The two corners are given in reverse order, and the box spans 10..20 on both axes. "A"
    // measures 1.2 wide and 2 high.
    TJustifiedVectText2D t(1, Point2D(20, 20), Point2D(10, 10), 2, "A", SharedTestFont());
    t.HJustification = GetParam().h;
    t.VJustification = GetParam().v;
    t.UpdateExtension();
    EXPECT_PT_NEAR(t.Box.FirstEdge, GetParam().placed.FirstEdge, 1e-12);
    EXPECT_PT_NEAR(t.Box.SecondEdge, GetParam().placed.SecondEdge, 1e-12);
}

// Code 0 is left/top, 1 is right/bottom, and 2 is centre and middle. Centre puts x at 15 ± 0.6,
// and middle puts the baseline on y = 15. Unknown codes fall back to left and top, as in the last
// case.
INSTANTIATE_TEST_SUITE_P(Text, Justification,
                         testing::Values(JustifyCase{"LeftTop", 0, 0, Rect2D(10, 18, 11.2, 20)},
                                         JustifyCase{"RightBottom", 1, 1, Rect2D(18.8, 10, 20, 12)},
                                         JustifyCase{"CentreMiddleOrigin", 2, 2, Rect2D(14.4, 15, 15.6, 17)},
                                         JustifyCase{"UnknownVerticalIsTop", 9, 7, Rect2D(10, 18, 11.2, 20)}),
                         [](const testing::TestParamInfo<JustifyCase>& p) {
                             return std::string(p.param.name);
                         });

TEST(TextStrokes, LinesFillTheMeasuredBox) {
    // A lone "\r" breaks the line, unlike a lone "\n". One stroke comes per glyph, so three glyphs
    // give three strokes.
    TJustifiedVectText2D t(1, Point2D(0, 0), Point2D(50, 50), 2, "AA\rA", SharedTestFont());
    auto strokes = t.TextStrokes();
    ASSERT_EQ(strokes.size(), 3u);
    // Bottom-justified: the last line's baseline is the box's bottom.
    EXPECT_PT_NEAR(strokes[2][0], Point2D(0, 0), 1e-12);
    // The first line sits one line pitch up: (1 + 0.02)·2 = 2.04.
    EXPECT_PT_NEAR(strokes[0][0], Point2D(0, 2.04), 1e-12);
    EXPECT_PT_NEAR(strokes[1][0], Point2D(1.4, 2.04), 1e-12);
    // The second glyph starts at 0.7·2 = 1.4 and ends 0.6·2 and 1·2 further on, at (2.6, 4.04).
    EXPECT_PT_NEAR(strokes[1][1], Point2D(2.6, 4.04), 1e-12);
    // With no font there is nothing to draw, and the call returns no strokes instead of failing.
    t.Font = nullptr;
    EXPECT_TRUE(t.TextStrokes().empty());
}

TEST(TextPick, InsideTheExtentIsInside) {
    TJustifiedVectText2D t(1, Point2D(0, 0), Point2D(50, 50), 2, "AAAA", SharedTestFont());
    double d;
    EXPECT_EQ(t.OnMe(Point2D(2, 1), 0.1, d), kPickInObject);
    // "AAAA" is (4·0.6 + 3·0.1)·2 = 5.4 wide. A point 0.05 past that edge, within the 0.1
    // aperture, counts as on the outline and not inside.
    EXPECT_EQ(t.OnMe(Point2D(5.45, 1), 0.1, d), kPickOnObject);  // right edge at 5.4
}

TEST(FontRegistry, SlotsAndMessages) {
    TVectFontRegistry reg;
    reg.RegisterFont(512, TestFont());
    // 512 is accepted and 513 is not, so 512 is the highest slot. Both errors use the same prefix
    // as registering from a file.
    EXPECT_EQ(ErrorOf([&] { reg.RegisterFont(513, TestFont()); }),
              "KernixRegisterFontFromFile: Out of bound registration index");
    EXPECT_EQ(ErrorOf([&] { reg.RegisterFont(512, TestFont()); }),
              "KernixRegisterFontFromFile: Font index already allocated");
    auto stray = TestFont();
    EXPECT_EQ(ErrorOf([&] { reg.FindFontIndex(stray.get()); }), "KernixFindFontIndex: Font not found");
    EXPECT_EQ(ErrorOf([&] { reg.FindFontByIndex(3); }), "KernixFindFontByIndex: Font not registered");
    const TVectFont* f512 = reg.FindFontByIndex(512);
    EXPECT_EQ(reg.FindFontIndex(f512), 512);
    // Once a default is set, a lookup of an empty slot returns the default instead of throwing.
    reg.SetDefaultFont(f512);
    EXPECT_EQ(reg.FindFontByIndex(3), f512);
}

TEST(FontRegistry, ReportsMissingAndBrokenFilesAndLeavesTheSlotEmpty) {
    TVectFontRegistry reg;
    RecordingSink sink;
    test::TempDir dir;
    // A missing file is reported through the sink, not thrown. The message is the fixed text, CR
    // LF, then the full path.
    reg.RegisterFontFromFile(0, dir / "none.fnd", &sink);
    ASSERT_EQ(sink.Texts.size(), 1u);
    EXPECT_EQ(sink.Texts[0], "File not found!\r\n" + (dir / "none.fnd").string());
    // Eight bytes that do not form a readable font. The test only needs the report to name the
    // file.
    test::WriteText(dir / "broken.fnd", std::string("\x41\0\0\0\x05\0\0\0", 8));
    reg.RegisterFontFromFile(1, dir / "broken.fnd", &sink);
    ASSERT_EQ(sink.Texts.size(), 2u);
    EXPECT_NE(sink.Texts[1].find("broken.fnd"), std::string::npos);
    // A failed load leaves the slot unregistered, so a later lookup still throws.
    EXPECT_THROW(reg.FindFontByIndex(1), ECADObjClassNotFound);
    // The font shipped beside the program must load, with the top of 'A' at height 1.
    reg.RegisterFontFromFile(2, ProgramFolder() / "RomanC.fnd", &sink);
    const TVectFont* roman = reg.FindFontByIndex(2);
    EXPECT_NE(roman->Glyph('A'), nullptr);
    EXPECT_NEAR(roman->Glyph('A')->Extension.SecondEdge.Y, 1, 1e-9);
}

// ---- streams ----

struct RecordCase {
    const char* name;
    // A factory, so each test instance builds a fresh object.
    std::function<std::unique_ptr<TGraphicObject>()> make;
    std::vector<std::uint8_t> bytes;
};

class LateRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(LateRecords, WriteTheFixtureAndReadItBack) {
    auto o = GetParam().make();
    // The first save must match the fixture exactly. The second proves that loading restores every
    // field that gets written.
    ASSERT_EQ(test::Save(*o), GetParam().bytes);
    auto back = test::Load(o->Class(), GetParam().bytes);
    EXPECT_EQ(test::Save(*back), GetParam().bytes);
}

// Common primitive prefix: a header, an identity transform, a 16-bit point count, the points, and
// one byte for the growing flag.
Bytes Prim(std::vector<TPoint2D> pts, bool growing) {
    Bytes b;
    b.Header(1, 0).Identity().U16(static_cast<std::uint16_t>(pts.size()));
    for (const TPoint2D& p : pts) b.Pt(p.X, p.Y);
    b.U8(growing ? 1 : 0);
    return b;
}

// A 1 x 1 32-bit BMP file image of one pixel 0xAARRGGBB.
Bytes& Bmp1x1(Bytes& b, std::uint32_t pixel) {
    // The BMP file header gives a file size of 58 (14-byte file header, 40-byte info header, 4
    // pixel bytes) and pixel data at offset 54. The info header gives 1×1, one plane, 32 bits, no
    // compression and 4 bytes of image.
    b.Text("BM").I32(58).I32(0).I32(54);
    b.I32(40).I32(1).I32(1).U16(1).U16(32).I32(0).I32(4).I32(0).I32(0).I32(0).I32(0);
    return b.I32(static_cast<std::int32_t>(pixel));
}

// The optional tails let older-version loads be fed records without those fields. `legacyMatrix`
// writes nine doubles in place of `Identity()`.
std::vector<std::uint8_t> BitmapBytes(bool withRasterOp, bool withAlpha, bool legacyMatrix = false) {
    Bytes b;
    if (legacyMatrix)  // the old kernel's 3x3 identity
        b.Header(1, 0)
            .F64(1)
            .F64(0)
            .F64(0)
            .F64(0)
            .F64(1)
            .F64(0)
            .F64(0)
            .F64(0)
            .F64(1)
            .U16(2)
            .Pt(0, 0)
            .Pt(2, 1)
            .U8(0);
    else
        b = Prim({{0, 0}, {2, 1}}, false);
    Bmp1x1(b, 0x80112233u);
    // Raster-op fields come after the image, and alpha comes last, so each can be left off for
    // older versions.
    if (withRasterOp) b.F64(0).F64(0).I32(13369376);
    if (withAlpha) b.F32(0.25f);
    return b.Get();
}

// Same pixel as the fixture, so a loaded image can be compared with `==`.
TRaster32 OnePixel() {
    TRaster32 img(1, 1);
    img.At(0, 0) = 0x80112233u;
    return img;
}

// Fixture fields follow the order each class writes them. For text that is the string length, the
// characters, the font index (300, the shared font's slot), the two justification bytes, then
// height, interline and character space.
INSTANTIATE_TEST_SUITE_P(
    Objects, LateRecords,
    testing::Values(
        RecordCase{"BSplineOrder",
                   [] {
                       std::vector<TPoint2D> p{{0, 0}, {1, 1}, {2, 0}};
                       return std::make_unique<TBSpline2D>(1, p);
                   },
                   Prim({{0, 0}, {1, 1}, {2, 0}}, true).U16(50).U8(1).U8(3).Get()},
        RecordCase{"PZBSplineFlagsKnotsWeights",
                   [] {
                       std::vector<TPoint2D> p{{0, 0}, {1, 1}};
                       auto s = std::make_unique<TPZBSpline2D>(1, p);
                       s->Closed = s->Planar = true;
                       s->Degree = 1;
                       // Degree 1 with two points needs 2 + 1 + 1 = 4 knots. They are written as a
                       // count followed by the values, as are the two weights.
                       s->Knots = {0, 0, 1, 1};
                       s->Weights = {1, 2};
                       s->UpdateExtension();
                       return s;
                   },
                   Prim({{0, 0}, {1, 1}}, true)
                       .U16(200)
                       .U8(1)
                       .U8(1)
                       .U8(0)
                       .U8(0)
                       .U8(1)
                       .U8(0)
                       .I32(1)
                       .I32(4)
                       .F64(0)
                       .F64(0)
                       .F64(1)
                       .F64(1)
                       .I32(2)
                       .F64(1)
                       .F64(2)
                       .Get()},
        RecordCase{"Text",
                   [] {
                       auto text = std::make_unique<TJustifiedVectText2D>(1, Point2D(0, 0), Point2D(5, 2), 2,
                                                                          "Ag", SharedTestFont());
                       // Centre is written as justification byte 2.
                       text->HJustification = kJustifyCentre;
                       return text;
                   },
                   Prim({{0, 0}, {5, 2}}, false)
                       .I32(2)
                       .Text("Ag")
                       .I32(300)
                       .U8(2)
                       .U8(1)
                       .U8(0)
                       .F64(2)
                       .F64(0.02)
                       .F64(0.1)
                       .Get()},
        RecordCase{"Bitmap",
                   [] {
                       auto b = std::make_unique<TBitmap2D>(1, OnePixel(), Point2D(0, 0), Point2D(2, 1));
                       b->Alpha = 0.25f;
                       return b;
                   },
                   BitmapBytes(true, true)},
        RecordCase{"Line3D", [] { return std::make_unique<TLine3D>(1, Point3D(1, 2, 3), Point3D(4, 5, 6)); },
                   Bytes()
                       .Header(1, 0)
                       .Identity()
                       .U16(2)
                       .F64(1)
                       .F64(2)
                       .F64(3)
                       .F64(1)
                       .F64(4)
                       .F64(5)
                       .F64(6)
                       .F64(1)
                       .U8(0)
                       .Get()}),
    [](const testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.name); });

TEST(TextStream, AnUnregisteredFontIsReportedAndKept) {
    // Font index 77 is not registered anywhere, so the load cannot resolve it.
    auto bytes = Prim({{0, 0}, {5, 2}}, false)
                     .I32(1)
                     .Text("A")
                     .I32(77)
                     .U8(0)
                     .U8(1)
                     .U8(0)
                     .F64(2)
                     .F64(0.02)
                     .F64(0.1)
                     .Get();
    RecordingSink sink;
    auto o =
        test::Load(TJustifiedVectText2D::StaticClass(), bytes, TStreamContext{kCurrentFileVersion, &sink});
    auto* t = static_cast<TJustifiedVectText2D*>(o.get());
    // The text survives without a font. Its box stays empty because there is nothing to measure.
    EXPECT_EQ(t->Font, nullptr);
    EXPECT_TRUE(IsEmptyRect(t->Box));
    ASSERT_EQ(sink.Texts.size(), 1u);
    EXPECT_EQ(sink.Texts[0], "Font class not found. Font not assigned");
    // The unresolved index is kept and written back, so a save does not lose the font reference.
    EXPECT_EQ(test::Save(*t), bytes);  // the index survives a save
}

TEST(BitmapStream, OlderVersionsLackFields) {
    auto pz32 =
        test::Load(TBitmap2D::StaticClass(), BitmapBytes(true, false), TStreamContext{"PZ-3.2", nullptr});
    // Under "PZ-3.2" the record ends before alpha, and alpha defaults to 0.5.
    EXPECT_EQ(static_cast<TBitmap2D*>(pz32.get())->Alpha, 0.5f);
    auto cad41 = test::Load(TBitmap2D::StaticClass(), BitmapBytes(false, false, true),
                            TStreamContext{"CAD41 ", nullptr});
    // Under "CAD41 " the record uses the nine-double matrix and has no raster-op fields. The op
    // becomes a copy, and the image is still read.
    EXPECT_EQ(static_cast<TBitmap2D*>(cad41.get())->RasterOp, TBitmap2D::kCopyRasterOp);
    EXPECT_EQ(static_cast<TBitmap2D*>(cad41.get())->Image, OnePixel());
}

struct BrokenImageCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

class BrokenImages : public testing::TestWithParam<BrokenImageCase> {};

TEST_P(BrokenImages, AreInvalidStreamsWithTheReason) {
    TStreamReader r(GetParam().bytes);
    std::string message = ErrorOf([&] { ReadGraphicObject(TBitmap2D::StaticClass(), r, {}); });
    // `rfind(prefix, 0) == 0` checks that the message starts with the prefix. The reason text
    // after it is free.
    EXPECT_EQ(message.rfind("TBitmap2D.LoadFromStream: Invalid image: ", 0), 0u) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Objects, BrokenImages,
    testing::Values(
        BrokenImageCase{"Truncated",
                        [] {
                            auto b = BitmapBytes(true, true);
                            // Keeps the primitive plus 40 bytes, which cuts the image short of its
                            // 54-byte headers.
                            b.resize(Prim({{0, 0}, {2, 1}}, false).Get().size() + 40);
                            return b;
                        }()},
        BrokenImageCase{
            "HeaderLiesAboutItsHeight",
            [] {
                Bytes b = Prim({{0, 0}, {2, 1}}, false);
                b.Text("BM").I32(58).I32(0).I32(54);
                // Claims a height of 100000 but supplies only one 4-byte pixel.
                b.I32(40).I32(1).I32(100000).U16(1).U16(32).I32(0).I32(4).I32(0).I32(0).I32(0).I32(0);
                return b.I32(0).Get();
            }()},
        BrokenImageCase{"NotAnImage",
                        Prim({{0, 0}, {2, 1}}, false).Text("PK\x03\x04 not a bmp at all, no").Get()}),
    [](const testing::TestParamInfo<BrokenImageCase>& p) { return std::string(p.param.name); });

TEST(Line3D, BoxIsTheProjection) {
    TLine3D l(1, Point3D(1, 5, -3), Point3D(4, 2, 9));
    // The 2D box is the XY projection, x 1..4 and y 5..2 normalised, while the 3D box keeps z up
    // to 9.
    EXPECT_EQ(l.Box, Rect2D(1, 2, 4, 5));
    EXPECT_EQ(l.Box3D().SecondEdge.Z, 9);
    double d;
    // At x = 2.5 the line has y = 3.5. The distance to x + y = 6 is 0.1/√2 ≈ 0.07, inside the 0.2
    // aperture.
    EXPECT_EQ(l.OnMe(Point2D(2.5, 3.4), 0.2, d), kPickOnObject);
}

}  // namespace
}  // namespace vornik
