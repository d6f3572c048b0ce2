// The GRBL link against a fake transport: what goes over the wire, when, and
// what the link makes of the replies.
#include "machine/grbl_cnc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "config/ini_file.h"
#include "config/number_format.h"
#include "test_support.h"

namespace vornik {
namespace {

using test::ReadText;
using test::TempDir;
using test::WriteText;

// Stands in for the serial port. Writes pile up in `written` until a test takes them. Receive and
// Pull call straight into the link's event sink, so anything the link writes in reaction is
// already in `written` when they return, which is why tests call Take right after Receive.
class FakeTransport : public IGrblTransport {
public:
    // Receive and Pull dereference this pointer without a check, so they may only be used after
    // the link has registered itself here.
    void SetEvents(ITransportEvents* events) override { events_ = events; }
    // The settings are kept so tests can check the baud rate asked for. `openResult` decides both
    // the return value and whether the port counts as open, so NotFound leaves IsOpen false.
    TLinkError Open(const TSerialSettings& settings) override {
        settings_ = settings;
        open_ = openResult == TLinkError::None;
        return openResult;
    }
    void Close() override { open_ = false; }
    bool IsOpen() const override { return open_; }
    // A closed port refuses the write and records nothing. That is how the tests see that a
    // disconnected link sends nothing.
    bool Write(std::string_view bytes) override {
        if (!open_) return false;
        written.append(bytes);
        return true;
    }
    // Everything written since the last call.
    std::string Take() { return std::exchange(written, {}); }
    // Synchronous: the chunk reaches the link on the caller's stack, in one piece, exactly as
    // split by the test.
    void Receive(std::string_view chunk) { events_->OnReceived(chunk); }
    // The port is marked closed before OnLost runs, so any write the link tries while handling the
    // loss returns false instead of being recorded.
    void Pull() {
        open_ = false;
        events_->OnLost(TLinkError::Lost);
    }

    // Set before Open to make the next opening fail with that error.
    TLinkError openResult = TLinkError::None;
    std::string written;
    TSerialSettings settings_;

private:
    ITransportEvents* events_ = nullptr;
    bool open_ = false;
};

// Never fires on its own: tests drive time by calling the link's Tick, and read `interval` to see
// whether the link started polling (250 after an opening) or stopped (0 after a failure or a
// pull).
class FakeTicker : public ITicker {
public:
    void Start(int intervalMs) override { interval = intervalMs; }
    void Stop() override { interval = 0; }
    int interval = 0;  // 0 while stopped
};

// Keeps every display callback so a test can check what the user would have been shown and in what
// order.
class RecordingDisplay : public IGrblDisplay {
public:
    void StatusShown(const TGrblStatus& status) override { shown.push_back(status); }
    void ToolPositionChanged(double x, double y, double z) override { tool.push_back({x, y, z}); }
    void LineCounterChanged(const std::string& text) override { counter = text; }
    void ReplyReceived(const std::string& line, TReplyKind) override { replies.push_back(line); }
    // Formats each stream error as "line/pass reply", e.g. "2/2 error:20" for the file's second
    // line in the second pass.
    void StreamErrorReply(int line, int pass, const std::string& reply) override {
        errors.push_back(std::to_string(line) + "/" + std::to_string(pass) + " " + reply);
    }
    void StreamFinished(const TStreamResult& result) override { finished.push_back(result); }
    void OverridesChanged(const TGrblOverrides& ov) override { overrides.push_back(ov); }
    void SettingsChanged(const std::map<int, std::string>& s) override { settings = s; }
    // Gives "$32=1 ok" for an accepted setting and "$99=5 refused error:3" for a refused one.
    void SettingAnswered(int n, const std::string& value, bool ok, const std::string& reply) override {
        settingAnswers.push_back("$" + std::to_string(n) + "=" + value + (ok ? " " : " refused ") + reply);
    }
    void LineAcknowledged(int line, int pass) override { acknowledged.push_back({line, pass}); }
    void LinkLost(TLinkError error) override { lost.push_back(error); }

    std::vector<TGrblStatus> shown;
    std::vector<std::array<double, 3>> tool;
    std::string counter;
    std::vector<std::string> replies, errors;
    std::vector<TStreamResult> finished;
    std::vector<TLinkError> lost;
    std::vector<std::pair<int, int>> acknowledged;
    std::vector<TGrblOverrides> overrides;
    std::map<int, std::string> settings;
    std::vector<std::string> settingAnswers;
};

// The welcome banner framed by line ends, as a controller prints it after a reset. Fed to the
// link, it completes an opening, or during a stream it stands for a controller that restarted.
constexpr char kBanner[] = "\r\nGrbl 1.1h ['$' for help]\r\n";

// A link on an open port whose opening exchange is over, with nothing written
// since.
class GrblLink : public ::testing::Test {
protected:
    // Open writes Ctrl-X and waits for the banner. The banner triggers the opening commands,
    // AnswerAll owes each of them its "ok", and the final Take empties `written` so every test
    // starts from nothing sent.
    void SetUp() override {
        link = std::make_unique<TGRBLCnc>(transport, ticker, dir / "vornik.ini", &display);
        ASSERT_EQ(link->Open({"/dev/ttyFake", 115200}), TLinkError::None);
        transport.Receive(kBanner);
        AnswerAll();
        transport.Take();
    }
    // Answers "ok" to every line end written so far.
    void AnswerAll() {
        // CR and LF are each counted, because the controller answers each line end: "$10=2\r\n"
        // gets two "ok". `written` is only read here, so a second call would answer the same lines
        // again.
        for (char c : transport.written)
            if (c == '\r' || c == '\n') transport.Receive("ok\r\n");
    }
    // Every call writes the same job.nc, replacing the text of an earlier call.
    std::filesystem::path File(const std::string& text) {
        const auto path = dir / "job.nc";
        WriteText(path, text);
        return path;
    }

