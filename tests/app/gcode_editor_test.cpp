/*
 * Tests the G-code editor bottom-up: TLineBuffer on its own, the calculator helpers in
 * editor_tools, then TfrmGCodeEditor driven through real key clicks with scripted dialog answers.
 * The buffer tests check that bytes written back match bytes read, that edits take the file's own
 * line end, and that undo, search, word count and line numbering behave as expected. The editor
 * tests check the same rules from the user's side: typing, saving, closing with a prompt,
 * searching, going to a line, printing, choosing a font and opening a very large file. Each
 * fixture writes its files into a fresh temporary folder.
 */
#include "app/gcode_editor/gcode_editor.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "app/gcode_editor/editor_tools.h"
#include "app/gcode_editor/gcode_view.h"
#include "app/gcode_editor/line_buffer.h"
#include "fake_dialogs.h"
#include "test_support.h"

using namespace vornik;

namespace {

// One round-trip case: a readable name, used as the gtest suffix, and the exact bytes to load.
struct RoundTrip {
    const char* name;
    std::string bytes;
};

class BufferRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

}  // namespace

// Load followed by Bytes must return the input unchanged, whatever line ends, missing final end or
// non-text bytes it holds.
TEST_P(BufferRoundTrip, WritesBackEveryByteItRead) {
    TLineBuffer b;
    b.Load(GetParam().bytes);
    EXPECT_EQ(b.Bytes(), GetParam().bytes);
}

