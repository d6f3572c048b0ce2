/*
 * Tests for the G-code writer. Writer builds one from a post given as INI text, sets a job with
 * feed 1500, plunge 300 and safe Z 5, and begins a program with no start point. Tests then check
 * the exact text of words, moves, sections and expanded templates. The writer keeps modal state
 * between calls: last coordinates, feed, G code and block number. So the order of calls in each
 * test matters, and WriteSection and ResetModal are shown to make words be written again. One test
 * reads the writer's blocks back with a reader built from the same post, and the last group checks
 * that NewRun gives runs that share the post but keep their own state and output.
 */
#include "nc/gcode_reader.h"
#include "nc/gcode_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

using namespace vornik;

namespace {

TScriveGCode Writer(const std::string& post) {
    TScriveGCode w;
    w.LoadFrom(IniFile::Parse(post), "Test", true, 0.0001);
    TGCodeJob job;
    job.Feedrate = 1500;
    job.PlungeRate = 300;
    job.ZSafe = 5;
    w.SetJob(job);
    w.BeginProgram(nullptr);
    return w;
}

// Line makes a straight vertex at z 0 by default, and Arc makes one of the given kind ending at
// (x, y) about centre (cx, cy).
TAVertice3d Line(double x, double y, double z = 0) { return TAVertice3d(TSpacePoint{x, y, z}); }
TAVertice3d Arc(int kind, double x, double y, double cx, double cy) {
    return TAVertice3d(kind, TSpacePoint{x, y, 0}, TSpacePoint{cx, cy, 0}, 0);
}

}  // namespace

// With DelZero, 12 keeps its point as "X12."; with MM_FormatAxis=1.0 there are no decimals and 100
// is written bare. Without DelZero the default three decimals stay.
TEST(GCodeWriter, ZeroRemoval) {
    auto w = Writer("[Default]\nDelZero=1\n");
    EXPECT_EQ(w.AxisWord(0, 12.5), "X12.5");
    EXPECT_EQ(w.AxisWord(0, 12), "X12.");
    EXPECT_EQ(w.AxisWord(1, -0.5), "Y-0.5");
    auto whole = Writer("[Default]\nDelZero=1\n[Units]\nMM_FormatAxis=1.0\n");
    EXPECT_EQ(whole.AxisWord(0, 100), "X100");
    EXPECT_EQ(Writer("").AxisWord(0, 12), "X12.000");
}

// The third call repeats (10, 8) and gives an empty string, because with XYZModal no coordinate
// changed.
TEST(GCodeWriter, ModalCoordinatesAndCodes) {
    auto w = Writer("[Default]\nXYZModal=1\n");
    w.XYMove(Line(0, 0), true);
    EXPECT_EQ(w.XYMove(Line(10, 5), false), "G1 X10.000 Y5.000 F1500.0");
    EXPECT_EQ(w.XYMove(Line(10, 8), false), "G1 Y8.000");  // G1 is not modal by default, F is
    EXPECT_EQ(w.XYMove(Line(10, 8), false), "");
    auto g = Writer("[Default]\nXYZModal=1\nGModal=1\n");
    g.XYMove(Line(10, 5), false);
    EXPECT_EQ(g.XYMove(Line(10, 8), false), "Y8.000");
}

TEST(GCodeWriter, IncrementalModalWritesOnlyChanges) {
    // In incremental modal mode the word holds the change since the last value: 1 from 0 gives X1,
    // 2 after 1 gives X1, and 2 again is no change, so nothing is written.
    auto w = Writer("[Default]\nXYZModal=1\nIncremental_mode=1\n");
    EXPECT_EQ(w.AxisWord(0, 1), "X1.000");
    EXPECT_EQ(w.AxisWord(0, 2), "X1.000");
    EXPECT_EQ(w.AxisWord(0, 2), "");
}