    TempDir dir;
    FakeTransport transport;
    FakeTicker ticker;
    RecordingDisplay display;
    std::unique_ptr<TGRBLCnc> link;
};

// Only the reset byte goes out on opening. Half a banner sends nothing, and the rest releases
// "$10=2\r\n$G\r\n", which owes four answers. The [GC:...] line is not an answer, so the link
// becomes idle only with the fourth "ok".
TEST_F(GrblLink, OpeningResetsFirstAndSendsTheRestAfterTheBanner) {
    TGRBLCnc fresh(transport, ticker, {}, &display);
    ASSERT_EQ(fresh.Open({"/dev/ttyFake", 57600}), TLinkError::None);
    EXPECT_EQ(transport.settings_.baud, 57600);
    EXPECT_EQ(transport.Take(), "\x18");
    EXPECT_EQ(ticker.interval, 250);
    EXPECT_FALSE(fresh.Idle());
    transport.Receive("\r\nGrbl 1.1h ['$' for h");
    EXPECT_EQ(transport.Take(), "");
    transport.Receive("elp]\r\n");
    EXPECT_EQ(transport.Take(), "$10=2\r\n$G\r\n");
    for (const char* reply : {"ok\r\n", "ok\r\n", "[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]\r\n", "ok\r\n"})
        transport.Receive(reply);
    EXPECT_FALSE(fresh.Idle());
    transport.Receive("ok\r\n");
    EXPECT_TRUE(fresh.Idle());
}

// Each tick before the last only polls with "?". The last tick polls and then gives up on the
// banner, sending the opening commands anyway.
TEST_F(GrblLink, OpeningGoesOnWithoutABannerAfterTwoSeconds) {
    TGRBLCnc fresh(transport, ticker, {}, &display);
    ASSERT_EQ(fresh.Open({"/dev/ttyFake", 115200}), TLinkError::None);
    transport.Take();
    for (int i = 1; i < TGRBLCnc::kBannerWaitTicks; ++i) fresh.Tick();
    EXPECT_EQ(transport.Take(), std::string(TGRBLCnc::kBannerWaitTicks - 1, '?'));
    fresh.Tick();
    EXPECT_EQ(transport.Take(), "?$10=2\r\n$G\r\n");
}

// After a failed open no ticker runs, and every command either returns false or writes nothing.
TEST_F(GrblLink, AFailedOpenLeavesTheLinkDisconnected) {
    link->Close();
    transport.Take();
    transport.openResult = TLinkError::NotFound;
    EXPECT_EQ(link->Open({"/dev/none", 115200}), TLinkError::NotFound);
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(ticker.interval, 0);
    link->Homing();
    EXPECT_FALSE(link->RunMacro(0));
    EXPECT_FALSE(link->ToggleCheckMode());
    EXPECT_FALSE(link->SelectWorkCoords(1));
    EXPECT_EQ(transport.Take(), "");
}

// `name` becomes the test's name, and `sent` is the exact byte string the action must write, line
// ends included.
struct CommandCase {
    std::string name;
    std::function<void(TGRBLCnc&)> action;
    std::string sent;
};

class GrblCommand : public GrblLink, public ::testing::WithParamInterface<CommandCase> {};

// The fixture left `written` empty, so Take returns only what the action sent.
TEST_P(GrblCommand, SendsItsText) {
    GetParam().action(*link);
    EXPECT_EQ(transport.Take(), GetParam().sent);
}

// Macros live in the link's Controls. An empty macro 0 is the state the "MacroEmpty" case relies
// on.
void SetMacro0(TGRBLCnc& link, const std::string& text) {
    link.Controls().SetMacro(0, text);
}

// Typed commands end in CR LF, while the real-time bytes ("!", "~", Ctrl-X, "?") go out alone with
// no line end. A jog step with a comma or a minus sign sends nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, GrblCommand,
    ::testing::Values(
        CommandCase{"Homing", [](TGRBLCnc& l) { l.Homing(); }, "$H\r\n"},
        CommandCase{"KillAlarm", [](TGRBLCnc& l) { l.KillAlarm(); }, "$X\r\n"},
        CommandCase{"Parameters", [](TGRBLCnc& l) { l.ViewParameters(); }, "$#\r\n"},
        CommandCase{"ParserState", [](TGRBLCnc& l) { l.ViewParserState(); }, "$G\r\n"},
        CommandCase{"CheckMode", [](TGRBLCnc& l) { l.ToggleCheckMode(); }, "$C\r\n"},
        CommandCase{"CommandLine", [](TGRBLCnc& l) { l.SendCommandLine("G0 X10"); }, "G0 X10\r\n"},
        CommandCase{"JogYMinusHalf", [](TGRBLCnc& l) { l.Jog(TJogAxis::YMinus, "0.5"); },
                    "$J=G21G91Y-0.5F1000\r\n"},
        CommandCase{"JogZPlusTyped", [](TGRBLCnc& l) { l.Jog(TJogAxis::ZPlus, " 2.5 "); },
                    "$J=G21G91Z2.5F1000\r\n"},
        CommandCase{"JogStepNotANumber", [](TGRBLCnc& l) { l.Jog(TJogAxis::XPlus, "2,5"); }, ""},
        CommandCase{"JogStepNegative", [](TGRBLCnc& l) { l.Jog(TJogAxis::XMinus, "-1"); }, ""},
        CommandCase{"ZeroAll", [](TGRBLCnc& l) { l.ZeroAxis(TZeroAxis::All); },
                    "G10L20P0X0Y0Z0\r\nG54\r\n$G\r\n"},
        CommandCase{"ZeroYInG56",
                    [](TGRBLCnc& l) {
                        // Index 2 selects G56, index 5 selects G59, so index 0 is G54. Zeroing
                        // afterwards re-sends the selected system and asks for $G again.
                        l.SelectWorkCoords(2);
                        l.ZeroAxis(TZeroAxis::Y);
                    },
                    "G56\r\n$G\r\nG10L20P0Y0\r\nG56\r\n$G\r\n"},
        CommandCase{"WorkCoordsG59", [](TGRBLCnc& l) { l.SelectWorkCoords(5); }, "G59\r\n$G\r\n"},
        CommandCase{"MachinePositions", [](TGRBLCnc& l) { l.SetMachinePositionReport(true); }, "$10=1\r\n"},
        CommandCase{"WorkPositions", [](TGRBLCnc& l) { l.SetMachinePositionReport(false); }, "$10=2\r\n"},
        CommandCase{"Pause", [](TGRBLCnc& l) { l.Pause(); }, "!"},
        CommandCase{"Resume", [](TGRBLCnc& l) { l.Resume(); }, "~"},
        CommandCase{"Reset", [](TGRBLCnc& l) { l.Reset(); }, "\x18"},
        CommandCase{"StatusPoll", [](TGRBLCnc& l) { l.Tick(); }, "?"},
        CommandCase{"MacroTwoCommands",
                    [](TGRBLCnc& l) {
                        // Each command ends at a semicolon. Text after the last semicolon is
                        // dropped, as the next case shows.
                        SetMacro0(l, "G0X0;G0Y0;");
                        l.RunMacro(0);
                    },
                    "G0X0\r\nG0Y0\r\n"},
        CommandCase{"MacroWithoutFinalSemicolon",
                    [](TGRBLCnc& l) {
                        SetMacro0(l, "G0X0;G0Y0");
                        l.RunMacro(0);
                    },
                    "G0X0\r\n"},
        CommandCase{"MacroEmpty", [](TGRBLCnc& l) { l.RunMacro(0); }, ""}),
    [](const ::testing::TestParamInfo<CommandCase>& p) { return p.param.name; });

// In SendResponse mode a file line goes out with LF only. The next one waits for a whole "ok\r\n":
// "o" and "k\r" alone release nothing.
TEST_F(GrblLink, AReplySplitAcrossChunksIsOneAnswer) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), "G1X1\n");
    transport.Receive("o");
    EXPECT_EQ(transport.Take(), "");
    transport.Receive("k\r");
    EXPECT_EQ(transport.Take(), "");
    transport.Receive("\n");
    EXPECT_EQ(transport.Take(), "G1X2\n");
}