// The cases cover no text, LF, CRLF, a missing final line end, mixed ends, a lone CR, embedded NUL
// and high bytes, and a non-UTF-8 byte inside a comment; the explicit length 7 keeps the leading
// NUL in the Binary string.
INSTANTIATE_TEST_SUITE_P(Files, BufferRoundTrip,
                         ::testing::Values(RoundTrip{"Empty", ""}, RoundTrip{"Lf", "G0 X1\nG1 Y2\n"},
                                           RoundTrip{"CrLf", "G0 X1\r\nG1 Y2\r\n"},
                                           RoundTrip{"NoFinalEnd", "G0 X1\nG1 Y2"},
                                           RoundTrip{"Mixed", "a\r\nb\nc\r\n"}, RoundTrip{"LoneCr", "a\rb\n"},
                                           RoundTrip{"Binary", std::string("\x00\xff\xfe\n\x80x", 7)},
                                           RoundTrip{"Latin1",
                                                     "(Stra\xdf"
                                                     "e)\nG1\n"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Run once with LF and once with CRLF: Eol reports the kind found, and text inserted with a plain
// "\n" comes out with the file's own line end.
TEST(LineBuffer, AnEditedLineTakesTheFilesLineEndAndTheRestStaysAsItWas) {
    for (const std::string eol : {"\n", "\r\n"}) {
        TLineBuffer b;
        b.Load("G0 X1" + eol + "G1 Y2" + eol + "M5" + eol);
        EXPECT_EQ(b.Eol(), eol == "\n" ? TLineBuffer::TEol::Lf : TLineBuffer::TEol::CrLf);
        b.SetLine(1, "G1 Y3");
        // Position {2, 2} is the end of "M5"; inserting "\nM30" there adds a fourth line before
        // the existing final line end.
        b.Insert({2, 2}, "\nM30");
        EXPECT_EQ(b.Bytes(), "G0 X1" + eol + "G1 Y3" + eol + "M5" + eol + "M30" + eol);
        EXPECT_TRUE(b.Modified());
        b.Undo();
        b.Undo();
        EXPECT_EQ(b.Bytes(), "G0 X1" + eol + "G1 Y2" + eol + "M5" + eol);
    }
}

TEST(LineBuffer, InsertAndEraseAcrossLinesAreUndoneAsOneStep) {
    TLineBuffer b;
    b.Load("abc\ndef\nghi");
    const TTextPos end = b.Insert({0, 1}, "X\nY\nZ");
    EXPECT_EQ(end, (TTextPos{2, 1}));
    EXPECT_EQ(b.Bytes(), "aX\nY\nZbc\ndef\nghi");
    EXPECT_EQ(b.Text({0, 1}, end), "X\nY\nZ");
    b.Erase({3, 1}, {0, 2});
    EXPECT_EQ(b.Bytes(), "aXef\nghi");
    b.Undo();
    EXPECT_EQ(b.Bytes(), "aX\nY\nZbc\ndef\nghi");
    b.Undo();
    EXPECT_EQ(b.Bytes(), "abc\ndef\nghi");
    // Once both edits are undone, a third Undo has nothing left and returns false.
    EXPECT_FALSE(b.Undo());
}

// The third argument decides case: with true the lower-case "x2" is not matched, with false it is,
// so {1, 3} is found.
TEST(LineBuffer, SearchRunsFromThePlaceToTheEndOnly) {
    TLineBuffer b;
    b.Load("G0 X1\nG1 x2\nG1 Y3\n");
    EXPECT_EQ(b.Find("X", {0, 0}, true), (TTextPos{0, 3}));
    EXPECT_EQ(b.Find("X", {0, 4}, true), std::nullopt);  // only before the place
    EXPECT_EQ(b.Find("X", {0, 4}, false), (TTextPos{1, 3}));
    // An empty search string never matches.
    EXPECT_EQ(b.Find("", {0, 0}, false), std::nullopt);
}

TEST(LineBuffer, WordsAndLineNumbers) {
    // The expected count of 7 for these four space-separated fields shows CountWords does not
    // split on spaces alone.
    EXPECT_EQ(TLineBuffer::CountWords("G1 X10.5 Y-2 (cut,here)"), 7u);
    struct Case {
        std::size_t lines;
        std::string first, last;
    };
    // The prefix width grows with the line count: 9 lines give one digit, 10 two, 100 three, and
    // 1000 lines give five digits, as in "00001: ".
    for (const Case& c : {Case{9, "1: ", "9: "}, Case{10, "01: ", "10: "}, Case{100, "001: ", "100: "},
                          Case{1000, "00001: ", "01000: "}}) {
        std::string text;
        for (std::size_t i = 0; i < c.lines; ++i) text += "G1\n";
        TLineBuffer b;
        b.Load(text);
        // The final "\n" closes the last line and does not start a further one, so TextLineCount
        // equals the number of "G1\n" repeats.
        EXPECT_EQ(b.TextLineCount(), c.lines);
        b.AddLineNumbers();
        EXPECT_EQ(std::string(b.Line(0)), c.first + "G1") << c.lines;
        EXPECT_EQ(std::string(b.Line(c.lines - 1)), c.last + "G1") << c.lines;
        EXPECT_EQ(std::string(b.Line(c.lines)), "");  // the end of the text is no line of its own
    }
}

TEST(EditorTools, FeedAndSpeedCalculator) {
    // The expected values agree with rpm = 1000·V/(π·D): 30000/(π·4) ≈ 2387.3 gives 2387, and feed
    // = 2387·4·0.1 ≈ 954.8 gives 955.
    TFeedSpeed f;  // D 4, Z 4, Fz 0.1, V 30, mm
    f.FromCuttingSpeed();
    EXPECT_EQ(f.Rpm, 2387);
    EXPECT_EQ(std::lround(f.Feed), 955);
    EXPECT_EQ(f.Result(), "S2387 F955");
    // Working back from feed: 1910/(2387·4) ≈ 0.2000 per tooth.
    f.Feed = 1910;
    f.FromFeed();
    EXPECT_EQ(ShortNumber(f.FeedPerTooth), "0.2");
    // From rpm back to cutting speed: π·4·1000/1000 ≈ 12.566.
    f.Rpm = 1000;
    f.FromRpm();
    EXPECT_EQ(ShortNumber(f.CuttingSpeed), "12.566");
    // In inches the surface speed is per foot: 100·12/(π·0.5) ≈ 763.9, which gives 764.
    f.Inch = true;
    f.CuttingSpeed = 100;
    f.Diameter = 0.5;
    f.FromCuttingSpeed();
    EXPECT_EQ(f.Rpm, 764);
}

TEST(EditorTools, BaseConverter) {
    // ConvertBase returns an empty optional on failure, so each field is read only through a
    // successful result.
    EXPECT_EQ(ConvertBase("255", 10)->Hex, "FF");
    EXPECT_EQ(ConvertBase("ff", 16)->Bin, "11111111");
    EXPECT_EQ(ConvertBase("101", 2)->Dec, "5");
    // Empty input, a digit outside the base and a value too large for the conversion all give no
    // result.
    EXPECT_FALSE(ConvertBase("", 10));
    EXPECT_FALSE(ConvertBase("12a", 10));
    EXPECT_FALSE(ConvertBase("99999999999999999999999", 10));
}

namespace {

// Each test gets a new temporary folder, a scripted dialog set and an editor bound to it; dialogs
// is declared before editor, so it exists when the editor is built.
struct Editor : ::testing::Test {
    test::TempDir dir;
    test::FakeDialogs dialogs;
    TfrmGCodeEditor editor{dialogs};
    // Writes the text into the temporary folder and returns its full path as a QString for
    // OpenFile.
    QString File(const char* name, const std::string& text) {
        test::WriteText(dir / name, text);
        return QString::fromStdString((dir / name).string());
    }
};

}  // namespace

TEST_F(Editor, EditingALineAndSavingChangesOnlyThatLineAndKeepsTheLineEnds) {
    // The same file name is reused for both line-end kinds, so the second pass reopens a file that
    // is already in a tab.
    for (const std::string eol : {"\n", "\r\n"}) {
        const QString f = File("a.nc", "G0 X0" + eol + "G1 X10" + eol + "M5" + eol);
        ASSERT_TRUE(editor.OpenFile(f));
        TGCodeView* v = editor.Current();
        // Column 6 is the end of "G1 X10", so typing ".5" yields "G1 X10.5".
        v->SetCaret({1, 6});
        QTest::keyClicks(v, ".5");
        // An unsaved change adds "*" to the tab caption and the status text says Modified; saving
        // removes both.
        EXPECT_TRUE(editor.TabCaption(0).endsWith("*"));
        EXPECT_EQ(editor.StatusText(), "Modified");
        ASSERT_TRUE(editor.Save());
        EXPECT_FALSE(editor.TabCaption(0).endsWith("*"));
        EXPECT_TRUE(editor.StatusText().startsWith("Wrote "));
        EXPECT_EQ(test::ReadText(dir / "a.nc"), "G0 X0" + eol + "G1 X10.5" + eol + "M5" + eol);
    }
    EXPECT_EQ(editor.TabCount(), 1);  // the same file reopened replaces its tab
}

TEST_F(Editor, EnterKeepsTheIndentAndTheStatusLineFollowsTheCaret) {
    editor.OpenFile(File("b.nc", "  G1 X1\n"));
    TGCodeView* v = editor.Current();
    // Column 7 is the end of "  G1 X1"; after Return the new line starts with the same two spaces.
    v->SetCaret({0, 7});
    QTest::keyClick(v, Qt::Key_Return);
    QTest::keyClicks(v, "Y2");
    EXPECT_EQ(v->LineText(1), "  Y2");
    EXPECT_EQ(editor.CaretText(), "  ln 2 col 5");
}

TEST_F(Editor, ClosingAModifiedTabAsksAndTheLastTabBecomesAnEmptyUntitledOne) {
    editor.OpenFile(File("c.nc", "G1\n"));
    QTest::keyClicks(editor.Current(), "X");
    // Answers3 holds the reply to the three-way save prompt; Cancel keeps the tab open and
    // CloseTab returns false.
    dialogs.Answers3 = {IDialogs::Answer::Cancel};
    EXPECT_FALSE(editor.CloseTab());
    EXPECT_EQ(editor.TabCount(), 1);
    // No closes without saving; closing the only tab leaves a new empty tab named Untitled1, so
    // the count stays 1.
    dialogs.Answers3 = {IDialogs::Answer::No};
    EXPECT_TRUE(editor.CloseTab());
    EXPECT_EQ(editor.TabCount(), 1);
    EXPECT_EQ(editor.TabCaption(0), "Untitled1");
    EXPECT_EQ(test::ReadText(dir / "c.nc"), "G1\n");  // No writes nothing
    // Two prompts were shown, one for each CloseTab call.
    EXPECT_EQ(dialogs.Shown.size(), 2);
    EXPECT_TRUE(dialogs.Shown[0].contains("Save changes to"));
}

TEST_F(Editor, SearchGoToLineAndWordCount) {
    editor.OpenFile(File("d.nc", "G0 X1\nG1 Y2\nG1 Z3\n"));
    TGCodeView* v = editor.Current();
    v->SetCaret({1, 0});
    dialogs.Inputs = {"X1"};
    // Search does not wrap, so an "X1" before the caret is reported as not found; the message is
    // the part after the first '|'.
    editor.Search();  // only before the caret
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(dialogs.Shown[0].section('|', 1), "Unable to find \"X1\"");
    dialogs.Inputs = {"G1"};
    editor.Search();
    EXPECT_EQ(v->Caret(), (TTextPos{1, 2}));
    EXPECT_EQ(v->SelectedText(), "G1");
    editor.SearchAgain();
    EXPECT_EQ(v->Caret(), (TTextPos{2, 2}));
    dialogs.Inputs = {"2"};
    // The typed line number counts from 1, so "2" puts the caret at the start of line index 1.
    editor.GoToLine();
    EXPECT_EQ(v->Caret(), (TTextPos{1, 0}));
    dialogs.Shown.clear();
    editor.WordCount();
    // Three lines of two words each give "Lines: 3, words: 6."
    EXPECT_EQ(dialogs.Shown[0].section('|', 1), "Lines: 3, words: 6.");
}

TEST_F(Editor, AFileThatCannotBeReadIsReportedAndNothingIsLost) {
    QTest::keyClicks(editor.Current(), "G1 X5");
    // A failed open shows one message and leaves the unsaved typing in the current tab untouched.
    EXPECT_FALSE(editor.OpenFile(QString::fromStdString((dir / "missing.nc").string())));
    EXPECT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(editor.TabCount(), 1);
    EXPECT_EQ(editor.Current()->LineText(0), "G1 X5");
}

TEST_F(Editor, AMillionLineProgramOpensAndJumpsToItsEnd) {
    std::string text;
    // Each line is at most 13 bytes, so 20 MB reserved covers all million lines without regrowth.
    text.reserve(20'000'000);
    for (int i = 0; i < 1'000'000; ++i)
        text += "G1 X" + std::to_string(i % 300) + " Y" + std::to_string(i % 200) + "\n";
    ASSERT_TRUE(editor.OpenFile(File("big.nc", text)));
    TGCodeView* v = editor.Current();
    EXPECT_EQ(v->Buffer().TextLineCount(), 1'000'000u);
    // The last line is index 999 999: 999999 mod 300 = 99 and 999999 mod 200 = 199, giving "G1 X99
    // Y199".
    v->GoToLine(999'999);
    EXPECT_EQ(v->Caret().Line, 999'999u);
    EXPECT_EQ(v->LineText(999'999), "G1 X99 Y199");
}

TEST_F(Editor, PrintsToAPdfPageByPage) {
    std::string text;
    for (int i = 0; i < 300; ++i) text += "G1 X" + std::to_string(i) + "\n";
    editor.OpenFile(File("p.nc", text));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "p.pdf").string()));
    editor.PrintTo(printer);
    const std::string pdf = test::ReadText(dir / "p.pdf");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    // 300 lines do not fit one page.
    std::size_t pages = 0;
    // Each page object carries "/Type /Page" followed by a line end; the "/Type /Pages" tree node
    // is not counted, because an 's' follows the name there.
    for (std::size_t k = pdf.find("/Type /Page\n"); k != std::string::npos;
         k = pdf.find("/Type /Page\n", k + 1))
        ++pages;
    EXPECT_GT(pages, 1u);
}

TEST_F(Editor, FontIsChosenForTheCurrentEditorAndNewTabsTakeIt) {
    const QFont before = editor.Current()->font();
    editor.ChooseFont();  // cancelled: nothing changes
    EXPECT_EQ(editor.Current()->font(), before);
    QFont big(QStringLiteral("DejaVu Sans Mono"), 18);
    // FontAnswer is what the font dialog returns; before it is set the dialog counts as cancelled.
    dialogs.FontAnswer = big;
    editor.ChooseFont();
    EXPECT_EQ(editor.Current()->font().pointSize(), 18);
    // A tab opened after the choice gets the chosen font too.
    editor.NewTab();
    EXPECT_EQ(editor.TabCount(), 2);
    EXPECT_EQ(editor.Current()->font().pointSize(), 18);
}
