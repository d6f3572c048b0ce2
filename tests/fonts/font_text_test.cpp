/*
 * Tests turning text into polylines. SplitTextLines decodes UTF-8 into lines, TOutlineFont looks
 * up an installed outline font, and TTesto2Container lays the lines out either as closed contours
 * from that font or as open strokes from a stroke font. The helpers Paths and BoxOf read the
 * container's polylines through its model transform. The tests then compare boxes, signed areas
 * and point counts with font metrics and with each other. Further groups check font lookup errors,
 * that contours nest the way the machining code and the laser cut expect, placement, and a table
 * of edge cases run on both kinds of text.
 */
#include "fonts/font_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "config/paths.h"
#include "fonts/outline_font.h"
#include "machining/chain_drawing.h"
#include "machining/nesting.h"
#include "model/drawing.h"
#include "model/vector_text.h"
#include "test_support.h"
#include "toolpath/laser_cut.h"

using namespace vornik;

namespace {

// The program folder. Stroke fonts are looked up under it, in the SFonts subfolder used below.
const std::filesystem::path kShare = ProgramFolder();
constexpr const char* kDejaVuFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

const TOutlineFont& DejaVu() {
    // The font is built once, on first use, and never deleted, so the returned reference stays
    // valid for the whole test run.
    static const TOutlineFont* font = new TOutlineFont(TFontSpec::Parse("DejaVu Sans"));
    return *font;
}

const TVectFont& RomanS() {
    // release() gives up ownership for the same reason: the font lives until the process ends.
    static const TVectFont* font = LoadStrokeFontByName(kShare, "RomanS").release();
    return *font;
}

// Zero by default. BoxOf starts an inverted box instead, so that the first point sets every side.
struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;
    double Width() const { return right - left; }
    double Height() const { return top - bottom; }
};

// The points of the container's polylines through its transformation.
std::vector<std::vector<TPoint2D>> Paths(const TTextGeometry& g) {
    std::vector<std::vector<TPoint2D>> paths;
    // Text that produced no container yields no paths.
    if (!g.Container) return paths;
    const TMatrix4 m = g.Container->GetModelTransform();
    g.Container->Objects.ForEach([&](const TGraphicObject& o) {
        // The reference form of dynamic_cast throws std::bad_cast for any object that is not a
        // TPolyline2D, so every child is expected to be one.
        const auto& poly = dynamic_cast<const TPolyline2D&>(o);
        std::vector<TPoint2D> pts;
        for (const TPoint2D& p : poly.ControlPoints.Points())
            pts.push_back(CartesianPoint2D(m.TransformPoint2D(p)));
        paths.push_back(std::move(pts));
    });
    return paths;
}

Box BoxOf(const std::vector<std::vector<TPoint2D>>& paths) {
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const auto& path : paths)
        for (const TPoint2D& p : path) {
            b.left = std::min(b.left, p.X);
            b.bottom = std::min(b.bottom, p.Y);
            b.right = std::max(b.right, p.X);
            b.top = std::max(b.top, p.Y);
        }
    return b;
}

double SignedArea(const std::vector<TPoint2D>& pts) {
    double a = 0;
    // Consecutive pairs only, with no wrap from last to first. The outline paths repeat their
    // first point, as the Hello test checks, so the result is their full area.
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) a += pts[i].X * pts[i + 1].Y - pts[i + 1].X * pts[i].Y;
    return a / 2;  // positive: counter-clockwise
}

// Settings are taken by value, so the default argument is a fresh container with default height 10
// and spacing 2.
TTextGeometry Outline(const std::string& text, TTesto2Container settings = {}) {
    return settings.TrueTypeToContainer(SplitTextLines(text), DejaVu());
}

TTextGeometry StrokeText(const std::string& text, TTesto2Container settings = {}) {
    return settings.StrokeTextToContainer(SplitTextLines(text), RomanS());
}

}  // namespace

// ---- lines of text ----