// The CR LF ending and the last line without a newline both go out as plain LF. The fifth answer,
// "error:20", falls on the second line of the second pass, hence "2/2". The counter reads lines
// sent over the file's line count.
TEST_F(GrblLink, StreamingAThreeLineFileTwiceSendsSixLinesOneAtATime) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G0X0\r\nG1X1\nG1X2"));
    EXPECT_EQ(link->CountLines(), 3);
    ASSERT_TRUE(link->StartStream(2));
    std::string sent;
    for (int i = 0; i < 6; ++i) {
        const std::string line = transport.Take();
        EXPECT_EQ(transport.Take(), "") << "a second line went out before the answer";
        sent += line;
        // Take then throws away the "?" this tick wrote, so only stream lines are gathered in
        // `sent`.
        link->Tick();  // polls do not advance the stream
        transport.Take();
        transport.Receive(i == 4 ? "error:20\r\n" : "ok\r\n");
    }
    EXPECT_EQ(sent, "G0X0\nG1X1\nG1X2\nG0X0\nG1X1\nG1X2\n");
    EXPECT_EQ(link->LineCounterText(), "6 / 3");
    EXPECT_EQ(display.counter, "6 / 3");
    EXPECT_EQ(display.errors, std::vector<std::string>{"2/2 error:20"});
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Completed);
    EXPECT_EQ(display.finished[0].sent, 6);
    EXPECT_EQ(display.finished[0].errors, 1);
}

// The stream's first line is still unanswered as well, so five answers are owed in all, and the
// file's next line goes only with the fifth.
TEST_F(GrblLink, ACommandSentWhileStreamingIsAnsweredBeforeTheNextLine) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Take();
    link->SendCommandLine("G91G0X1");  // four line ends: four answers owed
    link->SendCommandLine("G90");
    transport.Take();
    for (int i = 0; i < 4; ++i) {
        transport.Receive("ok\r\n");
        EXPECT_EQ(transport.Take(), "");
    }
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "G1X2\n");
}

// Reset ends the stream as Stopped at once. An "ok" arriving after it starts nothing, and
// streaming is refused until the port is reopened and its opening exchange has been answered.
TEST_F(GrblLink, AfterResetNothingIsStreamedUntilThePortIsReopened) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Take();
    link->Reset();
    EXPECT_EQ(transport.Take(), "\x18");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Stopped);
    transport.Receive("ok\r\n");
    EXPECT_FALSE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), "");
    link->Close();
    ASSERT_EQ(link->Open({"/dev/ttyFake", 115200}), TLinkError::None);
    transport.Receive(kBanner);
    AnswerAll();
    transport.Take();
    EXPECT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), "G1X1\n");
}

// Abort finishes the stream at once with the one line already sent. The late "ok" for that line
// does not release the second.
TEST_F(GrblLink, AbortStopsAtOnceAndSendsNothing) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Take();
    link->Abort();
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Aborted);
    EXPECT_EQ(display.finished[0].sent, 1);
}

// The pull alone, with no Take, ends the stream as Lost, stops the ticker and reports the loss
// once.
TEST_F(GrblLink, APulledCableEndsTheStreamAndDisconnects) {
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Pull();
    EXPECT_FALSE(link->Connected());
    EXPECT_EQ(ticker.interval, 0);
    EXPECT_EQ(display.lost, std::vector<TLinkError>{TLinkError::Lost});
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Lost);
}

// A banner in the middle of a stream ends it as ControllerReset. Nothing is re-sent, not even the
// opening commands, and the link is idle again.
TEST_F(GrblLink, AControllerThatRestartsWhileStreamingEndsTheStream) {
    link->SetFileName(File("G1X1\nG1X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Take();
    transport.Receive(kBanner);
    EXPECT_EQ(transport.Take(), "");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::ControllerReset);
    EXPECT_TRUE(link->Idle());
}

// A file that cannot be read counts zero lines, and StartStream fails without writing anything.
TEST_F(GrblLink, AFileThatCannotBeOpenedStartsNothing) {
    link->SetFileName(dir / "missing.nc");
    EXPECT_EQ(link->CountLines(), 0);
    EXPECT_FALSE(link->StartStream(1));
    EXPECT_FALSE(link->Streaming());
    EXPECT_EQ(transport.Take(), "");
}

// "ok" and status reports stay out of the list. An error gains its meaning in words. With verbose
// on, status reports are listed, and an empty line adds nothing, so the report remains last.
TEST_F(GrblLink, RepliesGoToTheOutputListByKind) {
    EXPECT_EQ(link->Output(), std::deque<std::string>{"Grbl 1.1h ['$' for help]"});
    transport.Receive("ok\r\n<Idle|WPos:0.000,0.000,0.000|FS:0,0>\r\n[G54:0.000,0.000,0.000]\r\nerror:2\r\n");
    EXPECT_EQ(link->Output(),
              (std::deque<std::string>{"Grbl 1.1h ['$' for help]", "[G54:0.000,0.000,0.000]",
                                       "error:2 (a word's value is missing or not a number)"}));
    link->SetVerbose(true);
    transport.Receive("<Run|WPos:1.000,0.000,0.000|FS:0,0>\r\n\r\n");
    EXPECT_EQ(link->Output().back(), "<Run|WPos:1.000,0.000,0.000|FS:0,0>");
}

TEST_F(GrblLink, TheOutputListDropsItsOldestTwoHundredLinesPastFourHundred) {
    // The welcome banner of the opening is line 1.
    for (int i = 2; i <= 401; ++i) transport.Receive("[MSG:" + std::to_string(i) + "]\n");
    ASSERT_EQ(link->Output().size(), 201u);
    EXPECT_EQ(link->Output().front(), "[MSG:201]");
}

// `full` says whether the report carries a complete three-axis position. Only then are the state
// and coordinate texts expected on the display.
struct StatusCase {
    std::string name, report;
    bool full;
    std::string state, x, y, z;
};

class GrblStatusReport : public GrblLink, public ::testing::WithParamInterface<StatusCase> {};

// Position display is switched on so that a full report also moves the tool. A report without
// three coordinates must produce neither a status nor a tool update.
TEST_P(GrblStatusReport, ShowsStateAndPositionOnlyFromAFullReport) {
    const StatusCase& c = GetParam();
    link->SetShowPosition(true);
    transport.Receive(c.report + "\r\n");
    link->Tick();
    if (!c.full) {
        EXPECT_TRUE(display.shown.empty());
        EXPECT_TRUE(display.tool.empty());
        return;
    }
    ASSERT_EQ(display.shown.size(), 1u);
    EXPECT_EQ(display.shown[0].state, c.state);
    EXPECT_EQ(display.shown[0].x, c.x);
    EXPECT_EQ(display.shown[0].y, c.y);
    EXPECT_EQ(display.shown[0].z, c.z);
    ASSERT_EQ(display.tool.size(), 1u);
    // The tool coordinates are the report's texts parsed as numbers, e.g. "1.500" becomes 1.5.
    EXPECT_EQ(display.tool[0][0], *ParseDouble(c.x));
    EXPECT_EQ(display.tool[0][2], *ParseDouble(c.z));
}

// For the GRBL 0.9 form the first triple, MPos 5,6,7, is shown and the WPos triple after it is
// not. "LabelWithoutNumbers" has a WPos with one coordinate only.
INSTANTIATE_TEST_SUITE_P(
    Table, GrblStatusReport,
    ::testing::Values(StatusCase{"Grbl11", "<Idle|WPos:1.500,-2.000,3.250|FS:0,0>", true, "Idle", "1.500",
                                 "-2.000", "3.250"},
                      StatusCase{"Grbl11SubState", "<Hold:0|WPos:1.000,2.000,3.000|Bf:15,128|FS:0,0>", true,
                                 "Hold", "1.000", "2.000", "3.000"},
                      StatusCase{"Grbl09", "<Run,MPos:5.000,6.000,7.000,WPos:1.000,2.000,3.000>", true, "Run",
                                 "5.000", "6.000", "7.000"},
                      StatusCase{"FourFields", "<Idle|WPos:1.000,2.000>", false, "", "", "", ""},
                      StatusCase{"StateOnly", "<Idle>", false, "", "", "", ""},
                      StatusCase{"LabelWithoutNumbers", "<Idle|FS:0,0|WPos:1.000>", false, "", "", "", ""}),
    [](const ::testing::TestParamInfo<StatusCase>& p) { return p.param.name; });

// The second report has a single coordinate, so it neither updates the display nor clears what the
// first one showed.
TEST_F(GrblLink, AShortReportLeavesTheLabelsAsTheyWere) {
    transport.Receive("<Idle|WPos:1.000,2.000,3.000|FS:0,0>\r\n");
    link->Tick();
    transport.Receive("<Alarm|WPos:9>\r\n");
    link->Tick();
    EXPECT_EQ(display.shown.size(), 1u);
}

// --- buffered streaming -------------------------------------------------------

// Counts the line ends of text: the answers the controller owes for it.
int LineEnds(std::string_view text) {
    // A CR LF pair counts as two, as the controller answers each.
    return static_cast<int>(
        std::count_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }));
}