// The feed is modal, so the second 1500 is dropped until the start-of-file section has been
// written. A feed of −2 gives no word unless the post has a Rapid word, which is then written with
// a leading blank.
TEST(GCodeWriter, FeedWords) {
    auto w = Writer("");
    EXPECT_EQ(w.FeedWord(1500), "F1500.0");
    EXPECT_EQ(w.FeedWord(1500), "");
    w.WriteSection(TPostSection::Start_of_file, true, Line(0, 0));
    EXPECT_EQ(w.FeedWord(1500), "F1500.0");
    EXPECT_EQ(w.FeedWord(-2), "");  // no Rapid word
    auto hei = Writer("[Feed]\nRapid=FMAX\n");
    EXPECT_EQ(hei.FeedWord(-2), " FMAX");
}

TEST(GCodeWriter, BlockNumbersOnlyForWrittenLines) {
    // The [ccomp] line expands to nothing and takes no number, so numbering goes 10, 15 and then
    // 20 for the move. The begin calls with no start point add no lines to Output.
    auto w = Writer("[Block Numbering]\nOutputSeq=1\nSeqStart=10\nSeqInc=5\n"
                    "[Start_of_file]\n1=[n]G90\n2=[n][ccomp]\n3=[n][mm_inch]G21\n");
    w.BeginProgram(nullptr);
    TAVertice3d p = Line(0, 0);
    w.BeginProgram(&p);
    EXPECT_EQ(w.Output(), (std::vector<std::string>{"N10 G90", "N15 G21"}));
    EXPECT_EQ(w.XYMove(Line(1, 1), false), "N20 G1 X1.000 Y1.000 F1500.0");
}

TEST(GCodeWriter, BlockNumbersStartOverPastTheLargestNumber) {
    TScriveGCode w;
    w.Load(VORNIK_TEST_DATA_DIR, "Block_number_overflow", true, 0.0001);
    TAVertice3d p = Line(0, 0);
    // The third line's number is expected to repeat the first, so numbering starts over instead of
    // running past the largest value.
    ASSERT_TRUE(w.BeginProgram(&p));
    EXPECT_EQ(w.Output(), (std::vector<std::string>{"N9223372036854775800 G90", "N9223372036854775805 G21",
                                                    "N9223372036854775800 G17"}));
}

// Precisions as long as a post may spell them give the whole number, as C's
// printf would write it.
TEST(GCodeWriter, LongNumberFormats) {
    TScriveGCode w;
    w.Load(VORNIK_TEST_DATA_DIR, "Long_number_formats", true, 0.0001);
    TGCodeJob job;
    job.ToolNumber = 7;
    w.SetJob(job);
    w.WriteSection(TPostSection::Tool_change, true, Line(0, 0));
    // The tool number 7 is padded to 5000 digits, and 1.5 is written with 1200 decimal places.
    EXPECT_EQ(w.Output(), (std::vector<std::string>{"T" + std::string(4999, '0') + "7 M6"}));
    EXPECT_EQ(w.AxisWord(0, 1.5), "X1.5" + std::string(1199, '0'));
}

// Tokens next to each other are separated by a blank, and an [if_gason] part keeps its text only
// when GasOn is set. Inside comment brackets the tool name is upper-cased and its parentheses
// become blanks, so "co2 (40W)" becomes "CO2  40W ".
TEST(GCodeWriter, TemplateExpansion) {
    auto w = Writer("[Default]\nStartComment=(\nEndComment=)\n");
    TGCodeJob job = w.Job();
    job.Comment = "outer cut";
    job.ToolName = "co2 (40W)";
    job.Diameter = 0.2;
    w.SetJob(job);
    const TAVertice3d p = Line(3, 4);
    EXPECT_EQ(w.ExpandTemplate("[op_comment]", p), "(outer cut)");
    EXPECT_EQ(w.ExpandTemplate("([units])", p), "(MM)");  // no separator right after the comment opener
    EXPECT_EQ(w.ExpandTemplate("[a][z]", p), "a z");
    EXPECT_EQ(w.ExpandTemplate("G0[x][y]", p), "G0 X3.000 Y4.000");
    EXPECT_EQ(w.ExpandTemplate("M3 [if_gason]M7", p), "M3 ");
    job.GasOn = true;
    w.SetJob(job);
    EXPECT_EQ(w.ExpandTemplate("M3 [if_gason]M7", p), "M3 M7");
    EXPECT_EQ(w.ExpandTemplate("([toolname])", p), "(CO2  40W )");
    EXPECT_EQ(w.ExpandTemplate("[tool_info]", p), "(TLDIA=0.2)");
    EXPECT_EQ(w.ExpandTemplate("[units]abc]", p), "MM abc");
    EXPECT_EQ(w.ExpandTemplate("abc] [units]", p), "[units]");
    EXPECT_EQ(w.ExpandTemplate("text [unclosed", p), "[unclosed");
}

