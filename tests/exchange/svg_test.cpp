/*
 * Exercises the SVG reader at two levels: TSvgParser, which turns the text into attribute entries
 * and vertices, collects warnings and throws ESvgError, and ImportSvgText/ImportSvgFile, which
 * hand the result to an ISvgImportDrawing as 2D objects with y mirrored. Helpers wrap a body in a
 * bare svg root, catch parser errors and record what the importer sends into the Drawing stub.
 * Table-driven suites cover parts skipped with a warning, file units, length strings and which
 * elements are shown. Single tests cover colours, path syntax, transforms, compressed files and
 * stopping through the progress object.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <optional>

#include "exchange/svg_import.h"
#include "geometry_asserts.h"
#include "model/primitives.h"
#include "stop_progress.h"
#include "test_support.h"

using namespace vornik;

namespace {

// The root has no width, height or viewBox, so a body wrapped here gets the default units; tests
// that need root attributes build the whole text themselves. The body sits on the third line of
// the result, after the XML declaration and the svg tag.
std::string Svg(const std::string& body) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\">\n" + body + "\n</svg>\n";
}

// Returns the parser after ParseText; an ESvgError from parsing is not caught here and reaches the
// caller.
TSvgParser Parsed(const std::string& body) {
    TSvgParser p;
    p.ParseText(Svg(body));
    return p;
}

// Returning "no error" when nothing is thrown makes a case that expected an error fail its prefix
// check instead of passing silently.
std::string ErrorOf(const std::string& body) {
    try {
        Parsed(body);
    } catch (const ESvgError& e) {
        return e.what();
    }
    return "no error";
}

// Stub drawing that only records what the importer sends: objects in the order they are added, the
// last colour given to each layer's pen, and the most recently selected layer.
struct Drawing : ISvgImportDrawing {
    std::vector<std::unique_ptr<TObject2D>> objects;
    std::map<int, std::uint32_t> pens;
    int current = -1;
    void SetLayerPen(int layer, std::uint32_t colour) override { pens[layer] = colour; }
    void SetCurrentLayer(int layer) override { current = layer; }
    void AddObject(std::unique_ptr<TObject2D> o) override { objects.push_back(std::move(o)); }
    // dynamic_cast yields null when the object at i is of another type, so tests assert non-null
    // before use; objects.at throws if fewer objects were added than i + 1.
    template <typename T>
    T* At(std::size_t i) {
        return dynamic_cast<T*>(objects.at(i).get());
    }
};

// The geometry tests read one user unit as one millimetre, so coordinates
// come through unscaled; the file's own units are tested on their own.
Drawing Import(const std::string& body, TSvgImportResult* result = nullptr) {
    Drawing d;
    NullProgress progress;
    // The result is copied out only when the caller passes somewhere to keep it; the recorded
    // drawing is returned either way.
    auto r = ImportSvgText(Svg(body), d, progress, 200, nullptr, TSvgUnits::Millimetres);
    if (result) *result = r;
    return d;
}

}  // namespace

TEST(SvgParser, RectWithZeroSideAddsAnEntryButNoVertices) {
    // A rect with one side zero still makes one attribute entry, yet adds no outline vertices.
    auto flat = Parsed("<rect x='10' y='20' width='30' height='0'/>");
    EXPECT_EQ(flat.AttributeCount(), 1u);
    EXPECT_EQ(flat.VertexCount(), 0u);
    auto box = Parsed("<rect x='10' y='20' width='30' height='40'/>");
    // Five vertices for a 30 x 40 box: the outline corners plus a closing entry whose Command is
    // kSvgEndPoly.
    ASSERT_EQ(box.VertexCount(), 5u);
    // Vertex 2 is the corner opposite the start: (10 + 30, 20 + 40) = (40, 60).
    EXPECT_EQ(box.Vertex(2).X, 40);
    EXPECT_EQ(box.Vertex(2).Y, 60);
    EXPECT_EQ(box.Vertex(4).Command, kSvgEndPoly);
}

// Each body must make ParseText throw ESvgError with a message that begins with the expected text;
// messages that go on with the bad value are matched by prefix only.
TEST(SvgParser, Errors) {
    struct Case {
        const char* body;
        const char* message;
    };
    const Case cases[] = {
        {"<rect width='-1' height='2'/>", "parse_rect: Invalid width: "},
        {"<path d='M0 0'><path d='M1 1'/></path>", "start_element: Nested path"},
        {"<polyline points='1'/>", "parse_poly: Too few coordinates"},
        {"<polygon points='1 2 3'/>", "parse_poly: Odd number of coordinates"},
        {"<path d='M0 0' transform='rotate(1,2)'/>", "parse_rotate: Invalid number of arguments"},
        {"<path d='M0 0' transform='matrix(1 0 0 1)'/>", "parse_matrix: Invalid number of arguments"},
        {"<path d='M0 0' transform='translate(1'/>", "parse_transform_args: Invalid syntax"},
        {"<g><rect width='1' height='1'></g>", "mismatched tag at line 3"},
    };
    for (const auto& c : cases) {
        const std::string error = ErrorOf(c.body);
        // rfind starting at position 0 can only match at the very start, so this is a prefix test;
        // the body and actual message are printed on failure.
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.body << " gave: " << error;
    }
}

// Legal SVG that draws nothing, or a path up to the segment in error: the
// rest of the file is read, the skipped part is a warning with the message
// the error has.
struct SkippedCase {
    // Also used as the name of each instantiated test and by PrintTo.
    const char* Name;
    const char* Body;
    const char* Warning;   // the message begins so
    std::size_t Shapes;    // attribute entries
    std::size_t Vertices;  // vertices kept
};

// GoogleTest calls this overload to print a parameter in failure output, so only the case name
// appears there.
void PrintTo(const SkippedCase& c, std::ostream* os) {
    *os << c.Name;
}

class SvgParserSkips : public ::testing::TestWithParam<SkippedCase> {};

// Each case must parse without throwing, leave exactly one warning that begins with the expected
// text, and keep the stated entry and vertex counts.
TEST_P(SvgParserSkips, KeepsWhatIsDrawnAndWarns) {
    const SkippedCase& c = GetParam();
    TSvgParser p;
    ASSERT_NO_THROW(p.ParseText(Svg(c.Body)));
    ASSERT_EQ(p.Warnings().size(), 1u);
    EXPECT_EQ(p.Warnings()[0].rfind(c.Warning, 0), 0u) << p.Warnings()[0];
    EXPECT_EQ(p.AttributeCount(), c.Shapes);
    EXPECT_EQ(p.VertexCount(), c.Vertices);
}

// Worked counts: in 'M0 0 L1 1 F1 1' the move and the line give two vertices before F stops the
// path; in 'M0 0 L1 0 L1 1 Z L' the move, two lines and the close give four. A use of a missing id
// adds nothing, while the following rect still gives its one entry and five vertices. A group that
// uses itself draws its rect once and reports the cycle. The last lambda names each instance from
// the case's Name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SvgParserSkips,
    ::testing::Values(SkippedCase{"CircleOfRadiusZero", "<circle cx='1' cy='1' r='0'/>",
                                  "parse_circle: Invalid radius: 0", 0, 0},
                      SkippedCase{"UnknownCommand", "<path d='M0 0 L1 1 F1 1'/>",
                                  "parse_path: Invalid Command F", 1, 2},
                      SkippedCase{"DataEndsInsideASegment", "<path d='M0 0 L5 5 L1'/>",
                                  "parse_path: Unexpected end of path", 1, 2},
                      SkippedCase{"CommandWhereANumberBelongs", "<path d='M0 0 L1 Z'/>",
                                  "parse_path: Command L: bad or missing parameters", 1, 1},
                      SkippedCase{"BadCharacter", "<path d='M0 0 L1 1 L1 #'/>",
                                  "path_tokenizer::next : Invalid Character #", 1, 2},
                      SkippedCase{"CurveMissingItsEnd", "<path d='M0 0 L1 1 C1 1 2 2'/>",
                                  "parse_path: Unexpected end of path", 1, 2},
                      SkippedCase{"BadFirstSegment", "<path d='X0 0'/>",
                                  "path_tokenizer::next : Invalid Character X", 1, 0},
                      SkippedCase{"ErrorAfterAClose", "<path d='M0 0 L1 0 L1 1 Z L'/>",
                                  "parse_path: Unexpected end of path", 1, 4},
                      SkippedCase{"UseOfAMissingElement", "<use href='#nope'/><rect width='1' height='1'/>",
                                  "use: reference not found: #nope", 1, 5},
                      SkippedCase{"UseOfAnotherFile", "<use href='other.svg#a'/>",
                                  "use: reference not found: other.svg#a", 0, 0},
                      SkippedCase{"UseOfItsOwnGroup",
                                  "<g id='a'><rect width='1' height='1'/>"
                                  "<use href='#a' x='5'/></g>",
                                  "use: reference cycle: #a", 1, 5},
                      SkippedCase{"UsesReferringToEachOther",
                                  "<defs><g id='a'><use href='#b'/></g>"
                                  "<g id='b'><use href='#a'/></g></defs><use href='#a'/>",
                                  "use: reference cycle: #a", 0, 0}),
    [](const auto& p) { return std::string(p.param.Name); });

// Ten levels of ten uses each would be 10^9 copies: the copies stop at a
// bound with one warning, and what was copied before stays.
TEST(SvgParser, UsesOfUsesStopAtABound) {
    // Level 0 is one rect; each level l holds ten uses of level l - 1, so level 1 expands to 10
    // rects, level 2 to 100, and the final use of l9 to 10^9.
    std::string body = "<defs><rect id='l0' width='1' height='1'/>";
    for (int level = 1; level <= 9; ++level) {
        body += "<g id='l" + std::to_string(level) + "'>";
        for (int i = 0; i < 10; ++i) body += "<use href='#l" + std::to_string(level - 1) + "'/>";
        body += "</g>";
    }
    body += "</defs><use href='#l9'/>";
    TSvgParser p;
    // Hitting the copy bound is not an error: parsing must finish without throwing.
    ASSERT_NO_THROW(p.ParseText(Svg(body)));
    // Exactly one warning, however many copies are refused after the bound.
    ASSERT_EQ(p.Warnings(), std::vector<std::string>{"use: too many copies, the rest are left out"});
    // More than a thousand copies are made before the bound, and the entry count never exceeds
    // kSvgMaxUseCopies.
    EXPECT_GT(p.AttributeCount(), 1000u);
    EXPECT_LE(p.AttributeCount(), kSvgMaxUseCopies);
}

TEST(SvgParser, Colours) {
    // Each expected value is what ParseColour returns for that text; in every case here the fourth
    // component is 255.
    EXPECT_EQ(TSvgParser::ParseColour("#ff8000"), (TSvgColour{255, 128, 0, 255}));
    EXPECT_EQ(TSvgParser::ParseColour("#fff"), (TSvgColour{0, 15, 255, 255}));
    // A non-hex digit does not throw; the test expects opaque black.
    EXPECT_EQ(TSvgParser::ParseColour("#12g456"), (TSvgColour{0, 0, 0, 255}));
    EXPECT_EQ(TSvgParser::ParseColour("rgb(255,128,0)"), (TSvgColour{255, 128, 0, 255}));
    // rgb() is read the same with or without blanks after the commas.
    EXPECT_EQ(TSvgParser::ParseColour("rgb(255, 128, 0)"), (TSvgColour{255, 128, 0, 255}));
    // Leading blanks before a colour name are skipped.
    EXPECT_EQ(TSvgParser::ParseColour("  yellowgreen"), (TSvgColour{154, 205, 50, 255}));
    // An unknown name also yields a colour rather than an error.
    EXPECT_EQ(TSvgParser::ParseColour("notacolour"), (TSvgColour{240, 248, 255, 255}));
}

TEST(SvgParser, PathCommandsAndNumbers) {
    // The pair 20 0 after L 10 10 repeats the line command, giving three vertices with the last
    // one a kSvgLineTo.
    auto p = Parsed("<path d='M 0 0 L 10 10 20 0'/>");
    ASSERT_EQ(p.VertexCount(), 3u);
    EXPECT_EQ(p.Vertex(2).Command, kSvgLineTo);
    // An arc takes four vertices after the move: the first carries kSvgArc, the third keeps the
    // sweep flag in Y, the fourth the end point.
    auto arc = Parsed("<path d='M0,0 A5,5 0 0,1 10,0'/>");
    ASSERT_EQ(arc.VertexCount(), 5u);
    EXPECT_EQ(arc.Vertex(1).Command, kSvgArc);
    EXPECT_EQ(arc.Vertex(3).Y, 1);  // sweep flag
    EXPECT_EQ(arc.Vertex(4).X, 10);
    // Minified data: implicit lines after a move, packed flags, exponents,
    // numbers run together.
    auto min = Parsed("<path d='m1 1 2 0 0 2a1 1 0 0110 0L1e-1.5'/>");
    ASSERT_EQ(min.VertexCount(), 8u);
    EXPECT_EQ(min.Vertex(1).Command, kSvgLineTo);
    EXPECT_EQ(min.Vertex(2).X, 3);
    EXPECT_EQ(min.Vertex(2).Y, 3);
    EXPECT_EQ(min.Vertex(6).X, 13);  // arc end made absolute
    EXPECT_DOUBLE_EQ(min.Vertex(7).X, 0.1);
    EXPECT_DOUBLE_EQ(min.Vertex(7).Y, 0.5);
}

TEST(SvgParser, GroupTransformsApplyAfterTheShapesOwn) {
    // The path's own rotate(90) acts first and the group's translate after it.
    auto p = Parsed("<g transform='translate(10,0)'><path transform='rotate(90)' d='M0 0 L1 0'/></g>");
    // The vertex is stored untransformed; the transform stays on the attribute entry and is
    // applied here.
    double x = p.Vertex(1).X, y = p.Vertex(1).Y;
    p.Attribute(0).Transform.Apply(x, y);
    // (1, 0) rotated by 90 degrees is (0, 1), then moved by 10 in x gives (10, 1).
    EXPECT_NEAR(x, 10, 1e-12);
    EXPECT_NEAR(y, 1, 1e-12);
}

TEST(SvgImport, LayersFollowTheFillColour) {
    // The fill colour can come from the fill attribute or from the style attribute; each colour
    // here lands on its own layer, and the importer sets a pen for that layer.
    auto d = Import("<path d='M0 0 L1 0' fill='black'/><path d='M0 0 L1 0' style='fill:#ffffff'/>");
    ASSERT_EQ(d.objects.size(), 2u);
    EXPECT_EQ(d.objects[0]->Layer, 35);
    EXPECT_EQ(d.objects[1]->Layer, 179);
    EXPECT_EQ(d.pens[35], 0x2F2F2Fu);
    EXPECT_EQ(d.pens[179], 0xFFFFFFu);
}

TEST(SvgImport, ClosedRectangleIsOnePolylineMirrored) {
    // A closed path becomes one polyline with y negated: (10, 10) is stored as (10, -10), and Z
    // adds a fifth point equal to the first.
    auto d = Import("<path d='M0 0 L10 0 L10 10 L0 10 Z'/>");
    ASSERT_EQ(d.objects.size(), 1u);
    auto* pl = d.At<TPolyline2D>(0);
    ASSERT_NE(pl, nullptr);
    ASSERT_EQ(pl->ControlPoints.Count(), 5);
    EXPECT_EQ(pl->ControlPoints.Get(2).Y, -10);
    EXPECT_EQ(pl->ControlPoints.Get(4), pl->ControlPoints.Get(0));
}

TEST(SvgImport, CirclesArcsAndEllipticArcs) {
    // A circle becomes a TCerchio2D, an arc with equal radii a TArco2D, and an arc with unequal
    // radii a TPolyline2D.
    auto d = Import("<circle cx='5' cy='5' r='2'/><path d='M10,0 A10,10 0 0,1 0,10'/>"
                    "<path d='M10,0 A10,5 0 0,1 0,5'/>");
    ASSERT_EQ(d.objects.size(), 3u);
    ASSERT_NE(d.At<TCerchio2D>(0), nullptr);
    auto* arc = d.At<TArco2D>(1);
    ASSERT_NE(arc, nullptr);
    // Sweep flag 1 runs clockwise on screen: from (10, 0) down to (0, 10),
    // which in drawing coordinates is the quarter from 270 to 360 degrees.
    TArcGeometry g = arc->GetArcGeometry();
    // The arc from (10, 0) to (0, 10) with radius 10 has its centre at the origin, so the quarter
    // has radius 10 and a sweep of pi / 2.
    EXPECT_NEAR(g.R, 10, 1e-9);
    EXPECT_NEAR(g.Sweep, std::numbers::pi / 2, 1e-9);
    // Halfway through the quarter from 270 to 360 degrees is 315 degrees: (10 cos 315, 10 sin 315)
    // = (7.071, -7.071).
    TPoint2D mid = arc->PointAt(0.5);
    EXPECT_NEAR(mid.X, 7.0710678, 1e-6);
    EXPECT_NEAR(mid.Y, -7.0710678, 1e-6);
    auto* ellipse = d.At<TPolyline2D>(2);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(ellipse->ControlPoints.Count(), 202);
}

TEST(SvgImport, RotatedEllipticArcTurnsAboutItsCentre) {
    // A half ellipse rotated by 90 degrees about its centre (5, 0): its
    // bulge points along -y on screen, +y in the drawing... and stays near the centre.
    auto d = Import("<path d='M5,-10 A10,5 90 0,1 5,10'/>");
    auto* pl = d.At<TPolyline2D>(0);
    ASSERT_NE(pl, nullptr);
    for (int i = 0; i < pl->ControlPoints.Count(); ++i) {
        TPoint2D p = pl->ControlPoints.Get(i);
        double ex = p.X - 5, ey = p.Y;  // back in the ellipse's own frame (rx along y)
        // Every point must lie on ey^2 / 10^2 + ex^2 / 5^2 = 1; mirroring y keeps this true
        // because the centre has y = 0 and the equation ignores the sign of ey.
        EXPECT_NEAR(ey * ey / 100 + ex * ex / 25, 1, 1e-9) << i;
    }
}

TEST(SvgImport, AParserErrorKeepsWhatCameBefore) {
    TSvgImportResult r;
    // The polyline with a single coordinate throws in the parser; only the path before it is
    // imported.
    auto d = Import("<path d='M0 0 L5 5'/><polyline points='1'/><path d='M1 1 L2 2'/>", &r);
    EXPECT_TRUE(r.Failed);
    // Error holds the parser's message exactly.
    EXPECT_EQ(r.Error, "parse_poly: Too few coordinates");
    EXPECT_EQ(d.objects.size(), 1u);
}

TEST(SvgImport, ZeroCircleAndBadPathSegmentAreSkippedWithWarnings) {
    // Checks that every message reaching the sink is a warning and keeps its text, so the sink's
    // list can be compared with the result's.
    struct Sink : IMessageSink {
        std::vector<std::string> Warnings;
        void Message(MessageKind kind, const std::string&, const std::string& text) override {
            EXPECT_EQ(kind, MessageKind::Warning);
            Warnings.push_back(text);
        }
    } sink;
    Drawing d;
    NullProgress progress;
    // The circle of radius 0 is skipped, the rect is drawn, and the path stops at 'L0', which
    // lacks its y.
    const TSvgImportResult r = ImportSvgText(Svg("<circle cx='5' cy='5' r='0'/>"
                                                 "<rect x='0' y='0' width='10' height='20'/>"
                                                 "<path d='M0 0 L10 0 L10 10 L0 Q 5'/>"),
                                             d, progress, 200, &sink, TSvgUnits::Millimetres);
    EXPECT_FALSE(r.Failed) << r.Error;
    ASSERT_EQ(r.Warnings.size(), 2u);
    // The importer's warning gives the radius with six decimals, as the exact comparison requires.
    EXPECT_EQ(r.Warnings[0], "parse_circle: Invalid radius: 0.000000");
    EXPECT_EQ(r.Warnings[1], "parse_path: Command L: bad or missing parameters");
    EXPECT_EQ(sink.Warnings, r.Warnings);
    ASSERT_EQ(d.objects.size(), 2u);
    auto* rect = d.At<TPolyline2D>(0);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->ControlPoints.Count(), 5);
    // The 10 x 20 rect's far corner (10, 20) is stored mirrored as (10, -20).
    EXPECT_EQ(rect->ControlPoints.Get(2).Y, -20);
    // The path up to its bad segment: (0, 0), (10, 0), (10, 10).
    auto* path = d.At<TPolyline2D>(1);
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->ControlPoints.Count(), 3);
    EXPECT_EQ(path->ControlPoints.Get(2).X, 10);
    EXPECT_EQ(path->ControlPoints.Get(2).Y, -10);
    // Objects counts what was added: the rect and the partial path, not the skipped circle.
    EXPECT_EQ(r.Objects, 2);
}

TEST(SvgImport, AShapeWithoutVerticesDoesNotImportTheNextOne) {
    // Both an empty rect and a path with only a bad character parse to an entry with no vertices.
    for (const char* empty : {"<rect x='1' y='1' width='30' height='0'/>", "<path d='X'/>"}) {
        TSvgImportResult r;
        auto d =
            Import(std::string("<path d='M0 0 L5 5'/>") + empty + "<path d='M1 1 L2 2' fill='#ff0000'/>", &r);
        EXPECT_FALSE(r.Failed) << empty;
        ASSERT_EQ(d.objects.size(), 2u) << empty;
        // The last path must get the layer for its own red fill, so the vertex-less entry between
        // the two paths is not paired with the shape after it.
        EXPECT_EQ(d.objects[1]->Layer, SvgColourLayer({255, 0, 0, 255})) << empty;
    }
}

TEST(SvgImport, CompressedFilesReadLikePlainOnesAndACutOneFails) {
    test::TempDir dir;
    // Enough shapes that the compressed form spans several read blocks.
    std::string body;
    // Two hundred rects make the text long enough that its compressed form spans several read
    // blocks, as the comment above says.
    for (int i = 0; i < 200; ++i)
        body += "<rect x='" + std::to_string(i) + "' y='0' width='1' height='2' fill='#ff8000'/>\n";
    const std::string text = Svg(body);
    const auto plain = dir.path() / "a.svg", packed = dir.path() / "a.svgz", cut = dir.path() / "cut.svgz";
    test::WriteText(plain, text);
    gzFile gz = gzopen(packed.c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    // gzwrite returns the number of uncompressed bytes it took, so the whole text must have been
    // written.
    ASSERT_EQ(gzwrite(gz, text.data(), static_cast<unsigned>(text.size())), static_cast<int>(text.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
    const std::string bytes = test::ReadText(packed);
    // The compressed file must be smaller than the text, or the cut copy would not exercise
    // compressed reading.
    ASSERT_LT(bytes.size(), text.size());
    // Keeping only the first half of the compressed bytes leaves a stream that ends early.
    test::WriteText(cut, bytes.substr(0, bytes.size() / 2));

    NullProgress progress;
    Drawing fromPlain, fromPacked, fromCut;
    const auto a = ImportSvgFile(plain, fromPlain, progress);
    const auto b = ImportSvgFile(packed, fromPacked, progress);
    EXPECT_FALSE(b.Failed) << b.Error;
    EXPECT_EQ(b.Objects, 200);
    ASSERT_EQ(fromPacked.objects.size(), fromPlain.objects.size());
    // The compressed file must yield the same objects as the plain one, down to the last box.
    EXPECT_EQ(fromPacked.objects.back()->Box, fromPlain.objects.back()->Box);
    const auto c = ImportSvgFile(cut, fromCut, progress);
    EXPECT_TRUE(c.Failed);
    // A cut file fails with a message that begins with the file's path; the reason after it is not
    // checked.
    EXPECT_EQ(c.Error.rfind("Couldn't read file " + cut.string() + ": ", 0), 0u) << c.Error;
    // Objects read before the data ran out may already be in the drawing, but not all 200.
    EXPECT_LT(fromCut.objects.size(), 200u);
    EXPECT_FALSE(a.Failed);
}

// The progress object is asked every 50 shapes; a stop ends the import there
// with the shapes added before it, and Cancelled tells it.
TEST(SvgImport, StopsWhenTheProgressAsks) {
    std::string body;
    // 120 rects give the progress object several chances to stop the import.
    for (int i = 0; i < 120; ++i) body += "<rect x='" + std::to_string(i) + "' y='0' width='1' height='1'/>";
    for (int stopAt : {1, 2}) {
        Drawing d;
        test::StopAtStep progress(stopAt);
        const TSvgImportResult r = ImportSvgText(Svg(body), d, progress);
        EXPECT_TRUE(r.Cancelled) << stopAt;
        EXPECT_FALSE(r.Failed) << stopAt;
        // The expected count is 50 * (stopAt - 1): no objects when stopping at the first ask, 50
        // when stopping at the second.
        EXPECT_EQ(r.Objects, 50 * (stopAt - 1)) << stopAt;
        // Each object counted in the result must also have reached the drawing.
        EXPECT_EQ(d.objects.size(), static_cast<std::size_t>(r.Objects)) << stopAt;
    }
    Drawing all;
    // 1000 is beyond any ask this import reaches, so it runs to the end and all 120 rects are
    // added.
    test::StopAtStep never(1000);
    const TSvgImportResult r = ImportSvgText(Svg(body), all, never);
    EXPECT_FALSE(r.Cancelled);
    EXPECT_EQ(r.Objects, 120);
}

namespace vornik {
namespace {

// ---- the file's units ----

struct UnitCase {
    std::string name;
    std::string root;  // attributes of the svg element
    std::string rect;  // x, y, width and height of a rect
    TRect2D box;       // where it lands, in millimetres (y mirrored)
};

class SvgUnitsTest : public testing::TestWithParam<UnitCase> {};

// The file is built here, not with Svg, so each case can set the root's attributes; the default
// units are used, so sizes follow the file's own units.
TEST_P(SvgUnitsTest, SquareLandsAtItsSize) {
    const UnitCase& c = GetParam();
    Drawing d;
    NullProgress progress;
    const std::string file =
        "<svg xmlns='http://www.w3.org/2000/svg' " + c.root + "><rect " + c.rect + "/></svg>";
    const TSvgImportResult r = ImportSvgText(file, d, progress);
    ASSERT_FALSE(r.Failed) << r.Error;
    ASSERT_EQ(d.objects.size(), 1u);
    EXPECT_PT_NEAR(d.objects[0]->Box.FirstEdge, c.box.FirstEdge, 1e-9);
    EXPECT_PT_NEAR(d.objects[0]->Box.SecondEdge, c.box.SecondEdge, 1e-9);
}

// Millimetres per pixel at 96 pixels per inch, about 0.2646.
constexpr double kPx = 25.4 / 96;

INSTANTIATE_TEST_SUITE_P(
    Table, SvgUnitsTest,
    testing::Values(
        // Without a size one unit is one pixel at 96 per inch.
        UnitCase{"NoSizeIsPixels", "", "width='96' height='48'", {{0, -12.7}, {25.4, 0}}},
        UnitCase{"SizeWithoutViewBoxKeepsPixels",
                 "width='100mm' height='100mm'",
                 "width='96' height='96'",
                 {{0, -25.4}, {25.4, 0}}},
        UnitCase{"Millimetres",
                 "width='100mm' height='100mm' viewBox='0 0 100 100'",
                 "width='50' height='50'",
                 {{0, -50}, {50, 0}}},
        UnitCase{"HundredthsOfAMillimetre",
                 "width='100mm' height='100mm' viewBox='0 0 10000 10000'",
                 "width='5000' height='5000'",
                 {{0, -50}, {50, 0}}},
        UnitCase{"Centimetres",
                 "width='10cm' height='10cm' viewBox='0 0 100 100'",
                 "width='50' height='50'",
                 {{0, -50}, {50, 0}}},
        UnitCase{"Inches",
                 "width='2in' height='2in' viewBox='0 0 25.4 25.4'",
                 "width='25' height='25'",
                 {{0, -50}, {50, 0}}},
        UnitCase{"Points",
                 "width='72pt' height='72pt' viewBox='0 0 72 72'",
                 "width='36' height='36'",
                 {{0, -12.7}, {12.7, 0}}},
        UnitCase{"Picas",
                 "width='6pc' height='6pc' viewBox='0 0 6 6'",
                 "width='3' height='3'",
                 {{0, -12.7}, {12.7, 0}}},
        UnitCase{"PixelsNamed",
                 "width='192px' height='192px' viewBox='0 0 96 96'",
                 "width='48' height='48'",
                 {{0, -96 * kPx}, {96 * kPx, 0}}},
        UnitCase{"ViewBoxOriginMovesToTheCorner",
                 "width='100mm' height='100mm' viewBox='10 20 100 100'",
                 "x='10' y='20' width='50' height='50'",
                 {{0, -50}, {50, 0}}},
        UnitCase{
            "ViewBoxAloneIsPixels", "viewBox='0 0 96 96'", "width='96' height='96'", {{0, -25.4}, {25.4, 0}}},
        UnitCase{"RelativeSizeIsLikeNone",
                 "width='100%' height='100%' viewBox='0 0 96 96'",
                 "width='96' height='96'",
                 {{0, -25.4}, {25.4, 0}}},
        UnitCase{"WidthAloneGivesTheHeight",
                 "width='100mm' viewBox='0 0 200 100'",
                 "width='100' height='100'",
                 {{0, -50}, {50, 0}}},
        // A viewport of other proportions: the viewBox is fitted whole and centred.
        UnitCase{"MeetCentres",
                 "width='200mm' height='100mm' viewBox='0 0 100 100'",
                 "width='50' height='50'",
                 {{50, -50}, {100, 0}}},
        UnitCase{"MinAlignsLeft",
                 "width='200mm' height='100mm' viewBox='0 0 100 100' preserveAspectRatio='xMinYMid'",
                 "width='50' height='50'",
                 {{0, -50}, {50, 0}}},
        UnitCase{"MaxAlignsRight",
                 "width='200mm' height='100mm' viewBox='0 0 100 100' preserveAspectRatio='xMaxYMax meet'",
                 "width='50' height='50'",
                 {{100, -50}, {150, 0}}},
        UnitCase{"SliceFills",
                 "width='200mm' height='100mm' viewBox='0 0 100 100' preserveAspectRatio='xMinYMin slice'",
                 "width='50' height='50'",
                 {{0, -100}, {100, 0}}},
        UnitCase{"NoneStretches",
                 "width='200mm' height='100mm' viewBox='0 0 100 100' preserveAspectRatio='none'",
                 "width='50' height='50'",
                 {{0, -50}, {100, 0}}},
        // A broken viewBox is left aside: pixels.
        UnitCase{"BrokenViewBox",
                 "width='100mm' height='100mm' viewBox='0 0 0 100'",
                 "width='96' height='96'",
                 {{0, -25.4}, {25.4, 0}}},
        UnitCase{"ViewBoxNotNumbers",
                 "width='100mm' height='100mm' viewBox='a b c d'",
                 "width='96' height='96'",
                 {{0, -25.4}, {25.4, 0}}}),
    [](const testing::TestParamInfo<UnitCase>& p) { return p.param.name; });

TEST(SvgUnitsTest, MillimetreOptionReadsUserUnitsAsMillimetres) {
    Drawing d;
    NullProgress progress;
    // With TSvgUnits::Millimetres the root's size and viewBox are not applied: cx = 20 stays 20 mm
    // even though the viewBox starts at x = 10 and is 10000 units wide.
    const TSvgImportResult r = ImportSvgText(
        "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' viewBox='10 0 10000 10000'>"
        "<circle cx='20' cy='5' r='5'/></svg>",
        d, progress, 200, nullptr, TSvgUnits::Millimetres);
    ASSERT_FALSE(r.Failed) << r.Error;
    auto* circle = d.At<TCerchio2D>(0);
    ASSERT_NE(circle, nullptr);
    // Control point 0 is the centre, mirrored to (20, -5); point 1 lies one radius of 5 along +x.
    EXPECT_PT_NEAR(circle->ControlPoints.Get(0), Point2D(20, -5), 1e-12);
    EXPECT_PT_NEAR(circle->ControlPoints.Get(1), Point2D(25, -5), 1e-12);
}

TEST(SvgUnitsTest, CirclesAndArcsScaleWithTheFile) {
    Drawing d;
    NullProgress progress;
    // 10 cm over a viewBox of 1000 is 0.1 mm per unit: centre (200, 100) becomes (20, -10) and
    // radius 50 becomes 5.
    const TSvgImportResult r = ImportSvgText(
        "<svg xmlns='http://www.w3.org/2000/svg' width='10cm' height='10cm' viewBox='0 0 1000 1000'>"
        "<circle cx='200' cy='100' r='50'/><path d='M0 0 A 100 100 0 0 1 200 0'/></svg>",
        d, progress);
    ASSERT_FALSE(r.Failed) << r.Error;
    auto* circle = d.At<TCerchio2D>(0);
    ASSERT_NE(circle, nullptr);
    EXPECT_PT_NEAR(circle->ControlPoints.Get(0), Point2D(20, -10), 1e-12);
    EXPECT_PT_NEAR(circle->ControlPoints.Get(1), Point2D(25, -10), 1e-12);
    auto* arc = d.At<TArco2D>(1);
    ASSERT_NE(arc, nullptr);
    // The arc spans 200 units, 20 mm; its parameter 0 lands at the SVG end (200, 0), giving (20,
    // 0), and parameter 1 at the start (0, 0).
    EXPECT_PT_NEAR(arc->PointAt(0), Point2D(20, 0), 1e-9);
    EXPECT_PT_NEAR(arc->PointAt(1), Point2D(0, 0), 1e-9);
}

struct LengthCase {
    std::string name;
    std::string text;
    // Empty when SvgLengthMm is expected to reject the text.
    std::optional<double> mm;
};

class SvgLengthTest : public testing::TestWithParam<LengthCase> {};

TEST_P(SvgLengthTest, InMillimetres) {
    const std::optional<double> mm = SvgLengthMm(GetParam().text);
    // Acceptance must agree first; the values are compared only when both sides hold one.
    ASSERT_EQ(mm.has_value(), GetParam().mm.has_value());
    if (mm) {
        EXPECT_NEAR(*mm, *GetParam().mm, 1e-12);
    }
}

// Worked values: a bare number is pixels, so 96 gives 25.4 mm; 2 in gives 50.8; 72 pt and 6 pc
// each give 25.4; blanks around the text, a leading plus and an exponent are accepted.
// Percentages, em, negative lengths, unknown units, empty text and words give no value.
INSTANTIATE_TEST_SUITE_P(
    Table, SvgLengthTest,
    testing::Values(LengthCase{"Bare", "96", 25.4}, LengthCase{"Px", "48px", 12.7},
                    LengthCase{"Mm", "50mm", 50}, LengthCase{"Cm", "5cm", 50}, LengthCase{"In", "2in", 50.8},
                    LengthCase{"Pt", "72pt", 25.4}, LengthCase{"Pc", "6pc", 25.4},
                    LengthCase{"Blanks", " 1.5e1mm ", 15}, LengthCase{"Plus", "+3mm", 3},
                    LengthCase{"Percent", "100%", std::nullopt}, LengthCase{"Em", "3em", std::nullopt},
                    LengthCase{"Negative", "-5mm", std::nullopt},
                    LengthCase{"UnknownUnit", "5furlong", std::nullopt},
                    LengthCase{"Empty", "", std::nullopt}, LengthCase{"Text", "auto", std::nullopt}),
    [](const testing::TestParamInfo<LengthCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornik

namespace vornik {
namespace {

// ---- ellipses, hidden elements and definitions ----

struct ShownCase {
    std::string name;
    std::string body;
    std::size_t objects;  // what is drawn
    // Left unchecked when the count is zero, as the test returns before the boxes.
    TRect2D box;          // of all of it (1 unit = 1 mm, y mirrored); the empty box for nothing
};

class SvgShownTest : public testing::TestWithParam<ShownCase> {};

// Imports with one user unit per millimetre, then checks the object count and the union of all
// object boxes; the 0.01 tolerance covers ellipses drawn as polylines.
TEST_P(SvgShownTest, DrawsWhatTheFileShows) {
    const ShownCase& c = GetParam();
    TSvgImportResult r;
    Drawing d = Import(c.body, &r);
    ASSERT_FALSE(r.Failed) << r.Error;
    ASSERT_EQ(d.objects.size(), c.objects);
    if (d.objects.empty()) return;
    TRect2D box = d.objects[0]->Box;
    // The union starts from object 0's box, so including it again in the loop changes nothing.
    for (const auto& o : d.objects)
        box = {{std::min(box.FirstEdge.X, o->Box.FirstEdge.X), std::min(box.FirstEdge.Y, o->Box.FirstEdge.Y)},
               {std::max(box.SecondEdge.X, o->Box.SecondEdge.X),
                std::max(box.SecondEdge.Y, o->Box.SecondEdge.Y)}};
    EXPECT_PT_NEAR(box.FirstEdge, c.box.FirstEdge, 0.01);
    EXPECT_PT_NEAR(box.SecondEdge, c.box.SecondEdge, 0.01);
}

// A 10 x 10 square at the origin, landing at (0, -10) to (10, 0); cases about hidden content add
// it so something is drawn.
const std::string kSquare = "<rect x='0' y='0' width='10' height='10'/>";

// Worked cases: the transformed ellipse, rotated 90 degrees, spans 4 in x and 8 in y about (50,
// 50), giving x 46 to 54 and y -58 to -42. With x = 5 and scale(2), the 10 x 10 rect covers x 5 to
// 15 before scaling and 10 to 30 after. A 10-unit viewBox met in a 50 x 20 use takes scale 2 and
// is centred at (50 - 20) / 2 = 15. The group's rect and unit circle span x 0 to 11 and y -1 to 2;
// y = 10 and translate(100 0) move them to x 100 to 111 and y 9 to 12, mirrored to -12 to -9.
INSTANTIATE_TEST_SUITE_P(
    Table, SvgShownTest,
    testing::Values(
        ShownCase{"Ellipse", "<ellipse cx='20' cy='10' rx='8' ry='4'/>", 2, {{12, -14}, {28, -6}}},
        ShownCase{"EllipseTransformed",
                  "<ellipse cx='0' cy='0' rx='8' ry='4' transform='translate(50 50) rotate(90)'/>",
                  2,
                  {{46, -58}, {54, -42}}},
        ShownCase{
            "EqualRadiiIsACircle", "<ellipse cx='20' cy='10' rx='5' ry='5'/>", 1, {{15, -15}, {25, -5}}},
        ShownCase{"AutoRadius", "<ellipse cx='20' cy='10' rx='5'/>", 1, {{15, -15}, {25, -5}}},
        ShownCase{"ZeroRadiusDrawsNothing",
                  "<ellipse cx='20' cy='10' rx='0' ry='4'/>" + kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        ShownCase{"DefsNotDrawn",
                  "<defs><marker id='arrow'><path d='M0 0 L100 50 L0 100 z'/></marker>"
                  "<g id='part'><circle cx='500' cy='500' r='5'/></g></defs>" +
                      kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        ShownCase{"SymbolClipMaskPatternNotDrawn",
                  "<symbol id='s'><rect width='500' height='500'/></symbol>"
                  "<clipPath id='c'><rect width='500' height='500'/></clipPath>"
                  "<mask id='m'><rect width='500' height='500'/></mask>"
                  "<pattern id='p' width='5' height='5'><path d='M0 0 L500 500'/></pattern>" +
                      kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        ShownCase{"DisplayNoneShape",
                  "<rect x='100' y='100' width='5' height='5' display='none'/>" + kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        ShownCase{"DisplayNoneGroupHidesChildren",
                  "<g style='display:none'><g><rect x='100' y='100' width='5' height='5'/></g>"
                  "<circle cx='200' cy='200' r='5' display='inline'/></g>" +
                      kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        ShownCase{"VisibilityHiddenShape",
                  "<circle cx='200' cy='200' r='5' style='visibility:hidden'/>" + kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        // visibility is inherited, and a child may show itself again.
        ShownCase{"VisibilityVisibleInsideHidden",
                  "<g visibility='hidden'><rect x='100' y='100' width='5' height='5'/>"
                  "<rect x='20' y='0' width='5' height='5' visibility='visible'/></g>" +
                      kSquare,
                  2,
                  {{0, -10}, {25, 0}}},
        // A use draws the element it refers to, moved by its x and y after its own transform.
        ShownCase{"UseOfAShape",
                  "<defs><rect id='r' width='10' height='5'/></defs><use href='#r' x='20' y='30'/>",
                  1,
                  {{20, -35}, {30, -30}}},
        ShownCase{"UseOfAShownShapeByXlink",
                  "<rect id='r' width='10' height='10'/><use xlink:href='#r' x='20'/>",
                  2,
                  {{0, -10}, {30, 0}}},
        ShownCase{
            "UseTransformBeforeItsPosition",
            "<defs><rect id='r' width='10' height='10'/></defs><use href='#r' x='5' transform='scale(2)'/>",
            1,
            {{10, -20}, {30, 0}}},
        ShownCase{"UseOfAGroupInsideAMovedGroup",
                  "<defs><g id='g'><rect width='2' height='2'/><circle cx='10' cy='0' r='1'/></g></defs>"
                  "<g transform='translate(100 0)'><use href='#g' y='10'/></g>",
                  2,
                  {{100, -12}, {111, -9}}},
        ShownCase{"UseOfASymbol",
                  "<symbol id='s'><rect width='4' height='4'/></symbol><use href='#s' x='10' y='10'/>",
                  1,
                  {{10, -14}, {14, -10}}},
        // The viewBox meets the use's 50 x 20: scale 2, centred across.
        ShownCase{"SymbolViewBoxFitsTheUseSize",
                  "<symbol id='s' viewBox='0 0 10 10'><rect width='10' height='10'/></symbol>"
                  "<use href='#s' width='50' height='20'/>",
                  1,
                  {{15, -20}, {35, 0}}},
        ShownCase{"UseOfAUse",
                  "<defs><rect id='r' width='1' height='1'/><use id='u' href='#r' x='5'/></defs>"
                  "<use href='#u' x='5'/>",
                  1,
                  {{10, -1}, {11, 0}}},
        ShownCase{"UseBeforeWhatItRefersTo",
                  "<use href='#later' x='3'/><defs><rect id='later' width='1' height='1'/></defs>",
                  1,
                  {{3, -1}, {4, 0}}},
        ShownCase{"UseNotDisplayed",
                  "<defs><rect id='r' x='50' width='1' height='1'/></defs><use href='#r' display='none'/>" +
                      kSquare,
                  1,
                  {{0, -10}, {10, 0}}},
        // A group after a skipped one is read as usual.
        ShownCase{"AfterSkippedParts",
                  "<defs><g><g/></g></defs><g display='none'><path d='M0 0 L1 1'/></g>"
                  "<g transform='translate(5 0)'>" +
                      kSquare + "</g>",
                  1,
                  {{5, -10}, {15, 0}}}),
    [](const testing::TestParamInfo<ShownCase>& p) { return p.param.name; });

}  // namespace
}  // namespace vornik