// The burst stops before the eighth line, which would make 128 bytes. The first "ok" frees 16
// bytes, and the one next line brings the count back to 112. One answer before the loop and
// nineteen inside it make the twenty the job owes, and only the last one finishes the stream.
TEST_F(GrblLink, BufferedStreamingFillsTheInputBufferAndEachAnswerFreesTheOldestLine) {
    // Sixteen bytes a line with its LF: seven lines (112 bytes) fit in 127.
    std::string job;
    for (int i = 0; i < 20; ++i) job += "G1X" + std::to_string(10 + i) + ".000Y2.000\n";
    link->SetFileName(File(job));
    ASSERT_TRUE(link->StartStream(1));
    std::string sent = transport.Take();
    EXPECT_EQ(LineEnds(sent), 7);
    EXPECT_EQ(link->UnansweredBytes(), 112);
    EXPECT_EQ(link->SentCount(), 7);
    transport.Receive("ok\r\n");  // frees 16 bytes: room for one more line
    const std::string next = transport.Take();
    EXPECT_EQ(next, "G1X17.000Y2.000\n");
    sent += next;
    EXPECT_EQ(link->UnansweredBytes(), 112);
    for (int answered = 1; answered < 20; ++answered) {
        EXPECT_LE(link->UnansweredBytes(), TGRBLCnc::kDefaultInputBuffer);
        EXPECT_TRUE(display.finished.empty()) << "finished before the last answer";
        transport.Receive("ok\r\n");
        sent += transport.Take();
    }
    EXPECT_EQ(sent, job);
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Completed);
    EXPECT_EQ(display.finished[0].sent, 20);
    EXPECT_EQ(link->UnansweredBytes(), 0);
}

// `firstBurst` is exactly what StartStream writes at once, given what the typed `command` already
// holds in the buffer.
struct BufferCase {
    std::string name;
    std::string file;
    std::string command;  // typed into the command field before the stream starts
    std::string firstBurst;
};

class GrblBufferAccounting : public GrblLink, public ::testing::WithParamInterface<BufferCase> {};

// Whatever the typed command sent stays unanswered, so it counts against the buffer together with
// the burst.
TEST_P(GrblBufferAccounting, SendsWhatFitsInTheFreeBytes) {
    const BufferCase& c = GetParam();
    if (!c.command.empty()) link->SendCommandLine(c.command);
    const std::string before = transport.Take();
    link->SetFileName(File(c.file));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), c.firstBurst);
    EXPECT_EQ(link->UnansweredBytes(), static_cast<int>(before.size() + c.firstBurst.size()));
    EXPECT_LE(link->UnansweredBytes(), TGRBLCnc::kDefaultInputBuffer);
}

const std::string k100(99, 'X');  // with its LF, 100 bytes
const std::string k27(26, 'Y');   // 27
const std::string k22(21, 'Y');   // 22

// 100 + 27 = 127 bytes fills the usable buffer exactly, and 100 + 28 does not fit. A 127-byte line
// goes alone, and "G0" waits for its answer. Blank lines cost one byte each: 1 + 1 + 3 = 5.
INSTANTIATE_TEST_SUITE_P(
    Table, GrblBufferAccounting,
    ::testing::Values(
        BufferCase{"LineOfExactlyTheFreeSpace", k100 + "\n" + k27 + "\nG0\n", "", k100 + "\n" + k27 + "\n"},
        BufferCase{"LineOneByteOverTheFreeSpace", k100 + "\n" + k27 + "Z\nG0\n", "", k100 + "\n"},
        BufferCase{"LineFillingTheWholeBuffer", std::string(126, 'X') + "\nG0\n", "",
                   std::string(126, 'X') + "\n"},
        // The file's CR is not sent: LF alone ends the line on the wire.
        BufferCase{"FileWithCrLfSendsLfOnly", k100 + "\r\n" + k27 + "\r\nG0\r\n", "",
                   k100 + "\n" + k27 + "\n"},
        // A typed command goes out with CR LF: two bytes, two answers.
        // 6 + 100 + 22 = 128: one byte too many only when CR and LF both count.
        BufferCase{"CommandWithCrLfCountsTwoBytes", k100 + "\n" + k22 + "\nG0\n", "G0X1", k100 + "\n"},
        BufferCase{"BlankLinesCountTheirLineEnd", "\n\nG0\n", "", "\n\nG0\n"}),
    [](const ::testing::TestParamInfo<BufferCase>& p) { return p.param.name; });

TEST_F(GrblLink, ALineLongerThanTheBufferIsRefusedBeforeAnythingIsSent) {
    link->SetFileName(File("G0X0\nG0X1\n" + std::string(127, 'X') + "\nG0X2\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), "");
    EXPECT_FALSE(link->Streaming());
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::LineTooLong);
    EXPECT_EQ(display.finished[0].line, 3);
    EXPECT_EQ(display.finished[0].sent, 0);
}

// SendResponse mode does not count buffer bytes, so the 200-byte line is sent whole.
TEST_F(GrblLink, SendAndWaitStreamsALineLongerThanTheBuffer) {
    link->SetStreamMode(TStreamMode::SendResponse);
    const std::string longLine(200, 'X');
    link->SetFileName(File(longLine + "\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), longLine + "\n");
}

TEST_F(GrblLink, AnErrorIsReportedAgainstItsLineWhileLaterLinesAreInFlight) {
    link->SetFileName(File("G0X1\nG0X2\nG0X3\nG0X4\nG0X5\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(LineEnds(transport.Take()), 5);
    transport.Receive("ok\r\nok\r\nerror:20\r\nok\r\nok\r\n");
    EXPECT_EQ(display.errors, std::vector<std::string>{"3/1 error:20"});
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].errors, 1);
}

// "$32=1" waits until both earlier lines are answered, and "G1X3" waits for the setting's own
// answer, so the setting's 6 bytes are alone in the buffer. "G10 L20" likewise waits for "G1X3"
// and holds back "G1X4".
TEST_F(GrblLink, EepromWritingLinesAreSentAloneAndWaitedFor) {
    link->SetFileName(File("G1X1\nG1X2\n$32=1\nG1X3\nG10 L20 P1 X0\nG1X4\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_EQ(transport.Take(), "G1X1\nG1X2\n");
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "") << "the setting went out with a line unanswered";
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "$32=1\n");
    EXPECT_EQ(link->UnansweredBytes(), 6);
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "G1X3\n");
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "G10 L20 P1 X0\n");
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "G1X4\n");
}