// Token values are written straight into the line: a value left out takes
// its separator with it, one right after a line break loses its leading
// blank, and a modal word left out leaves the line as it was.
TEST(GCodeWriter, ValuesWrittenInPlaceKeepTheSeparatorRules) {
    // With DelZero, 3 is written "X3."; the empty [ccomp] drops its separator. On the second
    // expansion both modal words are unchanged, so only "A" and "B" are left.
    auto w = Writer("[Default]\nXYZModal=1\nDelZero=1\n");
    const TAVertice3d p = Line(3, 4.25);
    EXPECT_EQ(w.ExpandTemplate("[x][ccomp][y]", p), "X3. Y4.25");
    EXPECT_EQ(w.ExpandTemplate("A[x][y]B", p), "AB");  // both modal: only the texts
    EXPECT_EQ(w.ExpandTemplate("[units]\n[ x]", p), "MM\n x");
    EXPECT_EQ(w.ExpandTemplate("[ccomp]", p), "");
    w.ResetModal();
    // After ResetModal both words are written again, and −0.0001 rounds to zero with no minus
    // sign.
    EXPECT_EQ(w.ExpandTemplate("[y][x]", Line(-0.0001, 0)), "Y0. X0.");
}

// The first [gcode] is a rapid G0, later straight moves give G1, and a CCW arc gives G3.
TEST(GCodeWriter, RapidFirstThenMoveCodes) {
    auto w = Writer("");
    const TAVertice3d p = Line(1, 1), a = Arc(kArcCCW, 2, 2, 1, 2);
    EXPECT_EQ(w.ExpandTemplate("[gcode]", p), "G0");
    EXPECT_EQ(w.ExpandTemplate("[gcode]", p), "G1");
    EXPECT_EQ(w.ExpandTemplate("[gcode]", a), "G3");
}

// From (10, 0) to (0, 10) about the origin, CCW is a 90° turn and CW is 270°. More than half a
// turn is written as a negative radius.
TEST(GCodeWriter, SignedRadius) {
    auto w = Writer("[ArcDef]\nArcOutput=2\n");
    w.SetLastPosition(Line(10, 0));
    EXPECT_EQ(w.CentreWords(Arc(kArcCCW, 0, 10, 0, 0)), "R10.000");
    EXPECT_EQ(w.CentreWords(Arc(kArcCW, 0, 10, 0, 0)), "R-10.000");
}

TEST(GCodeWriter, DialectBlocks) {
    // In this dialect an arc is a CC block with the centre and feed, then a C block with the end
    // and DR-. The two are joined with a line break in one string.
    auto hei = Writer("[Default]\nDialect=HEI\n[Feed]\nRapid=FMAX\n[GCode]\nLinear=L\nCircular_CW=DR-\n");
    hei.SetLastPosition(Line(0, 5));
    EXPECT_EQ(hei.XYMove(Arc(kArcCW, 10, 5, 5, 5), false), "CC I5.000 J5.000 F1500.0\nC X10.000 Y5.000 DR-");
    auto sbo = Writer("[Default]\nDialect=SBO\n[ShopBot]\nSBO_XYPref=M2,\n[GCode]\nRapid=\nLinear=\n");
    EXPECT_EQ(sbo.XYMove(Line(1, 2), false), "M2,1.000,2.000");
    auto xil = Writer("[Default]\nDialect=XIL\n[GCode]\nXILSuffix_CCW=CCW\n");
    xil.SetLastPosition(Line(0, 0));
    EXPECT_EQ(xil.XYMove(Arc(kArcCCW, 2, 0, 1, 0), false), "G3 X2.000 Y0.000 I1.000 J0.000 CCW F1500.0");
    auto iso = Writer("");
    EXPECT_EQ(iso.ZMove(1, -1), "G1 Z-1.000 F300.0");
    EXPECT_EQ(iso.ZMove(0, 5), "G0 Z5.000");
}