TEST(SplitTextLines, BreaksAtEveryKindOfLineEnd) {
    // "\r\n" counts as a single break, and a lone "\r" is a break too.
    EXPECT_EQ(SplitTextLines("a\nb\r\nc\rd"), (std::vector<std::u32string>{U"a", U"b", U"c", U"d"}));
    // A trailing break yields a final empty line, and empty text yields one empty line.
    EXPECT_EQ(SplitTextLines("a\n"), (std::vector<std::u32string>{U"a", U""}));
    EXPECT_EQ(SplitTextLines(""), (std::vector<std::u32string>{U""}));
    // Two-, three- and four-byte sequences each decode to one character.
    EXPECT_EQ(SplitTextLines("\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"), (std::vector<std::u32string>{U"é中😀"}));
}

TEST(SplitTextLines, RejectsBytesThatAreNotUtf8) {
    // Each string breaks UTF-8 in a different way. Each must throw TextError rather than be passed
    // through or replaced.
    for (const char* bad :
         {"\xC3", "a\xE4\xB8", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "\x80", "\xE9t\xE9"}) {
        EXPECT_THROW(SplitTextLines(bad), TextError) << bad;
    }
}

TEST(DescribeCharacter, GivesTheCodeAndTheCharacter) {
    EXPECT_EQ(DescribeCharacter(U'中'), "U+4E2D '中'");
    EXPECT_EQ(DescribeCharacter(0x1F600), "U+1F600 '😀'");
    // A control character gets only its code, with no quoted character.
    EXPECT_EQ(DescribeCharacter(7), "U+0007");
}

// ---- finding fonts ----

TEST(OutlineFont, FindsFamilyStyleAndFile) {
    EXPECT_EQ(DejaVu().Family(), "DejaVu Sans");
    EXPECT_EQ(DejaVu().Style(), "Book");
    // The family matches regardless of case, and the style follows a colon.
    TOutlineFont bold(TFontSpec::Parse("dejavu sans:bold"));
    EXPECT_EQ(bold.Style(), "Bold");
    TFontSpec boldItalic;
    boldItalic.Family = "DejaVu Sans";
    boldItalic.Bold = boldItalic.Italic = true;
    // The Bold and Italic flags together select the font's "Bold Oblique" style.
    EXPECT_EQ(TOutlineFont(boldItalic).Style(), "Bold Oblique");
    // A path given as the spec loads that file and reports the family stored in it.
    TOutlineFont file(TFontSpec::Parse(kDejaVuFile));
    EXPECT_EQ(file.Family(), "DejaVu Sans");
    EXPECT_EQ(file.File(), kDejaVuFile);
}

TEST(OutlineFont, ParsesFamilyStyleAndPaths) {
    const TFontSpec a = TFontSpec::Parse("DejaVu Serif:Bold Italic");
    EXPECT_EQ(a.Family, "DejaVu Serif");
    EXPECT_EQ(a.Style, "Bold Italic");
    EXPECT_TRUE(a.File.empty());
    // A spec with a font file extension is taken as a file, whether the extension is upper or
    // lower case and whether or not there is a folder.
    EXPECT_EQ(TFontSpec::Parse("fonts/My.TTF").File, "fonts/My.TTF");
    EXPECT_EQ(TFontSpec::Parse("x.otf").File, "x.otf");
}