struct EepromCase {
    std::string line;
    bool writes;
};

// Recognition tolerates spaces, lower case and a G10 that is not the first word. A 28.1 that is an
// axis value, G10 with L1, and words inside parentheses or after ";" do not count.
class GrblEepromLine : public ::testing::TestWithParam<EepromCase> {};

TEST_P(GrblEepromLine, IsRecognised) {
    EXPECT_EQ(WritesEeprom(GetParam().line), GetParam().writes) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GrblEepromLine,
    ::testing::Values(EepromCase{"$10=2", true}, EepromCase{"$ 110 = 500", true},
                      EepromCase{"$I=laser 1", true}, EepromCase{"$N0=G21", true}, EepromCase{"$N", true},
                      EepromCase{"$RST=$", true}, EepromCase{"G10L2P1X0Y0", true},
                      EepromCase{"g10 l20 p0 x0", true}, EepromCase{"G0 G10 L20 P1 Z0", true},
                      EepromCase{"G28.1", true}, EepromCase{"G30.1", true}, EepromCase{"$$", false},
                      EepromCase{"$G", false}, EepromCase{"$H", false}, EepromCase{"$X", false},
                      EepromCase{"$C", false}, EepromCase{"$J=G91X1F100", false}, EepromCase{"G28", false},
                      EepromCase{"G30", false}, EepromCase{"G1X28.1", false}, EepromCase{"G10 P1 L1", false},
                      EepromCase{"(G28.1) G0X0", false}, EepromCase{"G0X0 ; G10 L20", false},
                      EepromCase{"", false}, EepromCase{"$", false}),
    [](const ::testing::TestParamInfo<EepromCase>& p) { return "Case" + std::to_string(p.index); });

// With nothing owed, the free figure of "Bf:" is taken as the size, while the "[OPT:]" size of 128
// gives 127 usable. The two "ok" answers settle the G0X1 line, so the last two figures are ignored
// on their value alone.
TEST_F(GrblLink, LearnsTheInputBufferFromTheControllerOnlyWhileNothingIsOwed) {
    transport.Receive("<Idle|WPos:0.000,0.000,0.000|Bf:35,254|FS:0,0>\r\n");
    EXPECT_EQ(link->InputBufferBytes(), 254);
    transport.Receive("[OPT:VL,15,128]\r\n");
    EXPECT_EQ(link->InputBufferBytes(), 127);
    link->SendCommandLine("G0X1");
    transport.Receive("<Idle|WPos:0.000,0.000,0.000|Bf:35,120|FS:0,0>\r\n");
    EXPECT_EQ(link->InputBufferBytes(), 127) << "free bytes with a line unanswered are not the size";
    transport.Receive("ok\r\nok\r\n[OPT:V,15,x]\r\n<Idle|Bf:35,3>\r\n");
    EXPECT_EQ(link->InputBufferBytes(), 127) << "a figure that is no size is ignored";
}

struct MeaningCase {
    std::string name, line, shown;
};

class GrblReplyWords : public ::testing::TestWithParam<MeaningCase> {};

// The words are appended only for codes the table knows. Gaps, unknown or negative codes, and GRBL
// 0.9's worded errors come back unchanged.
TEST_P(GrblReplyWords, AreAddedToErrorsAndAlarms) {
    EXPECT_EQ(WithMeaning(GetParam().line), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GrblReplyWords,
    ::testing::Values(
        MeaningCase{"FirstError", "error:1", "error:1 (a word does not begin with a letter)"},
        MeaningCase{"FeedRate", "error:22", "error:22 (feed rate not set)"},
        MeaningCase{"LastError", "error:38", "error:38 (the tool number is beyond the supported maximum)"},
        MeaningCase{"GapInTheTable", "error:18", "error:18"},
        MeaningCase{"UnknownError", "error:99", "error:99"}, MeaningCase{"ZeroError", "error:0", "error:0"},
        MeaningCase{"Grbl09Words", "error: Unsupported statement", "error: Unsupported statement"},
        MeaningCase{"HardLimit", "ALARM:1",
                    "ALARM:1 (hard limit hit: the position is probably lost, home again)"},
        MeaningCase{"HomingSearch", "ALARM:9",
                    "ALARM:9 (homing failed: no limit switch within the search distance)"},
        MeaningCase{"UnknownAlarm", "ALARM:11", "ALARM:11"},
        MeaningCase{"NegativeCode", "ALARM:-1", "ALARM:-1"}, MeaningCase{"Ok", "ok", "ok"}),
    [](const ::testing::TestParamInfo<MeaningCase>& p) { return p.param.name; });

// Entry 0 is the opening banner. The display gets the alarm raw; it is second to last because the
// [MSG:] line followed.
TEST_F(GrblLink, AnAlarmInTheOutputListIsShownInWords) {
    transport.Receive("ALARM:2\r\n[MSG:Reset to continue]\r\n");
    EXPECT_EQ(
        link->Output()[1],
        "ALARM:2 (soft limit: the target is beyond the machine's travel; position kept, the alarm may be "
        "cleared)");
    EXPECT_EQ(link->Output()[2], "[MSG:Reset to continue]");
    EXPECT_EQ(display.replies[display.replies.size() - 2], "ALARM:2") << "the display hears the raw reply";
}

// --- the last acknowledged line -------------------------------------------------

TEST_F(GrblLink, TheLastAcknowledgedLineFollowsTheAnswersNotTheSending) {
    link->SetFileName(File("G0X1\nG0X2\nG0X3\nG0X4\n"));
    ASSERT_TRUE(link->StartStream(2));
    EXPECT_EQ(LineEnds(transport.Take()), 8) << "both passes fit in the buffer";
    EXPECT_EQ(link->LastAcknowledgedLine(), 0);
    transport.Receive("ok\r\nerror:20\r\n");
    EXPECT_EQ(link->LastAcknowledgedLine(), 2);
    EXPECT_EQ(display.acknowledged, (std::vector<std::pair<int, int>>{{1, 1}, {2, 1}}));
    // Reset: the lines the controller held are gone and stay unacknowledged.
    link->Reset();
    // This "ok" comes after the reset, so it acknowledges nothing: the last acknowledged line
    // stays 2 of pass 1.
    transport.Receive("ok\r\n");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Stopped);
    EXPECT_EQ(display.finished[0].acknowledged, 2);
    EXPECT_EQ(display.finished[0].acknowledgedPass, 1);
    EXPECT_EQ(link->LastAcknowledgedLine(), 2);
}

// Abort reports one acknowledged line. All three lines had been sent in the first burst, and their
// later answers still move the last acknowledged line up to 3.
TEST_F(GrblLink, LinesAnsweredAfterAnAbortStillCountAsAcknowledged) {
    link->SetFileName(File("G0X1\nG0X2\nG0X3\n"));
    ASSERT_TRUE(link->StartStream(1));
    transport.Receive("ok\r\n");
    link->Abort();
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].acknowledged, 1);
    transport.Receive("ok\r\nok\r\n");
    EXPECT_EQ(link->LastAcknowledgedLine(), 3);
}