TEST(GCodeWriter, LatheMovesSwapAxesAndDoubleDiameters) {
    // The point's X of −5 is written as Z, and its Y of 10 is doubled to the X diameter of 20. The
    // test expects Tag 100 to give a rapid G0 with no feed.
    auto w = Writer("[Default]\nMachineType=Lathe\n[X Axis]\nX_Mode=Diameter\n");
    TAVertice3d p = Line(-5, 10);
    EXPECT_EQ(w.LatheMove(p), "G1 X20.000 Z-5.000 F1500.0");
    p.Tag = 100;
    p.Point.X = -6;
    EXPECT_EQ(w.LatheMove(p), "G0 X20.000 Z-6.000");
}

// What the writer writes, the reader reads back as the same moves.
TEST(GCodeWriter, ReaderReadsTheOutputBack) {
    // Each post pairs a writer and a reader. The 1e-3 tolerance matches three written decimals,
    // and previous carries the last point read, which ArcVertex needs as the arc's start.
    for (const char* post : {"", "[Default]\nDialect=LASER\nDelZero=1\n[ArcDef]\nArcCenter=2\n",
                             "[ArcDef]\nArcOutput=1\n", "[ArcDef]\nArcCenter=3\n"}) {
        auto w = Writer(post);
        TLeggeGCode r;
        r.LoadFrom(IniFile::Parse(post), "Test", true, 0.0001);
        const std::vector<TAVertice3d> path = {Line(0, 0),           Line(10, 0),          Arc(kArcCCW, 20, 10, 10, 10),
                                               Arc(kArcCW, 30, 20, 30, 10), Line(30.25, -4.5)};
        TSpacePoint previous{0, 0, 0};
        for (std::size_t i = 0; i < path.size(); ++i) {
            std::string block = w.XYMove(path[i], i == 0);
            ASSERT_TRUE(r.ReadLine(block)) << block;
            const TAVertice3d& p = path[i];
            EXPECT_NEAR(r.X, p.Point.X, 1e-3) << post << block;
            EXPECT_NEAR(r.Y, p.Point.Y, 1e-3) << post << block;
            if (p.Kind != kStraight) {
                TAVertice3d v = r.ArcVertex(previous);
                EXPECT_EQ(v.Kind, p.Kind) << block;
                EXPECT_NEAR(v.Center.X, p.Center.X, 1e-3) << post << block;
                EXPECT_NEAR(v.Center.Y, p.Center.Y, 1e-3) << post << block;
            }
            previous = {r.X, r.Y, r.Z};
        }
    }
}

// Each help line must be "[name] description". Each name appears once and compiles to a token
// part, the set of names equals Tokens(), and TokenTable lists the same names in the same order.
TEST(GCodeWriter, TokenHelpNamesExactlyTheWritersTokens) {
    std::set<std::string> inHelp;
    for (const std::string& line : TScriveGCode::TokenHelp()) {
        if (line.empty()) continue;  // between groups
        ASSERT_EQ(line.front(), '[') << line;
        const std::size_t close = line.find(']');
        ASSERT_NE(close, std::string::npos) << line;
        const std::string name = line.substr(1, close - 1);
        EXPECT_TRUE(inHelp.insert(name).second) << name << " is described twice";
        EXPECT_GT(line.size(), close + 2) << name << " has no description";
        // Known to the writer: a template takes it as a token, not as a word
        // copied without its brackets.
        using Part = TScriveGCode::TTemplatePart;
        const TScriveGCode::TCompiledTemplate parts =
            TScriveGCode::CompileTemplate(line.substr(0, close + 1));
        EXPECT_TRUE(std::any_of(parts.begin(), parts.end(),
                                [](const Part& part) {
                                    return part.Kind == Part::kToken || part.Kind == Part::kNumbered ||
                                           part.Kind == Part::kGasStop;
                                }))
            << name << " is not a token of the writer";
    }
    const std::vector<std::string>& tokens = TScriveGCode::Tokens();
    EXPECT_EQ(inHelp, std::set<std::string>(tokens.begin(), tokens.end()));
    ASSERT_EQ(TScriveGCode::TokenTable().size(), tokens.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) EXPECT_EQ(TScriveGCode::TokenTable()[i].Name, tokens[i]);
}