namespace {

// Returns the FontError text, or "(no error)" when the font loads. A failing EXPECT_EQ then shows
// what happened.
std::string FontErrorOf(const std::string& wanted) {
    try {
        TOutlineFont font(TFontSpec::Parse(wanted));
    } catch (const FontError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(OutlineFont, MissingFamilyStyleOrFileIsAClearError) {
    // fontconfig would hand out a substitute; the text must not silently change font.
    EXPECT_EQ(FontErrorOf("No Such Family 123"), "font \"No Such Family 123\" is not installed");
    const std::string style = FontErrorOf("DejaVu Sans:Gothic");
    // The style error lists the styles the family does have, so it is checked by its prefix and by
    // containing Bold.
    EXPECT_EQ(style.rfind("font \"DejaVu Sans\" has no style \"Gothic\" (it has: ", 0), 0u) << style;
    EXPECT_NE(style.find("Bold"), std::string::npos) << style;
    EXPECT_EQ(FontErrorOf("/nonexistent/font.ttf"), "/nonexistent/font.ttf: font file not found");
    EXPECT_EQ(FontErrorOf(""), "no font given");
}

TEST(OutlineFont, BitmapOnlyAndBrokenFilesAreRefused) {
    test::TempDir dir;
    // A one-glyph BDF font: FreeType reads it, but it has no outlines.
    test::WriteText(
        dir / "tiny.bdf",
        "STARTFONT 2.1\nFONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1\n"
        "SIZE 8 75 75\nFONTBOUNDINGBOX 8 8 0 0\nSTARTPROPERTIES 2\nFONT_ASCENT 8\nFONT_DESCENT 0\n"
        "ENDPROPERTIES\nCHARS 1\nSTARTCHAR A\nENCODING 65\nSWIDTH 500 0\nDWIDTH 8 0\nBBX 8 8 0 0\n"
        "BITMAP\nFF\n81\n81\n81\n81\n81\n81\nFF\nENDCHAR\nENDFONT\n");
    // FreeType can read the BDF, but the font must still be refused because it has no outlines.
    const std::string bitmap = FontErrorOf((dir / "tiny.bdf").string());
    EXPECT_NE(bitmap.find("has no outlines (a bitmap font)"), std::string::npos) << bitmap;
    // A file that is not a font at all gets its own message, with the path in front.
    test::WriteText(dir / "fake.ttf", "not a font at all");
    EXPECT_EQ(FontErrorOf((dir / "fake.ttf").string()),
              (dir / "fake.ttf").string() + ": not a font file that can be read");
}

// ---- outline text ----

TEST(OutlineText, HelloHasSevenClosedContoursAndTwoHoles) {
    const TTextGeometry g = Outline("Hello");
    EXPECT_TRUE(g.Missing.empty());
    const auto paths = Paths(g);
    // H, e (and its eye), l, l, o (and its counter).
    ASSERT_EQ(paths.size(), 7u);
    for (const auto& p : paths) {
        ASSERT_GE(p.size(), 4u);
        // Every contour closes on its first point and has at least four points. No two
        // neighbouring points may coincide.
        EXPECT_EQ(p.front(), p.back());
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            EXPECT_FALSE(p[i] == p[i + 1]) << "zero-length segment";
    }
    // The capital H is exactly the text height; the e and the o dip below
    // the baseline and the l rises above the capitals.
    const Box h = BoxOf({paths[0]});
    EXPECT_NEAR(h.bottom, 0, 1e-9);
    EXPECT_NEAR(h.top, 10, 1e-9);
    const Box all = BoxOf(paths);
    EXPECT_NEAR(all.left, h.left, 1e-12);
    EXPECT_GT(all.left, 0);  // the H keeps its left side bearing
    EXPECT_LT(all.bottom, 0);
    EXPECT_GT(all.bottom, -0.3);
    EXPECT_GT(all.top, 10);
    EXPECT_LT(all.top, 10.6);
    // The result depends on DejaVu Sans Book metrics. With default spacing 2, the four gaps add 8
    // to the letters' ink widths.
    EXPECT_NEAR(all.Width(), 31.34, 0.01);  // ink widths of five letters and four spacings of 2
}

TEST(OutlineText, HolesRunAgainstTheirOutlinesAsTheMachiningNestingExpects) {
    const auto paths = Paths(Outline("Hello"));
    TListaDiCurve curves;
    for (const auto& path : paths) {
        TACurva c;
        c.Closed = true;
        for (const TPoint2D& p : path) c.AddVertex(TAVertice({p.X, p.Y}, {0, 0}));
        curves.push_back(std::move(c));
    }
    int holes = 0;
    // AnalyseNesting with tolerance 0.001 assigns each contour a depth. Depth 1 contours are holes
    // inside a letter.
    for (const auto& group : AnalyseNesting(curves, 0.001))
        for (const auto& nest : group) {
            const double area = SignedArea(paths[static_cast<std::size_t>(nest.CurveIndex)]);
            // Even depth counter-clockwise, odd depth clockwise.
            EXPECT_EQ(area > 0, nest.Depth % 2 == 0) << "contour " << nest.CurveIndex;
            holes += nest.Depth == 1;
        }
    EXPECT_EQ(holes, 2);
}

TEST(OutlineText, LaserCutCutsTheCountersAsInnerPaths) {
    TTextGeometry g = Outline("Hello");
    TPZ_01Cmp2D drawing;
    // The contours are placed at (20, 30) and added with layer -1 before chaining.
    for (auto& p : PlaceTextPolylines(*g.Container, TPoint2D(20, 30))) drawing.AddObject(-1, std::move(p));
    TOpManagerField op(kOpLaserCut);
    TGestioneID ids;
    ChainDrawing(drawing, false, op.Chains, ids);
    ASSERT_EQ(op.Chains.Count(), 7);
    EXPECT_EQ(op.Chains.ClosedCount(), 7);
    op.Params->CompSide = -1;
    op.Params->CompOffset = 0.05;
    op.Params->Method = 1;
    op.Params->FinishCount = 1;
    NullProgress progress;
    // These settings drive the laser cut on the chained contours. Each of the seven closed chains
    // must give one toolpath.
    ASSERT_TRUE(TLaserCut(op, progress, 0.0001, 0.0025).Run().Ok);
    ASSERT_EQ(op.Toolpath.size(), 7u);
    int inner = 0;
    // The low byte of Flags equal to 1 marks a path cut as an inner one.
    for (const auto& path : op.Toolpath) inner += (path.Flags & 0xFF) == 1;
    EXPECT_EQ(inner, 2);  // the eye of the e and the counter of the o
}

TEST(OutlineText, PlacingPutsTheLowerLeftCornerOnThePoint) {
    TTextGeometry g = Outline("Hello");
    const auto placed = PlaceTextPolylines(*g.Container, TPoint2D(20, 30));
    std::vector<std::vector<TPoint2D>> paths;
    for (const auto& p : placed)
        paths.emplace_back(p->ControlPoints.Points().begin(), p->ControlPoints.Points().end());
    // Placing moves the text but keeps its size: only the lower-left corner changes.
    const Box b = BoxOf(paths), original = BoxOf(Paths(g));
    EXPECT_NEAR(b.left, 20, 1e-9);
    EXPECT_NEAR(b.bottom, 30, 1e-9);
    EXPECT_NEAR(b.Width(), original.Width(), 1e-9);
    EXPECT_NEAR(b.Height(), original.Height(), 1e-9);
}

TEST(OutlineText, SecondLetterStartsOneSpacingAfterTheInkOfTheFirst) {
    TTesto2Container s;
    s.CharSpacing = 3;
    const auto paths = Paths(Outline("AA", s));
    ASSERT_EQ(paths.size(), 4u);  // each A: outline and its counter
    const Box first = BoxOf({paths[0], paths[1]}), second = BoxOf({paths[2], paths[3]});
    EXPECT_NEAR(first.Height(), 10, 1e-9);
    EXPECT_NEAR(second.Height(), 10, 1e-9);
    // The pen moves by the ink width; the glyph keeps its left side bearing.
    EXPECT_NEAR(second.left - first.left, first.Width() + 3, 1e-9);
}

TEST(OutlineText, SpacesAdvanceByTheInkOfZero) {
    TTesto2Container s;
    const Box zero = BoxOf(Paths(Outline("0", s)));
    const double h1 = BoxOf(Paths(Outline("H H", s))).Width(), h2 = BoxOf(Paths(Outline("H  H", s))).Width();
    // Each extra space adds the ink width of "0" plus one CharSpacing. A tab is measured the same
    // way as a single space.
    EXPECT_NEAR(h2 - h1, zero.Width() + s.CharSpacing, 1e-9);
    // A tab is white space too.
    EXPECT_NEAR(BoxOf(Paths(Outline("H\tH", s))).Width(), h1, 1e-9);
}

TEST(OutlineText, StepsCutEveryArcIntoThatManySegments) {
    TTesto2Container one, six;
    one.SplineSteps = 1;
    six.SplineSteps = 6;
    const auto o1 = Paths(Outline("o", one)), o6 = Paths(Outline("o", six));
    ASSERT_EQ(o1.size(), 2u);
    ASSERT_EQ(o6.size(), 2u);
    // The outline of an o is made of arcs only: six times the segments (the
    // closing point is shared).
    EXPECT_EQ(o6[0].size() - 1, 6 * (o1[0].size() - 1));
    // Straight glyphs do not change.
    EXPECT_EQ(Paths(Outline("l", one))[0].size(), Paths(Outline("l", six))[0].size());
}

TEST(OutlineText, ScriptsOtherThanLatinComeOut) {
    const TTextGeometry g = Outline("Ωж");
    EXPECT_TRUE(g.Missing.empty());
    EXPECT_GE(g.PolylineCount(), 2);
}

TEST(OutlineText, BoldIsWiderThanBook) {
    TTesto2Container s;
    TOutlineFont bold(TFontSpec::Parse("DejaVu Sans:Bold"));
    const double book = BoxOf(Paths(Outline("Hello", s))).Width();
    const double wide = BoxOf(Paths(s.TrueTypeToContainer(SplitTextLines("Hello"), bold))).Width();
    EXPECT_GT(wide, book + 1);
}

TEST(OutlineText, NoLinesGiveNoContainer) {
    // An empty list of lines gives no container at all. A text of white space only gives an empty
    // one, as NothingToPlace shows.
    EXPECT_FALSE(TTesto2Container().TrueTypeToContainer({}, DejaVu()).Container);
}

// ---- stroke text ----

TEST(StrokeText, GlyphCellOfTheFirstLineEndsAtZero) {
    const auto paths = Paths(StrokeText("b"));
    ASSERT_FALSE(paths.empty());
    const Box b = BoxOf(paths);
    // The b rises to the capital height: the top of the cell.
    EXPECT_NEAR(b.top, 0, 1e-9);
    EXPECT_NEAR(b.bottom, -10, 1e-9);
}

TEST(StrokeText, PolylinesAreOpenAndFollowTheGlyphs) {
    TTesto2Container s;
    s.TextHeight = 5;
    s.CharSpacing = 1;
    const TTextGeometry g = StrokeText("HT", s);
    const TVectChar& H = *RomanS().Glyph('H');
    const TVectChar& i = *RomanS().Glyph('T');
    // Each stroke of each glyph becomes one open polyline.
    ASSERT_EQ(g.PolylineCount(), static_cast<int>(H.Strokes.size() + i.Strokes.size()));
    const auto paths = Paths(g);
    for (const auto& p : paths) EXPECT_FALSE(p.front() == p.back());
    const Box b = BoxOf(paths);
    // The extents are the glyph metrics times the height; the T starts at
    // the H's right edge plus the spacing.
    EXPECT_NEAR(b.left, 5 * H.Extension.FirstEdge.X, 1e-9);
    EXPECT_NEAR(b.right, 5 * H.Extension.SecondEdge.X + 1 + 5 * i.Extension.SecondEdge.X, 1e-9);
    EXPECT_NEAR(b.bottom, -5 + 5 * std::min(H.Extension.FirstEdge.Y, i.Extension.FirstEdge.Y), 1e-9);
    EXPECT_NEAR(b.top, -5 + 5 * std::max(H.Extension.SecondEdge.Y, i.Extension.SecondEdge.Y), 1e-9);
}

TEST(StrokeText, LinesAreHeightPlusLineSpacingApartEvenWhenEmpty) {
    TTesto2Container s;
    s.LineSpacing = 3;
    const Box one = BoxOf(Paths(StrokeText("H", s)));
    const Box two = BoxOf(Paths(StrokeText("H\nH", s)));
    const Box gap = BoxOf(Paths(StrokeText("H\n\nH", s)));
    // With height 10 and LineSpacing 3, lines sit 13 apart. An empty line still takes its place,
    // so the third line is 26 down.
    EXPECT_NEAR(two.bottom, one.bottom - 13, 1e-9);
    EXPECT_NEAR(gap.bottom, one.bottom - 26, 1e-9);
    EXPECT_NEAR(two.top, one.top, 1e-9);
}

TEST(StrokeText, MissingCharactersAdvanceAndAreReported) {
    TTesto2Container s;
    const TTextGeometry g = StrokeText("H€ H", s);
    ASSERT_EQ(g.Missing, std::vector<char32_t>{U'€'});  // the space is not reported
    EXPECT_EQ(g.MissingMessage(), "the font has no glyph for U+20AC '€'");
    const Box withGap = BoxOf(Paths(g)), plain = BoxOf(Paths(StrokeText("HH", s)));
    // The missing € and the space each advance 0.4·10 + 2 = 6, so the text grows by 12 over "HH".
    EXPECT_NEAR(withGap.Width() - plain.Width(), 2 * (0.4 * 10 + 2), 1e-9);
}

TEST(StrokeText, FontsAreFoundByNameOrFile) {
    // Stroke font names are matched regardless of case, and a full path to a .fnd file works as
    // well.
    EXPECT_GE(StrokeFontFiles(kShare).size(), 8u);
    EXPECT_TRUE(LoadStrokeFontByName(kShare, "romans"));
    EXPECT_TRUE(LoadStrokeFontByName(kShare, (kShare / "SFonts" / "GothicE.fnd").string()));
    try {
        LoadStrokeFontByName(kShare, "Nope");
        FAIL();
    } catch (const TextError& e) {
        // An unknown name throws TextError listing the available fonts. The list is checked by its
        // start only.
        EXPECT_EQ(
            std::string(e.what()).rfind("stroke font \"Nope\" not found (there are GothicE, ItalicC", 0), 0u)
            << e.what();
    }
    EXPECT_THROW(LoadStrokeFontByName(kShare, "/no/such.fnd"), TextError);
}

TEST(StrokeText, PolylinesForOneLineStartAtThePen) {
    TTesto2Container s;
    std::vector<std::unique_ptr<TPolyline2D>> out;
    // For an empty line nothing is drawn and the pen's X is returned unchanged.
    EXPECT_NEAR(s.StrokeTextPolylines(U"", 7, 8, RomanS(), out), 7, 0);
    EXPECT_TRUE(out.empty());
    const double end = s.StrokeTextPolylines(U"I", 7, 8, RomanS(), out);
    ASSERT_FALSE(out.empty());
    // The returned value is the pen's next X: 7, plus 10 times the I's right edge, plus spacing 2.
    EXPECT_NEAR(end, 7 + 10 * RomanS().Glyph('I')->Extension.SecondEdge.X + 2, 1e-9);
    // Here Y 8 is where glyph y 0 lands, so a top at glyph y 1.0 sits at 8 + 10.
    EXPECT_NEAR(CartesianPoint2D(out[0]->ControlPoints.Get(0)).Y, 8 + 10 * 1.0, 1e-9);  // the I's top
}

// ---- edge cases of both kinds ----

namespace {

enum class Kind { Outline, Stroke };

struct EdgeCase {
    const char* name;
    Kind kind;
    const char* text;
    double angle;
    double spacing;
    std::function<void(const TTextGeometry&, const TTextGeometry& reference)> check;
    // Each case is compared with this text laid out in a default container, not in the case's own
    // settings.
    const char* referenceText = "HH";  // laid out with the default settings
};

// Lets gtest print a case by its name rather than as raw bytes.
void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

TTextGeometry Make(Kind kind, const std::string& text, TTesto2Container s) {
    return kind == Kind::Outline ? Outline(text, s) : StrokeText(text, s);
}

class TextEdgeCases : public ::testing::TestWithParam<EdgeCase> {};

}  // namespace

TEST_P(TextEdgeCases, Hold) {
    const EdgeCase& c = GetParam();
    TTesto2Container s;
    s.TextAngle = c.angle;
    s.CharSpacing = c.spacing;
    // Only TextAngle and CharSpacing come from the case. The check receives both the case's
    // geometry and the reference geometry.
    c.check(Make(c.kind, c.text, s), Make(c.kind, c.referenceText, TTesto2Container{}));
}

namespace {

// Turned a quarter counter-clockwise the text runs up with its first
// baseline (outline) or cell top (stroke) on the Y axis.
void RunsUpwards(const TTextGeometry& g, const TTextGeometry& reference) {
    // A quarter turn counter-clockwise maps (x, y) to (−y, x). The new left is therefore minus the
    // reference's top, and the new bottom is the reference's left.
    const Box b = BoxOf(Paths(g)), r = BoxOf(Paths(reference));
    EXPECT_NEAR(b.left, -r.top, 1e-9);
    EXPECT_NEAR(b.right, -r.bottom, 1e-9);
    EXPECT_NEAR(b.bottom, r.left, 1e-9);
    EXPECT_NEAR(b.top, r.right, 1e-9);
}

// With no spacing the second H starts where the first one's advance ends.
void Touching(const TTextGeometry& g, const TTextGeometry& reference) {
    const Box b = BoxOf(Paths(g)), r = BoxOf(Paths(reference));
    // HH has one gap, and the reference uses the default spacing 2, so with spacing 0 the width is
    // 2 less.
    EXPECT_NEAR(b.Width(), r.Width() - 2, 1e-9);
}

// A break at the end adds an empty line that draws nothing.
void SameAsWithoutBreak(const TTextGeometry& g, const TTextGeometry& reference) {
    // The paths must be identical point for point. The trailing empty line adds nothing and
    // reports nothing missing.
    EXPECT_EQ(Paths(g), Paths(reference));
    EXPECT_TRUE(g.Missing.empty());
}

void MissingOneCharacter(const TTextGeometry& g, const TTextGeometry&) {
    ASSERT_EQ(g.Missing.size(), 1u);
    EXPECT_EQ(g.MissingMessage().rfind("the font has no glyph for U+", 0), 0u);
}

// Outline text drops a missing character without moving the pen, so H中H lays out exactly like HH.
// Stroke text instead advances, as the € test shows.
void OutlineSkipsWithoutAdvancing(const TTextGeometry& g, const TTextGeometry& reference) {
    MissingOneCharacter(g, reference);
    EXPECT_EQ(Paths(g), Paths(reference));
}

void NothingToPlace(const TTextGeometry& g, const TTextGeometry&) {
    // Unlike an empty list of lines, these texts still give a container, but one with no
    // polylines.
    ASSERT_TRUE(g.Container);
    EXPECT_EQ(g.PolylineCount(), 0);
    EXPECT_TRUE(g.Missing.empty());
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    FontText, TextEdgeCases,
    ::testing::Values(EdgeCase{"outline_angle_90", Kind::Outline, "HH", 90, 2, RunsUpwards},
                      EdgeCase{"stroke_angle_90", Kind::Stroke, "HH", 90, 2, RunsUpwards},
                      EdgeCase{"outline_spacing_0", Kind::Outline, "HH", 0, 0, Touching},
                      EdgeCase{"stroke_spacing_0", Kind::Stroke, "HH", 0, 0, Touching},
                      EdgeCase{"outline_trailing_break", Kind::Outline, "HH\n", 0, 2, SameAsWithoutBreak},
                      EdgeCase{"stroke_trailing_break", Kind::Stroke, "HH\r\n", 0, 2, SameAsWithoutBreak},
                      EdgeCase{"outline_missing_character", Kind::Outline, "H中H", 0, 2,
                               OutlineSkipsWithoutAdvancing},
                      EdgeCase{"stroke_missing_character", Kind::Stroke, "H中H", 0, 2, MissingOneCharacter},
                      EdgeCase{"outline_only_spaces", Kind::Outline, "  \n\t", 0, 2, NothingToPlace},
                      EdgeCase{"stroke_empty", Kind::Stroke, "", 0, 2, NothingToPlace}),
    [](const auto& param) { return std::string(param.param.name); });

// A missing font is refused before any text is made (see OutlineFont above);
// a font without the capital A scales by the capital height it declares, or
// (as DejaVu, which declares none) by its ascender.
TEST(OutlineText, CapitalHeightStandsInForTheA) {
    // These two values fix the scale from font units to text height: 10 units of height span 1901
    // of 2048 font units.
    EXPECT_EQ(DejaVu().CapHeight(), 1901);
    EXPECT_EQ(DejaVu().UnitsPerEm(), 2048);
}