TEST_F(GrblLink, ACompletedRunAcknowledgesTheLastLineOfTheLastPass) {
    link->SetStreamMode(TStreamMode::SendResponse);
    link->SetFileName(File("G0X1\nG0X2\n"));
    ASSERT_TRUE(link->StartStream(2));
    for (int i = 0; i < 4; ++i) transport.Receive("ok\r\n");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].end, TStreamEnd::Completed);
    EXPECT_EQ(display.finished[0].acknowledged, 2);
    EXPECT_EQ(display.finished[0].acknowledgedPass, 2);
}

// The mode is kept in the ini file. An absent file or an unknown value means Buffered, and saving
// leaves other sections as they were.
TEST(GrblStreamMode, IsBufferedUnlessTheConfigurationSaysSendAndWait) {
    TempDir dir;
    const auto ini = dir / "vornik.ini";
    EXPECT_EQ(LoadStreamMode(ini), TStreamMode::Buffered) << "no file";
    WriteText(ini, "[GRBLMacros]\nMacro0=$H;\n");
    SaveStreamMode(ini, TStreamMode::SendResponse);
    EXPECT_EQ(LoadStreamMode(ini), TStreamMode::SendResponse);
    EXPECT_EQ(IniFile::Load(ini)->ReadString("GRBLMacros", "Macro0"), "$H;") << "other sections kept";
    SaveStreamMode(ini, TStreamMode::Buffered);
    EXPECT_EQ(LoadStreamMode(ini), TStreamMode::Buffered);
    WriteText(ini, "[GRBLPanel]\nStreamMode=nonsense\n");
    EXPECT_EQ(LoadStreamMode(ini), TStreamMode::Buffered);
}

// --- real-time overrides -------------------------------------------------------

struct OverrideCase {
    std::string name;
    TOverride o;
    unsigned char byte;
};

class GrblOverrideByte : public GrblLink, public ::testing::WithParamInterface<OverrideCase> {};

// "G4P1\r\n" leaves 6 bytes unanswered. The override byte is sent at once and the count stays 6.
TEST_P(GrblOverrideByte, IsSentAloneAtOnce) {
    // Even with lines unanswered: it never enters the input buffer.
    link->SendCommandLine("G4P1");
    transport.Take();
    EXPECT_TRUE(link->Override(GetParam().o));
    EXPECT_EQ(transport.Take(), std::string(1, static_cast<char>(GetParam().byte)));
    EXPECT_EQ(link->UnansweredBytes(), 6);
}

INSTANTIATE_TEST_SUITE_P(Table, GrblOverrideByte,
                         ::testing::Values(OverrideCase{"FeedReset", TOverride::FeedReset, 0x90},
                                           OverrideCase{"FeedPlus10", TOverride::FeedPlus10, 0x91},
                                           OverrideCase{"FeedMinus10", TOverride::FeedMinus10, 0x92},
                                           OverrideCase{"FeedPlus1", TOverride::FeedPlus1, 0x93},
                                           OverrideCase{"FeedMinus1", TOverride::FeedMinus1, 0x94},
                                           OverrideCase{"RapidFull", TOverride::RapidFull, 0x95},
                                           OverrideCase{"RapidHalf", TOverride::RapidHalf, 0x96},
                                           OverrideCase{"RapidQuarter", TOverride::RapidQuarter, 0x97},
                                           OverrideCase{"PowerReset", TOverride::PowerReset, 0x99},
                                           OverrideCase{"PowerPlus10", TOverride::PowerPlus10, 0x9A},
                                           OverrideCase{"PowerMinus10", TOverride::PowerMinus10, 0x9B},
                                           OverrideCase{"PowerPlus1", TOverride::PowerPlus1, 0x9C},
                                           OverrideCase{"PowerMinus1", TOverride::PowerMinus1, 0x9D}),
                         [](const ::testing::TestParamInfo<OverrideCase>& p) { return p.param.name; });

// A 0.9 banner marks the link as pre-1.1. Override bytes are then refused and nothing is written,
// and the same holds once the port is closed.
TEST_F(GrblLink, OverridesAreNotSentToAnOlderGrbl) {
    link->Close();
    ASSERT_EQ(link->Open({"/dev/ttyFake", 115200}), TLinkError::None);
    transport.Receive("\r\nGrbl 0.9j ['$' for help]\r\n");
    AnswerAll();
    transport.Take();
    EXPECT_FALSE(link->Grbl11());
    EXPECT_FALSE(link->Override(TOverride::FeedPlus10));
    EXPECT_EQ(transport.Take(), "");
    link->Close();
    EXPECT_FALSE(link->Override(TOverride::FeedPlus10)) << "disconnected";
}

// A report without "Ov:" keeps the last values, and repeating the same values notifies no one. A
// field with a non-digit or only two numbers is ignored. A banner brings back the defaults and
// tells the display.
TEST_F(GrblLink, TheOverridesFollowTheOvFieldAndARestart) {
    EXPECT_TRUE(link->Grbl11());
    transport.Receive("<Run|WPos:0.000,0.000,0.000|FS:500,0>\r\n");
    EXPECT_EQ(link->Overrides(), TGrblOverrides{});
    EXPECT_TRUE(display.overrides.empty());
    transport.Receive("<Run|WPos:0.000,0.000,0.000|FS:500,0|Ov:120,50,90>\r\n");
    EXPECT_EQ(link->Overrides(), (TGrblOverrides{120, 50, 90}));
    // Reports without the field keep it; the same values are no news.
    transport.Receive("<Run|WPos:0.000,0.000,0.000|FS:500,0>\r\n<Idle|Ov:120,50,90>\r\n");
    EXPECT_EQ(display.overrides.size(), 1u);
    transport.Receive("<Idle|Ov:1x0,50,90>\r\n<Idle|Ov:120,50>\r\n");
    EXPECT_EQ(link->Overrides(), (TGrblOverrides{120, 50, 90})) << "a broken field is ignored";
    transport.Receive(kBanner);
    EXPECT_EQ(link->Overrides(), TGrblOverrides{});
    ASSERT_EQ(display.overrides.size(), 2u);
    EXPECT_EQ(display.overrides[1], TGrblOverrides{});
}

struct BannerCase {
    std::string line;
    bool ok;
    int major, minor;
};

class GrblBanner : public ::testing::TestWithParam<BannerCase> {};

// The version outputs are checked only when parsing succeeds.
TEST_P(GrblBanner, GivesTheVersion) {
    int major = -1, minor = -1;
    EXPECT_EQ(ReadBannerVersion(GetParam().line, major, minor), GetParam().ok);
    if (!GetParam().ok) return;
    EXPECT_EQ(major, GetParam().major);
    EXPECT_EQ(minor, GetParam().minor);
}

// "1.10" gives minor 10, so the minor is a number and not one digit. The letter after the digits
// ends it. A banner must start with "Grbl" and have a number on each side of the dot.
INSTANTIATE_TEST_SUITE_P(Table, GrblBanner,
                         ::testing::Values(BannerCase{"Grbl 1.1h ['$' for help]", true, 1, 1},
                                           BannerCase{"Grbl 0.9j ['$' for help]", true, 0, 9},
                                           BannerCase{"Grbl 1.10 ['$' for help]", true, 1, 10},
                                           BannerCase{"Grbl x.1", false, 0, 0},
                                           BannerCase{"Grbl 1", false, 0, 0},
                                           BannerCase{"[MSG:Grbl 1.1]", false, 0, 0}),
                         [](const ::testing::TestParamInfo<BannerCase>& p) {
                             return "Case" + std::to_string(p.index);
                         });