// ---- the post and the state of a run ----

TEST(GCodeWriterRuns, ARunOwnsItsStateAndOutput) {
    // The run shares the window's post and file name but not its line counter or output. The other
    // run starts numbering at N1 while run goes on to N2, and the window itself has written no
    // line.
    TScriveGCode window = Writer("[Default]\nXYZModal=1\n[Block Numbering]\nOutputSeq=1\n");
    window.SetOutputFileName("job.nc");
    TScriveGCode run = window.NewRun();
    EXPECT_EQ(&run.Post(), &window.Post());  // one post, shared
    EXPECT_EQ(run.OutputFileName(), "job.nc");
    run.SetJob(window.Job());
    TAVertice3d start = Line(0, 0);
    ASSERT_TRUE(run.BeginProgram(&start));
    run.AppendLine(run.XYMove(Line(10, 5), false));
    // A second run begun meanwhile starts from nothing and does not disturb the first.
    TScriveGCode other = window.NewRun();
    other.SetJob(window.Job());
    EXPECT_EQ(other.XYMove(Line(10, 5), false), "N1 G1 X10.000 Y5.000 F1500.0");
    EXPECT_EQ(run.XYMove(Line(10, 8), false), "N2 G1 Y8.000");
    EXPECT_EQ(window.LineCount(), 0u);
    EXPECT_EQ(run.LineCount(), 1u);
}

TEST(GCodeWriterRuns, LoadingAnotherPostLeavesRunsOnTheirPost) {
    // The run made before LoadFrom keeps Spaces=1 and the default "nc" extension. Runs made after
    // it follow the new post, whose TAP extension is read back as "tap".
    TScriveGCode window = Writer("[Default]\nSpaces=1\n");
    TScriveGCode run = window.NewRun();
    window.LoadFrom(IniFile::Parse("[Default]\nSpaces=0\nFile_extension=TAP\n"), "Other", true, 0.0001);
    EXPECT_EQ(run.XYMove(Line(1, 2), true), "G0 X1.000 Y2.000");
    EXPECT_EQ(window.NewRun().XYMove(Line(1, 2), true), "G0X1.000Y2.000");
    EXPECT_EQ(window.FileExtension(), "tap");
    EXPECT_EQ(run.FileExtension(), "nc");
}

TEST(GCodeWriterRuns, ATypedExtensionLastsUntilTheNextPost) {
    // A typed extension passes to new runs without changing the post's own value, and loading a
    // post again brings back the post's extension.
    TScriveGCode w = Writer("");
    w.SetFileExtension("gc");
    EXPECT_EQ(w.NewRun().FileExtension(), "gc");
    EXPECT_EQ(w.Post().FileExtension, "nc");
    w.LoadFrom(IniFile::Parse(""), "Test", true, 0.0001);
    EXPECT_EQ(w.FileExtension(), "nc");
}

TEST(GCodeWriterRuns, WriterAndReaderShareOnePost) {
    // Both share one post, so its ";" comment opener applies to reading too: the X7 after it is
    // ignored and X stays 5.
    auto post = std::make_shared<TPostProcessor>();
    post->LoadFrom(IniFile::Parse("[Default]\nStartComment=;\n"), "Shared", true, 0.0001);
    TScriveGCode w(post, "%0.3f", 0.0001);
    TLeggeGCode r(post);
    EXPECT_EQ(&w.Post(), &r.Post());
    EXPECT_TRUE(r.ReadLine("G1 X5 ; X7"));
    EXPECT_EQ(r.X, 5);
}
