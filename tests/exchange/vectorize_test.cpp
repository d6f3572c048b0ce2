/*
 * Tests the tracing of pictures into drawing shapes. Vectorize takes a picture, a request and
 * optionally a TTracerRun that names the tracer program, and returns traced paths, shapes, counts
 * and a failure kind with a message. Most tests paint known shapes on a Canvas, trace them, and
 * compare each path's box and shoelace area with the painted geometry. Other tests cover single
 * steps: the tracer's command line, thresholding, spot removal, PBM output, refit texts and
 * placement from a bitmap. A shell-script FakeTracer drives the failure cases, each of which must
 * leave no shapes, no paths and no work folder behind.
 */
#include "exchange/vectorize.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>

#include "config/reporting.h"
#include "model/bitmap_object.h"
#include "model/drawing.h"
#include "model/primitives.h"

namespace vornik {
namespace {

namespace fs = std::filesystem;

// Both colours have the top byte set. The low three bytes hold the colour channels: all 0xFF for
// white and all zero for black, packed as in the threshold test below.
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

// A white picture on which shapes are painted; a shape is given in pixel
// units with Y up from the lower-left corner, as the traced result comes
// back, and covers the pixels whose centres it holds.
struct Canvas {
    // Row 0 is the top row of the image, and Paint flips rows to match the Y-up shape coordinates.
    TRaster32 Image;
    Canvas(int w, int h) : Image(w, h, kWhite) {}
    // Each pixel is tested at its centre. With Height 120, row 0 is tested at y 119.5 and the last
    // row at y 0.5. Later calls paint over earlier ones.
    void Paint(const std::function<bool(double x, double y)>& inside, std::uint32_t colour = kBlack) {
        for (int row = 0; row < Image.Height; ++row)
            for (int x = 0; x < Image.Width; ++x)
                if (inside(x + 0.5, Image.Height - row - 0.5)) Image.At(x, row) = colour;
    }
};

// Both edges are inclusive. Because pixel centres sit at .5, InRect(x, y, 90, 35, 140, 85) covers
// the pixels whose centres run from 90.5 to 139.5, which is exactly 50 pixels across.
bool InRect(double x, double y, double x0, double y0, double x1, double y1) {
    return x >= x0 && x <= x1 && y >= y0 && y <= y1;
}

// Projects p onto the line through a and b, then clamps t to [0, 1]. Beyond either end, the result
// is therefore the distance to that end point.
double SegmentDistance(const TPoint2D& p, double ax, double ay, double bx, double by) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((p.X - ax) * dx + (p.Y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    return std::hypot(p.X - ax - t * dx, p.Y - ay - t * dy);
}

// Positive for a counter-clockwise path (the shoelace formula).
double SignedArea(const std::vector<TPoint2D>& p) {
    // Only consecutive pairs are summed, with no wrap from the last point to the first. The result
    // is the area only for a path that repeats its first point at the end.
    double a = 0;
    for (std::size_t i = 0; i + 1 < p.size(); ++i) a += p[i].X * p[i + 1].Y - p[i + 1].X * p[i].Y;
    return a / 2;
}

struct Box {
    // The box starts inverted, so the first point sets all four sides. An empty point list leaves
    // it inverted.
    double X0 = 1e300, Y0 = 1e300, X1 = -1e300, Y1 = -1e300;
};
Box BoxOf(const std::vector<TPoint2D>& points) {
    Box b;
    for (const TPoint2D& p : points) {
        b.X0 = std::min(b.X0, p.X);
        b.Y0 = std::min(b.Y0, p.Y);
        b.X1 = std::max(b.X1, p.X);
        b.Y1 = std::max(b.Y1, p.Y);
    }
    return b;
}

// Allows one unit on each side, which is one pixel when no placement is applied.
void ExpectBoxNear(const Box& b, double x0, double y0, double x1, double y1) {
    EXPECT_NEAR(b.X0, x0, 1.0);
    EXPECT_NEAR(b.Y0, y0, 1.0);
    EXPECT_NEAR(b.X1, x1, 1.0);
    EXPECT_NEAR(b.Y1, y1, 1.0);
}

// The traced paths whose boxes lie within the given rectangle.
std::vector<const TTracedPath*> PathsIn(const TVectorizeResult& r, double x0, double y0, double x1,
                                        double y1) {
    // A path counts only when its whole box lies inside the rectangle, edges included.
    std::vector<const TTracedPath*> out;
    for (const TTracedPath& p : r.Paths) {
        const Box b = BoxOf(p.Points);
        // The pointers refer into r.Paths, so they stay valid only while r lives.
        if (b.X0 >= x0 && b.Y0 >= y0 && b.X1 <= x1 && b.Y1 <= y1) out.push_back(&p);
    }
    return out;
}

// A disc, a square with a square hole and a letter L, the test picture of
// the tracer.
constexpr double kDiscX = 40, kDiscY = 60, kDiscR = 25;
// On a 210 by 120 picture: a disc spanning x 15 to 65; a 50-unit square from (90, 35) with a
// 20-unit hole from (105, 50); an L made of an upright 12 by 60 bar and a 35 by 12 foot, both
// starting at (160, 30). This gives four outlines: disc, square, hole and L.
TRaster32 Shapes() {
    Canvas c(210, 120);
    c.Paint([](double x, double y) { return std::hypot(x - kDiscX, y - kDiscY) <= kDiscR; });
    c.Paint(
        [](double x, double y) { return InRect(x, y, 90, 35, 140, 85) && !InRect(x, y, 105, 50, 125, 70); });
    c.Paint(
        [](double x, double y) { return InRect(x, y, 160, 30, 172, 90) || InRect(x, y, 160, 30, 195, 42); });
    return c.Image;
}

// The default request, except FilterIterations is 0. With default options the tracer would be
// passed -fi 1, as DefaultsOfTheSheet shows.
TVectorizeRequest Plain() {
    TVectorizeRequest r;
    r.Tracer.FilterIterations = 0;
    return r;
}

TEST(VectorizeTrace, OutlinesMatchTheShapesWithinAPixel) {
    const TVectorizeResult r = Vectorize(Shapes(), Plain());
    ASSERT_TRUE(r.Ok()) << r.Message;
    // Four outlines: the disc, the square's outside, its hole and the L.
    EXPECT_EQ(r.Traced, 4);
    EXPECT_EQ(r.Removed, 0);
    for (const TTracedPath& p : r.Paths) EXPECT_TRUE(p.Closed);

    // The boundary lies within a pixel of the shape's edge on average: the
    // areas differ by less than the perimeter times one pixel.
    const auto disc = PathsIn(r, 10, 30, 70, 90);
    ASSERT_EQ(disc.size(), 1u);
    ExpectBoxNear(BoxOf(disc[0]->Points), kDiscX - kDiscR, kDiscY - kDiscR, kDiscX + kDiscR, kDiscY + kDiscR);
    // The tolerance is the perimeter times one pixel: 2π·25 ≈ 157, against an area of π·625 ≈
    // 1963.
    EXPECT_NEAR(std::abs(SignedArea(disc[0]->Points)), M_PI * kDiscR * kDiscR, 2 * M_PI * kDiscR * 1.0);
    for (const TPoint2D& p : disc[0]->Points)
        EXPECT_NEAR(std::hypot(p.X - kDiscX, p.Y - kDiscY), kDiscR, 1.0);

    const auto square = PathsIn(r, 85, 30, 145, 90);
    ASSERT_EQ(square.size(), 2u);
    const TTracedPath* outer = square[0];
    const TTracedPath* hole = square[1];
    // The two square paths come back in no guaranteed order, so the one with the larger absolute
    // area is taken as the outside.
    if (std::abs(SignedArea(hole->Points)) > std::abs(SignedArea(outer->Points))) std::swap(outer, hole);
    ExpectBoxNear(BoxOf(outer->Points), 90, 35, 140, 85);
    ExpectBoxNear(BoxOf(hole->Points), 105, 50, 125, 70);
    // The tolerances are the perimeters times one pixel: 4·50 = 200 for the outside and 4·20 = 80
    // for the hole.
    EXPECT_NEAR(std::abs(SignedArea(outer->Points)), 50 * 50, 200 * 1.0);
    EXPECT_NEAR(std::abs(SignedArea(hole->Points)), 20 * 20, 80 * 1.0);

    const auto letter = PathsIn(r, 155, 25, 200, 95);
    ASSERT_EQ(letter.size(), 1u);
    ExpectBoxNear(BoxOf(letter[0]->Points), 160, 30, 195, 90);
    // The bar gives 12·60 = 720 and the foot beyond the bar gives 23·12 = 276, so the area is 996.
    // The outline's perimeter is 2·(35 + 60) = 190.
    EXPECT_NEAR(std::abs(SignedArea(letter[0]->Points)), 12 * 60 + 23 * 12, 190 * 1.0);

    // Accepting adds one polyline per outline.
    ASSERT_EQ(r.Shapes.size(), 4u);
    // With no refit requested, every shape must be a TPolyline2D.
    for (const auto& s : r.Shapes) EXPECT_NE(dynamic_cast<const TPolyline2D*>(s.get()), nullptr);
}

TEST(VectorizeTrace, PlacesTheResultOnThePicturesRectangle) {
    TVectorizeRequest request = Plain();
    // 2 units a pixel across, 0.5 up, the picture's corner at (100, -20).
    request.Place = {2, 0.5, 100, -20};
    const TVectorizeResult r = Vectorize(Shapes(), request);
    ASSERT_TRUE(r.Ok()) << r.Message;
    Box all;
    for (const TTracedPath& p : r.Paths) {
        const Box b = BoxOf(p.Points);
        all.X0 = std::min(all.X0, b.X0);
        all.Y0 = std::min(all.Y0, b.Y0);
        all.X1 = std::max(all.X1, b.X1);
        all.Y1 = std::max(all.Y1, b.Y1);
    }
    // The disc's left edge at pixel 15 lands at 100 + 2·15 = 130. The L's right edge at 195 lands
    // at 490. The L's base at 30 lands at −20 + 0.5·30 = −5, and its top at 90 lands at 25. Each
    // tolerance is one pixel in that axis.
    EXPECT_NEAR(all.X0, 100 + 2 * (kDiscX - kDiscR), 2.0);
    EXPECT_NEAR(all.X1, 100 + 2 * 195, 2.0);
    EXPECT_NEAR(all.Y0, -20 + 0.5 * 30, 0.5);
    EXPECT_NEAR(all.Y1, -20 + 0.5 * 90, 0.5);
}

TEST(VectorizeTrace, TheRefitTurnsTheDiscIntoArcs) {
    TVectorizeRequest request = Plain();
    request.Refit = TArcRefit{0.5, 1, 500};
    const TVectorizeResult r = Vectorize(Shapes(), request);
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_GT(r.Arcs, 0);
    EXPECT_GT(r.Lines, 0);  // the square's sides
    double discSweep = 0;
    int discLines = 0;
    for (const auto& s : r.Shapes) {
        const TRect2D& b = s->Box;
        // Only X is checked. Nothing else on the picture starts left of 90, so x 10 to 70 picks
        // out the disc's pieces.
        const bool inDisc = b.FirstEdge.X >= 10 && b.SecondEdge.X <= 70;
        if (!inDisc) continue;
        if (auto* arc = dynamic_cast<const TArco2D*>(s.get())) {
            const TArcGeometry g = arc->GetArcGeometry();
            EXPECT_NEAR(g.R, kDiscR, 1.0);
            EXPECT_NEAR(g.C.X, kDiscX, 1.0);
            EXPECT_NEAR(g.C.Y, kDiscY, 1.0);
            // Sweeps are summed over the disc's arcs. A full circle is 2π, so more than 1.8π means
            // at most a small gap is left to lines.
            discSweep += g.Sweep;
        } else {
            ++discLines;
        }
    }
    // Nearly all the way round in arcs, a line or two left at most.
    EXPECT_GT(discSweep, 1.8 * M_PI);
    EXPECT_LE(discLines, 2);
}

TEST(VectorizeTrace, CentreLinesFollowTheMiddlesOfThinStrokes) {
    Canvas c(140, 100);
    // Three strokes three pixels wide: level, upright and slanting.
    struct Stroke {
        // A stroke runs from (X0, Y0) to (X1, Y1). Its pixels are those whose centres lie within
        // 1.5 of the segment.
        double X0, Y0, X1, Y1;
    };
    const std::vector<Stroke> strokes = {
        {10.5, 80.5, 120.5, 80.5}, {20.5, 10.5, 20.5, 60.5}, {50, 15, 120, 60}};
    for (const Stroke& s : strokes)
        c.Paint([&s](double x, double y) {
            return SegmentDistance(Point2D(x, y), s.X0, s.Y0, s.X1, s.Y1) <= 1.5;
        });
    TVectorizeRequest request = Plain();
    request.Tracer.Centerline = true;
    const TVectorizeResult r = Vectorize(c.Image, request);
    ASSERT_TRUE(r.Ok()) << r.Message;
    // Exactly one path is expected for each stroke.
    ASSERT_EQ(r.Paths.size(), strokes.size());
    for (const TTracedPath& p : r.Paths) {
        EXPECT_FALSE(p.Closed);
        // Each path runs along one stroke's middle.
        double best = 1e300;
        const Stroke* along = nullptr;
        for (const Stroke& s : strokes) {
            double worst = 0;
            for (const TPoint2D& q : p.Points)
                worst = std::max(worst, SegmentDistance(q, s.X0, s.Y0, s.X1, s.Y1));
            if (worst < best) {
                best = worst;
                along = &s;
            }
        }
        EXPECT_LT(best, 1.0);
        ASSERT_NE(along, nullptr);
        // Nearly from end to end.
        const double length = std::hypot(along->X1 - along->X0, along->Y1 - along->Y0);
        const double covered =
            std::hypot(p.Points.back().X - p.Points.front().X, p.Points.back().Y - p.Points.front().Y);
        // The distance between a path's end points must come within 4 units of the stroke's
        // length. For the level stroke, 110 long, that means more than 106.
        EXPECT_GT(covered, length - 4);
    }
}

TEST(VectorizeTrace, TheBarOfATeeIsOneCentreLine) {
    // Strokes seven pixels wide: the corners of the crossing must not leave
    // side branches, and the bar runs straight through.
    Canvas c(120, 100);
    // Both strokes have half-width 3.5, so they are about seven pixels wide. The stem meets the
    // bar at its middle, x 60.
    c.Paint([](double x, double y) {
        return SegmentDistance(Point2D(x, y), 15, 80, 105, 80) <= 3.5 ||
               SegmentDistance(Point2D(x, y), 60, 80, 60, 15) <= 3.5;
    });
    TVectorizeRequest request = Plain();
    request.Tracer.Centerline = true;
    const TVectorizeResult r = Vectorize(c.Image, request);
    ASSERT_TRUE(r.Ok()) << r.Message;
    ASSERT_EQ(r.Paths.size(), 2u);
    const Box bar = BoxOf(r.Paths[0].Points), stem = BoxOf(r.Paths[1].Points);
    // The paths may come back in either order, so the wider box is taken to be the bar.
    const bool barFirst = bar.X1 - bar.X0 > stem.X1 - stem.X0;
    const Box& b = barFirst ? bar : stem;
    const Box& s = barFirst ? stem : bar;
    EXPECT_LT(b.X0, 20);
    EXPECT_GT(b.X1, 100);
    EXPECT_NEAR(b.Y0, 80, 1.0);
    EXPECT_NEAR(b.Y1, 80, 1.0);
    EXPECT_NEAR(s.X0, 60, 1.0);
    // The stem is drawn down to y 15, so its traced end must reach below 20.
    EXPECT_LT(s.Y0, 20);
}

TEST(VectorizeTrace, ACentreLineOfARingIsClosed) {
    Canvas c(80, 80);
    // A ring three pixels wide around radius 25. Its centre line has no ends, so the single path
    // must be closed.
    c.Paint([](double x, double y) { return std::abs(std::hypot(x - 40, y - 40) - 25) <= 1.5; });
    TVectorizeRequest request = Plain();
    request.Tracer.Centerline = true;
    const TVectorizeResult r = Vectorize(c.Image, request);
    ASSERT_TRUE(r.Ok()) << r.Message;
    ASSERT_EQ(r.Paths.size(), 1u);
    EXPECT_TRUE(r.Paths[0].Closed);
    for (const TPoint2D& p : r.Paths[0].Points) EXPECT_NEAR(std::hypot(p.X - 40, p.Y - 40), 25, 1.0);
}

TEST(VectorizeTrace, AnAllWhitePictureTracesNothing) {
    const TVectorizeResult r = Vectorize(TRaster32(30, 20, kWhite), Plain());
    // An empty trace is reported as a failure, with this exact message, rather than as an empty
    // success.
    EXPECT_EQ(r.Failure, TVectorizeFailure::NothingTraced);
    EXPECT_EQ(r.Message, "nothing traced");
    EXPECT_TRUE(r.Shapes.empty());
}

TEST(VectorizeTrace, APictureOfOnePixelDoesNotCrash) {
    for (const std::uint32_t colour : {kBlack, kWhite}) {
        // A single pixel may give either outcome. The test only requires that the result is
        // consistent: shapes when Ok, and otherwise the NothingTraced failure.
        const TVectorizeResult r = Vectorize(TRaster32(1, 1, colour), Plain());
        if (r.Ok())
            EXPECT_FALSE(r.Shapes.empty());
        else
            EXPECT_EQ(r.Failure, TVectorizeFailure::NothingTraced) << r.Message;
    }
}

// ---- the tracer's contract ----

TEST(VectorizeArguments, DefaultsOfTheSheet) {
    // The exact order is fixed: error threshold, filter iterations and corner threshold, then
    // -outfile with the output path, then the input path last.
    const auto args = TracerArguments({}, "/t/out.dxf", "/t/in.pbm");
    EXPECT_EQ(args, (std::vector<std::string>{"-et", "0.1", "-fi", "1", "-ct", "90", "-outfile", "/t/out.dxf",
                                              "/t/in.pbm"}));
}

TEST(VectorizeArguments, CentrelineComesBetweenTheOutputAndTheInput) {
    TTracerOptions o;
    o.Centerline = true;
    o.TurdSize = 4;
    // -ts and its value come only when TurdSize is set. -cline sits between the output path and
    // the input path.
    const auto args = TracerArguments(o, "out.dxf", "in.pbm");
    EXPECT_EQ(args, (std::vector<std::string>{"-et", "0.1", "-fi", "1", "-ct", "90", "-ts", "4", "-outfile",
                                              "out.dxf", "-cline", "in.pbm"}));
}

TEST(VectorizeArguments, AnErrorThresholdOfZeroIsRaised) {
    TTracerOptions o;
    o.ErrorThreshold = 0;
    // Index 1 is the value after -et. A threshold of 0 is passed as 0.001.
    EXPECT_EQ(TracerArguments(o, "o", "i")[1], "0.001");
}

// ---- the black-and-white image ----

TEST(VectorizeThreshold, AllThreeChannelsMustBeAbove) {
    TRaster32 source(2, 1);
    // The two pixels differ by one, in the low channel only, so the default threshold lies between
    // them. The first comes out light and the second dark.
    source.At(0, 0) = 0xFF000000u | (129u << 16) | (128u << 8) | 127u;
    source.At(1, 0) = 0xFF000000u | (129u << 16) | (128u << 8) | 126u;
    const TRaster32 plain = ThresholdImage(source, {});
    EXPECT_EQ(plain.At(0, 0), kTraceLight);
    EXPECT_EQ(plain.At(1, 0), kTraceDark);
    // With marking on, the same split uses the mark colours. NormaliseMarks must turn them back
    // into exactly the plain result.
    TRaster32 marked = ThresholdImage(source, {}, true);
    EXPECT_EQ(marked.At(0, 0), kMarkLight);
    EXPECT_EQ(marked.At(1, 0), kMarkDark);
    NormaliseMarks(marked);
    EXPECT_EQ(marked, plain);
}

struct SpotCase {
    const char* Name;
    int SpotX, SpotY, SpotSize;  // a black square on white
    int Window;
    bool Removed;
};

class VectorizeSpots : public testing::TestWithParam<SpotCase> {};

TEST_P(VectorizeSpots, BlackSpotsRingedByWhiteGo) {
    const SpotCase& c = GetParam();
    // An 8 by 8 light image with one dark square. The inverse, with colours swapped, is built
    // before any removal.
    TRaster32 image(8, 8, kTraceLight);
    for (int y = c.SpotY; y < c.SpotY + c.SpotSize; ++y)
        for (int x = c.SpotX; x < c.SpotX + c.SpotSize; ++x) image.At(x, y) = kTraceDark;
    TRaster32 inverse = image;
    for (std::uint32_t& p : inverse.Pixels) p = p == kTraceDark ? kTraceLight : kTraceDark;

    // The cases show the window as the largest spot side that is removed. A 2×2 spot goes with
    // window 2 but not 1, and a 3×3 spot survives window 2. A spot touching the border is removed
    // as well.
    RemoveBlackSpots(image, c.Window);
    const bool gone = std::all_of(image.Pixels.begin(), image.Pixels.end(),
                                  [](std::uint32_t p) { return p == kTraceLight; });
    EXPECT_EQ(gone, c.Removed);
    // White spots ringed by black, the same way round.
    RemoveWhiteSpots(inverse, c.Window);
    const bool filled = std::all_of(inverse.Pixels.begin(), inverse.Pixels.end(),
                                    [](std::uint32_t p) { return p == kTraceDark; });
    EXPECT_EQ(filled, c.Removed);
}

INSTANTIATE_TEST_SUITE_P(Cases, VectorizeSpots,
                         testing::Values(SpotCase{"LonePixel", 3, 3, 1, 1, true},
                                         SpotCase{"TwoByTwoSurvivesOne", 3, 3, 2, 1, false},
                                         SpotCase{"TwoByTwoGoesWithTwo", 3, 3, 2, 2, true},
                                         SpotCase{"TouchingTheBorder", 0, 0, 2, 2, true},
                                         SpotCase{"ThreeBigSurvivesTwo", 2, 2, 3, 2, false}),
                         [](const auto& p) { return std::string(p.param.Name); });

TEST(VectorizePbm, BlackPixelsAreSetBits) {
    TRaster32 image(10, 2, kTraceLight);
    image.At(0, 0) = kTraceDark;
    image.At(9, 1) = kTraceDark;
    image.At(8, 1) = kMarkLight;
    const std::string pbm = WritePbm(image);
    ASSERT_EQ(pbm.substr(0, 8), "P4\n10 2\n");
    // Eight header bytes, then rows of 10 bits padded to 2 bytes each. Two rows make 4 data bytes.
    ASSERT_EQ(pbm.size(), 8u + 4u);
    // Pixel (0, 0) is dark, so it is the top bit of the first data byte.
    EXPECT_EQ(static_cast<unsigned char>(pbm[8]), 0x80);
    EXPECT_EQ(static_cast<unsigned char>(pbm[9]), 0x00);
    EXPECT_EQ(static_cast<unsigned char>(pbm[10]), 0x00);
    // In the second row, pixel 9 is bit 0x40 of that row's second byte. Pixel 8 holds kMarkLight,
    // which would set 0x80, so it must be written as white.
    EXPECT_EQ(static_cast<unsigned char>(pbm[11]), 0x40);
}

TEST(VectorizeRefitTexts, ANonNumberGivesNoRefit) {
    EXPECT_TRUE(ArcRefitFromTexts("0.1", "1", "500"));
    // The decimal comma is refused, as are a non-number and an empty text. A first value of 0 is
    // refused too.
    EXPECT_FALSE(ArcRefitFromTexts("0,1", "1", "500"));
    EXPECT_FALSE(ArcRefitFromTexts("0.1", "x", "500"));
    EXPECT_FALSE(ArcRefitFromTexts("0.1", "1", ""));
    EXPECT_FALSE(ArcRefitFromTexts("0", "1", "500"));
}

TEST(VectorizePlace, FromTheBitmapsBox) {
    // 200 by 100 pixels spread from (10, 50) to (110, 0). That gives 100/200 = 0.5 per pixel
    // across and 50/100 = 0.5 up. Bottom is the smaller Y, 0.
    TBitmap2D bitmap(1, TRaster32(200, 100, kWhite), Point2D(10, 50), Point2D(110, 0));
    const TPicturePlace p = PicturePlaceOf(bitmap);
    EXPECT_DOUBLE_EQ(p.PixelWidth, 0.5);
    EXPECT_DOUBLE_EQ(p.PixelHeight, 0.5);
    EXPECT_DOUBLE_EQ(p.Left, 10);
    EXPECT_DOUBLE_EQ(p.Bottom, 0);
}

// ---- tracers that misbehave ----

// A stand-in tracer: a shell script written for the test (the program
// itself never starts a shell).
class FakeTracer {
public:
    explicit FakeTracer(const std::string& body) {
        // A static counter gives each instance its own folder under the test temp dir, so several
        // fakes can exist at once.
        folder_ = fs::path(testing::TempDir()) / ("fake-tracer-" + std::to_string(++count_));
        fs::create_directories(folder_);
        path_ = folder_ / "pztr";
        // The script's loop scans all arguments and keeps the one after -outfile in $out. It then
        // runs the case's body, which can write to "$out".
        std::ofstream(path_) << "#!/bin/sh\n"
                                "out=\n"
                                "while [ $# -gt 0 ]; do [ \"$1\" = -outfile ] && out=$2; shift; done\n"
                             << body << "\n";
        // Owner read, write and execute, so the script can be run as the program.
        fs::permissions(path_, fs::perms::owner_all);
    }
    ~FakeTracer() {
        std::error_code ec;
        // The error_code overload does not throw, so a failed clean-up cannot throw out of the
        // destructor.
        fs::remove_all(folder_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    static inline int count_ = 0;
    fs::path folder_, path_;
};

// Stops at the first question.
class StopAtOnce final : public IProgress {
public:
    void Begin() override {}
    // Returning true asks the run to stop. The Stopped case expects this to turn into Cancelled.
    bool Step(double, double) override { return true; }
    bool StepNoTotal() override { return true; }
    void Finish() override {}
};

int TraceFolders() {
    int n = 0;
    for (const auto& e : fs::directory_iterator(fs::temp_directory_path()))
        if (e.path().filename().string().rfind("vornik-trace-", 0) == 0) ++n;
    return n;
}

struct BadTracerCase {
    const char* Name;
    // With an empty script no FakeTracer is made, and Program stays at a path that does not exist.
    const char* Script;  // empty: no tracer at all
    bool Stop;           // the progress asks to stop
    TVectorizeFailure Failure;
    const char* Message;
};

class VectorizeBadTracer : public testing::TestWithParam<BadTracerCase> {};

TEST_P(VectorizeBadTracer, GivesAMessageAndNothingElse) {
    const BadTracerCase& c = GetParam();
    std::optional<FakeTracer> fake;
    TTracerRun run;
    run.Program = "/nonexistent/pztr";
    if (*c.Script) {
        fake.emplace(c.Script);
        run.Program = fake->Path();
    }
    StopAtOnce stop;
    if (c.Stop) run.Progress = &stop;
    // A 300 ms limit keeps the two hanging cases short. In HangingInAChild the sleep runs under
    // the shell rather than replacing it, yet the result must still be TimedOut.
    run.TimeLimit = std::chrono::milliseconds(300);
    // The counts taken before and after the run must match, so a failed run may leave no work
    // folder behind.
    const int before = TraceFolders();
    const TVectorizeResult r = Vectorize(Shapes(), Plain(), run);
    EXPECT_EQ(r.Failure, c.Failure);
    // The message is matched as a substring, so the tracer's own stderr text can appear inside a
    // longer message.
    EXPECT_NE(r.Message.find(c.Message), std::string::npos) << r.Message;
    EXPECT_TRUE(r.Shapes.empty());
    EXPECT_TRUE(r.Paths.empty());
    EXPECT_EQ(TraceFolders(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VectorizeBadTracer,
    testing::Values(
        BadTracerCase{"Missing", "", false, TVectorizeFailure::NotStarted, "is missing or cannot be run"},
        BadTracerCase{"Failing", "echo 'pztr: broken picture' >&2; exit 3", false, TVectorizeFailure::Failed,
                      "the tracer failed: pztr: broken picture"},
        BadTracerCase{"FailingSilently", "exit 4", false, TVectorizeFailure::Failed, "exit status 4"},
        BadTracerCase{"WritingNothing", "exit 0", false, TVectorizeFailure::Failed,
                      "the tracer wrote nothing"},
        BadTracerCase{"WritingGarbage", "echo 123456789 > \"$out\"", false, TVectorizeFailure::Failed,
                      "the tracer's answer cannot be read: not a DXF file"},
        BadTracerCase{"Hanging", "exec sleep 600", false, TVectorizeFailure::TimedOut,
                      "did not finish in time"},
        BadTracerCase{"HangingInAChild", "sleep 600; echo done", false, TVectorizeFailure::TimedOut,
                      "did not finish in time"},
        BadTracerCase{"Stopped", "exec sleep 600", true, TVectorizeFailure::Cancelled, "cancelled"}),
    [](const auto& p) { return std::string(p.param.Name); });

TEST(VectorizeSizeLimit, APieceAsLargeAsTheLimitStays) {
    // Two open pieces with box diagonals 5 and just below 5 pixels.
    FakeTracer fake(
        "printf '0\\nSECTION\\n2\\nENTITIES\\n"
        "0\\nLWPOLYLINE\\n8\\n0\\n90\\n2\\n70\\n0\\n10\\n0\\n20\\n0\\n10\\n3\\n20\\n4\\n"
        "0\\nLWPOLYLINE\\n8\\n0\\n90\\n2\\n70\\n0\\n10\\n0\\n20\\n0\\n10\\n3\\n20\\n3.999\\n"
        "0\\nENDSEC\\n0\\nEOF\\n' > \"$out\"");
    TTracerRun run;
    run.Program = fake.Path();
    TVectorizeRequest request = Plain();
    request.MinSize = 5;
    const TVectorizeResult r = Vectorize(Shapes(), request, run);
    ASSERT_TRUE(r.Ok()) << r.Message;
    EXPECT_EQ(r.Traced, 2);
    EXPECT_EQ(r.Points, 4);
    EXPECT_EQ(r.Removed, 1);
    ASSERT_EQ(r.Paths.size(), 1u);
    EXPECT_DOUBLE_EQ(r.Paths[0].Points[1].Y, 4);
}

TEST(VectorizeAccept, AddsTheShapesOnTheLayer) {
    TVectorizeResult r = Vectorize(Shapes(), Plain());
    ASSERT_TRUE(r.Ok()) << r.Message;
    TPZ_01Cmp2D drawing;
    // AddTraced moves the shapes into the drawing and returns their count, which leaves r.Shapes
    // empty. Each added object gets layer 7.
    EXPECT_EQ(AddTraced(drawing, r.Shapes, 7), 4);
    EXPECT_TRUE(r.Shapes.empty());
    EXPECT_EQ(drawing.ObjectsCount(), 4);
    drawing.Objects.ForEach(
        [](const TGraphicObject& o) { EXPECT_EQ(static_cast<const TObject2D&>(o).Layer, 7); });
}

}  // namespace
}  // namespace vornik