// --- jogging ------------------------------------------------------------------

// A link to a GRBL 0.9 controller.
class GrblOldLink : public GrblLink {
protected:
    // The fixture's 1.1 link is closed and reopened to a 0.9 banner, whose opening is then
    // answered and cleared.
    void SetUp() override {
        GrblLink::SetUp();
        link->Close();
        ASSERT_EQ(link->Open({"/dev/ttyFake", 115200}), TLinkError::None);
        transport.Receive("\r\nGrbl 0.9j ['$' for help]\r\n");
        AnswerAll();
        transport.Take();
    }
};

// Older GRBL has no "$J=", so a step is a relative rapid followed by G90 to restore absolute mode.
// A continuous jog is refused, and stopping sends no cancel byte.
TEST_F(GrblOldLink, JogsWithG91G0AndHasNoContinuousJog) {
    EXPECT_TRUE(link->Jog(TJogAxis::YMinus, "0.5"));
    EXPECT_EQ(transport.Take(), "G91G0Y-0.5\r\nG90\r\n");
    EXPECT_TRUE(link->Jog(TJogAxis::ZPlus, " 2.5 "));
    EXPECT_EQ(transport.Take(), "G91G0Z2.5\r\nG90\r\n");
    EXPECT_FALSE(link->JogStart(TJogAxis::XPlus));
    link->JogStop();
    EXPECT_EQ(transport.Take(), "");
}

// Soft limits on, 300 x 200 x 50 mm of travel, and the machine at
// X-100 Y-199.5 Z-10 (work position plus offset).
void ListSoftLimits(FakeTransport& t) {
    // With "$13=0" reports are in millimetres. Each axis may travel over [-travel, 0] in machine
    // coordinates. The report's WPos plus WCO gives the machine position named above.
    t.Receive("$13=0\r\n$20=1\r\n$130=300.000\r\n$131=200.000\r\n$132=50.000\r\nok\r\n");
    t.Receive("<Idle|WPos:-90.000,-189.500,0.000|FS:0,0|WCO:-10.000,-10.000,-10.000>\r\n");
}

struct JogCase {
    std::string name;
    bool limits;
    std::function<bool(TGRBLCnc&)> action;
    bool sent;
    std::string text;
};

class GrblJog : public GrblLink, public ::testing::WithParamInterface<JogCase> {};

// The jog feed set here appears as F2400 in every jog.
TEST_P(GrblJog, SendsItsJog) {
    const JogCase& c = GetParam();
    link->SetJogFeed(2400);
    if (c.limits) ListSoftLimits(transport);
    transport.Take();
    EXPECT_EQ(c.action(*link), c.sent);
    EXPECT_EQ(transport.Take(), c.text);
}

// From Y-199.5 a 10 mm step toward -200 shrinks to 0.5, and from Z-10 a 100 mm step up shrinks to
// 10. A continuous jog with limits targets the limit in G53 machine coordinates. Without limits it
// moves 10000 relative.
INSTANTIATE_TEST_SUITE_P(
    Table, GrblJog,
    ::testing::Values(
        JogCase{"StepWithoutLimits", false, [](TGRBLCnc& l) { return l.Jog(TJogAxis::XMinus, "5"); }, true,
                "$J=G21G91X-5F2400\r\n"},
        JogCase{"StepWithinLimits", true, [](TGRBLCnc& l) { return l.Jog(TJogAxis::XPlus, "10"); }, true,
                "$J=G21G91X10F2400\r\n"},
        JogCase{"StepShortenedAtTheLimit", true, [](TGRBLCnc& l) { return l.Jog(TJogAxis::YMinus, "10"); },
                true, "$J=G21G91Y-0.5F2400\r\n"},
        JogCase{"StepShortenedAtZero", true, [](TGRBLCnc& l) { return l.Jog(TJogAxis::ZPlus, "100"); }, true,
                "$J=G21G91Z10F2400\r\n"},
        JogCase{"ContinuousToTheLimit", true, [](TGRBLCnc& l) { return l.JogStart(TJogAxis::XMinus); }, true,
                "$J=G21G53X-300F2400\r\n"},
        JogCase{"ContinuousToMachineZero", true, [](TGRBLCnc& l) { return l.JogStart(TJogAxis::YPlus); },
                true, "$J=G21G53Y0F2400\r\n"},
        JogCase{"ContinuousWithoutLimits", false, [](TGRBLCnc& l) { return l.JogStart(TJogAxis::ZMinus); },
                true, "$J=G21G91Z-10000F2400\r\n"},
        JogCase{"Cancel", false,
                [](TGRBLCnc& l) {
                    l.JogStop();
                    return true;
                },
                true, "\x85"}),
    [](const ::testing::TestParamInfo<JogCase>& p) { return p.param.name; });

// This report has no WCO, so the earlier offset of -10 still applies: X -290 + -10 = -300, the
// limit. Moving further negative is refused, while moving back positive is allowed.
TEST_F(GrblLink, NoJogPastALimitTheMachineIsAt) {
    ListSoftLimits(transport);
    transport.Receive("<Idle|WPos:-290.000,-189.500,0.000|FS:0,0>\r\n");  // at X-300
    transport.Take();
    EXPECT_FALSE(link->Jog(TJogAxis::XMinus, "1"));
    EXPECT_FALSE(link->JogStart(TJogAxis::XMinus));
    EXPECT_EQ(transport.Take(), "");
    EXPECT_TRUE(link->Jog(TJogAxis::XPlus, "1"));
}

// Soft limits need "$20=1" and all three travels $130 to $132. GRBL 0.9 appends a comment in
// parentheses to the value, and only the value before it is kept.
TEST_F(GrblLink, SoftLimitsNeedTheSettingOnAndEveryTravel) {
    EXPECT_FALSE(link->SoftLimitTravel());
    transport.Receive("$20=1\r\n$130=300.000\r\n$131=200.000\r\n");
    EXPECT_FALSE(link->SoftLimitTravel()) << "no Z travel";
    transport.Receive("$132=50.000\r\n");
    ASSERT_TRUE(link->SoftLimitTravel());
    EXPECT_EQ((*link->SoftLimitTravel())[1], 200);
    transport.Receive("$20=0 (soft limits, bool)\r\n");
    EXPECT_EQ(link->ControllerSettings().at(20), "0") << "GRBL 0.9's comment is not the value";
    EXPECT_FALSE(link->SoftLimitTravel());
}

// WPos with no offset known gives no machine position. WCO is added to WPos, and the last offset
// still applies to later reports. MPos is used as given, and with "$13=1" inches are turned to mm:
// -1 becomes -25.4.
TEST_F(GrblLink, TheMachinePositionComesFromMPosOrFromWPosAndWco) {
    transport.Receive("<Idle|WPos:1.000,2.000,3.000|FS:0,0>\r\n");
    EXPECT_FALSE(link->MachinePosition()) << "no offset yet";
    transport.Receive("<Idle|WPos:1.000,2.000,3.000|FS:0,0|WCO:10.000,20.000,30.000>\r\n");
    EXPECT_EQ(link->MachinePosition(), (std::array<double, 3>{11, 22, 33}));
    transport.Receive("<Idle|WPos:2.000,2.000,3.000|FS:0,0>\r\n");
    EXPECT_EQ(link->MachinePosition(), (std::array<double, 3>{12, 22, 33})) << "the last offset holds";
    transport.Receive("<Idle|MPos:-5.000,-6.000,-7.000|FS:0,0>\r\n");
    EXPECT_EQ(link->MachinePosition(), (std::array<double, 3>{-5, -6, -7}));
    transport.Receive("$13=1\r\n<Idle|MPos:-1.000,0.000,0.000|FS:0,0>\r\n");
    EXPECT_EQ(link->MachinePosition(), (std::array<double, 3>{-25.4, 0, 0})) << "inch reports";
}

// Zero, negative and NaN feeds are ignored, leaving the default of 1000.
TEST_F(GrblLink, TheJogFeedTakesOnlyAPositiveNumber) {
    link->SetJogFeed(0);
    link->SetJogFeed(-5);
    link->SetJogFeed(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(link->JogFeed(), 1000);
    link->SetJogFeed(1500.5);
    EXPECT_EQ(link->JogFeed(), 1500.5);
}

// --- starting from a line ---------------------------------------------------------

TEST_F(GrblLink, AStreamFromALineSendsTheRestoredStateFirstAndCountsOnlyTheFilesLines) {
    link->SetStartLine(3);
    link->SetFileName(File("G21 M4 S300\nG1 X5 F600\nG1 Y5\nG1 X0\n"));
    ASSERT_TRUE(link->StartStream(2));
    // The second pass, which runs the whole file, fits in the buffer too.
    EXPECT_EQ(transport.Take(),
              "G21\nG90\nM5\nG0X5\nG1X5\nF600\nM4S300\nG1 Y5\nG1 X0\n"
              "G21 M4 S300\nG1 X5 F600\nG1 Y5\nG1 X0\n");
    // An error on the preamble belongs to no line of the file; the file's
    // lines keep their numbers.
    transport.Receive("error:20\r\nok\r\nok\r\nok\r\nok\r\nok\r\nok\r\nok\r\nerror:20\r\n");
    EXPECT_EQ(display.errors, std::vector<std::string>{"4/1 error:20"});
    EXPECT_EQ(link->LastAcknowledgedLine(), 4);
    for (int i = 0; i < 4; ++i) transport.Receive("ok\r\n");
    ASSERT_EQ(display.finished.size(), 1u);
    EXPECT_EQ(display.finished[0].sent, 6);
}

// --- settings -------------------------------------------------------------------

TEST_F(GrblLink, SettingsAreWrittenOneAtATimeEachAfterTheAnswerToTheOneBefore) {
    // "$G\r\n" owes two answers, and the settings wait for both. The [GC:] reply is not one of
    // them.
    link->SendCommandLine("$G");
    transport.Take();
    ASSERT_TRUE(link->WriteSettings({{32, "1"}, {130, "410.000"}}));
    EXPECT_EQ(transport.Take(), "") << "not while a command is unanswered";
    EXPECT_FALSE(link->WriteSettings({{0, "10"}})) << "already writing";
    transport.Receive("[GC:G0]\r\nok\r\nok\r\n");
    // Settings go with LF only, one at a time, each after the previous answer. The values written
    // are stored as the controller's settings.
    EXPECT_EQ(transport.Take(), "$32=1\n");
    transport.Receive("ok\r\n");
    EXPECT_EQ(transport.Take(), "$130=410.000\n");
    EXPECT_TRUE(link->WritingSettings());
    transport.Receive("ok\r\n");
    EXPECT_FALSE(link->WritingSettings());
    EXPECT_EQ(display.settingAnswers, (std::vector<std::string>{"$32=1 ok", "$130=410.000 ok"}));
    EXPECT_EQ(display.settings, (std::map<int, std::string>{{32, "1"}, {130, "410.000"}}));
}

TEST_F(GrblLink, AnErrorStopsTheWritingOfSettings) {
    // Lines listing settings are read as the controller's values, without any request.
    transport.Receive("$32=0\r\n$130=200.000\r\n");
    EXPECT_EQ(display.settings.at(130), "200.000") << "learnt from a listing";
    ASSERT_TRUE(link->WriteSettings({{32, "1"}, {99, "5"}, {130, "410"}}));
    transport.Receive("ok\r\n");
    // Nothing was owed, so "$32=1" went out at once, and its "ok" released "$99=5". The refusal of
    // "$99=5" stops the rest, so "$130" keeps its listed value while "$32" has the accepted one.
    EXPECT_EQ(transport.Take(), "$32=1\n$99=5\n");
    transport.Receive("error:3\r\n");
    EXPECT_EQ(transport.Take(), "");
    EXPECT_FALSE(link->WritingSettings());
    EXPECT_EQ(display.settingAnswers.back(), "$99=5 refused error:3");
    EXPECT_EQ(link->ControllerSettings().at(130), "200.000");
    EXPECT_EQ(link->ControllerSettings().at(32), "1");
}

// Writing settings is refused during a stream, and also when there is nothing to write.
TEST_F(GrblLink, NoSettingsAreWrittenWhileStreaming) {
    link->SetFileName(File("G0X1\n"));
    ASSERT_TRUE(link->StartStream(1));
    EXPECT_FALSE(link->WriteSettings({{32, "1"}}));
    EXPECT_FALSE(link->WriteSettings({})) << "nothing to write";
}

TEST(GrblMacros, SplitAtSemicolons) {
    // A macro is split at semicolons, and text after the last semicolon is dropped.
    EXPECT_EQ(SplitMacro("G0X0;G0Y0;"), (std::vector<std::string>{"G0X0", "G0Y0"}));
    EXPECT_EQ(SplitMacro("G0X0;G0Y0"), (std::vector<std::string>{"G0X0"}));
    EXPECT_TRUE(SplitMacro("").empty());
}

TEST(GrblMacros, LoadAndSaveOnlyWhenChanged) {
    TempDir dir;
    const auto ini = dir / "vornik.ini";
    WriteText(ini, "[Default]\nUnit=1\n[GRBLMacros]\nMacro0=$H;\nMacro3=G0X0Y0;\n");
    FakeTransport transport;
    FakeTicker ticker;
    {
        // A link that only loads its macros leaves the file byte for byte as it was.
        TGRBLCnc link(transport, ticker, ini);
        EXPECT_EQ(link.Controls().Macro(0), "$H;");
        EXPECT_EQ(link.Controls().Macro(1), "");
        EXPECT_EQ(link.Controls().Macro(3), "G0X0Y0;");
    }
    EXPECT_EQ(ReadText(ini), "[Default]\nUnit=1\n[GRBLMacros]\nMacro0=$H;\nMacro3=G0X0Y0;\n");
    {
        TGRBLCnc link(transport, ticker, ini);
        // Changing a macro saves the macros while other sections and macros keep their values. A
        // key for macro 5 appears too, though the file had none.
        link.Controls().SetMacro(1, "$X;G0Z5;");
    }
    const IniFile saved = *IniFile::Load(ini);
    EXPECT_EQ(saved.ReadString("Default", "Unit"), "1");
    EXPECT_EQ(saved.ReadString("GRBLMacros", "Macro0"), "$H;");
    EXPECT_EQ(saved.ReadString("GRBLMacros", "Macro1"), "$X;G0Z5;");
    EXPECT_TRUE(saved.HasKey("GRBLMacros", "Macro5"));
}

}  // namespace
}  // namespace vornik
